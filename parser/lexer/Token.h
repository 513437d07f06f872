#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "parser/lexer/Scanner.h"
#include "parser/lexer/TokenKinds.h"

namespace zorv::parser {

// One scanned token; always held by a shared pointer.
struct Token {
  enum class Type : uint32_t {
    BooleanLiteral = 0,
    EndOfFile = 1,
    Identifier = 2,
    Keyword = 3,
    NullLiteral = 4,
    UndefinedLiteral = 5,
    NumericLiteral = 6,
    Punctuator = 7,
    StringLiteral = 8,
    CharLiteral = 9,
    DocCommentLiteral = 10,
  };

  Type type = Type::BooleanLiteral;
  std::string rawValue;       // string literal as written; char literal between backquotes; doc comment text
  std::string value;          // word or punctuator text; decoded string or char value
  std::string numericValue;   // numeric literal in decimal fixed notation
  std::string numericSuffix;  // "", "d", "D", "f", "F", "L" or "UL"
  bool octal = false;
  TokenKind kind = TokenKind::None;  // set on punctuators and keywords
  uint32_t lineNumber = 0;  // line on which the token ends
  uint32_t lineStart = 0;   // index at which that line starts
  Scanner::CodePos start;
  Scanner::CodePos end;

  bool is(TokenKind k) const { return kind == k; }
};

std::ostream& operator<<(std::ostream& os, Token::Type type);

// True for the token kinds that make literal nodes: boolean, null, undefined, number, string, char.
bool isLiteral(Token::Type type);

// A regular-expression literal, scanned on the parser's request; not a Token.
struct RegExpToken {
  RegExpToken(std::string text, std::string pattern, std::string flags, uint32_t startIndex,
              uint32_t endIndex)
      : text(std::move(text)),
        pattern(std::move(pattern)),
        flags(std::move(flags)),
        startIndex(startIndex),
        endIndex(endIndex) {}

  std::string text;     // from the opening slash to the last flag
  std::string pattern;  // between the slashes, as written
  std::string flags;
  uint32_t startIndex;
  uint32_t endIndex;  // after the last flag
};

}  // namespace zorv::parser
