// Statements, operator expressions and literals made by the node factory, with
// the types it works out for a NONE type.

#include <gtest/gtest.h>

#include <limits>

#include "NodeFactoryFixture.h"
#include "common/InternalError.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "support/TreePrinter.h"
#include "symbol_table/Scope.h"

namespace zorv::testing {
namespace {

using namespace parser;
using compiler::AstNodeCreator;
using compiler::Types;
using compiler::ZorvType;
namespace records = compiler::global_annotation;

using Factory = NodeFactoryTest;

// The first flag makes the printer put the recorded type in braces after an expression, as in
// 0{int}.
const TreePrintOpts TYPED{true, false, false};

TEST_F(Factory, NumericLiterals) {
  struct Case {
    int64_t value;
    ZorvType type;
    std::string printed;
  };
  // A negative value becomes a unary minus over a positive literal, hence two types in the text:
  // in -9{int}{int} the first belongs to the literal 9 and the second to the minus. The last row
  // is the edge case, as the magnitude 9223372036854775808 does not fit in int64_t and negating
  // the value in that type would overflow.
  const Case cases[] = {
      {0, Types::NONE(), "0{int}"},
      {1, Types::NONE(), "1{int}"},
      {9, Types::NONE(), "9{int}"},
      {10, Types::NONE(), "10{int}"},
      {255, Types::NONE(), "255{int}"},
      {-9, Types::NONE(), "-9{int}{int}"},
      {-1, Types::DOUBLE(), "-1{double}{double}"},
      {-5, Types::NONE(), "-5{int}{int}"},
      {std::numeric_limits<int64_t>::max(), Types::LONG(), "9223372036854775807{long}"},
      {std::numeric_limits<int64_t>::min(), Types::LONG(), "-9223372036854775808{long}{long}"},
  };
  for (const Case& c : cases) {
    auto literal = creator.createNumericLiteral(c.value, scope, c.type);
    EXPECT_EQ(printTree(literal.get(), TYPED), c.printed) << c.value;
    expectFactoryMade(literal.get());
    // The node that holds the digits: the literal itself, or the operand of the minus for a
    // negative value.
    Expression* magnitude = literal.get();
    if (c.value < 0) {
      ASSERT_EQ(literal->kindId, UnaryExpression::ID);
      EXPECT_EQ(static_cast<UnaryExpression*>(literal.get())->op, UnaryExpression::Op::MINUS);
      magnitude = static_cast<UnaryExpression*>(literal.get())->argument.get();
    }
    // The digits equal the compilation's name of the same text, whatever table holds them.
    ASSERT_EQ(magnitude->kindId, NumericLiteral::ID);
    const common::Name& digits = static_cast<NumericLiteral*>(magnitude)->value;
    // Cuts the digits out of the expected text: -9{int}{int} loses its sign, and the resize at the
    // first brace leaves 9. Every row needs a brace in its text, since without one find returns
    // npos and resize throws.
    std::string text = c.printed.substr(c.value < 0 ? 1 : 0);
    text.resize(text.find('{'));
    EXPECT_EQ(digits, common::Name(text)) << c.value;
    // The hash is checked besides equality, because a name that compares equal but hashes
    // differently would be missed by a hashed lookup.
    EXPECT_EQ(digits.hash(), common::hashName(text)) << c.value;
  }
}

TEST_F(Factory, StringLiteralRawTexts) {
  struct Case {
    std::string value;
    std::string raw;
  };
  const Case cases[] = {
      {"it's", "'it\\'s'"},
      {"", "''"},
      {"say \"hi\"", "'say \\\"hi\\\"'"},
      {"a\\b", "'a\\\\b'"},
      {"a\nb", "'a\\nb'"},
      {"a\r\nb", "'a\\r\\nb'"},
      {"x\xE2\x80\xA8y\xE2\x80\xA9z", "'x\\u2028y\\u2029z'"},
      {"\xE2\x80\x99", "'\xE2\x80\x99'"},
  };
  for (const Case& c : cases) {
    auto literal = creator.createStringLiteral(c.value, scope);
    EXPECT_EQ(literal->raw, c.raw);
    // The value keeps the unescaped text; the escapes belong to the raw text alone.
    EXPECT_EQ(literal->value, c.value);
    EXPECT_EQ(records::getZorvType(literal.get()), Types::STRING());
  }
  auto empty = creator.createEmptyString(scope);
  EXPECT_EQ(empty->raw, "''");
  EXPECT_EQ(empty->value, "");
  EXPECT_EQ(records::getZorvType(empty.get()), Types::STRING());
  EXPECT_EQ(empty->scope.lock(), scope);
}

TEST_F(Factory, NewStringValueRebuildsTheRawTextAndKeepsScopeAndType) {
  auto literal = creator.createStringLiteral("a", scope);
  // A static call that gets just the node and the text. Value and raw text have to change
  // together, or the printed program would differ from the value that later steps read.
  AstNodeCreator::assignNewStringValue(literal.get(), "a\nb'");
  EXPECT_EQ(literal->value, "a\nb'");
  EXPECT_EQ(literal->raw, "'a\\nb\\''");
  EXPECT_EQ(literal->scope.lock(), scope);
  EXPECT_EQ(records::getZorvType(literal.get()), Types::STRING());
}

// Appending quotes only the appended text, and gives the raw text that quoting the
// whole value gives, also when a line separator's bytes straddle the join.
TEST_F(Factory, AppendedStringValueKeepsTheRawTextQuoted) {
  const std::string separator = "\xE2\x80\xA8";
  const struct {
    const char* value;
    std::string more;
  } cases[] = {
      {"a", "b"},
      {"a\n", "'b\\"},
      {"", "x"},
      {"x", ""},
      {"a", separator + "c"},
      {"a\xE2", "\x80\xA8"},
      {"a\xE2\x80",
       "\xA9"
       "b"},
      {"a\xE2", "\x80x"},
  };
  for (const auto& c : cases) {
    auto literal = creator.createStringLiteral(c.value, scope);
    AstNodeCreator::appendStringValue(literal.get(), c.more);
    EXPECT_EQ(literal->value, c.value + c.more) << c.value;
    // The expected text comes from quoting the joined value in one go, which makes quoteString the
    // measure for the append path.
    EXPECT_EQ(literal->raw, AstNodeCreator::quoteString(c.value + c.more)) << c.value;
  }
}

TEST_F(Factory, OtherLiteralsAndTheirTypes) {
  EXPECT_EQ(printTree(creator.createBoolLiteral(true, scope).get(), TYPED), "true{bool}");
  // The name of the null type is taken from the type itself, so the test does not depend on its
  // spelling.
  EXPECT_EQ(printTree(creator.createNullLiteral(scope).get(), TYPED), "null{" + Types::NULL_T().toString() + "}");
  EXPECT_EQ(printTree(creator.createUndefinedLiteral(scope).get(), TYPED), "undefined{void}");
  EXPECT_EQ(records::getZorvType(creator.createCharLiteral('c', scope).get()), Types::CHAR());
}

TEST_F(Factory, IfStmtWrapsANonBlockBranchInABlockOfTheTestsScope) {
  auto test = creator.createUnaryExpression(UnaryExpression::Op::NOT,
                                            creator.createIdentifier("c", true, scope, Types::BOOLEAN(), nullptr));
  // The break statement is not a block, so the factory puts one around it. That block is a new
  // node and needs a scope, which it takes from the test expression.
  auto statement = creator.createIfStmt(std::move(test), creator.createBreakStmt(nullptr, scope), nullptr);
  EXPECT_EQ(printTree(statement.get()), "if (!c) { break; }");
  ASSERT_EQ(statement->consequent->kindId, BlockStatement::ID);
  EXPECT_EQ(statement->consequent->scope.lock(), scope);
  EXPECT_EQ(statement->alternate, nullptr);
  expectFactoryMade(statement.get());

  // This block has a child scope of its own. Wrapping it again, or giving it the scope of the
  // test, would lose the link between the block and its declarations.
  auto block = creator.createBlockStmt({}, scope->createChildScope(""));
  // Taken before the move, to check below that the very same node is in the tree.
  BlockStatement* kept = block.get();
  auto withBlock =
      creator.createIfStmt(creator.createBoolLiteral(true, scope), std::move(block), creator.createEmptyStmt(scope));
  EXPECT_EQ(withBlock->consequent.get(), kept);
  // The else branch is wrapped as well, even when it is an empty statement.
  EXPECT_EQ(printTree(withBlock.get()), "if (true) {} else { ; }");
}

TEST_F(Factory, UnaryOperatorTypes) {
  struct Case {
    UnaryExpression::Op op;
    ZorvType expected;
  };
  // The operand is a double in every row, so the rows that expect int, boolean or string show that
  // the operator decides the type. Plus and minus give double here.
  const Case cases[] = {
      {UnaryExpression::Op::PLUS, Types::DOUBLE()},    {UnaryExpression::Op::MINUS, Types::DOUBLE()},
      {UnaryExpression::Op::BIT_NOT, Types::INT()},    {UnaryExpression::Op::NOT, Types::BOOLEAN()},
      {UnaryExpression::Op::DELETE, Types::BOOLEAN()}, {UnaryExpression::Op::TYPEOF, Types::STRING()},
      {UnaryExpression::Op::TYPEID, Types::STRING()},
  };
  for (const Case& c : cases) {
    auto operand = creator.createIdentifier("d", true, scope, Types::DOUBLE(), nullptr);
    auto unary = creator.createUnaryExpression(c.op, std::move(operand));
    EXPECT_EQ(records::getZorvType(unary.get()), c.expected) << to_string(c.op);
  }
}

TEST_F(Factory, BinaryExpressionRecordsOperandTypesForArithmeticOnly) {
  // Makes a new int operand for each use, because an expression takes ownership of its operands.
  auto id = [&](const char* name) { return creator.createIdentifier(name, true, scope, Types::INT(), nullptr); };
  auto sum = creator.createBinaryExpression(BinaryExpression::Op::ADD, id("l"), id("r"), Types::DOUBLE());
  const auto* types = compiler::annotation::getLeftRightTypes(sum.get());
  ASSERT_NE(types, nullptr);
  // The record holds the type given for the expression, not the operands' own types: l and r are
  // int, yet both entries are double.
  EXPECT_EQ(types->first, Types::DOUBLE());
  EXPECT_EQ(types->second, Types::DOUBLE());
  EXPECT_EQ(records::getZorvType(sum.get()), Types::DOUBLE());

  // A comparison is boolean when NONE is given, whatever its operands, and gets no record.
  auto equal = creator.createBinaryExpression(BinaryExpression::Op::EQ, id("l"), id("r"), Types::NONE());
  EXPECT_EQ(compiler::annotation::getLeftRightTypes(equal.get()), nullptr);
  EXPECT_EQ(records::getZorvType(equal.get()), Types::BOOLEAN());
}

// Once the lowering stops recording operand types, an arithmetic expression made
// keeps its own type and carries no record, until recording starts again.
TEST_F(Factory, BinaryExpressionRecordsNoOperandTypesWhileRecordingIsOff) {
  auto id = [&](const char* name) { return creator.createIdentifier(name, true, scope, Types::INT(), nullptr); };
  // The switch is state of the creator and lasts until it is set again. The creator is a member of
  // the fixture, which googletest builds anew for each test, so the setting does not reach other
  // tests.
  creator.recordOperandTypes(false);
  for (const auto op : {BinaryExpression::Op::ADD, BinaryExpression::Op::MUL, BinaryExpression::Op::MOD}) {
    auto made = creator.createBinaryExpression(op, id("l"), id("r"), Types::DOUBLE());
    EXPECT_EQ(compiler::annotation::getLeftRightTypes(made.get()), nullptr) << to_string(op);
    EXPECT_EQ(records::getZorvType(made.get()), Types::DOUBLE()) << to_string(op);
  }
  // Working out a type does not depend on the switch: two int operands still give int for NONE.
  auto untyped = creator.createBinaryExpression(BinaryExpression::Op::SUB, id("l"), id("r"), Types::NONE());
  EXPECT_EQ(compiler::annotation::getLeftRightTypes(untyped.get()), nullptr);
  EXPECT_EQ(records::getZorvType(untyped.get()), Types::INT());

  creator.recordOperandTypes(true);
  auto recorded = creator.createBinaryExpression(BinaryExpression::Op::SUB, id("l"), id("r"), Types::NONE());
  const auto* types = compiler::annotation::getLeftRightTypes(recorded.get());
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types->first, Types::INT());
  EXPECT_EQ(types->second, Types::INT());
}

TEST_F(Factory, LogicalExpressionIsBooleanWhateverItsOperands) {
  // Neither operand is boolean, so the result type cannot have been copied from one of them.
  auto logical =
      creator.createLogicalExpression(LogicalExpression::Op::OR, creator.createNumericLiteral(1, scope, Types::NONE()),
                                      creator.createStringLiteral("s", scope), Types::NONE());
  EXPECT_EQ(printTree(logical.get()), "1 || 's'");
  EXPECT_EQ(records::getZorvType(logical.get()), Types::BOOLEAN());
}

TEST_F(Factory, SimpleAssignFromUpdateCopiesTheTarget) {
  auto target = creator.createIdentifier("x", true, scope, Types::INT(), nullptr);
  // Remembers the target before it is moved, to tell the original from its copy afterwards.
  Identifier* original = target.get();
  auto assignment =
      creator.createSimpleAssignFromUpdateExpr(BinaryExpression::Op::ADD, std::move(target), Types::INT());
  // Of the three types at the end, the first belongs to the literal 1, the second to the sum and
  // the third to the assignment.
  EXPECT_EQ(printTree(assignment.get(), TYPED), "x{int} = x{int} + 1{int}{int}{int}");
  auto* binary = static_cast<BinaryExpression*>(assignment->right.get());
  // The target is needed on both sides, but a node has one owner and one parent. The original goes
  // to the left and a copy becomes the left operand of the sum.
  EXPECT_EQ(assignment->left.get(), original);
  EXPECT_NE(binary->left.get(), original);
  EXPECT_NE(compiler::annotation::getLeftRightTypes(binary), nullptr);
  expectFactoryMade(assignment.get());
}

TEST_F(Factory, AssignStmtTypesTheAssignmentNotTheStatement) {
  auto statement = creator.createAssignStmt(creator.createIdentifier("p", true, scope, Types::DOUBLE(), nullptr),
                                            creator.createNumericLiteral(0, scope, Types::NONE()));
  EXPECT_EQ(printTree(statement.get()), "p = 0;");
  // A statement has no value, so no type is recorded on it. The assignment inside takes the type
  // of its target, double, and not that of the int literal.
  EXPECT_EQ(records::getValidZorvType(statement.get()), nullptr);
  EXPECT_EQ(records::getZorvType(statement->expression.get()), Types::DOUBLE());
  EXPECT_EQ(statement->scope.lock(), scope);
}

TEST_F(Factory, ConditionalAndCastShapes) {
  // p and the truncation appear several times in the tree, and each place needs nodes of its own,
  // hence the lambdas.
  auto p = [&] { return creator.createIdentifier("p", true, scope, Types::DOUBLE(), nullptr); };
  auto truncated = [&] {
    return creator.createBinaryExpression(BinaryExpression::Op::BIT_OR, p(),
                                          creator.createNumericLiteral(0, scope, Types::NONE()), Types::INT());
  };
  auto test = creator.createBinaryExpression(BinaryExpression::Op::STRICT_EQ, truncated(), p(), Types::BOOLEAN());
  auto zero = creator.createBinaryExpression(BinaryExpression::Op::BIT_OR,
                                             creator.createNumericLiteral(0, scope, Types::NONE()),
                                             creator.createNumericLiteral(0, scope, Types::NONE()), Types::INT());
  // Both branches are int, so NONE gives int; the boolean test has no part in it.
  auto conditional = creator.createConditionalExpression(std::move(test), truncated(), std::move(zero), Types::NONE());
  EXPECT_EQ(records::getZorvType(conditional.get()), Types::INT());
  auto statement = creator.createAssignStmt(p(), std::move(conditional));
  // The tree has no node for parentheses. The printer adds them round p | 0 as an operand of ===
  // and leaves them out in the branches.
  EXPECT_EQ(printTree(statement.get()), "p = (p | 0) === p ? p | 0 : 0 | 0;");

  auto cast = creator.createImplicitCastExpr(Types::STRING(), p());
  // The operand keeps its own type, double, inside the parentheses, and the cast has the target
  // type, string.
  EXPECT_EQ(printTree(cast.get(), TYPED), "(string)(p{double}){string}");
}

TEST_F(Factory, ReturnStatementTakesTheArgumentsTypeForNone) {
  auto statement = creator.createReturnStmt(creator.createStringLiteral("r", scope), scope, Types::NONE());
  EXPECT_EQ(records::getZorvType(statement.get()), Types::STRING());
  // A return without an argument is allowed, but it has no argument to take a type from, so the
  // type is given.
  auto typed = creator.createReturnStmt(nullptr, scope, Types::VOID());
  EXPECT_EQ(records::getZorvType(typed.get()), Types::VOID());
}

TEST_F(Factory, SwitchCaseWithoutTestIsTheDefaultCaseInTheScopeArgument) {
  auto defaultCase = creator.createSwitchCase(nullptr, {}, scope);
  EXPECT_EQ(defaultCase->test, nullptr);
  EXPECT_EQ(defaultCase->scope.lock(), scope);
  auto other = scope->createChildScope("");
  // Here the scope argument is null and the case takes the scope of its test. The child scope
  // makes this visible, since it differs from the one used above.
  auto valueCase = creator.createSwitchCase(creator.createNumericLiteral(1, other, Types::NONE()), {}, nullptr);
  EXPECT_EQ(valueCase->scope.lock(), other);
}

TEST_F(Factory, SequenceTakesTheLastTypeAndNeedsOneExpression) {
  std::vector<std::unique_ptr<Expression>> expressions;
  expressions.push_back(creator.createNumericLiteral(1, scope, Types::NONE()));
  expressions.push_back(creator.createStringLiteral("s", scope));
  auto sequence = creator.createSequenceExpr(std::move(expressions));
  // A sequence has the value of its last expression, so it is a string although it starts with an
  // int.
  EXPECT_EQ(records::getZorvType(sequence.get()), Types::STRING());
  // An empty list has no last expression to take a type or a scope from.
  EXPECT_THROW(creator.createSequenceExpr({}), common::InternalError);
}

TEST_F(Factory, AnOperandWithoutTypeIsAnInternalError) {
  // A raw expression is made without a type, and minus needs the type of its operand to find its
  // own.
  auto untyped = creator.createRawExpr("x", scope);
  EXPECT_THROW(creator.createUnaryExpression(UnaryExpression::Op::MINUS, std::move(untyped)), common::InternalError);
}

}  // namespace
}  // namespace zorv::testing
