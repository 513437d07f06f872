#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/lexer/Lexer.h"
#include "parser/lexer/LineStarts.h"

namespace zorv::parser {
namespace {

// Every token's start, as a line and column, turns back into the index the lexer gave
// it: the lines end where the lexer ends them and the units are the lexer's.
TEST(LineStartsTest, TokenPositionsTurnBackIntoTheLexersIndices) {
  const std::vector<std::string> texts = {
      "a b\nc",
      "a\r\nb\rc\n\nd",
      "a /* x\r\ny */ b // z\nc",
      "x \xE2\x80\xA8 y \xE2\x80\xA9 z",
      "'\xF0\x9D\x84\x9E' w\n\xC3\xA9t\xC3\xA9 '\xE2\x82\xAC' v",
      "s = 'a\\\r\nb' + t\n  u",
      "",
  };
  for (const std::string& text : texts) {
    const LineStarts lines(text);
    Lexer lexer(text);
    int tokens = 0;
    for (;;) {
      const Lexer::TokenPtr token = lexer.lex();
      const Position start{token->lineNumber, token->startIndex - token->lineStart};
      EXPECT_EQ(lines.indexOf(start), token->startIndex) << text << " token " << tokens;
      if (token->type == Token::Type::EndOfFile) break;
      ++tokens;
    }
    EXPECT_EQ(tokens > 0, !text.empty()) << text;
  }
}

TEST(LineStartsTest, IndicesOfPositions) {
  const struct {
    const char* text;
    Position position;
    uint32_t index;
  } cases[] = {
      {"abc", {1, 2}, 2},
      {"a\nbc", {2, 1}, 3},
      {"a\r\nbc", {2, 0}, 3},
      {"a\rb\r\rc", {4, 0}, 5},
      {"\xF0\x9F\x98\x80\nx", {2, 0}, 3},      // two units for a character outside the BMP
      {"\xC3\xA9\xE2\x82\xAC\nx", {2, 0}, 3},  // one for each of two and three bytes
      {"a\u2028b", {2, 0}, 2},                 // a line separator
      {"", {0, 0}, 0},
      {"a\nb", {3, 0}, LineStarts::NO_INDEX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LineStarts(c.text).indexOf(c.position), c.index) << c.text << " " << c.position;
  }
}

}  // namespace
}  // namespace zorv::parser
