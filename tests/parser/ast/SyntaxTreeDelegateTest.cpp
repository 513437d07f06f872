/*
 * Pins down what the syntax tree factory returns for a given input: which node class it picks,
 * which fields it fills and where parent pointers lead. Each test builds small subtrees through
 * one shared factory, keeps raw pointers to children where their identity matters, and then reads
 * the finished node. Table-driven tests walk through operator texts, accessors and token types,
 * including values that match no known case. The remaining tests cover null children, links set by
 * hand, and defaults the factory supplies when the caller leaves something out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TreeFixture.h"
#include "parser/ast/SyntaxTreeDelegate.h"
#include "parser/lexer/Token.h"

using namespace zorv::parser;
using namespace zorv::parser::testing;
using Access = SyntaxTreeDelegate::MemExprAccessor;

namespace {

// Shared by all tests here. The expectations on parent pointers hold for a factory made with
// LINK_PARENTS.
SyntaxTreeDelegateToken factory({SyntaxTreeDelegate::Options::LINK_PARENTS});

// Passing true makes the identifier a reference, so the function name test starts from a name
// whose state has to change.
std::unique_ptr<Identifier> ref(const char* name) { return factory.createIdentifier(name, true); }

}  // namespace

// The operator text alone decides between the two node classes. Text that matches no operator
// still gives a BinaryExpression, with op 0: "|||" must not be taken for "||" by its first two
// characters.
TEST(SyntaxTreeDelegateTest, BinaryOrLogicalByOperatorText) {
  struct Case {
    const char* text;
    uint32_t kind;
    // Held as a plain number because the two node classes have separate operator enums. The rows
    // therefore fix the enumerators' numeric values, and reordering either enum fails here.
    uint32_t op;
  };
  // Op 0 appears for "&&" as well as for unknown text, so a row is only unambiguous together with
  // its kind.
  const Case cases[] = {
      {"||", LogicalExpression::ID, 1},  {"&&", LogicalExpression::ID, 0}, {"|", BinaryExpression::ID, 6},
      {"&", BinaryExpression::ID, 5},    {"??", BinaryExpression::ID, 19}, {"instanceof", BinaryExpression::ID, 20},
      {"in", BinaryExpression::ID, 21},  {"", BinaryExpression::ID, 0},    {"|||", BinaryExpression::ID, 0},
      {">>>", BinaryExpression::ID, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto left = ref("l");
    auto right = ref("r");
    // Taken before the moves below, which leave both unique_ptrs null. They let the test prove
    // that the same objects, in the same order, became the children.
    Identifier* l = left.get();
    Identifier* r = right.get();
    auto node = factory.createBinaryOrLogicalExpression(c.text, std::move(left), std::move(right));
    // Has to stop the test on a mismatch, since the else branch below casts to BinaryExpression
    // without a check of its own.
    ASSERT_EQ(node->kindId, c.kind);
    if (auto* logical = dynamic_cast<LogicalExpression*>(node.get())) {
      EXPECT_EQ(static_cast<uint32_t>(logical->op), c.op);
      EXPECT_EQ(logical->left.get(), l);
      EXPECT_EQ(logical->right.get(), r);
    } else {
      auto* binary = static_cast<BinaryExpression*>(node.get());
      EXPECT_EQ(static_cast<uint32_t>(binary->op), c.op);
      EXPECT_EQ(binary->left.get(), l);
      EXPECT_EQ(binary->right.get(), r);
    }
    EXPECT_EQ(l->parent, node.get());
    EXPECT_EQ(r->parent, node.get());
  }
}

// The accessor sets both flags: only BRACKETS is computed and only QUESTION_DOT navigates safely.
// Access(3) must still produce a node, with both flags off, and print as an error marker instead
// of failing.
TEST(SyntaxTreeDelegateTest, MemberAccessors) {
  struct Case {
    Access accessor;
    bool computed, safeNavigation;
    const char* printed;
  };
  const Case cases[] = {
      {Access::DOT, false, false, "."},
      {Access::QUESTION_DOT, false, true, "?."},
      {Access::BRACKETS, true, false, "[]"},
      {Access(3), false, false, "<ERROR>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    auto node = factory.createMemberExpression(c.accessor, ref("o"), ref("p"));
    EXPECT_EQ(node->computed, c.computed);
    EXPECT_EQ(node->safeNavigation, c.safeNavigation);
    std::ostringstream out;
    out << c.accessor;
    EXPECT_EQ(out.str(), c.printed);
  }
}

// The token type selects the literal class. Types that stand for no literal value, doc comments
// among them, must give a null node.
TEST(SyntaxTreeDelegateTest, LiteralsFromTokens) {
  using T = Token::Type;
  struct Case {
    T type;
    const char* value;
    const char* raw;
    int kind;  // -1: no node
  };
  const Case cases[] = {
      {T::BooleanLiteral, "true", "", BooleanLiteral::ID},
      {T::NullLiteral, "null", "", NullLiteral::ID},
      {T::UndefinedLiteral, "undefined", "", UndefinedLiteral::ID},
      {T::NumericLiteral, "", "", NumericLiteral::ID},
      {T::StringLiteral, "a\nb", "\"a\\nb\"", StringLiteral::ID},
      {T::CharLiteral, "x", "x", CharLiteral::ID},
      {T::EndOfFile, "", "", -1},
      {T::Identifier, "x", "", -1},
      {T::Keyword, "if", "", -1},
      {T::Punctuator, "+", "", -1},
      {T::DocCommentLiteral, "", "/** d */", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // Each row carries the same number text and suffix, whatever its type. The numeric row has an
    // empty value, so its "255" can only come from this separate field.
    const LiteralText token{c.type, c.value, c.raw, "255", "UL"};
    auto node = factory.createLiteral(token);
    // Rows without a node end here, before the negative kind would be cast to unsigned and the
    // null pointer dereferenced.
    if (c.kind < 0) {
      EXPECT_EQ(node, nullptr);
      continue;
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kindId, static_cast<uint32_t>(c.kind));
    EXPECT_EQ(node->parent, nullptr);
    // Null and undefined literals match none of these branches: they have no content to compare,
    // and the kind check above is enough for them.
    if (auto* number = dynamic_cast<NumericLiteral*>(node.get())) {
      EXPECT_EQ(number->value, "255");
      EXPECT_EQ(number->suffix, "UL");
    } else if (auto* text = dynamic_cast<StringLiteral*>(node.get())) {
      EXPECT_EQ(text->value, c.value);
      EXPECT_EQ(text->raw, c.raw);
    } else if (auto* character = dynamic_cast<CharLiteral*>(node.get())) {
      EXPECT_EQ(character->value, c.value);
      EXPECT_EQ(character->raw, c.raw);
    } else if (auto* boolean = dynamic_cast<BooleanLiteral*>(node.get())) {
      EXPECT_TRUE(boolean->value);
    }
  }

  // Only the exact text "true" gives a true value. Different case, a trailing blank or no text at
  // all gives false, not a null node.
  for (const char* notTrue : {"false", "TRUE", "true ", ""}) {
    LiteralText token;
    token.type = T::BooleanLiteral;
    token.value = notTrue;
    auto node = factory.createLiteral(token);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(static_cast<BooleanLiteral*>(node.get())->value) << notTrue;
  }

  // A regular expression token is passed by pointer and yields its pattern without the slashes:
  // "/a+/" is stored as "a+" with empty flags.
  RegExpToken regExp("/a+/", "a+", "", 3, 7);
  auto node = factory.createLiteral(&regExp);
  ASSERT_EQ(node->kindId, RegExpLiteral::ID);
  EXPECT_EQ(static_cast<RegExpLiteral*>(node.get())->pattern, "a+");
  EXPECT_EQ(static_cast<RegExpLiteral*>(node.get())->flags, "");
}

