#pragma once

// Moves field initialisers into the constructors of the kept classes, noting the
// bodies it edits in the elimination result.

#include <memory>
#include <vector>

#include "common/TaskRunner.h"

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class DceResult;
class NodeModifiersManager;

class IFieldsInitializationInserter {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<IFieldsInitializationInserter> create(NodeModifiersManager& modifiers, AstModifyHelper& helper,
                                                               DceResult& dceResult);
  virtual ~IFieldsInitializationInserter() = default;

  virtual void insert(Programs& programs) = 0;
  // The same, with the classes shared out on the runner's threads when it is set: the
  // trees and the notes are as insert(programs) leaves them.
  virtual void insert(Programs& programs, const common::TaskRunner& runTasks) = 0;
};

}  // namespace zorv::compiler
