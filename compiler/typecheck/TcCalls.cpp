// Typing of calls and new expressions, overload choice, argument checks and
// generic argument inference.

#include "compiler/typecheck/TcStubRule.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

ZorvType TypeCheckerImpl::visitRes(parser::NewExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::CallExpression* node) {
  // The callee stays untyped until calls are typed.
  const size_t count = node->arguments.size();
  for (size_t i = 0; i < count; ++i) visitNode(node->arguments[i]);
  return Types::ERROR();
}

}  // namespace zorv::compiler
