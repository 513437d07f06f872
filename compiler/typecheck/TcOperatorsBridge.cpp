// The services of the operator rules that live elsewhere in the type checker:
// the range check of a literal value and the marking of functions handed to
// external code (assignments), and the written-type checks of a member used as
// a value (member expressions).

#include "compiler/typecheck/FuncMaybeSendToExternalGetter.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/typecheck/TypeAnnotationChecker.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

uint32_t TypeCheckerImpl::assignedLiteralVerdict(const ZorvType& target, parser::Expression* value) {
  return tcUtils->checkInitExpression(target, value, errorLog);
}

void TypeCheckerImpl::markFuncsMaybeSentToExternal(parser::Expression* value) {
  if (funcMaybeSendToExternalGetter) funcMaybeSendToExternalGetter->markAllFuncs(value);
}

bool TypeCheckerImpl::checkMemberGenericUse(parser::MemberExpression* node, ZorvType* type) {
  return typeAnnotationChecker->validateGenericTypeWithoutInstantiation(node, type);
}

bool TypeCheckerImpl::checkMemberIsNotAType(parser::MemberExpression* node, const ZorvType& type) {
  return typeAnnotationChecker->validateExprIsNotAType(node, type);
}

}  // namespace zorv::compiler
