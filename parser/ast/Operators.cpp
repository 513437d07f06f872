/*
 * Translates operators between their source text and the Op enumerations of the expression nodes.
 * Unary, binary and assignment operators each have one table, read directly by opFromStr and
 * through a lazily built inverse by to_string; update and logical operators have two values each
 * and do without a table. Unknown text never fails but yields a fixed operator, whereas an Op
 * value outside its enumeration yields an error marker.
 */
#include <string>
#include <unordered_map>

#include "common/Hash.h"
#include "common/StringUtils.h"
#include "parser/ast/ExpressionNodes.h"

namespace zorv::parser {

namespace {

using UnaryOp = UnaryExpression::Op;
using BinaryOp = BinaryExpression::Op;
using AssignOp = AssignmentExpression::Op;

// Each operator may appear under one text only, here and in the tables below, because textOf
// inverts them and can keep just one text per operator.
const std::unordered_map<std::string, UnaryOp> UNARY_OPS = {
    {"+", UnaryOp::PLUS},        {"-", UnaryOp::MINUS},       {"~", UnaryOp::BIT_NOT},     {"!", UnaryOp::NOT},
    {"delete", UnaryOp::DELETE}, {"typeof", UnaryOp::TYPEOF}, {"typeid", UnaryOp::TYPEID},
};

const std::unordered_map<std::string, BinaryOp> BINARY_OPS = {
    {"+", BinaryOp::ADD},    {"-", BinaryOp::SUB},         {"*", BinaryOp::MUL},
    {"/", BinaryOp::DIV},    {"%", BinaryOp::MOD},         {"&", BinaryOp::BIT_AND},
    {"|", BinaryOp::BIT_OR}, {"^", BinaryOp::BIT_XOR},     {"<<", BinaryOp::SHL},
    {">>", BinaryOp::SHR},   {">>>", BinaryOp::USHR},      {"==", BinaryOp::EQ},
    {"!=", BinaryOp::NE},    {"===", BinaryOp::STRICT_EQ}, {"!==", BinaryOp::STRICT_NE},
    {"<", BinaryOp::LT},     {">", BinaryOp::GT},          {"<=", BinaryOp::LE},
    {">=", BinaryOp::GE},    {"??", BinaryOp::COALESCE},   {"instanceof", BinaryOp::INSTANCEOF},
    {"in", BinaryOp::IN},
};

const std::unordered_map<std::string, AssignOp> ASSIGN_OPS = {
    {"=", AssignOp::ASSIGN},           {"+=", AssignOp::ADD_ASSIGN},    {"-=", AssignOp::SUB_ASSIGN},
    {"*=", AssignOp::MUL_ASSIGN},      {"/=", AssignOp::DIV_ASSIGN},    {"%=", AssignOp::MOD_ASSIGN},
    {"&=", AssignOp::BIT_AND_ASSIGN},  {"|=", AssignOp::BIT_OR_ASSIGN}, {"^=", AssignOp::BIT_XOR_ASSIGN},
    {"<<=", AssignOp::SHL_ASSIGN},     {">>=", AssignOp::SHR_ASSIGN},   {">>>=", AssignOp::USHR_ASSIGN},
    {"?=", AssignOp::COALESCE_ASSIGN},
};

// The fallback is an ordinary operator, so a caller cannot tell unknown text from a real match;
// text has to be checked beforehand if that matters.
template <class Op>
Op lookUp(const std::unordered_map<std::string, Op>& table, const std::string& text, Op fallback) {
  auto it = table.find(text);
  return it == table.end() ? fallback : it->second;
}

// The text of an operator from the inverse of its text table, built on first use;
// a value outside the enumeration gives the marker text.
template <class Op>
const std::string& textOf(const std::unordered_map<std::string, Op>& table, Op op, const std::string& marker) {
  // There is one inverse per Op type, not per table: it is built from the table of the first call,
  // and later calls ignore their table argument. This holds as long as each Op type is used with a
  // single table.
  static const auto inverse = common::swapKeysAndValuesCustomHash<common::EnumClassHash>(table);
  auto it = inverse.find(op);
  // Returns a reference to either the inverse's text or the marker, which is why the callers keep
  // their markers in static strings; a temporary would dangle.
  return it == inverse.end() ? marker : it->second;
}

}  // namespace

// Text missing from the table gives TYPEID here, ADD for binary and ASSIGN for assignment
// operators.
UnaryOp UnaryExpression::opFromStr(const std::string& text) { return lookUp(UNARY_OPS, text, UnaryOp::TYPEID); }
BinaryOp BinaryExpression::opFromStr(const std::string& text) { return lookUp(BINARY_OPS, text, BinaryOp::ADD); }
AssignOp AssignmentExpression::opFromStr(const std::string& text) { return lookUp(ASSIGN_OPS, text, AssignOp::ASSIGN); }
UpdateExpression::Op UpdateExpression::opFromStr(const std::string& text) {
  // Anything other than "++" counts as a decrement, just as anything other than "&&" counts as OR
  // below.
  return text == "++" ? Op::INCREMENT : Op::DECREMENT;
}
LogicalExpression::Op LogicalExpression::opFromStr(const std::string& text) { return text == "&&" ? Op::AND : Op::OR; }

const std::string& to_string(UnaryOp op) {
  static const std::string marker = "<UnaryExpression::Op::ERROR>";
  return textOf(UNARY_OPS, op, marker);
}

const std::string& to_string(BinaryOp op) {
  static const std::string marker = "<BinaryExpression::Op::ERROR>";
  return textOf(BINARY_OPS, op, marker);
}

const std::string& to_string(AssignOp op) {
  static const std::string marker = "<AssignmentExpression::Op::ERROR>";
  return textOf(ASSIGN_OPS, op, marker);
}

const std::string& to_string(UpdateExpression::Op op) {
  static const std::string texts[] = {"++", "--", "<UpdateExpression::Op::ERROR>"};
  // Values 0 and 1 pick their own text and anything larger picks the marker at index 2, so the
  // texts must stay in enumerator order.
  auto index = static_cast<uint32_t>(op);
  return texts[index < 2 ? index : 2];
}

const std::string& to_string(LogicalExpression::Op op) {
  static const std::string texts[] = {"&&", "||", "<LogicalExpression::Op::ERROR>"};
  auto index = static_cast<uint32_t>(op);
  return texts[index < 2 ? index : 2];
}

const std::string& UnaryExpression::opAsStr() const { return to_string(op); }
const std::string& BinaryExpression::opAsStr() const { return to_string(op); }
const std::string& AssignmentExpression::opAsStr() const { return to_string(op); }
const std::string& UpdateExpression::opAsStr() const { return to_string(op); }
const std::string& LogicalExpression::opAsStr() const { return to_string(op); }

}  // namespace zorv::parser
