/*
 * Calls the parser's error and lookahead methods directly instead of parsing whole programs, then
 * checks the error and where the lexer stands afterwards. The match methods only look at a token
 * at a given distance, while the expect methods consume one and throw when it is wrong. TOLERANT
 * changes that: some failures are appended to tolerantErrors and parsing goes on, in places
 * without consuming the token. The last tests cover how operator nodes, which are created without
 * a location, get the span of their operands. Those trees are built by hand through the delegate,
 * so that their shape and depth can be chosen.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ParserTestUtil.h"

namespace zorv::parser {
namespace {

using testing::errorOf;
using testing::ParserOver;

// Makes the parser record errors it can recover from in tolerantErrors; a ParserOver built without
// it throws them.
const ParserOptions TOLERANT{ParserOpt::TOLERANT};

// Identifiers, reserved words, numbers, strings, chars and the end of input are named by category,
// and the other tokens are quoted. "extends" and "while" are both words but differ in token type,
// so they get different messages. In the last case the tab counts as one column, which puts "x" at
// column 4.
TEST(ParserErrorsTest, UnexpectedTokenMessagesFollowTheTokenType) {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"x", "1:1: Line 1: Unexpected identifier"},
      {"extends", "1:1: Line 1: Unexpected reserved word"},
      {"while", "1:1: Line 1: Unexpected token while"},
      {"int", "1:1: Line 1: Unexpected token int"},
      {")", "1:1: Line 1: Unexpected token )"},
      {"42", "1:1: Line 1: Unexpected number"},
      {"'text'", "1:1: Line 1: Unexpected string"},
      {"`c`", "1:1: Line 1: Unexpected char"},
      {"true", "1:1: Line 1: Unexpected token true"},
      {"null", "1:1: Line 1: Unexpected token null"},
      {"undefined", "1:1: Line 1: Unexpected token undefined"},
      {"{} ", "1:4: Line 1: Unexpected end of input"},
      {"  \n\t  x", "2:4: Line 2: Unexpected identifier"},
  };
  for (const auto& c : cases) {
    ParserOver over(c.source);
    // Both braces are consumed first so that the end of input comes next. It is reported after the
    // trailing blank: index 3, column 4. The conversion to std::string makes this a comparison of
    // text and not of pointers.
    if (std::string(c.source) == "{} ") {
      over.parser.lexer->lex();
      over.parser.lexer->lex();
    }
    EXPECT_EQ(errorOf([&] { over.parser.throwUnexpected(over.parser.lexer->peek()); }), c.error) << c.source;
  }
}

TEST(ParserErrorsTest, AnErrorAtATokenOnALaterLineCountsColumnsFromThatLine) {
  ParserOver over("a\n   b");
  over.parser.lexer->lex();
  const ParseError error = over.parser.genUnexpectedErr(over.parser.lexer->peek().get());
  EXPECT_EQ(error.line, 2u);
  EXPECT_EQ(error.column, 4u);
  EXPECT_EQ(error.index, 5u);
}

// An error at a node (a function type where only a return type may have one) has the
// index of the node's start in the text, found from its location: after lines ended
// every way the lexer knows and after characters of two units.
TEST(ParserErrorsTest, AnErrorAtANodeHasTheIndexOfItsStart) {
  const struct {
    const char* source;
    uint32_t index;
    uint32_t line;
    uint32_t column;
  } cases[] = {
      {"function x", 0, 1, 1},
      {"\n  function x", 3, 2, 3},
      {"/*\xF0\x9F\x98\x80*/\r\n function x", 9, 2, 2},
      {"/* \r */ \xE2\x80\xA8/*\xF0\x9F\x98\x80*/function x", 15, 3, 7},
  };
  for (const auto& c : cases) {
    ParserOver over(c.source);
    try {
      over.parser.parseTypeAnnotation(Parser::TypeAnnotationCase::VARIABLE);
      ADD_FAILURE() << "no error: " << c.source;
    } catch (const ParseError& error) {
      EXPECT_EQ(error.index, c.index) << c.source;
      EXPECT_EQ(error.line, c.line) << c.source;
      EXPECT_EQ(error.column, c.column) << c.source;
    }
  }
}

