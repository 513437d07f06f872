#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "parser/ast/BasicNodes.h"

namespace zorv::parser {

class Property;

class GenericInstantiation : public Expression, public GenericInstantiationArguments {
  ZORV_AST_NODE(GenericInstantiation)
  static constexpr uint32_t ID = 52;

  std::unique_ptr<Expression> expression;
};

class CastExpression : public Expression {
  ZORV_AST_NODE(CastExpression)
  static constexpr uint32_t ID = 53;

  std::unique_ptr<Type> type;
  std::unique_ptr<Expression> expression;
};

class ThisExpression : public Expression {
  ZORV_AST_NODE(ThisExpression)
  static constexpr uint32_t ID = 54;
};

class SuperExpression : public Expression {
  ZORV_AST_NODE(SuperExpression)
  static constexpr uint32_t ID = 55;
};

class ArrayExpression : public Expression {
  ZORV_AST_NODE(ArrayExpression)
  static constexpr uint32_t ID = 56;

  std::vector<std::unique_ptr<Expression>> elements;  // null entry for an elision
};

// One entry of an object literal; not an expression.
class Property : public Node {
  ZORV_AST_NODE(Property)
  static constexpr uint32_t ID = 57;

  std::string kind;  // always "init"
  std::unique_ptr<Expression> key;
  std::unique_ptr<Expression> value;
};

class ObjectExpression : public Expression {
  ZORV_AST_NODE(ObjectExpression)
  static constexpr uint32_t ID = 58;

  std::vector<std::unique_ptr<Property>> properties;
};

class FunctionExpression : public Expression, public Function {
  ZORV_AST_NODE(FunctionExpression)
  static constexpr uint32_t ID = 59;

  bool hasExternalType() const override;
};

class GroupExpression : public Expression {
  ZORV_AST_NODE(GroupExpression)
  static constexpr uint32_t ID = 60;

  std::unique_ptr<Expression> expression;
};

class SequenceExpression : public Expression {
  ZORV_AST_NODE(SequenceExpression)
  static constexpr uint32_t ID = 61;

  std::vector<std::unique_ptr<Expression>> expressions;
};

class UnaryExpression : public Expression {
  ZORV_AST_NODE(UnaryExpression)
  static constexpr uint32_t ID = 62;

  enum class Op : uint32_t { PLUS, MINUS, BIT_NOT, NOT, DELETE, TYPEOF, TYPEID };

  // An unknown text gives TYPEID.
  static Op opFromStr(const std::string& text);
  const std::string& opAsStr() const;

  Op op = Op::PLUS;
  std::unique_ptr<Expression> argument;
};

class BinaryExpression : public Expression {
  ZORV_AST_NODE(BinaryExpression)
  static constexpr uint32_t ID = 63;

  // The order matters: arithmetic 0-4, bitwise and shift 5-10, comparisons 11-18.
  enum class Op : uint32_t {
    ADD,
    SUB,
    MUL,
    DIV,
    MOD,
    BIT_AND,
    BIT_OR,
    BIT_XOR,
    SHL,
    SHR,
    USHR,
    EQ,
    NE,
    STRICT_EQ,
    STRICT_NE,
    LT,
    GT,
    LE,
    GE,
    COALESCE,
    INSTANCEOF,
    IN,
  };

  // An unknown text gives ADD.
  static Op opFromStr(const std::string& text);
  const std::string& opAsStr() const;

  Op op = Op::ADD;
  std::unique_ptr<Expression> left;
  std::unique_ptr<Expression> right;
};

class AssignmentExpression : public Expression {
  ZORV_AST_NODE(AssignmentExpression)
  static constexpr uint32_t ID = 64;

  // The compound operators 1-11 follow BinaryExpression::Op 0-10 in the same order.
  enum class Op : uint32_t {
    ASSIGN,
    ADD_ASSIGN,
    SUB_ASSIGN,
    MUL_ASSIGN,
    DIV_ASSIGN,
    MOD_ASSIGN,
    BIT_AND_ASSIGN,
    BIT_OR_ASSIGN,
    BIT_XOR_ASSIGN,
    SHL_ASSIGN,
    SHR_ASSIGN,
    USHR_ASSIGN,
    COALESCE_ASSIGN,
  };

