#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/lexer/Lexer.h"
#include "parser/lexer/ParserUtils.h"
#include "tests/parser/lexer/LexerTestUtil.h"

namespace zorv::parser {
namespace {

using testing::errorOf;
using testing::lexAll;
using Tokens = std::vector<std::string>;

struct TokenCase {
  std::string text;
  Tokens tokens;  // without the final EndOfFile
};

void expectTokens(const std::vector<TokenCase>& cases, bool generic = false) {
  for (const auto& c : cases) {
    Lexer lexer(c.text);
    lexer.genericMode = generic;
    Tokens got;
    EXPECT_NO_THROW(got = lexAll(lexer)) << ::testing::PrintToString(c.text);
    if (!got.empty()) got.pop_back();
    EXPECT_EQ(got, c.tokens) << ::testing::PrintToString(c.text);
  }
}

struct ErrorCase {
  std::string text;
  std::string error;  // "Line n: message @index line:column"
};

void expectErrors(const std::vector<ErrorCase>& cases) {
  for (const auto& c : cases) {
    Lexer lexer(c.text);
    EXPECT_EQ(errorOf([&] { lexAll(lexer); }), c.error) << ::testing::PrintToString(c.text);
  }
}

TEST(TokenScanningTest, WhiteSpaceCommentsAndLines) {
  expectTokens({
      {"a<!--b\nc", {"Identifier a [0,1) L1@0", "Identifier c [7,8) L2@7"}},
      {"a /*\r\n*/ b", {"Identifier a [0,1) L1@0", "Identifier b [9,10) L2@6"}},
      {"// x\r\ny", {"Identifier y [6,7) L2@6"}},
      {"a\rb\nc\xE2\x80\xA8"
       "d\xE2\x80\xA9"
       "e\r\n\r\nf",
       {"Identifier a [0,1) L1@0", "Identifier b [2,3) L2@2", "Identifier c [4,5) L3@4", "Identifier d [6,7) L4@6",
        "Identifier e [8,9) L5@8", "Identifier f [13,14) L7@13"}},
      // U+00A0, U+FEFF and U+180E are white space
      {"\xC2\xA0x\xEF\xBB\xBFy\xE1\xA0\x8Ez",
       {"Identifier x [1,2) L1@0", "Identifier y [3,4) L1@0", "Identifier z [5,6) L1@0"}},
      {"/**/a/***/", {"Identifier a [4,5) L1@0"}},
      // Non-ASCII text and U+2028 inside comments
      {"/* \xC3\xA9 \xE2\x80\xA8 */x// \xC3\xA9\xE2\x80\xA8y",
       {"Identifier x [9,10) L2@6", "Identifier y [15,16) L3@15"}},
      // A character outside the BMP counts two units in every later index.
      {"'\xF0\x9D\x84\x9E' x",
       {"StringLiteral \xF0\x9D\x84\x9E raw='\xF0\x9D\x84\x9E' [0,4) L1@0", "Identifier x [5,6) L1@0"}},
      // Line starts after line ends that follow a character outside the BMP, mixed
      // with CR, CR LF, tabs, vertical tabs and form feeds.
      {"'\xF0\x9D\x84\x9E'\r\r\n\t\x0B\x0C x\r  y",
       {"StringLiteral \xF0\x9D\x84\x9E raw='\xF0\x9D\x84\x9E' [0,4) L1@0", "Identifier x [11,12) L3@7",
        "Identifier y [15,16) L4@13"}},
      // White space then a comment, a comment then white space, both more than once.
      {"a \n /* x */ \n // y\n\t<!-- z\n b", {"Identifier a [0,1) L1@0", "Identifier b [28,29) L5@27"}},
      // Non-ASCII white space after ASCII white space and before a line end.
      {"a \xC2\xA0\n\xE3\x80\x80 b", {"Identifier a [0,1) L1@0", "Identifier b [6,7) L2@4"}},
      // Indented lines ended by CR LF, LF and CR, with punctuators, numbers and strings.
      {"a;\r\n  b.c\n\n\t1 \"s\"\r\r\n(x)",
       {"Identifier a [0,1) L1@0", "Punctuator ; [1,2) L1@0", "Identifier b [6,7) L2@4", "Punctuator . [7,8) L2@4",
        "Identifier c [8,9) L2@4", "NumericLiteral 1 [12,13) L4@11", "StringLiteral s raw=\"s\" [14,17) L4@11",
        "Punctuator ( [20,21) L6@20", "Identifier x [21,22) L6@20", "Punctuator ) [22,23) L6@20"}},
      // Tokens after a non-ASCII identifier, a comment and an escaped string count the
      // units before them: a character outside the BMP counts two.
      {"ab c\xC3\xA9"
       "d e/*\xF0\x9D\x84\x9E*/f 'g\\n' h",
       {"Identifier ab [0,2) L1@0",
        "Identifier c\xC3\xA9"
        "d [3,6) L1@0",
        "Identifier e [7,8) L1@0", "Identifier f [14,15) L1@0", "StringLiteral g\n raw='g\\n' [16,21) L1@0",
        "Identifier h [22,23) L1@0"}},
      // A comment at the very end, after a token without white space before it.
      {"a//b", {"Identifier a [0,1) L1@0"}},
      {"a/*b*/", {"Identifier a [0,1) L1@0"}},
  });
}

TEST(TokenScanningTest, EndOfFileToken) {
  Lexer empty("");
  EXPECT_EQ(lexAll(empty), Tokens{"EndOfFile  [0,0) L0@0"});
  // White space, comments and line ends up to the end of the text.
  const std::vector<std::pair<std::string, std::string>> ends = {
      {"  /* x */\n // y", "EndOfFile  [15,15) L2@10"},
      {"a\r", "EndOfFile  [2,2) L2@2"},
      {"a\r\n", "EndOfFile  [3,3) L2@3"},
      {"a \t\n\n  ", "EndOfFile  [7,7) L3@5"},
      {"a\xE2\x80\xA8", "EndOfFile  [2,2) L2@2"},
  };
  for (const auto& [text, end] : ends) {
    Lexer lexer(text);
    EXPECT_EQ(lexAll(lexer).back(), end) << ::testing::PrintToString(text);
  }
}

TEST(TokenScanningTest, Words) {
  expectTokens({
      {"x", {"Identifier x [0,1) L1@0"}},
      {"$_a1", {"Identifier $_a1 [0,4) L1@0"}},
      {"foreach int public extends",
       {"Keyword foreach [0,7) L1@0", "Keyword int [8,11) L1@0", "Keyword public [12,18) L1@0",
        "Keyword extends [19,26) L1@0"}},
      {"null undefined true false",
       {"NullLiteral null [0,4) L1@0", "UndefinedLiteral undefined [5,14) L1@0", "BooleanLiteral true [15,19) L1@0",
        "BooleanLiteral false [20,25) L1@0"}},
      {"\\u0069f", {"Keyword if [0,7) L1@0"}},
      {"a\\u0062", {"Identifier ab [0,7) L1@0"}},
      {"\xC3\xBC"
       "ber\xE2\x80\x8C",
       {"Identifier \xC3\xBC"
        "ber\xE2\x80\x8C [0,5) L1@0"}},
      // ASCII words that go on in a non-ASCII letter or an escape are one word, and no
      // keyword or literal; one that meets non-ASCII white space ends there.
      {"if\xC3\xA9 null\xC3\xA9", {"Identifier if\xC3\xA9 [0,3) L1@0", "Identifier null\xC3\xA9 [4,9) L1@0"}},
      {"i\\u0066 tru\\u0065", {"Keyword if [0,7) L1@0", "BooleanLiteral true [8,17) L1@0"}},
      {"int\xC2\xA0x", {"Keyword int [0,3) L1@0", "Identifier x [4,5) L1@0"}},
      // Words one letter longer or shorter than a literal word or keyword, and words
      // that end at the end of the text or at a punctuator.
      {"nulls undefine truex fals in2 _if $this This",
       {"Identifier nulls [0,5) L1@0", "Identifier undefine [6,14) L1@0", "Identifier truex [15,20) L1@0",
        "Identifier fals [21,25) L1@0", "Identifier in2 [26,29) L1@0", "Identifier _if [30,33) L1@0",
        "Identifier $this [34,39) L1@0", "Identifier This [40,44) L1@0"}},
      {"a9$_(interface", {"Identifier a9$_ [0,4) L1@0", "Punctuator ( [4,5) L1@0", "Keyword interface [5,14) L1@0"}},
  });
}

TEST(TokenScanningTest, Punctuators) {
  expectTokens({
      {"a>>=b", {"Identifier a [0,1) L1@0", "Punctuator >>= [1,4) L1@0", "Identifier b [4,5) L1@0"}},
      {">>>", {"Punctuator >>> [0,3) L1@0"}},
      {">>>=", {"Punctuator >>>= [0,4) L1@0"}},
      {"?.x", {"Punctuator ?. [0,2) L1@0", "Identifier x [2,3) L1@0"}},
      {"?.5", {"Punctuator ?. [0,2) L1@0", "NumericLiteral 5 [2,3) L1@0"}},
      {"=>", {"Punctuator = [0,1) L1@0", "Punctuator > [1,2) L1@0"}},
      {"**", {"Punctuator * [0,1) L1@0", "Punctuator * [1,2) L1@0"}},
      {"!==!=", {"Punctuator !== [0,3) L1@0", "Punctuator != [3,5) L1@0"}},
      {"a...b", {"Identifier a [0,1) L1@0", "Punctuator ... [1,4) L1@0", "Identifier b [4,5) L1@0"}},
      {"..", {"Punctuator . [0,1) L1@0", "Punctuator . [1,2) L1@0"}},
      {"<<= ?= ++ && ?? +? ?+ ^=",
       {"Punctuator <<= [0,3) L1@0", "Punctuator ?= [4,6) L1@0", "Punctuator ++ [7,9) L1@0",
        "Punctuator && [10,12) L1@0", "Punctuator ?? [13,15) L1@0", "Punctuator +? [16,18) L1@0",
        "Punctuator ?+ [19,21) L1@0", "Punctuator ^= [22,24) L1@0"}},
      // Punctuators at the end of the text, where the bytes after them are none.
      {"a>>", {"Identifier a [0,1) L1@0", "Punctuator >> [1,3) L1@0"}},
      {"a!", {"Identifier a [0,1) L1@0", "Punctuator ! [1,2) L1@0"}},
      {"a<<", {"Identifier a [0,1) L1@0", "Punctuator << [1,3) L1@0"}},
      {"a?", {"Identifier a [0,1) L1@0", "Punctuator ? [1,2) L1@0"}},
      {"a.", {"Identifier a [0,1) L1@0", "Punctuator . [1,2) L1@0"}},
      {"=", {"Punctuator = [0,1) L1@0"}},
      {"x>>>", {"Identifier x [0,1) L1@0", "Punctuator >>> [1,4) L1@0"}},
      // Pairs split by white space, a comment or a line end stay two tokens.
      {"= = > > > = < < = ! = + +",
       {"Punctuator = [0,1) L1@0", "Punctuator = [2,3) L1@0", "Punctuator > [4,5) L1@0", "Punctuator > [6,7) L1@0",
        "Punctuator > [8,9) L1@0", "Punctuator = [10,11) L1@0", "Punctuator < [12,13) L1@0",
        "Punctuator < [14,15) L1@0", "Punctuator = [16,17) L1@0", "Punctuator ! [18,19) L1@0",
        "Punctuator = [20,21) L1@0", "Punctuator + [22,23) L1@0", "Punctuator + [24,25) L1@0"}},
      {"=/**/=\xE2\x80\xA8=", {"Punctuator = [0,1) L1@0", "Punctuator = [5,6) L1@0", "Punctuator = [7,8) L2@7"}},
      // The longest punctuator wins, a number after a dot included.
      {">>>==>>=>=<<=<=",
       {"Punctuator >>>= [0,4) L1@0", "Punctuator = [4,5) L1@0", "Punctuator >>= [5,8) L1@0",
        "Punctuator >= [8,10) L1@0", "Punctuator <<= [10,13) L1@0", "Punctuator <= [13,15) L1@0"}},
      {"...... .5..5",
       {"Punctuator ... [0,3) L1@0", "Punctuator ... [3,6) L1@0", "NumericLiteral 0.5 [7,9) L1@0",
        "Punctuator . [9,10) L1@0", "NumericLiteral 0.5 [10,12) L1@0"}},
      {"--+++-&&&|||*=/=%=^=|=&=-=+=",
       {"Punctuator -- [0,2) L1@0", "Punctuator ++ [2,4) L1@0", "Punctuator + [4,5) L1@0", "Punctuator - [5,6) L1@0",
        "Punctuator && [6,8) L1@0", "Punctuator & [8,9) L1@0", "Punctuator || [9,11) L1@0", "Punctuator | [11,12) L1@0",
        "Punctuator *= [12,14) L1@0", "Punctuator /= [14,16) L1@0", "Punctuator %= [16,18) L1@0",
        "Punctuator ^= [18,20) L1@0", "Punctuator |= [20,22) L1@0", "Punctuator &= [22,24) L1@0",
        "Punctuator -= [24,26) L1@0", "Punctuator += [26,28) L1@0"}},
      {"(){}[];,:~%",
       {"Punctuator ( [0,1) L1@0", "Punctuator ) [1,2) L1@0", "Punctuator { [2,3) L1@0", "Punctuator } [3,4) L1@0",
        "Punctuator [ [4,5) L1@0", "Punctuator ] [5,6) L1@0", "Punctuator ; [6,7) L1@0", "Punctuator , [7,8) L1@0",
        "Punctuator : [8,9) L1@0", "Punctuator ~ [9,10) L1@0", "Punctuator % [10,11) L1@0"}},
  });
}

// Every punctuator and keyword of the kind list scans as one token of that kind, and
// every word of the keyword tables has a kind.
TEST(TokenScanningTest, KindListMatchesTheScanner) {
  for (const token_kinds::Entry& entry : token_kinds::ENTRIES) {
    const std::string text(entry.text);
    Lexer lexer(text);
    const Lexer::TokenPtr token = lexer.lex();
    EXPECT_EQ(token->type, entry.keyword ? Token::Type::Keyword : Token::Type::Punctuator) << text;
    EXPECT_EQ(token->kind, entry.kind) << text;
    EXPECT_EQ(token.value(), text);
    EXPECT_EQ(lexer.lex()->type, Token::Type::EndOfFile) << text;
    EXPECT_EQ(tokenKindText(entry.kind), entry.text);
    EXPECT_EQ(entry.keyword ? keywordKind(text) : punctuatorKind(text), entry.kind) << text;
    EXPECT_EQ(entry.keyword ? punctuatorKind(text) : keywordKind(text), TokenKind::None) << text;
  }
  for (const auto* words : {&ParserUtils::TYPE_ANNOTATION_KEYWORDS, &ParserUtils::FUTURE_RESERVED_WORDS}) {
    for (const std::string& word : *words) EXPECT_NE(keywordKind(word), TokenKind::None) << word;
  }
  for (const auto& [word, modifier] : ParserUtils::MODIFIERS_MAP) {
    EXPECT_TRUE(isModifierKind(keywordKind(word))) << word;
  }
  for (const std::string& word : ParserUtils::PRIMITIVE_OR_EXTERNAL_TYPE_KEYWORDS) {
    EXPECT_TRUE(isPrimitiveOrExternalTypeKind(keywordKind(word))) << word;
  }
  for (const char* text :
       {"=", "*=", "/=", "%=", "+=", "-=", "<<=", ">>=", ">>>=", "&=", "^=", "|=", "?=", "==", "<=", ">=", "!=", "+"}) {
    EXPECT_EQ(isAssignmentKind(punctuatorKind(text)), ParserUtils::isAssignment(text)) << text;
  }
  for (const char* text : {"", "If", "=>", "**", "<unscannable>", "null", "true"}) {
    EXPECT_EQ(punctuatorKind(text), TokenKind::None) << text;
    EXPECT_EQ(keywordKind(text), TokenKind::None) << text;
  }
  // Words one letter off a keyword or a literal word (any letter changed, or one added
  // or dropped at an end) are a keyword or literal only where they spell one.
  const auto spelledKeyword = [](std::string_view word) {
    for (const token_kinds::Entry& entry : token_kinds::ENTRIES) {
      if (entry.keyword && entry.text == word) return entry.kind;
    }
    return TokenKind::None;
  };
  const std::pair<std::string, Token::Type> literalWords[] = {{"null", Token::Type::NullLiteral},
                                                              {"undefined", Token::Type::UndefinedLiteral},
                                                              {"true", Token::Type::BooleanLiteral},
                                                              {"false", Token::Type::BooleanLiteral}};
  const auto spelledType = [&](std::string_view word) {
    for (const auto& [literal, type] : literalWords) {
      if (literal == word) return type;
    }
    return spelledKeyword(word) == TokenKind::None ? Token::Type::Identifier : Token::Type::Keyword;
  };
  std::vector<std::string> reserved;
  for (const token_kinds::Entry& entry : token_kinds::ENTRIES) {
    if (entry.keyword) reserved.emplace_back(entry.text);
  }
  for (const auto& [literal, type] : literalWords) reserved.push_back(literal);
  for (const std::string& text : reserved) {
    std::vector<std::string> nearWords = {text, text + "s", "a" + text, text.substr(1),
                                          text.substr(0, text.size() - 1)};
    for (size_t i = 0; i < text.size(); ++i) {
      for (const char c : std::string_view("abcdefghijklmnopqrstuvwxyz_0")) {
        nearWords.push_back(text);
        nearWords.back()[i] = c;
      }
    }
    for (const std::string& word : nearWords) {
      EXPECT_EQ(keywordKind(word), spelledKeyword(word)) << word;
      if (word.empty() || (word[0] >= '0' && word[0] <= '9')) continue;
      Lexer lexer(word);
      const Lexer::TokenPtr token = lexer.lex();
      EXPECT_EQ(token->type, spelledType(word)) << word;
      EXPECT_EQ(token->kind, spelledKeyword(word)) << word;
    }
  }
  // Every word of two to four lowercase letters, among which many share a keyword's
  // place in the lookup, is a keyword only where it spells one.
  std::string word;
  const auto allWords = [&](const auto& self, size_t size) -> void {
    if (word.size() == size) {
      if (keywordKind(word) != spelledKeyword(word)) ADD_FAILURE() << word;
      return;
    }
    for (char c = 'a'; c <= 'z'; ++c) {
      word.push_back(c);
      self(self, size);
      word.pop_back();
    }
  };
  for (size_t size = 2; size <= 4; ++size) allWords(allWords, size);
}

TEST(TokenScanningTest, PunctuatorsInGenericMode) {
  expectTokens(
      {
          {">>", {"Punctuator > [0,1) L1@0", "Punctuator > [1,2) L1@0"}},
          {">=", {"Punctuator > [0,1) L1@0", "Punctuator = [1,2) L1@0"}},
          {"==", {"Punctuator = [0,1) L1@0", "Punctuator = [1,2) L1@0"}},
          {">>>=",
           {"Punctuator > [0,1) L1@0", "Punctuator > [1,2) L1@0", "Punctuator > [2,3) L1@0",
            "Punctuator = [3,4) L1@0"}},
          {"<<", {"Punctuator < [0,1) L1@0", "Punctuator < [1,2) L1@0"}},
          {"++&&||--",
           {"Punctuator ++ [0,2) L1@0", "Punctuator && [2,4) L1@0", "Punctuator || [4,6) L1@0",
            "Punctuator -- [6,8) L1@0"}},
          {"?.?=...",
           {"Punctuator ?. [0,2) L1@0", "Punctuator ? [2,3) L1@0", "Punctuator = [3,4) L1@0",
            "Punctuator ... [4,7) L1@0"}},
          // "=" joins no operator and "<", ">" no shift; the pairs that stay are the same.
          {"!==<=<<+=-=*=/=%=^=&=|=",
           {"Punctuator ! [0,1) L1@0",   "Punctuator = [1,2) L1@0",   "Punctuator = [2,3) L1@0",
            "Punctuator < [3,4) L1@0",   "Punctuator = [4,5) L1@0",   "Punctuator < [5,6) L1@0",
            "Punctuator < [6,7) L1@0",   "Punctuator + [7,8) L1@0",   "Punctuator = [8,9) L1@0",
            "Punctuator - [9,10) L1@0",  "Punctuator = [10,11) L1@0", "Punctuator * [11,12) L1@0",
            "Punctuator = [12,13) L1@0", "Punctuator / [13,14) L1@0", "Punctuator = [14,15) L1@0",
            "Punctuator % [15,16) L1@0", "Punctuator = [16,17) L1@0", "Punctuator ^ [17,18) L1@0",
            "Punctuator = [18,19) L1@0", "Punctuator & [19,20) L1@0", "Punctuator = [20,21) L1@0",
            "Punctuator | [21,22) L1@0", "Punctuator = [22,23) L1@0"}},
          {"+??+??.",
           {"Punctuator +? [0,2) L1@0", "Punctuator ?+ [2,4) L1@0", "Punctuator ?? [4,6) L1@0",
            "Punctuator . [6,7) L1@0"}},
          // The second "<" of what reads "<<" outside the mode opens a comment.
          {"a<<!-- c\n>b",
           {"Identifier a [0,1) L1@0", "Punctuator < [1,2) L1@0", "Punctuator > [9,10) L2@9",
            "Identifier b [10,11) L2@9"}},
      },
      true);
}

TEST(TokenScanningTest, Errors) {
  expectErrors({
      {"@", "Line 1: Unexpected token ILLEGAL @0 1:1"},
      {"a #", "Line 1: Unexpected token ILLEGAL @2 1:3"},
      {"a\n\t@", "Line 2: Unexpected token ILLEGAL @3 2:2"},
      {"a\x01", "Line 1: Unexpected token ILLEGAL @1 1:2"},
      {"a \r\n \x0B\x7F", "Line 2: Unexpected token ILLEGAL @6 2:3"},
      {std::string("a \0 b", 5), "Line 1: Unexpected token ILLEGAL @2 1:3"},
      {std::string("a\0", 2), "Line 1: Unexpected token ILLEGAL @1 1:2"},
      {"x\n  \xE2\x82\xAC", "Line 2: Unexpected token ILLEGAL @4 2:3"},
      {"/* abc", "Line 1: Unexpected token ILLEGAL @6 1:7"},
      {"/*", "Line 1: Unexpected token ILLEGAL @2 1:3"},
      {"/* a *", "Line 1: Unexpected token ILLEGAL @6 1:7"},
      {"/* \xC3\xA9", "Line 1: Unexpected token ILLEGAL @4 1:5"},
      {"a /*\n", "Line 2: Unexpected token ILLEGAL @5 2:1"},
      {"\\x41", "Line 1: Unexpected token ILLEGAL @1 1:2"},
      {"a\\u005C", "Line 1: Unexpected token ILLEGAL @7 1:8"},
      {"\\u0031", "Line 1: Unexpected token ILLEGAL @6 1:7"},
      {"a\\u00", "Line 1: Unexpected token ILLEGAL @5 1:6"},
      {"a\\uD834\\uDD1E", "Line 1: Unexpected token ILLEGAL @13 1:14"},
      {"\\uD834x",
       "Line 1: Invalid UTF-16 surrogate pair. Got high surrogate `\\uD834'. Low surrogate expected "
       "@2 1:3"},
      {"'\\uDD1E'", "Line 1: Invalid UTF-16 code unit `\\uDD1E' @3 1:4"},
      {"'\\uD834\\u12'", "Line 1: Invalid UTF-16 surrogate pair `\\uD834' and `\\uFFFFFFFF' @3 1:4"},
      {"'\\uD834\\u0041'", "Line 1: Invalid UTF-16 surrogate pair `\\uD834' and `\\u0041' @3 1:4"},
  });
}

}  // namespace
}  // namespace zorv::parser
