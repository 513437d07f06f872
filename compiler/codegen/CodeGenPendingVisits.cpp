// Stand-ins for the visits of statements, names, operators, literals and calls,
// which write nothing until their own files replace this one.

#include "compiler/codegen/CodeGenImpl.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

void CodeGenImpl::visit(parser::BlockStatement* /*node*/) {}
void CodeGenImpl::visit(parser::EmptyStatement* /*node*/) {}
void CodeGenImpl::visit(parser::ExpressionStatement* /*node*/) {}
void CodeGenImpl::visit(parser::ForHeaderStatement* /*node*/) {}
void CodeGenImpl::visit(parser::IfStatement* /*node*/) {}
void CodeGenImpl::visit(parser::LabeledStatement* /*node*/) {}
void CodeGenImpl::visit(parser::BreakStatement* /*node*/) {}
void CodeGenImpl::visit(parser::ContinueStatement* /*node*/) {}
void CodeGenImpl::visit(parser::WithStatement* /*node*/) {}
void CodeGenImpl::visit(parser::SwitchCase* /*node*/) {}
void CodeGenImpl::visit(parser::SwitchStatement* /*node*/) {}
void CodeGenImpl::visit(parser::ReturnStatement* /*node*/) {}
void CodeGenImpl::visit(parser::ThrowStatement* /*node*/) {}
void CodeGenImpl::visit(parser::TryStatement* /*node*/) {}
void CodeGenImpl::visit(parser::WhileStatement* /*node*/) {}
void CodeGenImpl::visit(parser::DoWhileStatement* /*node*/) {}
void CodeGenImpl::visit(parser::ForStatement* /*node*/) {}
void CodeGenImpl::visit(parser::ForInStatement* /*node*/) {}
void CodeGenImpl::visit(parser::DebuggerStatement* /*node*/) {}
void CodeGenImpl::visit(parser::VariableStatement* /*node*/) {}
void CodeGenImpl::visit(parser::VariableDeclaration* /*node*/) {}
void CodeGenImpl::visit(parser::FunctionDeclaration* /*node*/) {}
void CodeGenImpl::visit(parser::FunctionDeclarationLink* /*node*/) {}
void CodeGenImpl::visit(parser::StatementModifier* /*node*/) {}
void CodeGenImpl::visit(parser::Identifier* /*node*/) {}
void CodeGenImpl::visit(parser::MemberExpression* /*node*/) {}
void CodeGenImpl::visit(parser::ThisExpression* /*node*/) {}
void CodeGenImpl::visit(parser::SuperExpression* /*node*/) {}
void CodeGenImpl::visit(parser::FormalParameter* /*node*/) {}
void CodeGenImpl::visit(parser::CastExpression* /*node*/) {}
void CodeGenImpl::visit(parser::GenericInstantiation* /*node*/) {}
void CodeGenImpl::visit(parser::UnaryExpression* /*node*/) {}
void CodeGenImpl::visit(parser::BinaryExpression* /*node*/) {}
void CodeGenImpl::visit(parser::AssignmentExpression* /*node*/) {}
void CodeGenImpl::visit(parser::UpdateExpression* /*node*/) {}
void CodeGenImpl::visit(parser::LogicalExpression* /*node*/) {}
void CodeGenImpl::visit(parser::ConditionalExpression* /*node*/) {}
void CodeGenImpl::visit(parser::SequenceExpression* /*node*/) {}
void CodeGenImpl::visit(parser::GroupExpression* /*node*/) {}
void CodeGenImpl::visit(parser::ArrayExpression* /*node*/) {}
void CodeGenImpl::visit(parser::Property* /*node*/) {}
void CodeGenImpl::visit(parser::ObjectExpression* /*node*/) {}
void CodeGenImpl::visit(parser::FunctionExpression* /*node*/) {}
void CodeGenImpl::visit(parser::NullLiteral* /*node*/) {}
void CodeGenImpl::visit(parser::UndefinedLiteral* /*node*/) {}
void CodeGenImpl::visit(parser::RegExpLiteral* /*node*/) {}
void CodeGenImpl::visit(parser::StringLiteral* /*node*/) {}
void CodeGenImpl::visit(parser::CharLiteral* /*node*/) {}
void CodeGenImpl::visit(parser::NumericLiteral* /*node*/) {}
void CodeGenImpl::visit(parser::BooleanLiteral* /*node*/) {}
void CodeGenImpl::visit(parser::RawExpression* /*node*/) {}
void CodeGenImpl::visit(parser::CallExpression* /*node*/) {}
void CodeGenImpl::visit(parser::NewExpression* /*node*/) {}

}  // namespace zorv::compiler
