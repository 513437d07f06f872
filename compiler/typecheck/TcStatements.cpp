// Typing of statements, generic parameters, enumerations, classes,
// interfaces, constructors, functions, modules, modifier wrappers, this,
// super, array and object literals, function expressions, groups and
// sequences.

#include "compiler/typecheck/TcStubRule.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

ZorvType TypeCheckerImpl::visitRes(parser::BlockStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::FormalParameter* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::GenericParameter* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::DocComment* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::EmptyStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::WrongStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ExpressionStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ForHeaderStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::IfStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::LabeledStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::BreakStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ContinueStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::WithStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::SwitchCase* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::SwitchStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ReturnStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ThrowStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::CatchClause* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::TryStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::WhileStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::DoWhileStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ForStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ForInStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ForEachStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::DebuggerStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::GlrForkStatement* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::EnumDeclaration* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::Enumerator* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::InterfaceDeclaration* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ClassDeclaration* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ConstructorDeclaration* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::StatementModifier* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ExpressionModifier* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ParameterModifier* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ModuleDeclaration* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::FunctionDeclaration* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::FunctionDeclarationLink* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ThisExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::SuperExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ArrayExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::Property* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::ObjectExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::FunctionExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::GroupExpression* node) { return stubRule(node); }
ZorvType TypeCheckerImpl::visitRes(parser::SequenceExpression* node) { return stubRule(node); }

}  // namespace zorv::compiler
