/*
 * Gives expression nodes their precedence level, mostly from the node's static class alone, so
 * those overloads never touch the pointer. Binary, update and logical expressions are read for
 * their operator or position, and an array literal's level depends on the role the caller names.
 * The functions keep no state and can be called in any order; the stream operator turns a level
 * into text.
 */
#include "compiler/codegen/ExprOrder.h"

#include <ostream>

#include "parser/ast/Nodes.h"

namespace zorv::compiler {

using Op = ExprOrder::Op;

Op ExprOrder::getOrderOf(parser::Identifier*) { return Op::ID; }

// As a context for elements, COMMA leaves an assignment such as a=1 bare, since 4 is above 1. A
// sequence is equal to it and gets parentheses only where equal levels are wrapped too.
Op ExprOrder::getOrderOf(parser::ArrayExpression*, Type type) { return type == Type::WHOLE ? Op::GROUP : Op::COMMA; }

Op ExprOrder::getOrderOf(parser::ObjectExpression*) { return Op::GROUP; }

Op ExprOrder::getOrderOf(parser::SequenceExpression*) { return Op::COMMA; }

Op ExprOrder::getOrderOf(parser::UnaryExpression*) { return Op::UNARY; }

// The enumerator's number indexes the level table, so the two must stay in step: number 2 reads
// entry 0, BIN_MUL.
Op ExprOrder::getOrderOf(parser::BinaryExpression* expression) {
  return levelOfBinaryOperator(static_cast<uint32_t>(expression->op));
}

Op ExprOrder::getOrderOf(parser::AssignmentExpression*) { return Op::ASSIGN; }

Op ExprOrder::getOrderOf(parser::UpdateExpression* expression) {
  return expression->prefix ? Op::UNARY : Op::POSTFIX_UPDATE;
}

// Whatever is not AND gets the lower level of the two.
Op ExprOrder::getOrderOf(parser::LogicalExpression* expression) {
  return expression->op == parser::LogicalExpression::Op::AND ? Op::LOGICAL_AND : Op::LOGICAL_OR;
}

Op ExprOrder::getOrderOf(parser::ConditionalExpression*) { return Op::CONDITIONAL; }

std::ostream& operator<<(std::ostream& os, ExprOrder::Op op) {
  switch (op) {
    case Op::STMT:
      return os << "STMT";
    case Op::COMMA:
      return os << "COMMA";
    case Op::ASSIGN:
      return os << "ASSIGN";
    case Op::CONDITIONAL:
      return os << "CONDITIONAL";
    case Op::LOGICAL_OR:
      return os << "LOGICAL_OR";
    case Op::LOGICAL_AND:
      return os << "LOGICAL_AND";
    case Op::BIT_OR:
      return os << "BIT_OR";
    case Op::BIT_XOR:
      return os << "BIT_XOR";
    case Op::BIT_AND:
      return os << "BIT_AND";
    case Op::BIN_EQ:
      return os << "BIN_EQ";
    case Op::BIN_LS_GT:
      return os << "BIN_LS_GT";
    case Op::BIT_SHIFT:
      return os << "BIT_SHIFT";
    case Op::BIN_PLUS:
      return os << "BIN_PLUS";
    case Op::BIN_MUL:
      return os << "BIN_MUL";
    case Op::UNARY:
      return os << "UNARY";
    case Op::POSTFIX_UPDATE:
      return os << "POSTFIX_UPDATE";
    case Op::MEMBER:
      return os << "MEMBER";
    case Op::GROUP:
      return os << "GROUP";
    case Op::ID:
      return os << "ID";
    case Op::NONE:
      return os << "NONE";
  }
  // Reached by a number without an enumerator, such as 2.
  return os << "<ERROR>";
}

}  // namespace zorv::compiler
