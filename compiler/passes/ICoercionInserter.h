#pragma once

// Passes primitive values through the converter of their type where the static
// type cannot be relied on: the results of calls through generic code or methods
// (insert), and the parameters of every function body on entry
// (insertParamsConversions, guarded where external code may call the function).

#include <memory>
#include <vector>

namespace zorv::parser {
class Node;
class Program;
}  // namespace zorv::parser

namespace zorv::compiler {

class AstModifyHelper;
class BodySummary;
class IConversionGenerator;
class ITypeUtils;

class ICoercionInserter {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<ICoercionInserter> create(const ITypeUtils& typeUtils, AstModifyHelper& helper,
                                                   IConversionGenerator& conversions);
  virtual ~ICoercionInserter() = default;

  // Also summarises every function body it walks into the summary.
  virtual void insert(Programs& programs, BodySummary& summary) = 0;
  virtual void insertParamsConversions(Programs& programs) = 0;
  // The same for the given functions, in their order, when they are every function
  // of the trees listed each after the functions it holds (as OptInliner::doInline
  // lists them): no walk of the trees.
  virtual void insertParamsConversions(const std::vector<parser::Node*>& functions) = 0;
};

}  // namespace zorv::compiler
