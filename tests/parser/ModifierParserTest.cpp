/*
 * Runs Parser::ModifierParser on short sources for its expression, parameter and statement wrapper
 * types, and checks the chain it builds, the span of each link and the error it raises. chainOf
 * turns a parse into a printed string and chainError turns a failing parse into an error string,
 * so most checks are plain string comparisons. Each parse works on a ParserOver of its own, so no
 * lexer position carries over from one check to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "ExprPrinter.h"
#include "ParserTestUtil.h"

namespace zorv::parser {
namespace {

using testing::errorOf;
using testing::ParserOver;
using testing::printExpr;

// Parses one chain from the first token and prints it nested, outermost modifier first. If tokens
// remain, the next one is appended as " <rest ...>", so an expected string without that suffix
// also checks that the whole source was consumed. With ranges set, the printer gets the text and
// adds "@start:end" to the nodes.
template <class T>
std::string chainOf(const std::string& source, bool ranges = false) {
  ParserOver over(source);
  std::unique_ptr<T> chain = Parser::ModifierParser<T>(over.parser).parse();
  std::string out = printExpr(chain.get(), ranges ? &over.text : nullptr);
  if (!over.parser.matchEof(0)) out += " <rest " + std::string(over.parser.lexer->peek().value()) + ">";
  return out;
}

// The parsed chain is dropped, as only the thrown error matters. The strings have the form
// "line:column: text" with columns counted from 1, so the "5" at index 7 of "public 5" is reported
// at 1:8.
template <class T>
std::string chainError(const std::string& source) {
  return errorOf([&source] {
    ParserOver over(source);
    Parser::ModifierParser<T>(over.parser).parse();
  });
}

TEST(ModifierParserTest, ChainsNestInSourceOrderAroundTheModifiedConstruct) {
  // Expressions: the chain ends at a function expression.
  EXPECT_EQ(chainOf<ExpressionModifier>("public function () {}"), "public(Fn(#external;;;{}))");
  EXPECT_EQ(chainOf<ExpressionModifier>("public static final void f() {}"), "public(static(final(Fn(#void;.f;;{}))))");
  // Every modifier word, and repeated or contradictory ones, give one wrapper each.
  EXPECT_EQ(chainOf<ExpressionModifier>(
                "protected private property abstract virtual override overwrite public public function () {}"),
            "protected(private(property(abstract(virtual(override(overwrite(public(public(Fn(#external;;;{}))))))))))");
  // Parameters: the chain ends at one formal parameter.
  EXPECT_EQ(chainOf<ParameterModifier>("final int a"), "final(#int a)");
  // Only one parameter belongs to the chain: the comma is left unread and shows up as the rest.
  EXPECT_EQ(chainOf<ParameterModifier>("public static ...a, b"), "public(static(...#external a)) <rest ,>");
  // Statements: any statement follows.
  EXPECT_EQ(chainOf<StatementModifier>("public static {}"), "public(static({}))");
  EXPECT_EQ(chainOf<StatementModifier>("final ;"), "final(;)");
}

TEST(ModifierParserTest, EachWrapperSpansItsKeywordOnly) {
  // The two blanks after "public" show that a wrapper ends with its own word (0:6) and not where
  // the next token starts (8).
  EXPECT_EQ(chainOf<ExpressionModifier>("public  static function () {}", true),
            "public(static(Fn(#external;;;{})@15:29)@8:14)@0:6");
  ParserOver over("/* c */ final int a");
  std::unique_ptr<ParameterModifier> chain = Parser::ModifierParser<ParameterModifier>(over.parser).parse();
  EXPECT_EQ(over.span(chain.get()), std::make_pair(8u, 13u));
  EXPECT_EQ(over.span(chain->wrapped.get()), std::make_pair(14u, 19u));
  ASSERT_TRUE(chain->loc);
  EXPECT_EQ(chain->getLoc().start.column, 8u);
  EXPECT_EQ(chain->getLoc().end.column, 13u);

  // After a comment over lines and a line break, each word's line and its column on it.
  ParserOver lines("/* a\n b */ public\n  static ;");
  std::unique_ptr<StatementModifier> outer = Parser::ModifierParser<StatementModifier>(lines.parser).parse();
  // The cast below is valid only for this kind, so a mismatch has to end the test here.
  ASSERT_EQ(outer->wrapped->kindId, StatementModifier::ID);
  const auto* inner = static_cast<const StatementModifier*>(outer->wrapped.get());
  const auto span = [&lines](const Node* node) {
    const SourceLocation at = node->getLoc();
    const testing::Span indices = lines.span(node);
    return std::to_string(indices.first) + "-" + std::to_string(indices.second) + " " + std::to_string(at.start.line) +
           ":" + std::to_string(at.start.column) + "-" + std::to_string(at.end.line) + ":" +
           std::to_string(at.end.column);
  };
  EXPECT_EQ(span(outer.get()), "11-17 2:6-2:12");
  EXPECT_EQ(span(inner), "20-26 3:2-3:8");
}

TEST(ModifierParserTest, ErrorsComeFromTheModifiedConstructOrTheWord) {
  EXPECT_EQ(chainError<ExpressionModifier>("public 5"), "1:8: Line 1: Unexpected number");
  EXPECT_EQ(chainError<ExpressionModifier>("public static"), "1:14: Line 1: Unexpected end of input");
  EXPECT_EQ(chainError<ParameterModifier>("public )"), "1:8: Line 1: Unexpected token )");
  EXPECT_EQ(chainError<StatementModifier>("public )"), "1:8: Line 1: Unexpected token )");
  // A word outside the modifier table is refused at that word.
  EXPECT_EQ(chainError<StatementModifier>("  foo {}"), "1:3: Line 1: Unexpected token foo");
  // The token is decoded straight from the lookahead, with "x" still unread in front of it:
  // decodeModifierToken works on the token it is given, not on the lexer's current one.
  ParserOver over("x  static");
  const Lexer::TokenPtr word = over.parser.lexer->lookahead(1);
  EXPECT_EQ(Parser::ModifierParser<StatementModifier>(over.parser).decodeModifierToken(word.get()), Modifiers::STATIC);
}

}  // namespace
}  // namespace zorv::parser
