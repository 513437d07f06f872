#pragma once

// The function expressions inside an expression tree, found without entering them.

#include <memory>
#include <vector>

namespace zorv::parser {
class Node;
class FunctionExpression;
}  // namespace zorv::parser

namespace zorv::compiler {

class IFunctionExpressionsCollector {
 public:
  virtual ~IFunctionExpressionsCollector() = default;

  // In walk order (a call's callee before its arguments, an assignment's value
  // before its target); none nested in another, none below a statement, a
  // type annotation or a generic instantiation's type arguments; nothing for null.
  virtual std::vector<parser::FunctionExpression*> collect(parser::Node* node) const = 0;

  static std::unique_ptr<IFunctionExpressionsCollector> create();
};

}  // namespace zorv::compiler
