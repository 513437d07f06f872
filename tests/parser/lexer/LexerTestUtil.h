#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "parser/ParseError.h"
#include "parser/lexer/Lexer.h"

namespace zorv::parser::testing {

// One line per token: type, value (the number text for numbers), then the raw value,
// suffix and octal flag when present, the range and the line with its start index.
// A kind that is not the one of the token's text (None for all but punctuators and
// keywords) shows as "kind=TEXT".
inline std::string describe(const Lexer::TokenPtr& token) {
  const Token& t = *token;
  const LiteralText texts = token.lexer()->literalText(t);
  std::ostringstream os;
  os << t.type << " " << (t.type == Token::Type::NumericLiteral ? texts.number : texts.value);
  if (!texts.raw.empty()) os << " raw=" << texts.raw;
  if (!texts.suffix.empty()) os << " suffix=" << texts.suffix;
  if (t.octal) os << " octal";
  const bool kinded = t.type == Token::Type::Punctuator || t.type == Token::Type::Keyword;
  if (tokenKindText(t.kind) != (kinded ? texts.value : std::string_view())) {
    os << " kind=" << (t.kind == TokenKind::None ? "None" : tokenKindText(t.kind));
  }
  os << " [" << token.start().index << "," << token.end().index << ") L" << t.lineNumber << "@" << t.lineStart;
  return os.str();
}

// Scans the whole text, EndOfFile included.
inline std::vector<std::string> lexAll(Lexer& lexer) {
  std::vector<std::string> out;
  for (;;) {
    auto token = lexer.lex();
    out.push_back(describe(token));
    if (token->type == Token::Type::EndOfFile) return out;
  }
}

// The error as "text @index line:column", or "no error".
template <typename F>
std::string errorOf(F&& f) {
  try {
    f();
  } catch (const ParseError& e) {
    std::ostringstream os;
    os << e.text << " @" << e.index << " " << e.line << ":" << e.column;
    return os.str();
  }
  return "no error";
}

}  // namespace zorv::parser::testing
