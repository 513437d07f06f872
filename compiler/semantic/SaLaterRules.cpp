// The visits whose rules come with the this/super/new/call, constructor,
// statement, function, expression and member-access checks. Until then each
// walks its children and accepts the node, so the rules of the other visits
// still reach every name inside.

#include "compiler/semantic/SemanticAnalysisImpl.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

#define ZORV_SA_WALK(K)                                   \
  bool SemanticAnalysisImpl::visitRes(parser::K* node) { \
    visitChildren(node);                                  \
    return true;                                          \
  }
ZORV_SA_WALK(ThisExpression)
ZORV_SA_WALK(SuperExpression)
ZORV_SA_WALK(NewExpression)
ZORV_SA_WALK(CallExpression)
ZORV_SA_WALK(FormalParameter)
ZORV_SA_WALK(LabeledStatement)
ZORV_SA_WALK(TryStatement)
ZORV_SA_WALK(GenericInstantiationType)
ZORV_SA_WALK(ForEachStatement)
ZORV_SA_WALK(GenericInstantiation)
ZORV_SA_WALK(CastExpression)
ZORV_SA_WALK(FunctionExpression)
ZORV_SA_WALK(BinaryExpression)
ZORV_SA_WALK(AssignmentExpression)
ZORV_SA_WALK(MemberExpression)
#undef ZORV_SA_WALK

}  // namespace zorv::compiler
