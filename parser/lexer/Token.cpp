#include "parser/lexer/Token.h"

#include <ostream>

namespace zorv::parser {

std::ostream& operator<<(std::ostream& os, Token::Type type) {
  switch (type) {
    case Token::Type::BooleanLiteral: return os << "BooleanLiteral";
    case Token::Type::EndOfFile: return os << "EndOfFile";
    case Token::Type::Identifier: return os << "Identifier";
    case Token::Type::Keyword: return os << "Keyword";
    case Token::Type::NullLiteral: return os << "NullLiteral";
    case Token::Type::UndefinedLiteral: return os << "UndefinedLiteral";
    case Token::Type::NumericLiteral: return os << "NumericLiteral";
    case Token::Type::Punctuator: return os << "Punctuator";
    case Token::Type::StringLiteral: return os << "StringLiteral";
    case Token::Type::CharLiteral: return os << "CharLiteral";
    case Token::Type::DocCommentLiteral: return os << "DocCommentLiteral";
  }
  return os << "<ERROR>";
}

bool isLiteral(Token::Type type) {
  switch (type) {
    case Token::Type::BooleanLiteral:
    case Token::Type::NullLiteral:
    case Token::Type::UndefinedLiteral:
    case Token::Type::NumericLiteral:
    case Token::Type::StringLiteral:
    case Token::Type::CharLiteral:
      return true;
    default:
      return false;
  }
}

}  // namespace zorv::parser