// The error points to where the semicolon belongs and not to the token found instead: "abc" ends
// at index 3, which gives 1:4, although "next" stands on the following line.
TEST(ParserErrorsTest, ExpectSemicolonReportsRightAfterThePreviousToken) {
  ParserOver over("abc   \n  next");
  Parser& p = over.parser;
  p.lexer->lex();
  EXPECT_EQ(errorOf([&] { p.expectSemicolon(); }), "1:4: Line 1: Expected semicolon (;)");
  EXPECT_TRUE(p.matchEof(0));  // the offending token was consumed

  ParserOver ok("a ;");
  ok.parser.lexer->lex();
  ok.parser.expectSemicolon();
  EXPECT_TRUE(ok.parser.matchEof(0));
}

TEST(ParserErrorsTest, ExpectationsConsumeTheOffendingTokenAndThrow) {
  const struct {
    const char* source;
    const char* expectation;
    const char* error;
  } cases[] = {
      {"]", "punctuator )", "1:1: Line 1: Unexpected token ]"},
      {"", "punctuator {", "0:1: Line 0: Unexpected end of input"},
      {"x", "keyword while", "1:1: Line 1: Unexpected identifier"},
      {"for", "keyword while", "1:1: Line 1: Unexpected token for"},
      {"while", "identifier", "1:1: Line 1: Unexpected token while"},
      {"5", "identifier", "1:1: Line 1: Unexpected number"},
  };
  for (const auto& c : cases) {
    ParserOver over(c.source);
    Parser& p = over.parser;
    const std::string expectation = c.expectation;
    EXPECT_EQ(errorOf([&] {
                // The expectation's first word selects the method and the rest is its argument: 11
                // and 8 are the lengths of "punctuator " and "keyword ", blank included.
                if (expectation.rfind("punctuator ", 0) == 0) p.expectPunctuator(expectation.substr(11));
                if (expectation.rfind("keyword ", 0) == 0) p.expectKeyword(expectation.substr(8));
                if (expectation == "identifier") p.expectIdentifier();
              }),
              c.error)
        << c.source;
    EXPECT_TRUE(p.matchEof(0)) << c.source;
  }
  ParserOver name("name");
  EXPECT_EQ(name.parser.expectIdentifier(), "name");
}

// A ";" or keyword already scanned ahead is consumed without a scan; one not scanned
// yet is scanned first. Both must answer alike, errors included.
TEST(ParserErrorsTest, ExpectationsAnswerAlikeWhetherTheTokenWasScannedAhead) {
  // "for" against "foreach" makes sure that whole words are compared and not a common beginning.
  // The "after" column also holds for failures: the wrong token is consumed there too, so "for x"
  // leaves "x". With no token read before it, a missing semicolon is reported at 1:1.
  const struct {
    const char* source;
    const char* expectation;  // "semicolon" or a keyword
    const char* error;        // "no error" when the token is consumed
    const char* after;        // the next token's text afterwards ("" at the end)
  } cases[] = {
      {"; x", "semicolon", "no error", "x"},
      {"while x", "while", "no error", "x"},
      {"for x", "foreach", "1:1: Line 1: Unexpected token for", "x"},
      {"x ;", "while", "1:1: Line 1: Unexpected identifier", ";"},
      {"x ;", "semicolon", "1:1: Line 1: Expected semicolon (;)", ";"},
      {"", "semicolon", "0:1: Line 0: Expected semicolon (;)", ""},
      {"", "while", "0:1: Line 0: Unexpected end of input", ""},
  };
  for (const bool scannedAhead : {false, true}) {
    for (const auto& c : cases) {
      ParserOver over(c.source);
      Parser& p = over.parser;
      if (scannedAhead) {
        // Looking one token further fills the queue without consuming anything. The asserts on
        // queuedCount make sure that each round really takes the path it is meant to test.
        p.lexer->lookahead(1);
        ASSERT_NE(p.lexer->queuedCount(), 0u) << c.source;
      } else {
        ASSERT_EQ(p.lexer->queuedCount(), 0u) << c.source;
      }
      const std::string expectation = c.expectation;
      EXPECT_EQ(errorOf([&] {
                  if (expectation == "semicolon") {
                    p.expectSemicolon();
                  } else {
                    p.expectKeyword(expectation);
                  }
                }),
                c.error)
          << c.source << " " << expectation << " scanned ahead: " << scannedAhead;
      EXPECT_EQ(p.lexer->peek().value(), c.after) << c.source << " " << expectation << " " << scannedAhead;
    }
  }
}

