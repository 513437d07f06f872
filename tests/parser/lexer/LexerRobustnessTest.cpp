#include <gtest/gtest.h>

#include <random>

#include "parser/lexer/Lexer.h"
#include "parser/lexer/WordTable.h"
#include "tests/parser/lexer/LexerTestUtil.h"

namespace zorv::parser {
namespace {

// Texts built from the characters that drive the scanners' decisions must end in
// tokens or a ParseError: no other exception, no hang, no out-of-range read (the
// sanitizer build checks the last).
TEST(LexerRobustnessTest, RandomTextsEndInTokensOrParseError) {
  const std::vector<std::string> fragments = {"a",
                                              "1",
                                              "0",
                                              "0x",
                                              "e",
                                              "E",
                                              "+",
                                              "-",
                                              ".",
                                              "/",
                                              "*",
                                              "\\",
                                              "u",
                                              "x",
                                              "D834",
                                              "DD1E",
                                              "00",
                                              "'",
                                              "\"",
                                              "`",
                                              "\"\"\"",
                                              "\n",
                                              "\r",
                                              "\r\n",
                                              "\xE2\x80\xA8",
                                              " ",
                                              "\t",
                                              "<",
                                              "!--",
                                              ">",
                                              "=",
                                              "?",
                                              "[",
                                              "]",
                                              "l",
                                              "U",
                                              "L",
                                              "f",
                                              "\xC3\xA9",
                                              "\xF0\x9D\x84\x9E",
                                              std::string(1, '\0'),
                                              "9",
                                              "7",
                                              "g",
                                              "i",
                                              "#",
                                              "/**",
                                              "*/"};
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

// The tokens of the text and the error where one is met, read through the main lane
// (lex) or by the general scanners token by token from the start (advance).
std::vector<std::string> readTokens(const std::string& text, bool byLane) {
  Lexer lexer(text);
  std::vector<std::string> tokens;
  tokens.push_back(testing::errorOf([&] {
    for (;;) {
      const Lexer::TokenPtr token = byLane ? lexer.lex() : lexer.advance();
      tokens.push_back(testing::describe(token));
      if (token->type == Token::Type::EndOfFile) return;
    }
  }));
  return tokens;
}

// The main lane reads words, punctuators, plain numbers and strings and white space
// itself, and hands the rest to the general scanners: its tokens and their positions,
// and the error where one is met, are those of scanning token by token from the start.
TEST(LexerRobustnessTest, MainLaneReadsAsTheGeneralScanners) {
  const std::vector<std::string> fragments = {
      "a", "if", "null", "x9", "$", "_", "1", "0", "12", "0x1", "1.5", ".5", "1e3", "7L", ".", "...", "/",
      "/=", "//c\n", "/*c*/", "/**d*/", "<", "<<=", "<!--c\n", ">", ">>>=", "=", "==", "!", "+", "++", "?.", "(", "}",
      ";", "'s'", "\"t\"", "`c`", "'\\n'", "\"\"\"u\"\"\"", "\n", "\r", "\r\n", "  ", "\t", "\xC2\xA0", "\xE2\x80\xA8",
      "\xC3\xA9", "\xF0\x9D\x90\x80", "\\u0061", "#", "'", "\xF0\x9D\x84\x9E",
      // Indentation read eight spaces at a time, and keywords compared eight bytes at a
      // time, also where the text ends within those eight or sixteen bytes.
      "\n        ", "\n         x", "\n   \t ", "interface", "interfaces", "interfac", "instanceof", "continue",
      "undefined", "undefinex",
      // Numbers read as their own fixed notation, and those that are not ("1.50", "3.").
      "0.5", "12.25", "1.50", "3.", "0.0", "10.01", "7.5e1", "2.5L", "0.05", "10.0", "0.00", "0.10", "1.0e", "2.00x",
      // Comment text passed eight bytes at a time up to a line end, "*" or non-ASCII byte.
      "// a comment of some length\n", "/* a comment * of\r\n some ** length */", "// \xC3\xA9t\xC3\xA9 \r",
      "/*********/", "/* long \xE2\x80\xA8 text",
      // Line comments of ASCII text passed with the white space around them, and those
      // that end otherwise: at a line separator, the end of the text, after a NUL.
      "// c \xE2\x80\xA8 d", "///c\n", "//*c*/\n", "//c", std::string("//\0c\n", 5), "\n  // c\r\n  ", "  //c\n//d\n",
      // Words read sixteen bytes at a time: shorter, as long and longer, and the bytes
      // next to the letters, digits, "$" and "_" in ASCII after them.
      "abcdefghijklmno", "Abcdefghijklmnop", "a$_Z09azAZ_$abcdefgh", "@", "[", "{", ":", "^", "~", "`x`"};
  std::mt19937 random(2024);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += fragments[random() % fragments.size()];
    EXPECT_EQ(readTokens(text, true), readTokens(text, false)) << ::testing::PrintToString(text);
  }
}

// Comment text is passed eight bytes at a time: whatever the length of the text before
// and after the byte that ends the run (a line end, a "*" inside a block comment, a
// non-ASCII character, which one UTF-16 unit counts), the token after the comment
// starts at the index and line that counting character by character gives.
TEST(LexerRobustnessTest, CommentsOfAnyLengthEndWhereTheyEnd) {
  for (size_t k = 0; k <= 20; ++k) {
    for (size_t m = 0; m <= 12; ++m) {
      const std::string a(k, 'a'), b(m, 'b');
      const std::string accent = m % 2 == 1 ? "\xC3\xA9" : "";
      const auto k32 = static_cast<uint32_t>(k), m32 = static_cast<uint32_t>(m), odd = m32 % 2;
      struct Row {
        std::string text;
        uint32_t index, line, lineStart;
      };
      const Row rows[] = {
          {"//" + a + accent + b + "\nx", k32 + odd + m32 + 3, 2, k32 + odd + m32 + 3},
          {"//" + a + accent + b + "\r\nx", k32 + odd + m32 + 4, 2, k32 + odd + m32 + 4},
          {"//" + a + accent + b + "\rx", k32 + odd + m32 + 3, 2, k32 + odd + m32 + 3},
          {"/*" + a + "*" + accent + b + "*/x", k32 + odd + m32 + 5, 1, 0},
          {"/*" + a + "\r\n" + accent + b + "**/x", k32 + odd + m32 + 7, 2, k32 + 4},
      };
      for (const Row& row : rows) {
        for (const bool byLane : {true, false}) {
          Lexer lexer(row.text);
          const Lexer::TokenPtr token = byLane ? lexer.lex() : lexer.advance();
          EXPECT_EQ(testing::describe(token), "Identifier x [" + std::to_string(row.index) + "," +
                                                  std::to_string(row.index + 1) + ") L" + std::to_string(row.line) +
                                                  "@" + std::to_string(row.lineStart))
              << ::testing::PrintToString(row.text);
        }
      }
    }
  }
}

// A word of any length up to past sixteen bytes, a reserved word or one that starts
// like one, ends where the general scanners end it, whatever follows it (an escape or
// a non-ASCII letter that continues it, a byte next to the ASCII ranges of identifier
// characters, the end of the text) and however far the text goes on after it.
TEST(LexerRobustnessTest, WordsOfAnyLengthEndWhereTheGeneralScannersEndThem) {
  const std::string filler = "aZ$_09mzAY";
  for (const std::string start : {"x", "if", "instanceof", "implements", "Q"}) {
    for (size_t size = start.size(); size <= 20; ++size) {
      std::string word = start;
      while (word.size() < size) word += filler[word.size() % filler.size()];
      for (const std::string after :
           {"", " ", "(", "\\u0061b", "\xC3\xA9", "\xC2\xA0", "@", "[", "`", "{", "/", ":", "9", "\n"}) {
        for (const std::string rest : {"", " y", " y = 1 + 2 * 3;;;;;;;;;;;;;;;;"}) {
          const std::string text = word + after + rest;
          EXPECT_EQ(readTokens(text, true), readTokens(text, false)) << ::testing::PrintToString(text);
        }
      }
    }
  }
}

// The word class read from a text compares the candidate in two 64-bit steps: for every
// reserved word and its near misses, with any number of bytes after the word, it is the
// class that the byte-by-byte comparison gives.
TEST(LexerRobustnessTest, WordsInTextClassifyAsAlone) {
  for (const word_table::Word& reserved : word_table::TABLE.words) {
    const std::string word(reserved.text);
    std::string changedLast = word, changedFirst = word;
    changedLast.back() ^= 0x20;
    changedFirst.front() = 'q';
    for (const std::string& variant :
         {word, word + "s", word.substr(0, word.size() - 1), changedLast, changedFirst, word.substr(1)}) {
      for (size_t after = 0; after <= 17; ++after) {
        for (const char fill : {' ', 'e'}) {
          const std::string text = variant + std::string(after, fill);
          const WordClass inText = classifyWordInText(text.data(), variant.size(), text.data() + text.size());
          const WordClass alone = classifyWord(variant);
          EXPECT_TRUE(inText.type == alone.type && inText.kind == alone.kind)
              << ::testing::PrintToString(text) << " read as " << variant;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zorv::parser
