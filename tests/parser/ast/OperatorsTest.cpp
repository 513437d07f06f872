/*
 * Pins down the mapping between enumeration values and their texts, in both directions for
 * operators and from value to text for the other enumerations. The operator tables drive one
 * shared round-trip check, and separate tests cover texts that match no operator and numbers
 * beyond the last value. Comparisons of addresses, not just of contents, show where repeated calls
 * hand out the same string object.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "parser/ast/Nodes.h"

using namespace zorv::parser;

namespace {

template <class Op>
using Table = std::vector<std::pair<Op, std::string>>;

// Every value of an operator enumeration with its text: to_string gives the text and
// opFromStr gives the value back.
template <class Node>
void expectRoundTrips(const Table<typename Node::Op>& table) {
  // Node has to be named by the caller because it cannot be deduced from the nested type Node::Op.
  // The trace adds the operator's text to a failure message, which would otherwise not show the
  // failing row.
  for (const auto& [op, text] : table) {
    SCOPED_TRACE(text);
    EXPECT_EQ(to_string(op), text);
    EXPECT_EQ(Node::opFromStr(text), op);
    Node node;
    node.op = op;
    // The addresses are compared, so opAsStr must return the very string that to_string returns
    // and not an equal copy.
    EXPECT_EQ(&node.opAsStr(), &to_string(op));
  }
}

}  // namespace

TEST(OperatorsTest, EveryOperatorRoundTrips) {
  using U = UnaryExpression::Op;
  expectRoundTrips<UnaryExpression>({{U::PLUS, "+"},
                                     {U::MINUS, "-"},
                                     {U::BIT_NOT, "~"},
                                     {U::NOT, "!"},
                                     {U::DELETE, "delete"},
                                     {U::TYPEOF, "typeof"},
                                     {U::TYPEID, "typeid"}});
  using B = BinaryExpression::Op;
  // The same text may belong to different enumerations: "+" is PLUS for a unary expression and ADD
  // here. The node type chosen for opFromStr settles which one is meant.
  expectRoundTrips<BinaryExpression>({{B::ADD, "+"},    {B::SUB, "-"},         {B::MUL, "*"},
                                      {B::DIV, "/"},    {B::MOD, "%"},         {B::BIT_AND, "&"},
                                      {B::BIT_OR, "|"}, {B::BIT_XOR, "^"},     {B::SHL, "<<"},
                                      {B::SHR, ">>"},   {B::USHR, ">>>"},      {B::EQ, "=="},
                                      {B::NE, "!="},    {B::STRICT_EQ, "==="}, {B::STRICT_NE, "!=="},
                                      {B::LT, "<"},     {B::GT, ">"},          {B::LE, "<="},
                                      {B::GE, ">="},    {B::COALESCE, "??"},   {B::INSTANCEOF, "instanceof"},
                                      {B::IN, "in"}});
  using A = AssignmentExpression::Op;
  expectRoundTrips<AssignmentExpression>({{A::ASSIGN, "="},
                                          {A::ADD_ASSIGN, "+="},
                                          {A::SUB_ASSIGN, "-="},
                                          {A::MUL_ASSIGN, "*="},
                                          {A::DIV_ASSIGN, "/="},
                                          {A::MOD_ASSIGN, "%="},
                                          {A::BIT_AND_ASSIGN, "&="},
                                          {A::BIT_OR_ASSIGN, "|="},
                                          {A::BIT_XOR_ASSIGN, "^="},
                                          {A::SHL_ASSIGN, "<<="},
                                          {A::SHR_ASSIGN, ">>="},
                                          {A::USHR_ASSIGN, ">>>="},
                                          {A::COALESCE_ASSIGN, "?="}});
  expectRoundTrips<UpdateExpression>(
      {{UpdateExpression::Op::INCREMENT, "++"}, {UpdateExpression::Op::DECREMENT, "--"}});
  expectRoundTrips<LogicalExpression>({{LogicalExpression::Op::AND, "&&"}, {LogicalExpression::Op::OR, "||"}});
}

TEST(OperatorsTest, UnknownTextsGiveTheFallbackValue) {
  // The text must match whole, byte for byte.
  for (const char* text : {"void", "", " +", "TYPEOF"})
    EXPECT_EQ(UnaryExpression::opFromStr(text), UnaryExpression::Op::TYPEID) << text;
  for (const char* text : {"&&", "||", "", "+ ", "=", "INSTANCEOF"})
    EXPECT_EQ(BinaryExpression::opFromStr(text), BinaryExpression::Op::ADD) << text;
  for (const char* text : {"==", "",
                           "?"
                           "?=",
                           "&&="})
    EXPECT_EQ(AssignmentExpression::opFromStr(text), AssignmentExpression::Op::ASSIGN) << text;
  // "--" is a true match, while the other texts reach DECREMENT as the fallback. Even "+" and
  // "+++" are not taken for an increment.
  for (const char* text : {"--", "+-", "+++", "", "+"})
    EXPECT_EQ(UpdateExpression::opFromStr(text), UpdateExpression::Op::DECREMENT) << text;
  for (const char* text : {"||", "&", "&&&", ""})
    EXPECT_EQ(LogicalExpression::opFromStr(text), LogicalExpression::Op::OR) << text;
}

TEST(OperatorsTest, ValuesOutsideTheEnumerationGiveMarkerTexts) {
  // Each number is the first one past its enumeration, equal to the size of the table above: 7
  // unary, 22 binary and 13 assignment operators, and 2 for the remaining two. Adding an operator
  // moves the limit.
  EXPECT_EQ(to_string(UnaryExpression::Op(7)), "<UnaryExpression::Op::ERROR>");
  EXPECT_EQ(to_string(BinaryExpression::Op(22)), "<BinaryExpression::Op::ERROR>");
  // Two different invalid values share one marker string, so no text is built per value.
  EXPECT_EQ(&to_string(BinaryExpression::Op(22)), &to_string(BinaryExpression::Op(1000)));
  EXPECT_EQ(to_string(AssignmentExpression::Op(13)), "<AssignmentExpression::Op::ERROR>");
  EXPECT_EQ(to_string(UpdateExpression::Op(2)), "<UpdateExpression::Op::ERROR>");
  EXPECT_EQ(to_string(LogicalExpression::Op(2)), "<LogicalExpression::Op::ERROR>");
}

TEST(EnumTextsTest, Modifiers) {
  // The numbers are written out, so reordering the enumeration fails here. Beyond 10 the text is
  // "unknown", without the angle brackets used for operators.
  const std::pair<uint32_t, const char*> table[] = {
      {0, "public"},     {1, "protected"}, {2, "private"},          {3, "static"},   {4, "final"},
      {5, "property"},   {6, "abstract"},  {7, "virtual"},          {8, "override"}, {9, "overwrite"},
      {10, "prototype"}, {11, "unknown"},  {0xFFFFFFFF, "unknown"},
  };
  for (const auto& [value, text] : table) EXPECT_EQ(to_string(Modifiers(value)), text) << value;
  std::ostringstream out;
  out << Modifiers::STATIC;
  EXPECT_EQ(out.str(), "static");
}

TEST(EnumTextsTest, VarianceAndConversionDirection) {
  EXPECT_EQ(to_string(VarianceKind::NONE), "NONE");
  EXPECT_EQ(to_string(VarianceKind::COVARIANCE), "COVARIANCE");
  EXPECT_EQ(to_string(VarianceKind::CONTRAVARIANCE), "CONTRAVARIANCE");
  EXPECT_EQ(to_string(VarianceKind(3)), "<ERROR>");
  EXPECT_EQ(&to_string(VarianceKind(3)), &to_string(VarianceKind(99)));
  EXPECT_EQ(&to_string(VarianceKind::NONE), &to_string(VarianceKind::NONE));

  // These texts are C strings, so the comparison must be by content; EXPECT_EQ would compare
  // pointers.
  EXPECT_STREQ(to_string(ConversionRule::Direction::EXPORT), "export");
  EXPECT_STREQ(to_string(ConversionRule::Direction::IMPORT), "import");
  EXPECT_STREQ(to_string(ConversionRule::Direction(2)), "<ConversionRule::Direction::ERROR>");

  ConversionRule rule;
  // A new rule has the direction EXPORT without it being set.
  EXPECT_EQ(rule.getSymTableName(), "<export>");
  EXPECT_EQ(&rule.getSymTableName(), &rule.getSymTableName());
  rule.direction = ConversionRule::Direction::IMPORT;
  EXPECT_EQ(rule.getSymTableName(), "<import>");
  // An invalid direction gives the short "<ERROR>" here, not the longer marker that to_string
  // returns for the same value.
  rule.direction = ConversionRule::Direction(2);
  EXPECT_EQ(rule.getSymTableName(), "<ERROR>");
}
