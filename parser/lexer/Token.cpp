#include "parser/lexer/Token.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <utility>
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

// Every keyword is of two to MAX_KEYWORD_SIZE lowercase ASCII letters, and they are
// fewer than 256: the keyword buckets rely on it.
constexpr size_t MAX_KEYWORD_SIZE = 15;
constexpr bool keywordsFitBuckets() {
  size_t count = 0;
  for (const token_kinds::Entry& entry : token_kinds::ENTRIES) {
    if (!entry.keyword) continue;
    ++count;
    if (entry.text.size() < 2 || entry.text.size() > MAX_KEYWORD_SIZE) return false;
    for (const char c : entry.text) {
      if (c < 'a' || c > 'z') return false;
    }
  }
  return count < 256;
}
static_assert(keywordsFitBuckets());

// The punctuators, bucketed by first character so that a lookup compares the text with
// the few entries that share it, and the keywords, bucketed by length and first letter.
class KindIndex {
 public:
  KindIndex() {
    for (const token_kinds::Entry& entry : token_kinds::ENTRIES) {
      texts[static_cast<size_t>(entry.kind)] = entry.text;
      if (entry.keyword) {
        keywords.push_back(entry);
      } else {
        punctuators[static_cast<unsigned char>(entry.text[0]) % 128].push_back(entry);
      }
    }
    const auto bucketOf = [](std::string_view word) { return std::make_pair(word.size(), word[0]); };
    std::stable_sort(keywords.begin(), keywords.end(), [&](const token_kinds::Entry& a, const token_kinds::Entry& b) {
      return bucketOf(a.text) < bucketOf(b.text);
    });
    for (size_t i = 0; i < keywords.size(); ++i) {
      Bucket& bucket = buckets[keywords[i].text.size()][static_cast<size_t>(keywords[i].text[0] - 'a')];
      if (bucket.count == 0) bucket.first = static_cast<uint8_t>(i);
      ++bucket.count;
    }
  }

  TokenKind punctuator(std::string_view text) const {
    if (text.empty() || static_cast<unsigned char>(text[0]) >= 128) return TokenKind::None;
    return find(punctuators[static_cast<unsigned char>(text[0])], text);
  }

  TokenKind keyword(std::string_view word) const {
    if (word.size() < 2 || word.size() > MAX_KEYWORD_SIZE || word[0] < 'a' || word[0] > 'z')
      return TokenKind::None;
    const Bucket bucket = buckets[word.size()][static_cast<size_t>(word[0] - 'a')];
    // The first letter matches already; the words are short, so they are compared in a loop.
    for (size_t i = bucket.first; i < size_t{bucket.first} + bucket.count; ++i) {
      const char* const text = keywords[i].text.data();
      size_t at = 1;
      while (at < word.size() && text[at] == word[at]) ++at;
      if (at == word.size()) return keywords[i].kind;
    }
    return TokenKind::None;
  }

  std::string_view text(TokenKind kind) const { return texts[static_cast<size_t>(kind)]; }

 private:
  // The keywords of one length and first letter: `count` entries of `keywords` from `first`.
  struct Bucket {
    uint8_t first = 0;
    uint8_t count = 0;
  };
  static TokenKind find(const std::vector<token_kinds::Entry>& entries, std::string_view text) {
    for (const token_kinds::Entry& entry : entries) {
      if (entry.text == text) return entry.kind;
    }
    return TokenKind::None;
  }

  std::array<std::vector<token_kinds::Entry>, 128> punctuators;
  std::vector<token_kinds::Entry> keywords;  // by length, then first letter
  std::array<std::array<Bucket, 26>, MAX_KEYWORD_SIZE + 1> buckets{};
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