// Two failures are waived and the third one throws. The "]" is consumed because a bracket can
// replace a bracket, while "x" is left for the next expectation. The missing semicolon is placed
// right after the "]", at column 2.
TEST(ParserErrorsTest, TolerantModeWaivesTwoMissingPunctuatorsPerStatement) {
  ParserOver over("] x ; y", TOLERANT);
  Parser& p = over.parser;
  p.expectPunctuator(")");  // "]" replaces the ")" and is consumed
  EXPECT_EQ(p.lexer->peek().value(), "x");
  p.expectSemicolon();  // "x" stays: a missing ";" is assumed
  EXPECT_EQ(p.lexer->peek().value(), "x");
  ASSERT_EQ(p.tolerantErrors.size(), 2u);
  EXPECT_EQ(p.tolerantErrors[0].text, "Line 1: Unexpected token ]");
  EXPECT_EQ(p.tolerantErrors[1].text, "Line 1: Expected semicolon (;)");
  EXPECT_EQ(p.tolerantErrors[1].column, 2u);
  // Both waivers are used up, so the same kind of failure that was recorded before is now thrown.
  EXPECT_EQ(errorOf([&] { p.expectPunctuator(")"); }), "1:3: Line 1: Unexpected identifier");

  ParserOver identifier("x", TOLERANT);
  // A fresh parser has its waivers again. The identifier is recorded as unexpected but stays in
  // place, unlike the "]" above.
  identifier.parser.expectPunctuator(")");
  EXPECT_EQ(identifier.parser.tolerantErrors.at(0).text, "Line 1: Unexpected identifier");
  EXPECT_EQ(identifier.parser.lexer->peek().value(), "x");
  // Only one waiver has been used here, yet the error is thrown: a missing keyword is not waived
  // the way a punctuator is.
  EXPECT_EQ(errorOf([&] { identifier.parser.expectKeyword("while"); }), "1:1: Line 1: Unexpected identifier");
}

// Decides whether a wrong token was typed in place of the expected one and should be dropped. "]"
// may stand for ")" and "/" for ".", but a bracket does not stand for ";" nor ";" or "+" for a
// bracket. The expected type has to be a punctuator: with Keyword the answer is false even for a
// bracket.
TEST(ParserErrorsTest, OnlyBracketsAndSeparatorsReplaceEachOther) {
  ParserOver over("] ; + ( /");
  Parser& p = over.parser;
  const auto token = [&](unsigned n) { return p.lexer->lookahead(n).get(); };
  using T = Token::Type;
  EXPECT_TRUE(p.shouldConsumeTokenAfterTolerantErr(T::Punctuator, ")", token(0)));
  EXPECT_TRUE(p.shouldConsumeTokenAfterTolerantErr(T::Punctuator, ".", token(4)));
  EXPECT_FALSE(p.shouldConsumeTokenAfterTolerantErr(T::Punctuator, ";", token(0)));
  EXPECT_FALSE(p.shouldConsumeTokenAfterTolerantErr(T::Punctuator, ")", token(1)));
  EXPECT_FALSE(p.shouldConsumeTokenAfterTolerantErr(T::Punctuator, ")", token(2)));
  EXPECT_FALSE(p.shouldConsumeTokenAfterTolerantErr(T::Keyword, ")", token(3)));
}