// Literals made from plain values have no source token, so the factory makes up the missing parts:
// a raw text in backquotes for characters and an empty suffix for numbers.
TEST(SyntaxTreeDelegateTest, LiteralsFromValues) {
  auto letter = factory.createCharLiteral('q');
  EXPECT_EQ(letter->value, "q");
  EXPECT_EQ(letter->raw, "`q`");
  auto zero = factory.createCharLiteral('\0');
  // The expected string is built with an explicit length of one. Written as a C string it would
  // end at the zero and compare as empty.
  EXPECT_EQ(zero->value, std::string(1, '\0'));
  EXPECT_EQ(zero->raw, std::string("`") + '\0' + "`");

  // Number text is kept as written and not evaluated: "0x1F" and "31" stay different although they
  // are equal in value.
  for (const char* text : {"0x1F", "1e5", "31"}) {
    auto number = factory.createNumericLiteral(text);
    EXPECT_EQ(number->value, text);
    EXPECT_EQ(number->suffix, "");
  }
}

// A null child keeps its slot, so indexes still match the source positions, and linking has to
// skip it. Both fork kinds always report two readings, even if one is null.
TEST(SyntaxTreeDelegateTest, NullChildrenStayInPlaceUnlinked) {
  auto array = factory.createArrayExpression(listOf<Expression>(ref("a"), nullptr, ref("b")));
  ASSERT_EQ(array->elements.size(), 3u);
  EXPECT_EQ(array->elements[1], nullptr);
  EXPECT_EQ(array->elements[0]->parent, array.get());
  EXPECT_EQ(array->elements[2]->parent, array.get());

  auto fork = factory.createGlrForkExpression(ref("a"), nullptr);
  ASSERT_EQ(fork->readings.size(), 2u);
  EXPECT_EQ(fork->readings[0]->parent, fork.get());
  EXPECT_EQ(fork->readings[1], nullptr);

  auto statementFork = factory.createGlrForkStatement(nullptr, factory.createEmptyStatement());
  ASSERT_EQ(statementFork->readings.size(), 2u);
  EXPECT_EQ(statementFork->readings[0], nullptr);
  EXPECT_EQ(statementFork->readings[1]->parent, statementFork.get());

  // A missing test is accepted too: the factory does not insist on parts that a complete statement
  // would have.
  auto statement = factory.createIfStatement(nullptr, nullptr, nullptr);
  EXPECT_EQ(statement->test, nullptr);
}

