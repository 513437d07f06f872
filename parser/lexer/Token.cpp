#include "parser/lexer/Token.h"

#include <array>
#include <cstring>
#include <ostream>
#include <vector>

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

namespace {

// The punctuators, bucketed by first character so that a lookup compares the text with
// the few entries that share it, and the keywords, hashed.
class KindIndex {
 public:
  KindIndex() {
    for (const token_kinds::Entry& entry : token_kinds::ENTRIES) {
      texts[static_cast<size_t>(entry.kind)] = entry.text;
      if (entry.keyword) {
        size_t slot = keywordHash(entry.text);
        while (keywords[slot].kind != TokenKind::None) slot = (slot + 1) % KEYWORD_SLOTS;
        keywords[slot] = entry;
      } else {
        punctuators[static_cast<unsigned char>(entry.text[0]) % 128].push_back(entry);
      }
    }
  }

  TokenKind punctuator(std::string_view text) const {
    if (text.empty() || static_cast<unsigned char>(text[0]) >= 128) return TokenKind::None;
    return find(punctuators[static_cast<unsigned char>(text[0])], text);
  }

  TokenKind keyword(std::string_view word) const {
    if (!fitsKeyword(word)) return TokenKind::None;
    for (size_t slot = keywordHash(word);; slot = (slot + 1) % KEYWORD_SLOTS) {
      const token_kinds::Entry& entry = keywords[slot];
      if (entry.kind == TokenKind::None) return TokenKind::None;
      if (entry.text.size() == word.size() && std::memcmp(entry.text.data(), word.data(), word.size()) == 0)
        return entry.kind;
    }
  }

  std::string_view text(TokenKind kind) const { return texts[static_cast<size_t>(kind)]; }

 private:
  static constexpr size_t MAX_KEYWORD_LENGTH = 15;
  static bool fitsKeyword(std::string_view word) {
    return !word.empty() && word.size() <= MAX_KEYWORD_LENGTH && word[0] >= 'a' && word[0] <= 'z';
  }
  // Keywords sit in an open-addressed table under a sixth full, so that most words that are
  // none end at an empty slot and most keywords are found at the first one.
  static constexpr size_t KEYWORD_SLOTS = 512;
  static size_t keywordHash(std::string_view word) {
    const auto at = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(word[i])); };
    return (word.size() * 97 + at(0) * 7 + at(word.size() / 2) * 3 + at(word.size() - 1) * 31) % KEYWORD_SLOTS;
  }
  static TokenKind find(const std::vector<token_kinds::Entry>& entries, std::string_view text) {
    for (const token_kinds::Entry& entry : entries) {
      if (entry.text == text) return entry.kind;
    }
    return TokenKind::None;
  }

  std::array<std::vector<token_kinds::Entry>, 128> punctuators;
  std::array<token_kinds::Entry, KEYWORD_SLOTS> keywords{};  // kind None: an empty slot
  std::array<std::string_view, std::size(token_kinds::ENTRIES) + 1> texts;
};

const KindIndex& kindIndex() {
  static const KindIndex index;
  return index;
}

}  // namespace

std::string_view tokenKindText(TokenKind kind) { return kindIndex().text(kind); }

TokenKind punctuatorKind(std::string_view text) { return kindIndex().punctuator(text); }

TokenKind keywordKind(std::string_view word) { return kindIndex().keyword(word); }

std::string_view suffixText(Token::Suffix suffix) {
  switch (suffix) {
    case Token::Suffix::None: return "";
    case Token::Suffix::d: return "d";
    case Token::Suffix::D: return "D";
    case Token::Suffix::f: return "f";
    case Token::Suffix::F: return "F";
    case Token::Suffix::L: return "L";
    case Token::Suffix::UL: return "UL";
  }
  return "";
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