// The same error object takes both ways: the strict parser throws it, the tolerant one appends it
// to tolerantErrors and returns.
TEST(ParserErrorsTest, NonFatalErrorsAreRecordedOnlyInTolerantMode) {
  ParserOver strict("x");
  const ParseError error("Unexpected token descend", 0, 1, 1);
  EXPECT_EQ(errorOf([&] { strict.parser.raiseNonFatalError(error); }), "1:1: Line 1: Unexpected token descend");
  ParserOver tolerant("x", TOLERANT);
  tolerant.parser.raiseNonFatalError(error);
  EXPECT_EQ(tolerant.parser.tolerantErrors.size(), 1u);
}

TEST(ParserErrorsTest, SimpleLookaheadAnswers) {
  ParserOver over("; x while 'a' 5 true null undefined += descend public ?? ");
  Parser& p = over.parser;
  // Row n describes the token n places ahead; nothing is consumed, and row 12 is the end of input.
  // The categories overlap: "true", "null" and "undefined" are literals and word-like, "+=" is a
  // punctuator and an assignment. "descend" and "public" are word-like but no identifiers.
  const struct {
    unsigned n;
    bool identifier, punctuator, literal, wordLike, variance, assign, modifier;
  } rows[] = {
      {0, false, true, false, false, false, false, false},   {1, true, false, false, true, false, false, false},
      {2, false, false, false, true, false, false, false},   {3, false, false, true, false, false, false, false},
      {4, false, false, true, false, false, false, false},   {5, false, false, true, true, false, false, false},
      {6, false, false, true, true, false, false, false},    {7, false, false, true, true, false, false, false},
      {8, false, true, false, false, false, true, false},    {9, false, false, false, true, true, false, false},
      {10, false, false, false, true, false, false, true},   {11, false, true, false, false, false, false, false},
      {12, false, false, false, false, false, false, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(p.matchIdentifier(row.n), row.identifier) << row.n;
    EXPECT_EQ(p.matchAnyPunctuator(row.n), row.punctuator) << row.n;
    EXPECT_EQ(p.matchAnyLiteral(row.n), row.literal) << row.n;
    EXPECT_EQ(p.matchWordLikeToken(row.n), row.wordLike) << row.n;
    EXPECT_EQ(p.matchGenericVarianceKeyword(row.n), row.variance) << row.n;
    EXPECT_EQ(p.matchAssign(row.n), row.assign) << row.n;
    EXPECT_EQ(p.matchModifier(row.n), row.modifier) << row.n;
  }
  EXPECT_TRUE(p.matchEof(12));
  EXPECT_TRUE(p.matchKeyword("while", 2));
  // match compares punctuators only: the text of a keyword does not match even where matchKeyword
  // accepts the token.
  EXPECT_FALSE(p.match(std::string("while"), 2));
  // A value no match could return here: it shows that a failed match leaves the output alone. A
  // successful one stores the position after the token, 1 for the token at 0.
  unsigned next = 77;
  EXPECT_FALSE(p.match(";", 1, &next));
  EXPECT_EQ(next, 77u);
  EXPECT_TRUE(p.match(";", 0, &next));
  EXPECT_EQ(next, 1u);
  // The output pointer is optional, so null is accepted.
  EXPECT_TRUE(p.match(std::string(";"), 0, nullptr));
}

TEST(ParserErrorsTest, DocCommentTokensAreNoLiterals) {
  ParserOver over("/** doc */ x");
  // Doc comments are skipped unless asked for, so this has to be switched on before the first peek
  // for the comment to arrive as a token.
  auto docs = over.parser.lexer->shouldParseDocComment(true);
  EXPECT_EQ(over.parser.lexer->peek()->type, Token::Type::DocCommentLiteral);
  EXPECT_FALSE(over.parser.matchAnyLiteral(0));
  EXPECT_FALSE(over.parser.matchWordLikeToken(0));
}

// A statement can end before "}", before ";", at the end of input or at a line break. Skipping
// consumes a ";" but leaves a "}" for the block around it: "a b c d ; e" stops at "e", "a b c } d"
// at "}". If the statement has already ended at a line break, as in "a\nx", nothing is skipped.
TEST(ParserErrorsTest, MatchAsiAndSkipToNextAsiStopAtStatementEnds) {
  const struct {
    const char* source;  // the first token is consumed before the test
    bool asi;
    const char* nextAfterSkip;
  } cases[] = {
      {"a }", true, "}"},      {"a ;", true, "<eof>"},      {"a", true, "<eof>"},      {"a\nx", true, "x"},
      {"a )", false, "<eof>"}, {"a b c d ; e", false, "e"}, {"a b c } d", false, "}"}, {"a b\nc", false, "c"},
  };
  for (const auto& c : cases) {
    ParserOver over(c.source);
    Parser& p = over.parser;
    // The line break that counts is the one between the token last consumed and the next, so one
    // token has to be read before matchAsi is asked.
    p.lexer->lex();
    EXPECT_EQ(p.matchAsi(), c.asi) << c.source;
    p.skipToNextAsi();
    const Lexer::TokenPtr next = p.lexer->peek();
    EXPECT_EQ(next->type == Token::Type::EndOfFile ? "<eof>" : next.value(), c.nextAfterSkip) << c.source;
  }
}

TEST(ParserErrorsTest, RefusedStatementsNameThemselves) {
  ParserOver over("if (x)");
  EXPECT_EQ(errorOf([&] { over.parser.throwSuchStatementIsNotAllowedHere(""); }),
            "1:1: Line 1: if statement is not allowed here");
  using S = ScopeManager::Type;
  // The bodies of classes, interfaces and modules refuse a bare block, while a function body takes
  // one. parseBlock decides by the current scope, so the scope is pushed before the call.
  for (const S scope : {S::CLASS, S::INTERFACE, S::MODULE}) {
    ParserOver inBody("  { }");
    auto guard = inBody.parser.scopeManager.pushNamedScope(scope, "C");
    EXPECT_EQ(errorOf([&] { inBody.parser.parseBlock(); }), "1:3: Line 1: block statement is not allowed here");
  }
  ParserOver inFunction("{ { } }");
  auto function = inFunction.parser.scopeManager.pushScope(S::FUNCTION);
  EXPECT_EQ(testing::printTree(inFunction.parser.parseBlock().get()), "{{}}");
}

// The end of input gives a null result and no error, so callers can use it to end their loop.
TEST(ParserErrorsTest, SourceElementAtTheEndOfInputIsNone) {
  ParserOver over("  ");
  EXPECT_EQ(over.parser.parseSourceElement(), nullptr);
  ParserOver block("{}");
  EXPECT_EQ(testing::printTree(block.parser.parseSourceElement().get()), "{}");
  EXPECT_TRUE(block.parser.glrDecisions.size() == 1);
}

// A name or a member access qualifies, "this" does not, and null gives false. A statement
// qualifies only as an expression statement around such an expression, so an empty statement does
// not.
TEST(ParserErrorsTest, LeftHandSidesAreNamesAndMemberAccesses) {
  SyntaxTreeDelegate f(common::EnumBitSet<SyntaxTreeDelegate::Options>{});
  auto name = f.createIdentifier("a", true);
  auto member = f.createMemberExpression(SyntaxTreeDelegate::MemExprAccessor::DOT, f.createIdentifier("a", true),
                                         f.createIdentifier("b", false));
  auto self = f.createThisExpression();
  EXPECT_TRUE(Parser::isLeftHandSide(name.get()));
  EXPECT_TRUE(Parser::isLeftHandSide(member.get()));
  EXPECT_FALSE(Parser::isLeftHandSide(self.get()));
  EXPECT_FALSE(Parser::isLeftHandSide(static_cast<const Expression*>(nullptr)));
  // The expressions are moved into statements here, so the checks on the bare nodes have to come
  // first.
  auto statement = f.createExpressionStatement(std::move(member));
  auto other = f.createExpressionStatement(std::move(self));
  auto empty = f.createEmptyStatement();
  EXPECT_TRUE(Parser::isLeftHandSide(statement.get()));
  EXPECT_FALSE(Parser::isLeftHandSide(other.get()));
  EXPECT_FALSE(Parser::isLeftHandSide(empty.get()));
}

TEST(ParserErrorsTest, BinaryExpressionsGetTheSpanOfTheirOperands) {
  // a + b * c, built as the precedence loop builds it: only the operands located.
  ParserOver over("a + b * c");
  Parser& p = over.parser;
  // Reads one name, closes it with a tracker of its own so that it is located, then skips the
  // operator. The calls therefore have to follow the order of the source: a, b, c.
  auto operand = [&]() -> std::unique_ptr<Expression> {
    Parser::WrapTrackingFunction tracker(p);
    const auto name = p.lexer->lex();
    auto id = tracker.close(p.delegate.createIdentifier(std::string(name.value()), true));
    if (!p.matchEof(0)) p.lexer->lex();  // the operator after it
    return id;
  };
  Parser::WrapTrackingFunction tracker(p);
  auto a = operand();
  auto b = operand();
  auto c = operand();
  auto product = p.delegate.createBinaryOrLogicalExpression("*", std::move(b), std::move(c));
  auto sum = p.delegate.createBinaryOrLogicalExpression("+", std::move(a), std::move(product));
  // Closing the outer node also locates the product inside it. With a at 0-1, b at 4-5 and c at
  // 8-9, the product gets 4-9 and the sum 0-9.
  sum = tracker.close(std::move(sum));
  const auto* outer = static_cast<const BinaryExpression*>(sum.get());
  const Node* inner = outer->right.get();
  EXPECT_EQ(over.span(outer), std::make_pair(0u, 9u));
  EXPECT_EQ(over.span(inner), std::make_pair(4u, 9u));
  ASSERT_TRUE(inner->loc);
  EXPECT_EQ(inner->getLoc().start, (Position{1, 4}));
  EXPECT_EQ(inner->getLoc().end, (Position{1, 9}));
  EXPECT_EQ(inner->getLoc().path, p.sourcePath.get());
  // A located node keeps its span when closed again.
  Parser::WrapTrackingFunction later(p);
  sum = later.close(std::move(sum));
  EXPECT_EQ(over.span(sum.get()), std::make_pair(0u, 9u));
}

TEST(ParserErrorsTest, DeepOperatorTreesAreWidenedNodeByNode) {
  // Operands named at columns 0, 2, 4, ...; a tree leaning right then left, deeper than
  // any small fixed stack, built with only its leaves located.
  constexpr int LEAVES = 200;
  std::string text;
  for (int i = 0; i < LEAVES; ++i) text += "x ";
  ParserOver over(text);
  Parser& p = over.parser;
  std::vector<std::unique_ptr<Expression>> leaves;
  for (int i = 0; i < LEAVES; ++i) {
    Parser::WrapTrackingFunction tracker(p);
    p.lexer->lex();
    // Leaf i starts at column 2 * i and is one character long.
    leaves.push_back(tracker.close(p.delegate.createIdentifier("x", true)));
  }
  // Leaves [0, 100) right-deep, then the rest added on the left-deep side.
  std::unique_ptr<Expression> tree = std::move(leaves[LEAVES / 2 - 1]);
  // Starts from leaf 99 and puts leaves 98 down to 0 in front of it; the second loop then adds 100
  // to 199 behind. Alternating the operators mixes binary and logical nodes, so the walk has to
  // pass from one kind to the other.
  for (int i = LEAVES / 2 - 2; i >= 0; --i) {
    tree = p.delegate.createBinaryOrLogicalExpression(i % 2 ? "||" : "*", std::move(leaves[i]), std::move(tree));
  }
  for (int i = LEAVES / 2; i < LEAVES; ++i) {
    tree = p.delegate.createBinaryOrLogicalExpression(i % 2 ? "+" : "&&", std::move(tree), std::move(leaves[i]));
  }
  p.visitBinary(tree.get());
  // Every operator node spans from its leftmost leaf to its rightmost one.
  const LineStarts lines(text);
  int checked = 0;
  // Works out the expected span from the leaves upwards and compares it with the one stored on
  // each operator node. The text is a single line, so an index is also a column and the same
  // numbers serve for both checks.
  const std::function<std::pair<uint32_t, uint32_t>(const Expression*)> leafSpan = [&](const Expression* node) {
    const auto* binary = dynamic_cast<const BinaryExpression*>(node);
    const auto* logical = dynamic_cast<const LogicalExpression*>(node);
    if (binary == nullptr && logical == nullptr) return testing::spanIn(lines, node);
    const auto left = leafSpan(binary ? binary->left.get() : logical->left.get());
    const auto right = leafSpan(binary ? binary->right.get() : logical->right.get());
    EXPECT_EQ(testing::spanIn(lines, node), std::make_pair(left.first, right.second));
    EXPECT_TRUE(node->loc && node->getLoc().start == (Position{1, left.first}) &&
                node->getLoc().end == (Position{1, right.second}));
    ++checked;
    return std::make_pair(left.first, right.second);
  };
  // The last leaf, number 199, covers 398 to 399, so the root ends at 2 * 200 - 1 = 399.
  EXPECT_EQ(leafSpan(tree.get()), std::make_pair(0u, uint32_t{2 * LEAVES - 1}));
  // A binary tree with 200 leaves has 199 inner nodes; the count shows that none was missed.
  EXPECT_EQ(checked, LEAVES - 1);
}

TEST(ParserErrorsTest, LongOperatorChainsAreWidenedWithoutRecursion) {
  ParserOver over("x");
  Parser& p = over.parser;
  Parser::WrapTrackingFunction tracker(p);
  p.lexer->lex();
  std::unique_ptr<Expression> chain = tracker.close(p.delegate.createIdentifier("x", true));
  for (int i = 0; i < 200000; ++i) {
    // No further token is read, so each new operand closes over the same "x" and the whole chain
    // must end up with the span 0 to 1.
    auto right = tracker.close(p.delegate.createIdentifier("x", true));
    chain = p.delegate.createBinaryOrLogicalExpression(i % 2 ? "&&" : "-", std::move(right), std::move(chain));
  }
  // The chain hangs on the right side and is 200,000 nodes deep, so a walk with one call per level
  // could run out of stack.
  p.visitBinary(chain.get());
  EXPECT_EQ(over.span(chain.get()), std::make_pair(0u, 1u));
  // Taken apart one level at a time: the node destructors recurse.
  while (isa<BinaryExpression>(chain) || isa<LogicalExpression>(chain)) {
    // The right child is taken out before chain is overwritten, so the node destroyed by the
    // assignment has just its left leaf below it.
    std::unique_ptr<Expression> next = isa<BinaryExpression>(chain)
                                           ? std::move(static_cast<BinaryExpression*>(chain.get())->right)
                                           : std::move(static_cast<LogicalExpression*>(chain.get())->right);
    chain = std::move(next);
  }
}

}  // namespace
}  // namespace zorv::parser