// setParent writes only the child's back pointer. Ownership stays with the local unique_ptr, and a
// null parent clears the link again.
TEST(SyntaxTreeDelegateTest, SetParent) {
  auto child = ref("c");
  auto parent = factory.createThisExpression();
  factory.setParent(parent.get(), nullptr);  // no effect, no crash
  factory.setParent(parent.get(), child.get());
  EXPECT_EQ(child->parent, parent.get());
  factory.setParent(nullptr, child.get());
  EXPECT_EQ(child->parent, nullptr);

  // A generic parameter that gets its constraints after it was made.
  auto generic = factory.createGenericParameter(factory.createIdentifier("T", false), {});
  // Assigning the field directly goes around the factory, so the new constraint has no parent
  // until setParentForChildren is called.
  generic->constraints = listOf<Type>(factory.createIdentifierType("C", false, false));
  factory.setParentForChildren(generic.get());
  EXPECT_EQ(generic->constraints[0]->parent, generic.get());
}

// When no variances are given, the factory adds one NONE per argument slot, null slots included:
// three slots give three entries. hasVariances looks at the values and not the size, so those
// three still count as none.
TEST(SyntaxTreeDelegateTest, GenericArgumentVariances) {
  auto three =
      factory.createGenericInstantiationType(factory.createIdentifierType("Map", false, false),
                                             listOf<Type>(factory.createIdentifierType("A", false, false), nullptr,
                                                          factory.createIdentifierType("B", false, false)));
  EXPECT_EQ(three->variances, std::vector<VarianceKind>(3, VarianceKind::NONE));
  EXPECT_FALSE(three->hasVariances());

  auto none = factory.createGenericInstantiation(ref("f"), {});
  EXPECT_TRUE(none->variances.empty());
  EXPECT_FALSE(none->hasVariances());

  // Given variances are kept as they are, whatever the number of arguments.
  auto given =
      factory.createGenericInstantiation(ref("f"), listOf<Type>(factory.createIdentifierType("A", false, false)),
                                         {VarianceKind::NONE, VarianceKind::CONTRAVARIANCE});
  EXPECT_EQ(given->variances, (std::vector<VarianceKind>{VarianceKind::NONE, VarianceKind::CONTRAVARIANCE}));
  // One entry other than NONE is enough.
  EXPECT_TRUE(given->hasVariances());
  EXPECT_EQ(given->expression->parent, given.get());
  EXPECT_EQ(given->arguments[0]->parent, given.get());
}