  // An unknown text gives ASSIGN.
  static Op opFromStr(const std::string& text);
  const std::string& opAsStr() const;

  Op op = Op::ASSIGN;
  std::unique_ptr<Expression> left;   // the target
  std::unique_ptr<Expression> right;  // the value
};

class UpdateExpression : public Expression {
  ZORV_AST_NODE(UpdateExpression)
  static constexpr uint32_t ID = 65;

  enum class Op : uint32_t { INCREMENT, DECREMENT };

  // "++" gives INCREMENT, every other text DECREMENT.
  static Op opFromStr(const std::string& text);
  const std::string& opAsStr() const;

  Op op = Op::INCREMENT;
  std::unique_ptr<Expression> argument;
  bool prefix = false;
};

class LogicalExpression : public Expression {
  ZORV_AST_NODE(LogicalExpression)
  static constexpr uint32_t ID = 66;

  enum class Op : uint32_t { AND, OR };

  // "&&" gives AND, every other text OR.
  static Op opFromStr(const std::string& text);
  const std::string& opAsStr() const;

  Op op = Op::AND;
  std::unique_ptr<Expression> left;
  std::unique_ptr<Expression> right;
};

// Declared with the alternate before the consequent; the factory takes them the other way.
class ConditionalExpression : public Expression {
  ZORV_AST_NODE(ConditionalExpression)
  static constexpr uint32_t ID = 67;

  std::unique_ptr<Expression> test;
  std::unique_ptr<Expression> alternate;
  std::unique_ptr<Expression> consequent;
};

class NewExpression : public Expression {
  ZORV_AST_NODE(NewExpression)
  static constexpr uint32_t ID = 68;

  std::unique_ptr<Expression> callee;
  std::vector<std::unique_ptr<Expression>> arguments;
};

class CallExpression : public Expression {
  ZORV_AST_NODE(CallExpression)
  static constexpr uint32_t ID = 69;

  std::unique_ptr<Expression> callee;
  std::vector<std::unique_ptr<Expression>> arguments;
};

class MemberExpression : public Expression {
  ZORV_AST_NODE(MemberExpression)
  static constexpr uint32_t ID = 70;

  std::unique_ptr<Expression> object;
  std::unique_ptr<Expression> property;  // an Identifier unless computed
  bool computed = false;                 // "[]" access
  bool safeNavigation = false;           // "?." access

  // The object is a bare value whose boxing lowering left to the inliner, which
  // keeps the wrapper type in a record of the member (AstModifyHelper::deferBoxing)
  // and clears this once it has built or dropped the boxing. A bit beside the kind
  // ID, copied with the node as the record is, so that a test of it costs no record
  // lookup.
  bool holdsDeferredBoxing() const { return kindFlags != 0; }
  void setHoldsDeferredBoxing(bool value) { kindFlags = value ? 1 : 0; }
};

const std::string& to_string(UnaryExpression::Op op);
const std::string& to_string(BinaryExpression::Op op);
const std::string& to_string(AssignmentExpression::Op op);
const std::string& to_string(UpdateExpression::Op op);
const std::string& to_string(LogicalExpression::Op op);

class NullLiteral : public Literal {
  ZORV_AST_NODE(NullLiteral)
  static constexpr uint32_t ID = 71;
};

class UndefinedLiteral : public Literal {
  ZORV_AST_NODE(UndefinedLiteral)
  static constexpr uint32_t ID = 72;
};

class RegExpLiteral : public Literal {
  ZORV_AST_NODE(RegExpLiteral)
  static constexpr uint32_t ID = 73;

  std::string pattern;
  std::string flags;
};

class StringLiteral : public Literal {
  ZORV_AST_NODE(StringLiteral)
  static constexpr uint32_t ID = 74;

  std::string value;  // escapes resolved, UTF-8
  std::string raw;    // as the code generator writes it, quotes included
};

class CharLiteral : public Literal {
  ZORV_AST_NODE(CharLiteral)
  static constexpr uint32_t ID = 75;

