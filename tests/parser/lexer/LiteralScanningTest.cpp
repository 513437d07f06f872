/*
 * Runs short texts through the lexer and compares the tokens or errors with one-line descriptions.
 * A token is described by its type, value and details such as suffix or raw text, then its
 * half-open range in UTF-16 units and, after L, its line and the index where that line starts; an
 * error by its message, index and line:column. The literal tables go through two helpers that
 * build a new lexer per row, so rows share no state. Regular expressions are asked for explicitly
 * on a lexer, also after it has looked ahead. The last test checks the indentation eraser without
 * a lexer.
 */
#include <gtest/gtest.h>

#include "parser/lexer/Lexer.h"
#include "parser/lexer/MultiLineIdentEraser.h"
#include "tests/parser/lexer/LexerTestUtil.h"

namespace zorv::parser {
namespace {

using testing::describe;
using testing::errorOf;
using testing::lexAll;
using Tokens = std::vector<std::string>;

// Scans the text as one token and describes it; the rest of the text must be empty.
std::string single(const std::string& text, bool docComments = false) {
  Lexer lexer(text);
  // Must be set before the first token is read, because it decides whether a doc comment becomes a
  // token or is skipped.
  lexer.docCommentMode = docComments;
  Tokens tokens = lexAll(lexer);
  // Two entries, because the list ends with the EndOfFile token. The check does not stop the test,
  // so the first description is still returned and compared by the caller.
  EXPECT_EQ(tokens.size(), 2u) << ::testing::PrintToString(text);
  return tokens.front();
}

// Lexes the text to its end, not just one token, so an error behind good tokens is reached: in "x
// = 1.5e-10000" the lexer passes "x" and "=" and fails at index 4.
std::string lexError(const std::string& text) {
  Lexer lexer(text);
  return errorOf([&] { lexAll(lexer); });
}

// Hexadecimal and octal values come out in decimal: "0XfF" is 15*16+15 = 255 and "017" is 8+7 =
// 15, which also carries the octal mark. An exponent is written out and keeps a fraction, so "1e3"
// gives 1000.0 while "1.0" gives 1.
TEST(LiteralScanningTest, Numbers) {
  // The 64-bit limit is on the value and not on the number of digits: twenty hex digits that
  // amount to 1 pass, and the octal row with a 1 and 21 sevens fills 1 + 21*3 = 64 bits exactly.
  // Decimal integers are kept as text and have no such limit.
  const std::pair<std::string, std::string> cases[] = {
      {"0x1F", "NumericLiteral 31 [0,4) L1@0"},
      {"0XfF", "NumericLiteral 255 [0,4) L1@0"},
      {"017", "NumericLiteral 15 octal [0,3) L1@0"},
      {"00", "NumericLiteral 0 octal [0,2) L1@0"},
      {"0", "NumericLiteral 0 [0,1) L1@0"},
      {"0.5", "NumericLiteral 0.5 [0,3) L1@0"},
      {".5", "NumericLiteral 0.5 [0,2) L1@0"},
      {"1.", "NumericLiteral 1 [0,2) L1@0"},
      {"1e3", "NumericLiteral 1000.0 [0,3) L1@0"},
      {"1.5e-3", "NumericLiteral 0.0015 [0,6) L1@0"},
      {"2E+2", "NumericLiteral 200.0 [0,4) L1@0"},
      {"0e1", "NumericLiteral 0.0 [0,3) L1@0"},
      {"1.5f", "NumericLiteral 1.5 suffix=f [0,4) L1@0"},
      {"2d", "NumericLiteral 2 suffix=d [0,2) L1@0"},
      {"3L", "NumericLiteral 3 suffix=L [0,2) L1@0"},
      {"4UL", "NumericLiteral 4 suffix=UL [0,3) L1@0"},
      {"5F", "NumericLiteral 5 suffix=F [0,2) L1@0"},
      {"0xFFFFFFFFFFFFFFFF", "NumericLiteral 18446744073709551615 [0,18) L1@0"},
      {"0x00000000000000000001", "NumericLiteral 1 [0,22) L1@0"},
      {"01777777777777777777777", "NumericLiteral 18446744073709551615 octal [0,23) L1@0"},
      // Decimal integers, read from the source as they are written.
      {"7", "NumericLiteral 7 [0,1) L1@0"},
      {"1234567890123456789012345", "NumericLiteral 1234567890123456789012345 [0,25) L1@0"},
      {"100 ", "NumericLiteral 100 [0,3) L1@0"},
      // Fractions that end in zeros: the source text without them, the point going
      // with them; a zero value keeps "0.0".
      {"1.0", "NumericLiteral 1 [0,3) L1@0"},
      {"10.00", "NumericLiteral 10 [0,5) L1@0"},
      {"2.50", "NumericLiteral 2.5 [0,4) L1@0"},
      {"120.0500 ", "NumericLiteral 120.05 [0,8) L1@0"},
      {"0.50", "NumericLiteral 0.5 [0,4) L1@0"},
      {"0.0", "NumericLiteral 0.0 [0,3) L1@0"},
      {"0.00", "NumericLiteral 0.0 [0,4) L1@0"},
      {"1.0f", "NumericLiteral 1 suffix=f [0,4) L1@0"},
      {"1.0e1", "NumericLiteral 10.0 [0,5) L1@0"},
  };
  for (const auto& [text, token] : cases) EXPECT_EQ(single(text), token) << text;
}

// Most errors point at the character where the scan stopped, and the column is the index within
// the line plus one. In "018" the digits 0 and 1 are taken and the 8 at index 2 is refused.
TEST(LiteralScanningTest, NumberErrors) {
  // Suffix letters are told apart by case. "5u" is refused at the "u" itself, index 1, but "5U"
  // takes the "U" and fails at index 2, where an "L" has to follow. Only "l" and "ul" get the
  // message that names the capitalized form, reported where the suffix begins.
  const std::pair<std::string, std::string> cases[] = {
      {"0x10L", "Line 1: Unexpected token ILLEGAL @4 1:5"},
      {"017L", "Line 1: Unexpected token ILLEGAL @3 1:4"},
      {"018", "Line 1: Unexpected token ILLEGAL @2 1:3"},
      {"09", "Line 1: Unexpected token ILLEGAL @1 1:2"},
      {"019", "Line 1: Unexpected token ILLEGAL @2 1:3"},
      {"0x", "Line 1: Unexpected token ILLEGAL @2 1:3"},
      {"0xg", "Line 1: Unexpected token ILLEGAL @2 1:3"},
      {"1e", "Line 1: Unexpected token ILLEGAL @2 1:3"},
      {"1e+", "Line 1: Unexpected token ILLEGAL @3 1:4"},
      {"3in", "Line 1: Unexpected token ILLEGAL @1 1:2"},
      {"1.5f2x", "Line 1: Unexpected token ILLEGAL @5 1:6"},
      {"5l", "Line 1: Illegal integral suffix `l'. Use capitalized `L' suffix instead @1 1:2"},
      {"5ul", "Line 1: Illegal integral suffix `ul'. Use capitalized `UL' suffix instead @1 1:2"},
      {"5u", "Line 1: Unexpected token ILLEGAL @1 1:2"},
      {"5U", "Line 1: Unexpected token ILLEGAL @2 1:3"},
      // Too large to write out or to hold in 64 bits: reported at the literal.
      {"1e9999999999", "Line 1: Unexpected token ILLEGAL @0 1:1"},
      {"x = 1.5e-10000", "Line 1: Unexpected token ILLEGAL @4 1:5"},
      {"0x1FFFFFFFFFFFFFFFF", "Line 1: Unexpected token ILLEGAL @0 1:1"},
      {"a 02000000000000000000000", "Line 1: Unexpected token ILLEGAL @2 1:3"},
      // A character that continues a word right after the digits.
      {"0a", "Line 1: Unexpected token ILLEGAL @1 1:2"},
      {"12$", "Line 1: Unexpected token ILLEGAL @2 1:3"},
      {"1_", "Line 1: Unexpected token ILLEGAL @1 1:2"},
      {"12\xC3\xA9", "Line 1: Unexpected token ILLEGAL @2 1:3"},
      {"7\\u0061", "Line 1: Unexpected token ILLEGAL @1 1:2"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(lexError(text), error) << text;
  // The largest exponent still written out: "1", 9999 zeros and ".0".
  EXPECT_EQ(single("1e9999").size(), std::string("NumericLiteral  [0,6) L1@0").size() + 10002);
}

// The value holds the decoded characters and raw holds the source with its quotes. A CharLiteral
// differs: its raw text leaves the backquotes out, and none is shown when it is empty.
TEST(LiteralScanningTest, Strings) {
  // An octal escape takes digits only while the value fits in a byte: \477 would be 319, so \47
  // gives character 39, the apostrophe, and the 7 stands for itself. In \08 the 8 is no octal
  // digit, so a NUL and an "8" result, without the octal mark. A backslash before a line end adds
  // nothing to the value, but the token is then described by the line it ends on: L2@5.
  const std::pair<std::string, std::string> cases[] = {
      {"'a\\x41\\101\\u0042'", "StringLiteral aAAB raw='a\\x41\\101\\u0042' octal [0,17) L1@0"},
      {"\"\\0\"", std::string("StringLiteral ") + '\0' + " raw=\"\\0\" [0,4) L1@0"},
      {"'\\08'", std::string("StringLiteral ") + '\0' + "8 raw='\\08' [0,5) L1@0"},
      {"'\\477'", "StringLiteral '7 raw='\\477' octal [0,6) L1@0"},
      {"'\\377'", "StringLiteral \xC3\xBF raw='\\377' octal [0,6) L1@0"},
      {"'\\q\\'\\\"\\\\'", "StringLiteral q'\"\\ raw='\\q\\'\\\"\\\\' [0,10) L1@0"},
      {"'\\b\\f\\n\\r\\t\\v'", "StringLiteral \b\f\n\r\t\v raw='\\b\\f\\n\\r\\t\\v' [0,14) L1@0"},
      {"'a\\\r\nb'", "StringLiteral ab raw='a\\\r\nb' [0,7) L2@5"},
      {"\"it's\"", "StringLiteral it's raw=\"it's\" [0,6) L1@0"},
      {"''", "StringLiteral  raw='' [0,2) L1@0"},
      {"'\\uD834\\uDD1E'", "StringLiteral \xF0\x9D\x84\x9E raw='\\uD834\\uDD1E' [0,14) L1@0"},
      {"`a`", "CharLiteral a raw=a [0,3) L1@0"},
      {"``", "CharLiteral  [0,2) L1@0"},
      // Tabs, non-ASCII characters and the other quotes stand in the value as written.
      {"'a\tb'", "StringLiteral a\tb raw='a\tb' [0,5) L1@0"},
      {"\"caf\xC3\xA9\"", "StringLiteral caf\xC3\xA9 raw=\"caf\xC3\xA9\" [0,6) L1@0"},
      {"`\"`", "CharLiteral \" raw=\" [0,3) L1@0"},
      {"'`\"'", "StringLiteral `\" raw='`\"' [0,4) L1@0"},
  };
  for (const auto& [text, token] : cases) EXPECT_EQ(single(text), token) << text;
}

// Here raw is not the source: it is the finished value written anew between double quotes, with
// quotes, backslashes and line ends escaped. A change to the indentation rule therefore shows in
// both the value and raw.
TEST(LiteralScanningTest, TripleQuotedStrings) {
  // In the first row the first line with text is indented by four spaces; these go from both
  // lines, leaving "World" two, and the blank lines around them are dropped. The last line starts
  // at 3+1+9+1+11+1 = 26. In the second row the first line has no indentation, so "  ok" keeps its
  // spaces.
  const std::pair<std::string, std::string> cases[] = {
      {"\"\"\"\n    Hello\n      World\n    \"\"\"",
       "StringLiteral Hello\n  World raw=\"Hello\\n  World\" [0,33) L4@26"},
      {"'''it's \"q\"\r\n  ok'''", "StringLiteral it's \"q\"\r\n  ok raw=\"it's \\\"q\\\"\\r\\n  ok\" [0,20) L2@13"},
      {"\"\"\"\"\"\"", "StringLiteral  raw=\"\" [0,6) L1@0"},
      {"\"\"\"a\"b\"\"c\"\"\"", "StringLiteral a\"b\"\"c raw=\"a\\\"b\\\"\\\"c\" [0,12) L1@0"},
      {"\"\"\" x\\\\y\xE2\x80\xA8z\"\"\"", "StringLiteral x\\y\xE2\x80\xA8z raw=\"x\\\\y\\u2028z\" [0,13) L2@9"},
  };
  for (const auto& [text, token] : cases) EXPECT_EQ(single(text), token) << ::testing::PrintToString(text);
}

// Two kinds of unclosed string: one cut by a line end names the missing quote and points at the
// line end, one cut by the end of the text is an ILLEGAL token at the index where the text ends.
// Triple quotes allow line ends, so they fail only in the second way. A bad surrogate is reported
// at the first hex digit of its escape.
TEST(LiteralScanningTest, StringErrors) {
  const std::pair<std::string, std::string> cases[] = {
      {"'abc\nd'", "Line 1: missing terminating ' character @4 1:5"},
      {"x = \"ab\r\n\"", "Line 1: missing terminating \" character @7 1:8"},
      {"`a\n`", "Line 1: missing terminating ` character @2 1:3"},
      {"'abc", "Line 1: Unexpected token ILLEGAL @4 1:5"},
      {"'", "Line 1: Unexpected token ILLEGAL @1 1:2"},
      {"'a\\", "Line 1: Unexpected token ILLEGAL @3 1:4"},
      {"\"\"\"abc\"\"", "Line 1: Unexpected token ILLEGAL @8 1:9"},
      {"'\\u12'", "Line 1: Unexpected token ILLEGAL @5 1:6"},
      {"'\\xZ'", "Line 1: Unexpected token ILLEGAL @3 1:4"},
      {"'\\uD834x'",
       "Line 1: Invalid UTF-16 surrogate pair. Got high surrogate `\\uD834'. Low surrogate expected @3 1:4"},
      // The line and paragraph separators end a line, in a string as elsewhere.
      {"'a\xE2\x80\xA8"
       "b'",
       "Line 1: missing terminating ' character @2 1:3"},
      {"\"ab\xE2\x80\xA9\"", "Line 1: missing terminating \" character @3 1:4"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(lexError(text), error) << ::testing::PrintToString(text);
}

TEST(LiteralScanningTest, StringValueToRawValue) {
  // A tab passes through unescaped, unlike quotes, backslashes and the line ends, U+2029 among
  // them. The surrounding double quotes are part of the result.
  EXPECT_EQ(Lexer::stringValueToRawValue("a\"b\\c\nd\re\tf\xE2\x80\xA9"), "\"a\\\"b\\\\c\\nd\\re\tf\\u2029\"");
}

TEST(LiteralScanningTest, DocComments) {
  // The comment text goes into raw and the value stays empty. As with strings, line and line start
  // are those of the token's end: the line ends take the text to index 6 and then 10, hence L3@10.
  EXPECT_EQ(single("/** a\n b\r\n */", true), "DocCommentLiteral  raw=/** a\n b\r\n */ [0,13) L3@10");
  Lexer lexer("/**/x /** y */z");
  lexer.docCommentMode = true;
  EXPECT_EQ(lexAll(lexer), (Tokens{"Identifier x [4,5) L1@0", "DocCommentLiteral  raw=/** y */ [6,14) L1@0",
                                   "Identifier z [14,15) L1@0", "EndOfFile  [15,15) L1@0"}));
  // Outside doc-comment mode the same comment is skipped.
  EXPECT_EQ(single("/** y */z"), "Identifier z [8,9) L1@0");

  Lexer open("/** a\n");
  open.docCommentMode = true;
  EXPECT_EQ(errorOf([&] { lexAll(open); }), "Line 2: Unexpected token ILLEGAL @6 2:1");
}

TEST(LiteralScanningTest, RegularExpressions) {
  // regexText is the whole literal with slashes and flags; start and end count UTF-16 units, so a
  // two-byte letter between slashes ends at 3 and not at 4.
  struct Case {
    std::string text, regexText, pattern, flags;
    uint32_t start, end;
  };
  // A slash inside a class or after a backslash does not close the pattern. The second row skips
  // white space and a comment first, 1+7+1 = 9 units, and its pattern begins with "=", although
  // "/=" read normally is one punctuator.
  const Case cases[] = {
      {"/a[/]b\\/c/gi", "/a[/]b\\/c/gi", "a[/]b\\/c", "gi", 0, 12},
      {" /* c */ /=x/my", "/=x/my", "=x", "my", 9, 15},
      {"/\xC3\xA9/", "/\xC3\xA9/", "\xC3\xA9", "", 0, 3},
  };
  for (const auto& c : cases) {
    Lexer lexer(c.text);
    auto re = lexer.lexAsRegExpToken();
    EXPECT_EQ(re->text, c.regexText) << c.text;
    EXPECT_EQ(re->pattern, c.pattern) << c.text;
    EXPECT_EQ(re->flags, c.flags) << c.text;
    EXPECT_EQ(re->startIndex, c.start) << c.text;
    EXPECT_EQ(re->endIndex, c.end) << c.text;
  }

  // A repeated or unknown flag is reported behind the flags. A line end breaks the pattern even
  // after a backslash, and the index is then one past it: in "/ab\n/" it stands at 3 and 4 is
  // reported. Escapes are not accepted among the flags.
  const std::pair<std::string, std::string> errors[] = {
      {"/ab/gg", "Line 1: Invalid regular expression @6 1:7"},
      {"/ab/x", "Line 1: Invalid regular expression @5 1:6"},
      {"/ab\n/", "Line 1: Invalid regular expression: missing / @4 1:5"},
      {"/a\\\n/", "Line 1: Invalid regular expression: missing / @4 1:5"},
      {"/ab", "Line 1: Invalid regular expression: missing / @3 1:4"},
      {"/", "Line 1: Invalid regular expression: missing / @1 1:2"},
      {"/[/", "Line 1: Invalid regular expression: missing / @3 1:4"},
      {"/a/\\u0067", "Line 1: Unexpected token ILLEGAL @5 1:6"},
  };
  for (const auto& [text, error] : errors) {
    Lexer lexer(text);
    EXPECT_EQ(errorOf([&] { lexer.lexAsRegExpToken(); }), error) << ::testing::PrintToString(text);
  }
}

// After a pattern the tokens read from its text in the normal mode serve again only
// where one of them ends exactly where the pattern does: not where the pattern ends
// inside a token or inside what that reading took for a comment.
TEST(LiteralScanningTest, RegExpReplacesTheQueuedSlash) {
  // In the first row the normal reading has a "g" that ends at 10, as the pattern does, so ";" and
  // EndOfFile stay queued: 2. In the second row it reads "/=" over [6,8) while the pattern ends at
  // 7, inside that token, so the queue is emptied.
  const struct {
    const char* text;
    const char* pattern;
    size_t queuedAfter;  // tokens after the pattern that need no scan
    const char* next;    // the token after the pattern
  } cases[] = {
      {"x = /a>b/g;", "a>b", 2, "Punctuator ; [10,11) L1@0"},
      {"x = /a/=b;", "a", 0, "Punctuator = [7,8) L1@0"},
      {"x = /[/*]/;\ny /* */ z", "[/*]", 0, "Punctuator ; [10,11) L1@0"},
      {"x = /[//]/\nq;", "[//]", 0, "Identifier q [11,12) L2@11"},
      // The pattern ends inside a comment that the tokens read past the slash passed over.
      {"x = /a//b >> c\n;", "a", 0, "Punctuator / [7,8) L1@0"},
      {"x = /a/>>=b >> c", "a", 5, "Punctuator >>= [7,10) L1@0"},
  };
  for (const auto& c : cases) {
    // The order matters: "x" and "=" are consumed, the slash stays queued, and looking ahead makes
    // the lexer read pattern text as ordinary tokens before the pattern is asked for.
    Lexer lexer(c.text);
    lexer.lex();
    lexer.lex();
    EXPECT_EQ(lexer.peek().value(), "/") << c.text;
    lexer.lookahead(2);
    auto re = lexer.lexAsRegExpToken();
    EXPECT_EQ(re->pattern, c.pattern) << c.text;
    EXPECT_EQ(lexer.queuedCount(), c.queuedAfter) << c.text;
    // The rest reads as in a lexer that did not look past the slash.
    Lexer fresh(c.text);
    // This lexer never peeks, so nothing behind the slash has been read in the normal mode when
    // the pattern is scanned. Its remaining tokens are the reference for the other one.
    fresh.lex();
    fresh.lex();
    fresh.lexAsRegExpToken();
    const std::vector<std::string> expected = testing::lexAll(fresh);
    EXPECT_EQ(expected.front(), c.next) << c.text;
    EXPECT_EQ(testing::lexAll(lexer), expected) << c.text;
  }
}

TEST(IndentationEraserTest, Cases) {
  // The indentation of the first line with text is the prefix to remove, not the smallest one: "
  // a\n b" becomes "a\n b", because " b" does not begin with two spaces and stays whole. Tabs and
  // spaces are not interchangeable. Blank lines go at both ends but stay in between, and the line
  // ends that remain keep their form.
  const std::pair<std::string, std::string> cases[] = {
      {"\n    Hello\n      World\n    ", "Hello\n  World"},
      {"  a\n b", "a\n b"},
      {"  \t x ", "x "},
      {" \t \t", ""},
      {"", ""},
      {"\ta\n  b\n\tc", "a\n  b\nc"},
      {"  a\r\n\r\n  b\r\n", "a\r\n\r\nb"},
      {"\n\n  a\xE2\x80\xA8  b\r  c\n\n",
       "a\xE2\x80\xA8"
       "b\rc"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(MultiLineIdentEraser::eraseIdents(std::string(in)), out) << ::testing::PrintToString(in);
  }
  MultiLineIdentEraser eraser(" \n a\r\n\n");
  // There is one more line than there are line ends: a text that closes with a line end has an
  // empty last line, and "\r\n" counts as one end.
  EXPECT_EQ(eraser.lines, (std::vector<std::string>{" ", " a", "", ""}));
  EXPECT_EQ(eraser.lineEnds, (std::vector<std::string>{"\n", "\r\n", "\n"}));
  // First and last line with text, counted from zero and both included. Lines of only spaces or
  // tabs count as empty, and {-1,-1} means that no line has text.
  EXPECT_EQ(eraser.getNonEmptyLineRange(), (std::pair<int32_t, int32_t>{1, 1}));
  EXPECT_EQ(MultiLineIdentEraser(" \t").getNonEmptyLineRange(), (std::pair<int32_t, int32_t>{-1, -1}));
}

}  // namespace
}  // namespace zorv::parser