// A name arrives as a reference and must leave as a declaration, because the factory changes the
// identifier it is handed. Generic lists that were not given stay null and do not become empty
// lists.
TEST(SyntaxTreeDelegateTest, FunctionNamesBecomeDeclaredNames) {
  auto declaration = factory.createFunctionDeclaration(factory.createIdentifierType("void", true, false), ref("f"), {},
                                                       nullptr, nullptr);
  EXPECT_FALSE(declaration->id->isReference());
  EXPECT_EQ(declaration->genericParams, nullptr);
  EXPECT_EQ(declaration->externalGenericParams, nullptr);
  EXPECT_EQ(declaration->body, nullptr);

  auto named = factory.createFunctionExpression(factory.createIdentifierType("void", true, false), ref("g"), {},
                                                factory.createBlockStatement({}));
  EXPECT_FALSE(named->id->isReference());
  EXPECT_EQ(named->id->parent, named.get());
  // An anonymous function has no identifier to change, so that step must tolerate null.
  auto anonymous = factory.createFunctionExpression(factory.createIdentifierType("void", true, false), nullptr, {},
                                                    factory.createBlockStatement({}));
  EXPECT_EQ(anonymous->id, nullptr);
  EXPECT_EQ(anonymous->genericParams, nullptr);
}

// All three operands have the same type, so swapped branches would still compile; only the names
// reveal the order.
TEST(SyntaxTreeDelegateTest, ConditionalTakesConsequentBeforeAlternate) {
  auto node = factory.createConditionalExpression(ref("test"), ref("yes"), ref("no"));
  EXPECT_EQ(static_cast<Identifier*>(node->consequent.get())->name, "yes");
  EXPECT_EQ(static_cast<Identifier*>(node->alternate.get())->name, "no");
}

TEST(SyntaxTreeDelegateTest, ProgramTakesErrorTextsAndSharesThePath) {
  auto path = std::make_shared<std::string>("a.zorv");
  std::vector<ParseError> errors{ParseError("first", 1, 2, 3), ParseError("second", 4, ParseError::NO_POSITION, 6)};
  // Copied before the call, which moves the strings out of the records; afterwards there would be
  // nothing left to compare with.
  const std::string firstText = errors[0].text, secondText = errors[1].text;
  auto program = factory.createProgram(listOf<Statement>(factory.createEmptyStatement()), path, std::move(errors));

  // Compares the shared pointers, so the program must hold the caller's string object and not an
  // equal copy.
  EXPECT_EQ(program->path, path);
  EXPECT_EQ(program->symbolTable, nullptr);
  EXPECT_EQ(program->body[0]->parent, program.get());
  ASSERT_EQ(program->errors.size(), 2u);
  EXPECT_EQ(program->errors[0]->text, firstText);
  EXPECT_EQ(program->errors[0]->index, 1u);
  EXPECT_EQ(program->errors[0]->line, 2u);
  EXPECT_EQ(program->errors[0]->column, 3u);
  EXPECT_EQ(program->errors[1]->text, secondText);
  // The caller keeps its records, with the texts moved out.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1].column, 6u);
}
