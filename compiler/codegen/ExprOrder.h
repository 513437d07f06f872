#pragma once

// Precedence levels of JavaScript expressions: the code generator writes an
// operand in parentheses when the level its position demands is higher than the
// operand's own level (or equal, where the position asks for that).

#include <array>
#include <cstdint>
#include <iosfwd>

namespace zorv::parser {
class Identifier;
class ArrayExpression;
class ObjectExpression;
class SequenceExpression;
class UnaryExpression;
class BinaryExpression;
class AssignmentExpression;
class UpdateExpression;
class LogicalExpression;
class ConditionalExpression;
}  // namespace zorv::parser

namespace zorv::compiler {

class ExprOrder {
 public:
  // A higher value binds tighter. 2, 3, 16 and 19 are unused.
  enum class Op : int32_t {
    STMT = 0,  // statement level: nothing is wrapped
    COMMA = 1,
    ASSIGN = 4,
    CONDITIONAL = 5,  // also "??"
    LOGICAL_OR = 6,
    LOGICAL_AND = 7,
    BIT_OR = 8,
    BIT_XOR = 9,
    BIT_AND = 10,
    BIN_EQ = 11,
    BIN_LS_GT = 12,  // comparisons, "instanceof", "in"
    BIT_SHIFT = 13,
    BIN_PLUS = 14,
    BIN_MUL = 15,
    UNARY = 17,  // also prefix updates
    POSTFIX_UPDATE = 18,
    MEMBER = 20,
    GROUP = 21,  // array and object literals
    ID = 22,
    NONE = 2147483647,
  };

  // Which level an array literal reports: as an operand, or as the context of its elements.
  enum class Type : uint32_t {
    ELEMENTS = 0,
    WHOLE = 1,
  };

  ExprOrder() = delete;

 private:
  // Levels of the binary operators numbered 2 ("*") to 21 ("in"); the two
  // additive operators before them, and any number past the table, are BIN_PLUS.
  static constexpr uint32_t FIRST_LISTED_BINARY_OP = 2;
  static constexpr std::array<Op, 20> BINARY_LEVELS = {
      Op::BIN_MUL,     Op::BIN_MUL,   Op::BIN_MUL,                   // * / %
      Op::BIT_AND,     Op::BIT_OR,    Op::BIT_XOR,                   // & | ^
      Op::BIT_SHIFT,   Op::BIT_SHIFT, Op::BIT_SHIFT,                 // << >> >>>
      Op::BIN_EQ,      Op::BIN_EQ,    Op::BIN_EQ,    Op::BIN_EQ,     // == != === !==
      Op::BIN_LS_GT,   Op::BIN_LS_GT, Op::BIN_LS_GT, Op::BIN_LS_GT,  // < > <= >=
      Op::CONDITIONAL,                                               // ??
      Op::BIN_LS_GT,   Op::BIN_LS_GT,                                // instanceof in
  };

 public:
  static Op getOrderOf(parser::Identifier* expression);
  static Op getOrderOf(parser::ArrayExpression* expression, Type type);
  static Op getOrderOf(parser::ObjectExpression* expression);
  static Op getOrderOf(parser::SequenceExpression* expression);
  static Op getOrderOf(parser::UnaryExpression* expression);
  static Op getOrderOf(parser::BinaryExpression* expression);
  // The level of the binary operator numbered so in BinaryExpression::Op; inline, as
  // every binary expression written asks it.
  static Op levelOfBinaryOperator(uint32_t number) {
    if (number < FIRST_LISTED_BINARY_OP || number - FIRST_LISTED_BINARY_OP >= BINARY_LEVELS.size()) {
      return Op::BIN_PLUS;
    }
    return BINARY_LEVELS[number - FIRST_LISTED_BINARY_OP];
  }
  static Op getOrderOf(parser::AssignmentExpression* expression);
  static Op getOrderOf(parser::UpdateExpression* expression);
  static Op getOrderOf(parser::LogicalExpression* expression);
  static Op getOrderOf(parser::ConditionalExpression* expression);
};

// The enumerator's name; "<ERROR>" for a value without one.
std::ostream& operator<<(std::ostream& os, ExprOrder::Op op);

}  // namespace zorv::compiler
