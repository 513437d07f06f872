/*
 * Maps between token kinds and their texts in both directions, and prints or classifies token
 * types. Punctuator lookups and kind-to-text lookups share one index, built from the entry list on
 * first use and read-only afterwards. Keywords take another path: the reserved-word table
 * classifies the word, and only its keyword results are passed on.
 */
#include "parser/lexer/Token.h"

#include <array>
#include <ostream>
#include <vector>

#include "parser/lexer/WordTable.h"

namespace zorv::parser {

std::ostream& operator<<(std::ostream& os, Token::Type type) {
  switch (type) {
    case Token::Type::BooleanLiteral:
      return os << "BooleanLiteral";
    case Token::Type::EndOfFile:
      return os << "EndOfFile";
    case Token::Type::Identifier:
      return os << "Identifier";
    case Token::Type::Keyword:
      return os << "Keyword";
    case Token::Type::NullLiteral:
      return os << "NullLiteral";
    case Token::Type::UndefinedLiteral:
      return os << "UndefinedLiteral";
    case Token::Type::NumericLiteral:
      return os << "NumericLiteral";
    case Token::Type::Punctuator:
      return os << "Punctuator";
    case Token::Type::StringLiteral:
      return os << "StringLiteral";
    case Token::Type::CharLiteral:
      return os << "CharLiteral";
    case Token::Type::DocCommentLiteral:
      return os << "DocCommentLiteral";
  }
  return os << "<ERROR>";
}

namespace {

// The punctuators, bucketed by first character so that a lookup compares the text with
// the few entries that share it.
class KindIndex {
 public:
  KindIndex() {
    for (const token_kinds::Entry& entry : token_kinds::ENTRIES) {
      // Kinds are numbered from 1 in list order, so they index this array directly; slot 0, for
      // None, keeps its empty view.
      texts[static_cast<size_t>(entry.kind)] = entry.text;
      if (!entry.keyword) punctuators[static_cast<unsigned char>(entry.text[0]) % 128].push_back(entry);
    }
  }

  TokenKind punctuator(std::string_view text) const {
    // Bytes from 128 up would index past the buckets, so they are turned away here.
    if (text.empty() || static_cast<unsigned char>(text[0]) >= 128) return TokenKind::None;
    return find(punctuators[static_cast<unsigned char>(text[0])], text);
  }

  std::string_view text(TokenKind kind) const { return texts[static_cast<size_t>(kind)]; }

 private:
  // Compares whole texts, so the order within a bucket doesn't matter: "<<" goes to bucket 60,
  // passes "<" and "<=", and matches the third entry. It finds no longest prefix; the caller must
  // pass exactly one punctuator.
  static TokenKind find(const std::vector<token_kinds::Entry>& entries, std::string_view text) {
    for (const token_kinds::Entry& entry : entries) {
      if (entry.text == text) return entry.kind;
    }
    return TokenKind::None;
  }

  std::array<std::vector<token_kinds::Entry>, 128> punctuators;
  std::array<std::string_view, std::size(token_kinds::ENTRIES) + 1> texts;
};

const KindIndex& kindIndex() {
  // Initialized once, even when several threads make the first call.
  static const KindIndex index;
  return index;
}

}  // namespace

std::string_view tokenKindText(TokenKind kind) { return kindIndex().text(kind); }

TokenKind punctuatorKind(std::string_view text) { return kindIndex().punctuator(text); }

TokenKind keywordKind(std::string_view word) {
  const WordClass cls = classifyWord(word);
  // "true" or "null" gives None here, because the table classes them as literals.
  return cls.type == Token::Type::Keyword ? cls.kind : TokenKind::None;
}

std::string_view suffixText(Token::Suffix suffix) {
  switch (suffix) {
    case Token::Suffix::None:
      return "";
    case Token::Suffix::d:
      return "d";
    case Token::Suffix::D:
      return "D";
    case Token::Suffix::f:
      return "f";
    case Token::Suffix::F:
      return "F";
    case Token::Suffix::L:
      return "L";
    case Token::Suffix::UL:
      return "UL";
  }
  // Reached only by a value outside the enumerators.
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
    // DocCommentLiteral lands here despite its name, as do keywords, identifiers and punctuators.
    default:
      return false;
  }
}

}  // namespace zorv::parser