  std::string value;  // the character in UTF-8
  std::string raw;
};

// The type suffix of a number literal ("", "d", "D", "f", "F", "L" or "UL"), held in
// the node itself: eight bytes where a string would take 32 in every number literal.
class NumberSuffix {
 public:
  static constexpr std::size_t CAPACITY = 7;

  NumberSuffix() = default;
  // Throws std::length_error for a text longer than CAPACITY, as for every assignment.
  explicit NumberSuffix(std::string_view text) { assign(text); }
  NumberSuffix& operator=(std::string_view text) {
    assign(text);
    return *this;
  }

  bool empty() const { return length == 0; }
  std::size_t size() const { return length; }
  std::string_view view() const { return {letters, length}; }
  operator std::string_view() const { return view(); }  // NOLINT: read as a text
  std::string str() const { return std::string(view()); }

  friend bool operator==(const NumberSuffix& a, const NumberSuffix& b) { return a.view() == b.view(); }
  friend bool operator==(const NumberSuffix& a, std::string_view b) { return a.view() == b; }
  friend std::string operator+(std::string text, const NumberSuffix& suffix) { return text.append(suffix.view()); }
  friend std::ostream& operator<<(std::ostream& out, const NumberSuffix& suffix) { return out << suffix.view(); }

 private:
  void assign(std::string_view text) {
    if (text.size() > CAPACITY) throw std::length_error("number suffix longer than 7 letters: " + std::string(text));
    std::memcpy(letters, text.data(), text.size());
    length = static_cast<uint8_t>(text.size());
  }

  char letters[CAPACITY] = {};
  uint8_t length = 0;
};
static_assert(sizeof(NumberSuffix) == 8);

class NumericLiteral : public Literal {
  ZORV_AST_NODE(NumericLiteral)
  static constexpr uint32_t ID = 76;

  // Decimal fixed notation. Interned: a program repeats few numbers many times, and
  // one word in place of a string takes 24 bytes off every number literal.
  common::Name value;
  NumberSuffix suffix;  // type suffix letters, possibly empty
};
static_assert(sizeof(NumericLiteral) == sizeof(Literal) + sizeof(common::Name) + sizeof(NumberSuffix));

class BooleanLiteral : public Literal {
  ZORV_AST_NODE(BooleanLiteral)
  static constexpr uint32_t ID = 77;

  bool value = false;
};

// JavaScript that the code generator writes unchanged.
class RawExpression : public Expression {
  ZORV_AST_NODE(RawExpression)
  static constexpr uint32_t ID = 78;

  std::string code;
};

// The alternative readings of an expression, until the link stage picks one.
class GlrForkExpression : public Expression {
  ZORV_AST_NODE(GlrForkExpression)
  static constexpr uint32_t ID = 79;

  std::vector<std::unique_ptr<Expression>> readings;
};

// A placeholder the compiler inserts where an expression has no source.
class IllegalExpression : public Expression {
  ZORV_AST_NODE(IllegalExpression)
  static constexpr uint32_t ID = 80;
};

// The expression kinds without children that walks may pass by instead of visiting:
// names, `this`, `super` and the literals. (A raw expression has no children either,
// but it is code the compiler wrote, and walks that look at it must see it.)
constexpr bool isLeafExpressionKind(uint32_t kind) {
  switch (kind) {
    case Identifier::ID:
    case ThisExpression::ID:
    case SuperExpression::ID:
    case NullLiteral::ID:
    case UndefinedLiteral::ID:
    case RegExpLiteral::ID:
    case StringLiteral::ID:
    case CharLiteral::ID:
    case NumericLiteral::ID:
    case BooleanLiteral::ID:
      return true;
    default:
      return false;
  }
}

static_assert(
    [] {
      for (uint32_t kind = 0; kind < ZORV_AST_NODE_KIND_COUNT; ++kind) {
        if ((kind_family::TABLE[kind] & kind_family::LITERAL) != 0 && !isLeafExpressionKind(kind)) return false;
      }
      return true;
    }(),
    "every literal kind is a leaf");

inline bool isLeafExpression(const Node* node) { return isLeafExpressionKind(node->kindId); }

}  // namespace zorv::parser
