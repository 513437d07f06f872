#pragma once

// Passes primitive values through the converter of their type where the static
// type cannot be relied on: the results of calls through generic code or methods
// (insert), and the parameters of every function body on entry
// (insertParamsConversions, guarded where external code may call the function).

#include <memory>
#include <vector>

#include "common/TaskRunner.h"

namespace zorv::parser {
class Node;
class Program;
}  // namespace zorv::parser

namespace zorv::compiler {

class AstModifyHelper;
class BodySummary;
class IConversionGenerator;
class ITypeUtils;
class NodeModifiersManager;

class ICoercionInserter {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;
  using TaskRunner = common::TaskRunner;

  static std::unique_ptr<ICoercionInserter> create(const ITypeUtils& typeUtils, AstModifyHelper& helper,
                                                   IConversionGenerator& conversions);
  virtual ~ICoercionInserter() = default;

  // Also summarises every function body it walks into the summary.
  virtual void insert(Programs& programs, BodySummary& summary) = 0;
  // The same, each program a task of runTasks; while they run, the modifiers' cache
  // takes no new entries. The trees and the summary end as the walk above leaves them.
  // Without a runner: the walk above.
  virtual void insert(Programs& programs, BodySummary& summary, NodeModifiersManager& modifiers,
                      const TaskRunner& runTasks) = 0;
  virtual void insertParamsConversions(Programs& programs) = 0;
  // The same for the given functions, in their order, when they are every function
  // of the trees listed each after the functions it holds (as OptInliner::doInline
  // lists them): no walk of the trees.
  virtual void insertParamsConversions(const std::vector<parser::Node*>& functions) = 0;
  // The same, the conversions that change their own body alone made as tasks of
  // runTasks; the trees, the generator and the fresh names end as the call above
  // leaves them. Without a runner: the call above.
  virtual void insertParamsConversions(const std::vector<parser::Node*>& functions, const TaskRunner& runTasks) = 0;
};

}  // namespace zorv::compiler
