#include <gtest/gtest.h>

#include <random>

#include "parser/lexer/Lexer.h"

namespace zorv::parser {
namespace {

// Texts built from the characters that drive the scanners' decisions must end in
// tokens or a ParseError: no other exception, no hang, no out-of-range read (the
// sanitizer build checks the last).
TEST(LexerRobustnessTest, RandomTextsEndInTokensOrParseError) {
  const std::vector<std::string> fragments = {
      "a", "1", "0", "0x", "e", "E", "+", "-", ".", "/", "*", "\\", "u", "x", "D834", "DD1E", "00",
      "'", "\"", "`", "\"\"\"", "\n", "\r", "\r\n", "\xE2\x80\xA8", " ", "\t", "<", "!--", ">", "=",
      "?", "[", "]", "l", "U", "L", "f", "\xC3\xA9", "\xF0\x9D\x84\x9E", std::string(1, '\0'), "9",
      "7", "g", "i", "#", "/**", "*/"};
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) text += fragments[random() % fragments.size()];
    Lexer lexer(text);
    lexer.genericMode = round % 2 == 1;
    lexer.docCommentMode = round % 3 == 1;
    try {
      for (int i = 0; i < 100; ++i) {
        if (round % 5 == 0 && i == 1) lexer.lexAsRegExpToken();
        if (lexer.lex()->type == Token::Type::EndOfFile) break;
      }
    } catch (const ParseError&) {
    } catch (...) {
      ADD_FAILURE() << "unexpected exception for " << ::testing::PrintToString(text);
    }
  }
}

}  // namespace
}  // namespace zorv::parser
