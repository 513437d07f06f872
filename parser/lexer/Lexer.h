#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>

#include "parser/ParseError.h"
#include "parser/lexer/Scanner.h"
#include "parser/lexer/Token.h"

namespace zorv::parser {

// Turns one file's text into tokens on demand. The parser looks ahead through a
// queue of scanned tokens, consumes them one by one and backtracks by restoring
// saved states. Indices count UTF-16 code units, lines count from 1.
class Lexer : public Scanner {
 public:
  using TokenPtr = std::shared_ptr<Token>;

  // Returned by the escape scanners when a hexadecimal digit is missing.
  static constexpr char32_t INVALID_CHAR = 0xFFFFFFFF;

  struct Pos {
    Scanner::CodePos pos;
    uint32_t lineNumber = 0;
    uint32_t lineStart = 0;
    bool operator==(const Pos& o) const {
      return pos == o.pos && lineNumber == o.lineNumber && lineStart == o.lineStart;
    }
  };

  // A snapshot to backtrack to. Compared by position and generic mode only.
  struct State {
    Scanner::CodePos pos;
    uint32_t lineNumber = 0;
    uint32_t lineStart = 0;
    bool genericMode = false;
    bool operator==(const State& o) const { return pos == o.pos && genericMode == o.genericMode; }
    bool operator!=(const State& o) const { return !(*this == o); }
    bool operator<(const State& o) const {
      return pos < o.pos || (pos == o.pos && !genericMode && o.genericMode);
    }
  };

  explicit Lexer(const std::string& text);
  // Queued tokens point into the text they were scanned from, so a lexer is not copied.
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  // The token n places ahead (0 = next); the reference stays valid while the token is queued.
  TokenPtr& lookahead(unsigned n);
  TokenPtr& peek() { return lookahead(0); }
  TokenPtr lex();
  // Scans one token at the current position without touching the queue.
  TokenPtr advance();
  TokenPtr createEOF();
  void resetLookaheads() { lookaheadQueue.clear(); }

  Pos curPos() const { return {pos, lineNumber, lineStart}; }
  bool isTokenOnNextLine(const Token* token) const { return token->lineNumber > lineNumber; }
  State getCurState() const { return {pos, lineNumber, lineStart, genericMode}; }
  void restoreState(const State& state);

  // Reads the text at the current position as a regular expression; empties the queue.
  std::shared_ptr<RegExpToken> lexAsRegExpToken() { return scanRegExp(); }

  [[noreturn]] void throwError(const Token& token, const std::string& message) const;
  [[noreturn]] void throwError(const Pos& at, const std::string& message) const;
  [[noreturn]] void throwError(int offset, const std::string& message) const;
  ParseError genError(const Token& token, const std::string& message) const;
  ParseError genError(const Pos& at, const std::string& message) const;
  ParseError genError(int offset, const std::string& message) const;

  // ---- Token scanning ----
  // Moves over white space, line terminators and comments, counting lines.
  void skipComment();
  // Ends a line after the terminator c was consumed (CR LF counts once); returns the new line start.
  uint32_t handleNewLine(char32_t c, std::string* out);
  TokenPtr scanIdentifier();
  std::string getIdentifier();
  std::string getEscapedIdentifier();
  char32_t scanHexEscape(char32_t prefix);
  char32_t scanSingleHexEscape(char32_t prefix);
  TokenPtr scanPunctuator();

  // ---- Literal scanning ----
  TokenPtr scanNumericLiteral();
  TokenPtr scanHexLiteral(Scanner::CodePos start);
  TokenPtr scanOctalLiteral(Scanner::CodePos start);
  std::string scanNumericSuffix();
  TokenPtr scanStringLiteral();
  static std::string stringValueToRawValue(const std::string& value);
  std::shared_ptr<RegExpToken> scanRegExp();
  void testRegExpFlags(const std::string& flags) const;
  TokenPtr scanDocCommentLiteral();

  uint32_t lineNumber = 1;
  uint32_t lineStart = 0;
  std::deque<TokenPtr> lookaheadQueue;  // deque: references stay valid across push_back/pop_front
  bool genericMode = false;              // ">" never joins a longer punctuator
  bool docCommentMode = false;           // "/**" opens a doc-comment token

 private:
  TokenPtr makeToken(Token::Type type, Scanner::CodePos start, std::string value) const;
  [[noreturn]] void throwIllegal(int offset = 0) const;
};

std::ostream& operator<<(std::ostream& os, const Lexer::State& state);

}  // namespace zorv::parser
