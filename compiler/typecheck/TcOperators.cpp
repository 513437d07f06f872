// Typing of binary, assignment, update, logical and conditional operators,
// member expressions and member lookup.

#include "compiler/typecheck/TcStubRule.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

ZorvType TypeCheckerImpl::visitRes(parser::BinaryExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::AssignmentExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::UpdateExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::LogicalExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ConditionalExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::MemberExpression* node) { return stubRule(node); }

}  // namespace zorv::compiler
