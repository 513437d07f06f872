#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "parser/lexer/Scanner.h"
#include "parser/lexer/TokenKinds.h"

namespace zorv::parser {

// One scanned token: a small value that names its text by position. Its texts (the
// word or punctuator, a literal's decoded and raw value, a number's digits) are read
// through the lexer that scanned it, from the source or from the lexer's store of the
// texts that differ from the source.
struct Token {
  enum class Type : uint8_t {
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

  // A number's suffix: "", "d", "D", "f", "F", "L" or "UL".
  enum class Suffix : uint8_t { None, d, D, f, F, L, UL };

  // Where the value of a token that is not its source text is stored.
  static constexpr uint32_t NO_TEXT = 0xFFFFFFFFu;

  Type type = Type::BooleanLiteral;
  TokenKind kind = TokenKind::None;  // set on punctuators and keywords
  Suffix suffix = Suffix::None;
  bool octal : 1 = false;
  // Set on a token of the lexer's main lane when a doc comment lies between it and the
  // token before it there.
  bool afterDocComment : 1 = false;
  uint32_t lineNumber = 0;   // line on which the token ends
  uint32_t lineStart = 0;    // index at which that line starts
  uint32_t startOffset = 0;  // bytes before the token in the text
  uint32_t startIndex = 0;   // UTF-16 code units before the token
  uint32_t endOffset = 0;
  uint32_t endIndex = 0;
  // The entry of the lexer's text store that holds the value (and a number's digits,
  // a rewritten raw value), or NO_TEXT where the source text serves.
  uint32_t text = NO_TEXT;

  bool is(TokenKind k) const { return kind == k; }
};

static_assert(sizeof(Token) <= 32);

// The texts of a literal token, as a node is built from them.
struct LiteralText {
  Token::Type type = Token::Type::BooleanLiteral;
  std::string_view value;   // decoded string or char value; word of a boolean
  std::string_view raw;     // string literal as written; char literal between backquotes
  std::string_view number;  // numeric literal in decimal fixed notation
  std::string_view suffix;  // "", "d", "D", "f", "F", "L" or "UL"
};

// The text of a number suffix.
std::string_view suffixText(Token::Suffix suffix);

std::ostream& operator<<(std::ostream& os, Token::Type type);

// True for the token kinds that make literal nodes: boolean, null, undefined, number, string, char.
bool isLiteral(Token::Type type);

// A regular-expression literal, scanned on the parser's request; not a Token.
struct RegExpToken {
  RegExpToken(std::string text, std::string pattern, std::string flags, uint32_t startIndex, uint32_t endIndex)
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
