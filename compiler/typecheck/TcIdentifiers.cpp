// Typing of identifiers, literals and unary operators, variable and external
// declarations, imports, exports, conversion rules, generic instantiations
// in expressions and casts.

#include "compiler/typecheck/TcStubRule.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

ZorvType TypeCheckerImpl::visitRes(parser::Identifier* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::VariableDeclarator* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::VariableDeclaration* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::VariableStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ExternalDeclarator* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ExternalStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ImportStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ExportStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ConversionRule* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::GenericInstantiation* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::CastExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::UnaryExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::NullLiteral* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::UndefinedLiteral* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::RegExpLiteral* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::StringLiteral* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::CharLiteral* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::NumericLiteral* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::BooleanLiteral* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::RawExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::GlrForkExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::IllegalExpression* node) { return stubRule(node); }

}  // namespace zorv::compiler
