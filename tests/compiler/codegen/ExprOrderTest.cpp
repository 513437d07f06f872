/*
 * Checks the precedence level that ExprOrder reports for expression nodes and the name each level
 * prints as. Nodes are built directly, without parsing source, and only the field under test is
 * set on them, so the expected level follows from the node's class, its operator or prefix flag
 * and, for arrays, the requested Type. Each test walks a table and compares one result per row.
 * Levels are ordered integers where a larger one binds tighter, so their numbers matter as well as
 * their names.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/codegen/ExprOrder.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using Op = ExprOrder::Op;

std::string text(Op op) {
  std::ostringstream out;
  out << op;
  return out.str();
}

// No operands are supplied, so getOrderOf has to answer from the operator alone.
Op binary(BinaryExpression::Op op) {
  BinaryExpression expression;
  expression.op = op;
  return ExprOrder::getOrderOf(&expression);
}

// The last check compares levels as numbers: COALESCE expects CONDITIONAL, which is 5, and
// LOGICAL_OR is 6, so 6 > 5 holds.
TEST(ExprOrder, BinaryOperatorsByNumber) {
  using B = BinaryExpression::Op;
  struct Row {
    B op;
    Op level;
  };
  for (const Row& row : std::vector<Row>{
           {B::ADD, Op::BIN_PLUS},
           {B::SUB, Op::BIN_PLUS},
           {B::MUL, Op::BIN_MUL},
           {B::DIV, Op::BIN_MUL},
           {B::MOD, Op::BIN_MUL},
           {B::BIT_AND, Op::BIT_AND},
           {B::BIT_OR, Op::BIT_OR},
           {B::BIT_XOR, Op::BIT_XOR},
           {B::SHL, Op::BIT_SHIFT},
           {B::SHR, Op::BIT_SHIFT},
           {B::USHR, Op::BIT_SHIFT},
           {B::EQ, Op::BIN_EQ},
           {B::NE, Op::BIN_EQ},
           {B::STRICT_EQ, Op::BIN_EQ},
           {B::STRICT_NE, Op::BIN_EQ},
           {B::LT, Op::BIN_LS_GT},
           {B::GT, Op::BIN_LS_GT},
           {B::LE, Op::BIN_LS_GT},
           {B::GE, Op::BIN_LS_GT},
           {B::COALESCE, Op::CONDITIONAL},
           {B::INSTANCEOF, Op::BIN_LS_GT},
           {B::IN, Op::BIN_LS_GT},
           // Numbers past the last operator fall back to the additive level.
           {static_cast<B>(22), Op::BIN_PLUS},
           {static_cast<B>(0xFFFFFFFFu), Op::BIN_PLUS},
       }) {
    // A failed comparison shows only levels, and several operators share one, as SHL, SHR and USHR
    // do; the operator's number tells which row failed.
    SCOPED_TRACE(static_cast<uint32_t>(row.op));
    EXPECT_EQ(binary(row.op), row.level);
  }
  // "??" binds looser than "||", so it is wrapped under a LOGICAL_OR context.
  EXPECT_GT(static_cast<int32_t>(Op::LOGICAL_OR), static_cast<int32_t>(binary(B::COALESCE)));
}

TEST(ExprOrder, OtherExpressionKinds) {
  Identifier identifier;
  // Asked about twice: as a WHOLE operand it expects GROUP, 21, but for its ELEMENTS it expects
  // COMMA, 1, the same level as a sequence.
  ArrayExpression array;
  ObjectExpression object;
  SequenceExpression sequence;
  UnaryExpression unary;
  AssignmentExpression assignment;
  // One class yields two levels, chosen by the prefix flag: UNARY, 17, for prefix and the tighter
  // POSTFIX_UPDATE, 18, for postfix.
  UpdateExpression prefix;
  prefix.prefix = true;
  UpdateExpression postfix;
  postfix.prefix = false;
  LogicalExpression logicalAnd;
  logicalAnd.op = LogicalExpression::Op::AND;
  LogicalExpression logicalOr;
  logicalOr.op = LogicalExpression::Op::OR;
  LogicalExpression logicalOther;
  // The cast produces an operator that is neither AND nor OR, to show that such a value falls back
  // to LOGICAL_OR.
  logicalOther.op = static_cast<LogicalExpression::Op>(7);
  ConditionalExpression conditional;
  struct Row {
    const char* what;
    // Deferred calls let one table hold calls with different node types and arguments. The lambdas
    // capture the nodes by reference, so the nodes must stay alive until the loop ends.
    std::function<Op()> level;
    Op expected;
  };
  for (const Row& row : std::vector<Row>{
           {"identifier", [&] { return ExprOrder::getOrderOf(&identifier); }, Op::ID},
           {"array as operand", [&] { return ExprOrder::getOrderOf(&array, ExprOrder::Type::WHOLE); }, Op::GROUP},
           {"array elements", [&] { return ExprOrder::getOrderOf(&array, ExprOrder::Type::ELEMENTS); }, Op::COMMA},
           {"object", [&] { return ExprOrder::getOrderOf(&object); }, Op::GROUP},
           {"sequence", [&] { return ExprOrder::getOrderOf(&sequence); }, Op::COMMA},
           {"unary", [&] { return ExprOrder::getOrderOf(&unary); }, Op::UNARY},
           {"assignment", [&] { return ExprOrder::getOrderOf(&assignment); }, Op::ASSIGN},
           {"prefix update", [&] { return ExprOrder::getOrderOf(&prefix); }, Op::UNARY},
           {"postfix update", [&] { return ExprOrder::getOrderOf(&postfix); }, Op::POSTFIX_UPDATE},
           {"&&", [&] { return ExprOrder::getOrderOf(&logicalAnd); }, Op::LOGICAL_AND},
           {"||", [&] { return ExprOrder::getOrderOf(&logicalOr); }, Op::LOGICAL_OR},
           {"other logical operator", [&] { return ExprOrder::getOrderOf(&logicalOther); }, Op::LOGICAL_OR},
           {"conditional", [&] { return ExprOrder::getOrderOf(&conditional); }, Op::CONDITIONAL},
       }) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.level(), row.expected);
  }
}

TEST(ExprOrder, LevelsAreWrittenByName) {
  struct Row {
    // Raw numbers instead of enumerators pin the numbering and reach values without a name: the
    // gaps 2, 3, 16 and 19, and -1 and 23 beyond the ends. NONE is the largest int32_t, above all
    // other levels.
    int32_t value;
    const char* name;
  };
  for (const Row& row : std::vector<Row>{
           {0, "STMT"},          {1, "COMMA"},      {2, "<ERROR>"},     {3, "<ERROR>"},         {4, "ASSIGN"},
           {5, "CONDITIONAL"},   {6, "LOGICAL_OR"}, {7, "LOGICAL_AND"}, {8, "BIT_OR"},          {9, "BIT_XOR"},
           {10, "BIT_AND"},      {11, "BIN_EQ"},    {12, "BIN_LS_GT"},  {13, "BIT_SHIFT"},      {14, "BIN_PLUS"},
           {15, "BIN_MUL"},      {16, "<ERROR>"},   {17, "UNARY"},      {18, "POSTFIX_UPDATE"}, {19, "<ERROR>"},
           {20, "MEMBER"},       {21, "GROUP"},     {22, "ID"},         {23, "<ERROR>"},        {-1, "<ERROR>"},
           {2147483647, "NONE"},
       }) {
    // Six rows expect the same "<ERROR>", so the message adds the number.
    EXPECT_EQ(text(static_cast<Op>(row.value)), row.name) << row.value;
  }
}

}  // namespace
}  // namespace zorv::compiler
