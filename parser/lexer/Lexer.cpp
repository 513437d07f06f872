#include "parser/lexer/Lexer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/StringUtils.h"
#include "parser/ast/Node.h"
#include "parser/ast/SourceLocation.h"
#include "parser/lexer/ParserUtils.h"
#include "parser/lexer/WordTable.h"

namespace zorv::parser {

namespace {

// c is one of the ASCII characters of set (never matches NUL). Compared one by one
// against the literal, which the compiler folds into a few tests.
template <size_t N>
constexpr bool oneOf(char32_t c, const char (&set)[N]) {
  for (size_t i = 0; i + 1 < N; ++i) {
    if (c == static_cast<unsigned char>(set[i])) return true;
  }
  return false;
}

uint32_t hexValue(char32_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::string hex4(char32_t value) { return common::toHex(value, 4); }

// What a byte means where white space or a token may begin. The sentinel NUL after
// the text is Other, so that loops over a class stop at the end without a bound check.
// The classes from Word on start a token and never a comment.
enum class ByteClass : uint8_t {
  Other,  // control characters, NUL, "#", "@": no token starts with them
  Blank,  // space, tab, vertical tab, form feed
  LineFeed,
  CarriageReturn,
  Slash,     // opens a comment or is a punctuator
  Less,      // opens "<!--" or is a punctuator
  NonAscii,  // the first byte of a multi-byte sequence (or a continuation byte)
  Word,      // ASCII letters, "$", "_"
  Digit,
  Quote,  // '"', "'", "`"
  Dot,
  Backslash,   // opens an escaped identifier
  Punctuator,  // the other characters that start a punctuator
  Single,      // a punctuator that nothing joins: "(", ")", "[", "]", "{", "}", ",", ":", ";", "~"
};

constexpr std::array<ByteClass, 256> BYTE_CLASS = [] {
  std::array<ByteClass, 256> cls{};
  for (unsigned b = 0; b < 256; ++b) {
    ByteClass c = ByteClass::Other;
    if (b >= 0x80) {
      c = ByteClass::NonAscii;
    } else if (b == ' ' || b == '\t' || b == 0x0B || b == 0x0C) {
      c = ByteClass::Blank;
    } else if (b == '\n') {
      c = ByteClass::LineFeed;
    } else if (b == '\r') {
      c = ByteClass::CarriageReturn;
    } else if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '$' || b == '_') {
      c = ByteClass::Word;
    } else if (b >= '0' && b <= '9') {
      c = ByteClass::Digit;
    } else if (b == '"' || b == '\'' || b == '`') {
      c = ByteClass::Quote;
    } else if (b == '.') {
      c = ByteClass::Dot;
    } else if (b == '/') {
      c = ByteClass::Slash;
    } else if (b == '<') {
      c = ByteClass::Less;
    } else if (b == '\\') {
      c = ByteClass::Backslash;
    } else if (oneOf(b, "()[]{},:;~")) {
      c = ByteClass::Single;
    } else if (oneOf(b, "!=%*^&|+-?>")) {
      c = ByteClass::Punctuator;
    }
    cls[b] = c;
  }
  return cls;
}();

// The generic mode only keeps "=" from joining the character before it and ">" and "<"
// from forming shifts: the punctuators that it reads otherwise have one of them second.
// By kind: a punctuator's token has the kind of its text, and other tokens have no
// punctuator's kind, so that the kind alone tells, with no look at the text.
constexpr std::array<bool, 256> SPLITS_IN_GENERIC_MODE = [] {
  std::array<bool, 256> splits{};
  for (const token_kinds::Entry& entry : token_kinds::ENTRIES) {
    splits[static_cast<uint8_t>(entry.kind)] =
        !entry.keyword && entry.text.size() >= 2 && oneOf(static_cast<unsigned char>(entry.text[1]), "=<>");
  }
  return splits;
}();

bool splitsInGenericMode(const Token& token) { return SPLITS_IN_GENERIC_MODE[static_cast<uint8_t>(token.kind)]; }

// Writes value, value + 1, ... to [out, end): four at a time where SSE2 serves.
void writeCounting(uint32_t* out, uint32_t* end, uint32_t value) {
#if defined(__SSE2__)
  __m128i values = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(value)), _mm_setr_epi32(0, 1, 2, 3));
  const __m128i four = _mm_set1_epi32(4);
  for (; end - out >= 4; out += 4, value += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), values);
    values = _mm_add_epi32(values, four);
  }
#endif
  for (; out != end; ++out) *out = value++;
}

ByteClass byteClass(const char* p) { return BYTE_CLASS[static_cast<unsigned char>(*p)]; }

// The kinds of the punctuators of the Single class.
constexpr std::array<TokenKind, 256> SINGLE_KIND = [] {
  std::array<TokenKind, 256> kinds{};
  for (const token_kinds::Entry& entry : token_kinds::ENTRIES) {
    const auto first = static_cast<unsigned char>(entry.text[0]);
    if (!entry.keyword && entry.text.size() == 1 && BYTE_CLASS[first] == ByteClass::Single) kinds[first] = entry.kind;
  }
  return kinds;
}();
static_assert([] {
  for (unsigned b = 0; b < 256; ++b) {
    if ((BYTE_CLASS[b] == ByteClass::Single) != (SINGLE_KIND[b] != TokenKind::None)) return false;
  }
  return true;
}());

// The first four bytes of a token of the Single class (type and kind) by its ASCII byte.
constexpr std::array<uint32_t, 128> SINGLE_HEAD = [] {
  std::array<uint32_t, 128> heads{};
  for (unsigned b = 0; b < 128; ++b) {
    heads[b] = static_cast<uint32_t>(Token::Type::Punctuator) | static_cast<uint32_t>(SINGLE_KIND[b]) << 8;
  }
  return heads;
}();

// The ASCII bytes that continue an identifier without an escape; false for NUL, so
// the sentinel after the text ends a word.
constexpr std::array<bool, 256> PLAIN_IDENTIFIER_PART = [] {
  std::array<bool, 256> part{};
  for (unsigned b = 0; b < 128; ++b) {
    part[b] = BYTE_CLASS[b] == ByteClass::Word || BYTE_CLASS[b] == ByteClass::Digit;
  }
  return part;
}();

// The punctuator at p and its length in bytes, or None for a character that starts no
// punctuator. Outside the generic mode ("joins"), "=" joins the operator before it and
// ">" and "<" form shifts; in the generic mode ">" always stands alone, so that
// "a<b<c>>" closes twice. The bytes after p are read only while those before are no
// NUL, so the text's NUL keeps the reads inside it.
// `first` is the byte at p, where the caller knows it already.
[[gnu::always_inline]] inline TokenKind punctuatorAt(const char* p, char first, bool joins, unsigned& length) {
  const char n = p[1];
  length = 1;
  TokenKind kind = TokenKind::None;
  switch (first) {
    case '(':
      kind = Punct("(").kind;
      break;
    case ')':
      kind = Punct(")").kind;
      break;
    case '[':
      kind = Punct("[").kind;
      break;
    case ']':
      kind = Punct("]").kind;
      break;
    case '{':
      kind = Punct("{").kind;
      break;
    case '}':
      kind = Punct("}").kind;
      break;
    case ',':
      kind = Punct(",").kind;
      break;
    case ':':
      kind = Punct(":").kind;
      break;
    case ';':
      kind = Punct(";").kind;
      break;
    case '~':
      kind = Punct("~").kind;
      break;
    case '.':
      if (n == '.' && p[2] == '.') {
        kind = Punct("...").kind;
        length = 3;
      } else {
        kind = Punct(".").kind;
      }
      break;
    case '!':
    case '=':
      if (joins && n == '=') {
        length = p[2] == '=' ? 3 : 2;
        if (*p == '!') {
          kind = length == 3 ? Punct("!==").kind : Punct("!=").kind;
        } else {
          kind = length == 3 ? Punct("===").kind : Punct("==").kind;
        }
      } else {
        kind = *p == '!' ? Punct("!").kind : Punct("=").kind;
      }
      break;
    case '%':
      if (joins && n == '=') {
        kind = Punct("%=").kind;
        length = 2;
      } else {
        kind = Punct("%").kind;
      }
      break;
    case '*':
      if (joins && n == '=') {
        kind = Punct("*=").kind;
        length = 2;
      } else {
        kind = Punct("*").kind;
      }
      break;
    case '/':
      if (joins && n == '=') {
        kind = Punct("/=").kind;
        length = 2;
      } else {
        kind = Punct("/").kind;
      }
      break;
    case '^':
      if (joins && n == '=') {
        kind = Punct("^=").kind;
        length = 2;
      } else {
        kind = Punct("^").kind;
      }
      break;
    case '&':
      if (joins && n == '=') {
        kind = Punct("&=").kind;
        length = 2;
      } else if (n == '&') {
        kind = Punct("&&").kind;
        length = 2;
      } else {
        kind = Punct("&").kind;
      }
      break;
    case '|':
      if (joins && n == '=') {
        kind = Punct("|=").kind;
        length = 2;
      } else if (n == '|') {
        kind = Punct("||").kind;
        length = 2;
      } else {
        kind = Punct("|").kind;
      }
      break;
    case '+':
      if (joins && n == '=') {
        kind = Punct("+=").kind;
        length = 2;
      } else if (n == '+') {
        kind = Punct("++").kind;
        length = 2;
      } else if (n == '?') {
        kind = Punct("+?").kind;
        length = 2;
      } else {
        kind = Punct("+").kind;
      }
      break;
    case '-':
      if (joins && n == '=') {
        kind = Punct("-=").kind;
        length = 2;
      } else if (n == '-') {
        kind = Punct("--").kind;
        length = 2;
      } else {
        kind = Punct("-").kind;
      }
      break;
    case '?':
      if (joins && n == '=') {
        kind = Punct("?=").kind;
        length = 2;
      } else if (n == '+') {
        kind = Punct("?+").kind;
        length = 2;
      } else if (n == '?') {
        kind = Punct("??").kind;
        length = 2;
      } else if (n == '.') {
        kind = Punct("?.").kind;
        length = 2;
      } else {
        kind = Punct("?").kind;
      }
      break;
    case '<':
      if (joins && n == '=') {
        kind = Punct("<=").kind;
        length = 2;
      } else if (joins && n == '<') {
        if (p[2] == '=') {
          kind = Punct("<<=").kind;
          length = 3;
        } else {
          kind = Punct("<<").kind;
          length = 2;
        }
      } else {
        kind = Punct("<").kind;
      }
      break;
    case '>':
      if (joins && n == '=') {
        kind = Punct(">=").kind;
        length = 2;
      } else if (joins && n == '>') {
        if (p[2] == '>') {
          if (p[3] == '=') {
            kind = Punct(">>>=").kind;
            length = 4;
          } else {
            kind = Punct(">>>").kind;
            length = 3;
          }
        } else if (p[2] == '=') {
          kind = Punct(">>=").kind;
          length = 3;
        } else {
          kind = Punct(">>").kind;
          length = 2;
        }
      } else {
        kind = Punct(">").kind;
      }
      break;
    default:
      // NUL inside the text, other control characters, "#", "@", a non-ASCII character
      // that starts no identifier.
      break;
  }
  return kind;
}

[[gnu::always_inline]] inline TokenKind punctuatorAt(const char* p, bool joins, unsigned& length) {
  return punctuatorAt(p, *p, joins, length);
}

#if defined(__SSE2__)
// How many of the sixteen bytes from p continue an identifier without an escape (ASCII
// letters and digits, "$", "_") before the first that does not: 16 when all do.
inline unsigned plainIdentifierPartsOf16(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // A byte b is in [first, first + n) when b - first + 0x80, read as signed, is below
  // n - 0x80; ORing 0x20 folds upper-case letters onto lower-case ones.
  const auto inRange = [](__m128i b, char first, int n) {
    return _mm_cmplt_epi8(_mm_add_epi8(b, _mm_set1_epi8(static_cast<char>(0x80 - first))),
                          _mm_set1_epi8(static_cast<char>(n - 0x80)));
  };
  const __m128i letters = inRange(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 26);
  const __m128i digits = inRange(bytes, '0', 10);
  const __m128i marks =
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('$')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_')));
  const auto parts = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letters, digits), marks)));
  // The mask has sixteen bits: its complement is never zero.
  return static_cast<unsigned>(__builtin_ctz(~parts));
}
#endif

// Where comment text from p ends: at the first line feed, carriage return, "*" (for
// `star`) or non-ASCII byte, or at `end`; eight bytes at a time while eight remain.
const char* commentTextEnd(const char* p, const char* end, bool star) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t ONES = 0x0101010101010101u;
    constexpr uint64_t HIGH = 0x8080808080808080u;
    // The top bit of some byte set where a byte of w is b (none where none is).
    const auto has = [](uint64_t w, unsigned char b) {
      const uint64_t x = w ^ (ONES * b);
      return (x - ONES) & ~x;
    };
    while (end - p >= 8) {
      uint64_t w = 0;
      std::memcpy(&w, p, sizeof w);
      uint64_t hit = has(w, '\n') | has(w, '\r') | w;
      if (star) hit |= has(w, '*');
      if ((hit & HIGH) != 0) break;
      p += 8;
    }
  }
  while (p != end && static_cast<unsigned char>(*p) < 0x80 && *p != '\n' && *p != '\r' && !(star && *p == '*')) ++p;
  return p;
}

// The pieces that the generic mode reads in a main token that it splits.
struct GenericPieces {
  static constexpr unsigned MAX = 4;  // no punctuator is longer
  TokenKind kinds[MAX];
  uint8_t lengths[MAX];
  unsigned count = 0;
};

// Finds the generic-mode pieces of the punctuator token [start, end) as a scan in
// that mode finds them: each a punctuator that joins no "=", "<" or ">", read from
// where the one before it ends. False where the scan could meet anything else there:
// a comment opening at a piece, a character that starts no punctuator, a piece that
// ends past the token or none at all; the caller then scans the token in full.
bool readGenericPieces(const char* const start, const char* const end, GenericPieces& pieces) {
  for (const char* p = start; p != end;) {
    switch (byteClass(p)) {
      case ByteClass::Punctuator:
        break;
      case ByteClass::Slash:
        if (p[1] == '/' || p[1] == '*') return false;
        break;
      case ByteClass::Less:
        if (p[1] == '!' && p[2] == '-' && p[3] == '-') return false;
        break;
      default:
        return false;
    }
    unsigned length = 1;
    const TokenKind kind = punctuatorAt(p, false, length);
    if (kind == TokenKind::None || length > static_cast<size_t>(end - p) || pieces.count == GenericPieces::MAX) {
      return false;
    }
    pieces.kinds[pieces.count] = kind;
    pieces.lengths[pieces.count] = static_cast<uint8_t>(length);
    ++pieces.count;
    p += length;
  }
  return true;
}

}  // namespace

Lexer::Lexer(const std::string& text) : Scanner(text), rememberedTokens(REMEMBERED_TOKENS) { start(); }

Lexer::Lexer(std::string&& text) : Scanner(std::move(text)), rememberedTokens(REMEMBERED_TOKENS) { start(); }

void Lexer::start() {
  lineNumber = text.empty() ? 0 : 1;
  unscannable.type = Token::Type::Punctuator;
  unscannable.text = UNSCANNABLE_TEXT;
  codePoints = pos.codePointsLeft;
  if (codePoints != this->text.size()) {
    // Lead bytes of four-byte sequences start the code points above the BMP.
    for (size_t i = 0; i < this->text.size(); ++i) {
      if (static_cast<unsigned char>(this->text[i]) >= 0xF0) astralOffsets.push_back(static_cast<uint32_t>(i));
    }
  }
}

Lexer::TokenArray::~TokenArray() {
  for (const Block& block : blocks) std::allocator<Token>().deallocate(block.tokens, BLOCK);
}

void Lexer::TokenArray::addBlock() {
  // Its tokens end by the furthest end of any token so far: a block is freed no
  // earlier than its own tokens allow.
  if (!blocks.empty()) blocks.back().endsBy = furthest;
  blocks.push_back({nullptr, nextText});
  free = blocks.back().tokens = std::allocator<Token>().allocate(BLOCK);
  blockEnd = free + BLOCK;
}

void Lexer::TokenArray::releaseBefore(uint32_t offset) {
  if (blocks.empty()) return;
  // The last block is the one being filled.
  while (blocks.size() > 1 && blocks.front().endsBy <= offset) {
    std::allocator<Token>().deallocate(blocks.front().tokens, BLOCK);
    blocks.pop_front();
  }
  // The texts of a block's tokens were stored after it was added.
  while (firstText < blocks.front().firstText) {
    texts.pop_front();
    ++firstText;
  }
}

// ---- Token texts ----

uint32_t Lexer::astralBefore(uint32_t offset) const {
  return static_cast<uint32_t>(std::lower_bound(astralOffsets.begin(), astralOffsets.end(), offset) -
                               astralOffsets.begin());
}

std::string_view Lexer::storedValue(const Token& token) const {
  switch (token.type) {
    case Token::Type::NumericLiteral:
    case Token::Type::DocCommentLiteral:
    case Token::Type::EndOfFile:
      return {};
    case Token::Type::StringLiteral:
    case Token::Type::CharLiteral:
      // Without a stored value, the value is the text between the quotes.
      if (token.text == Token::NO_TEXT) return sourceText(token.startOffset + 1, token.endOffset - 1);
      return tokens.text(token.text).value;
    default:
      if (token.text == Token::NO_TEXT) return sourceText(token.startOffset, token.endOffset);
      if (token.text == UNSCANNABLE_TEXT) return "<unscannable>";
      return tokens.text(token.text).value;
  }
}

std::string_view Lexer::rawValue(const Token& token) const {
  switch (token.type) {
    case Token::Type::StringLiteral:
      if (token.text != Token::NO_TEXT && !tokens.text(token.text).raw.empty()) return tokens.text(token.text).raw;
      return sourceText(token.startOffset, token.endOffset);
    case Token::Type::CharLiteral:
      return sourceText(token.startOffset + 1, token.endOffset - 1);
    case Token::Type::DocCommentLiteral:
      return sourceText(token.startOffset, token.endOffset);
    default:
      return {};
  }
}

std::string_view Lexer::numericValue(const Token& token) const {
  if (token.type != Token::Type::NumericLiteral) return {};
  // Without a stored value, the digits as written are the value.
  if (token.text == Token::NO_TEXT) return sourceText(token.startOffset, token.endOffset);
  if (token.text == TRIMMED_NUMBER_TEXT) {
    std::string_view digits = sourceText(token.startOffset, token.endOffset);
    while (digits.back() == '0') digits.remove_suffix(1);
    if (digits.back() == '.') digits.remove_suffix(1);
    return digits;
  }
  return tokens.text(token.text).value;
}

LiteralText Lexer::literalText(const Token& token) const {
  // Only the texts a token of its type has; the others are empty for it anyway.
  LiteralText texts;
  texts.type = token.type;
  switch (token.type) {
    case Token::Type::NumericLiteral:
      texts.number = numericValue(token);
      if (token.suffix != Token::Suffix::None) texts.suffix = suffixText(token.suffix);
      return texts;
    case Token::Type::StringLiteral:
    case Token::Type::CharLiteral:
    case Token::Type::DocCommentLiteral:
      texts.raw = rawValue(token);
      break;
    default:
      break;
  }
  texts.value = value(token);
  return texts;
}

// ---- Queue and state ----

size_t Lexer::findInLane(const Lane& l, uint32_t off) {
  const std::vector<const Token*>& items = l.items;
  if (off < l.from || (items.empty() ? off != l.from : off > items.back()->endOffset)) return NO_INDEX;
  // Each token was scanned from where the one before it ends: a scan from the end of
  // one, or from the start of one, gives the tokens after it in the lane.
  const auto servesFrom = [&](size_t c) {
    return (c < items.size() && items[c]->startOffset == off) ||
           (c > 0 ? items[c - 1]->endOffset == off : l.from == off);
  };
  // The place is mostly at the head or a few tokens after it: a mode switched off
  // again after a question, or a lookahead taken up where the parser went on.
  size_t c = std::min(l.head, items.size());
  const size_t probeEnd = std::min(c + 4, items.size());
  while (c <= probeEnd && !servesFrom(c)) ++c;
  if (c <= probeEnd) return c;
  c = static_cast<size_t>(std::lower_bound(items.begin(), items.end(), off,
                                           [](const Token* t, uint32_t at) { return t->startOffset < at; }) -
                          items.begin());
  return servesFrom(c) ? c : NO_INDEX;
}

void Lexer::reachMain(uint32_t off) {
  const std::vector<const Token*>& items = mainLane.items;
  while (items.empty() || (items.back()->endOffset < off && items.back()->type != Token::Type::EndOfFile)) {
    const size_t before = items.size();
    growMain(before + KEPT_RUN);
    if (items.size() == before) return;
  }
}

void Lexer::sync() {
  settle();
  synced = true;
  const auto off = static_cast<uint32_t>(pos.ptr - text.data());
  if (!docCommentMode) {
    if (!genericMode) {
      reachMain(off);
      const size_t c = findInLane(mainLane, off);
      if (c != NO_INDEX) {
        mainLane.head = c;
        cur = &mainLane;
        return;
      }
    } else {
      // A main token from here, at the main head mostly (a question in generic mode
      // where the parser stands), is read in the generic lane from its first piece.
      size_t k = mainLane.head;
      const std::vector<const Token*>& main = mainLane.items;
      const bool atHead = k <= main.size() && ((k < main.size() && main[k]->startOffset == off) ||
                                               (k > 0 ? main[k - 1]->endOffset == off : off == mainLane.from));
      if (!atHead) {
        reachMain(off);
        k = findInLane(mainLane, off);
      }
      if (k == NO_INDEX) {
        // Inside a main token: the generic lane serves after one of its pieces.
        k = static_cast<size_t>(std::lower_bound(main.begin(), main.end(), off,
                                                 [](const Token* t, uint32_t at) { return t->startOffset < at; }) -
                                main.begin());
        growGeneric(0, k);
        const size_t c = findInLane(genericLane, off);
        if (c != NO_INDEX) {
          genericLane.head = c;
          cur = &genericLane;
          return;
        }
      } else {
        // Far past the main tokens the generic lane holds, or before them, the lane
        // starts afresh at this token: the main tokens between were never read in
        // generic mode and are not copied.
        const size_t held = genericBase + genericAt.size() - 1;
        if (k < genericBase || k > held + GENERIC_GAP) restartGenericAt(k);
        growGeneric(0, k);
        if (k - genericBase < genericAt.size()) {
          genericLane.head = genericAt[k - genericBase];
          cur = &genericLane;
          return;
        }
      }
    }
  }
  cur = &lanes[(docCommentMode ? 2 : 0) + (genericMode ? 1 : 0)];
  Lane& l = *cur;
  const size_t c = findInLane(l, off);
  if (c == NO_INDEX) {
    // Outside the lane: it starts afresh here.
    l.items.clear();
    l.from = off;
    l.head = 0;
    return;
  }
  l.head = c;
}

void Lexer::growMain(size_t want) {
  std::vector<const Token*>& items = mainLane.items;
  if (items.size() > want || (!items.empty() && items.back()->type == Token::Type::EndOfFile)) return;
  auto from = static_cast<size_t>(items.empty() ? 0 : items.back()->endOffset);
  if (from == mainFailedAt) return;
  // A run of tokens is scanned in one pass, at least KEPT_RUN of them.
  const Pos saved = curPos();
  const bool generic = std::exchange(genericMode, false);
  const bool docs = std::exchange(docCommentMode, false);
  if (items.empty()) {
    restorePos(codePosAt(0, 0));
    lineNumber = text.empty() ? 0 : 1;
    lineStart = 0;
  } else {
    moveToEnd(*items.back());
  }
  const size_t goal = std::max(want + 1, items.size() + KEPT_RUN);
  try {
    scanMainRun(goal, from);
  } catch (const ParseError&) {
    // The text that fails is scanned again when it is needed, and fails there.
    mainFailedAt = static_cast<uint32_t>(from);
  }
  genericMode = generic;
  docCommentMode = docs;
  restorePos(saved.pos);
  lineNumber = saved.lineNumber;
  lineStart = saved.lineStart;
}

// A token's first four bytes: its type and kind, no suffix and both flags false, so
// that the fast scan writes them at once.
static_assert(offsetof(Token, type) == 0 && offsetof(Token, kind) == 1 && offsetof(Token, suffix) == 2 &&
              offsetof(Token, lineNumber) == 4 && static_cast<uint8_t>(Token::Suffix::None) == 0);
static_assert(offsetof(Token, lineStart) == offsetof(Token, lineNumber) + 4 &&
              offsetof(Token, startIndex) == offsetof(Token, startOffset) + 4 &&
              offsetof(Token, endOffset) == offsetof(Token, startIndex) + 4 &&
              offsetof(Token, endIndex) == offsetof(Token, endOffset) + 4);
static_assert(std::is_trivially_copyable_v<Token> && sizeof(TokenKind) == 1 && sizeof(Token::Type) == 1);

namespace {

// The state of a run of the main lane's scan that scanPlainTokens carries on: where it
// stands, where it puts the tokens, and the position's index and line. Only ASCII
// bytes are passed there, each one code point and one UTF-16 unit, so the index less
// the byte offset stays the same.
struct PlainRun {
  const char* p;
  const char* textEnd;  // where the text ends (at its NUL)
  const Token** out;    // where the next token goes in the lane
  Token* slot;
  Token* slotEnd;  // no more tokens than the lane and the token block take
  uint32_t indexLessOffset;
  uint32_t line;
  uint32_t lineStart;
};

// The bytes that start a word of the main lane: ASCII letters, "$" and "_".
#define ZORV_WORD_START_CASES \
  case 'a':                   \
  case 'b':                   \
  case 'c':                   \
  case 'd':                   \
  case 'e':                   \
  case 'f':                   \
  case 'g':                   \
  case 'h':                   \
  case 'i':                   \
  case 'j':                   \
  case 'k':                   \
  case 'l':                   \
  case 'm':                   \
  case 'n':                   \
  case 'o':                   \
  case 'p':                   \
  case 'q':                   \
  case 'r':                   \
  case 's':                   \
  case 't':                   \
  case 'u':                   \
  case 'v':                   \
  case 'w':                   \
  case 'x':                   \
  case 'y':                   \
  case 'z':                   \
  case 'A':                   \
  case 'B':                   \
  case 'C':                   \
  case 'D':                   \
  case 'E':                   \
  case 'F':                   \
  case 'G':                   \
  case 'H':                   \
  case 'I':                   \
  case 'J':                   \
  case 'K':                   \
  case 'L':                   \
  case 'M':                   \
  case 'N':                   \
  case 'O':                   \
  case 'P':                   \
  case 'Q':                   \
  case 'R':                   \
  case 'S':                   \
  case 'T':                   \
  case 'U':                   \
  case 'V':                   \
  case 'W':                   \
  case 'X':                   \
  case 'Y':                   \
  case 'Z':                   \
  case '$':                   \
  case '_'

// The sixteen bytes from `row`0 to `row`F.
#define ZORV_BYTE_ROW_CASES(row) \
  case row##0:                   \
  case row##1:                   \
  case row##2:                   \
  case row##3:                   \
  case row##4:                   \
  case row##5:                   \
  case row##6:                   \
  case row##7:                   \
  case row##8:                   \
  case row##9:                   \
  case row##A:                   \
  case row##B:                   \
  case row##C:                   \
  case row##D:                   \
  case row##E:                   \
  case row##F

// The punctuator that starts with the byte `first` at p, a constant, so that each
// case of the main switch reads only the bytes that can follow it.
#define ZORV_PUNCTUATOR(first)                                               \
  {                                                                          \
    unsigned length = 1;                                                     \
    head = static_cast<uint32_t>(Token::Type::Punctuator) |                  \
           static_cast<uint32_t>(punctuatorAt(p, first, true, length)) << 8; \
    end = p + length;                                                        \
    break;                                                                   \
  }

// Scans white space and the tokens that the main lane reads from the bytes alone
// (words of ASCII letters and digits, punctuators, decimal integers, strings of
// printable ASCII characters without escapes), up to run.slotEnd or a token that takes
// the general scanners, where it stops after the white space before it. One switch on
// the byte at hand both passes white space and picks the token; it calls no function,
// so that its state stays in registers.
void scanPlainTokens(PlainRun& run, const char* const source) {
  const char* p = run.p;
  const Token** out = run.out;
  Token* slot = run.slot;
  Token* const slotEnd = run.slotEnd;
  const char* const textEnd = run.textEnd;
  // The address of the last place with sixteen bytes of the text from it; 0 where the
  // text is shorter.
  const auto address = [](const char* a) { return reinterpret_cast<uintptr_t>(a); };
  const uintptr_t last16 = textEnd - source >= 16 ? address(textEnd - 16) : 0;
  const uint32_t indexLessOffset = run.indexLessOffset;
  // The line number and start as a token stores them, little-endian: the line's
  // counters in one register.
  const auto pair = [](uint32_t low, uint32_t high) { return uint64_t{low} | uint64_t{high} << 32; };
  uint64_t lines = pair(run.line, run.lineStart);
  // An address a in the text has the offset o = a - source and the index o +
  // indexLessOffset, both taken modulo 2^32 from the address's low half.
  const auto low = [](const char* a) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a)); };
  const uint32_t sourceLow = low(source);
#if defined(__SSE2__)
  // The start's offset and index and the end's, one 16-byte store.
  const __m128i offsetBias =
      _mm_setr_epi32(static_cast<int>(0u - sourceLow), static_cast<int>(indexLessOffset - sourceLow),
                     static_cast<int>(0u - sourceLow), static_cast<int>(indexLessOffset - sourceLow));
#endif
  const auto stop = [&] {
    run.p = p;
    run.out = out;
    run.slot = slot;
    run.line = static_cast<uint32_t>(lines);
    run.lineStart = static_cast<uint32_t>(lines >> 32);
  };
  const uint32_t lineBias = indexLessOffset - sourceLow;
  const auto newLine = [&](const char* begins) {
    lines = pair(static_cast<uint32_t>(lines) + 1, low(begins) + lineBias);
  };
  while (slot != slotEnd) {
    const auto c = static_cast<unsigned char>(*p);
    const char* end = p + 1;
    uint32_t head = 0;  // the token's first four bytes: its type and kind
    uint32_t text = Token::NO_TEXT;
    // Bytes after p are read only while those before them are no NUL.
    switch (c) {
      case ' ':
      case '\t':
      case 0x0B:
      case 0x0C:
        ++p;
        continue;
      case '\n':
        ++p;
        newLine(p);
        // The spaces that indent the next line, eight at a time.
        if constexpr (std::endian::native == std::endian::little) {
          while (textEnd - p >= 8) {
            uint64_t bytes = 0;
            std::memcpy(&bytes, p, sizeof bytes);
            bytes ^= 0x2020202020202020u;
            if (bytes != 0) {
              p += std::countr_zero(bytes) / 8;
              break;
            }
            p += 8;
          }
        }
        continue;
      case '\r':
        p += p[1] == '\n' ? 2 : 1;  // CR LF ends one line
        newLine(p);
        continue;
      ZORV_WORD_START_CASES : {
#if defined(__SSE2__)
        if (address(p) <= last16) {
          // The first sixteen bytes at once: the word ends at the first that continues
          // no identifier, or goes on byte by byte after them, too long for a reserved word.
          const unsigned size = plainIdentifierPartsOf16(p);
          end = p + size;
          if (size == 16) {
            while (PLAIN_IDENTIFIER_PART[static_cast<unsigned char>(*end)]) ++end;
            if (*end == '\\' || static_cast<unsigned char>(*end) >= 0x80) return stop();
            head = word_table::headOf({});
            break;
          }
          // Escapes and non-ASCII letters take the general path from the start of the word.
          if (*end == '\\' || static_cast<unsigned char>(*end) >= 0x80) return stop();
          head = wordHeadOf16(p, size);
          break;
        }
#endif
        while (PLAIN_IDENTIFIER_PART[static_cast<unsigned char>(*end)]) ++end;
        if (*end == '\\' || static_cast<unsigned char>(*end) >= 0x80) return stop();
        head = word_table::headOf(classifyWordInText(p, static_cast<size_t>(end - p), textEnd));
        break;
      }
      case '(':
      case ')':
      case '[':
      case ']':
      case '{':
      case '}':
      case ',':
      case ':':
      case ';':
      case '~':
        head = SINGLE_HEAD[c & 0x7F];
        break;
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        // A number in its own fixed notation; other numbers take the general path.
        end = Lexer::endOfFixedNumber(p);
        if (end == nullptr) {
          end = Lexer::endOfZeroEndedFraction(p);
          if (end == nullptr) return stop();
          text = Lexer::TRIMMED_NUMBER_TEXT;
        }
        head = static_cast<uint32_t>(Token::Type::NumericLiteral);
        break;
      case '"':
      case '\'':
      case '`': {
        // A literal of printable ASCII characters without escapes, on one line, in single
        // quotes, is its own value, as scanStringLiteral reads it.
        const char q = static_cast<char>(c);
        if (q != '`' && end[0] == q && end[1] == q) return stop();
        while (*end != q && static_cast<unsigned char>(*end) >= 0x20 && static_cast<unsigned char>(*end) < 0x7F &&
               *end != '\\')
          ++end;
        if (*end != q) return stop();
        ++end;
        head = static_cast<uint32_t>(q == '`' ? Token::Type::CharLiteral : Token::Type::StringLiteral);
        break;
      }
      case '/':
        if (*end == '/') {
          // A line comment of ASCII characters up to a line end, which the loop passes
          // next; one that ends otherwise is left to the general scanners.
          const char* const after = commentTextEnd(p + 2, textEnd, false);
          if (*after != '\n' && *after != '\r') return stop();
          p = after;
          continue;
        }
        if (*end == '*') return stop();
        ZORV_PUNCTUATOR('/');
      case '.':
        // Numbers that start with a dot take the general path.
        if (*end >= '0' && *end <= '9') return stop();
        ZORV_PUNCTUATOR('.');
      case '<':
        // "<!--" opens a comment.
        if (end[0] == '!' && end[1] == '-' && end[2] == '-') return stop();
        ZORV_PUNCTUATOR('<');
      case '!':
        ZORV_PUNCTUATOR('!');
      case '=':
        ZORV_PUNCTUATOR('=');
      case '%':
        ZORV_PUNCTUATOR('%');
      case '*':
        ZORV_PUNCTUATOR('*');
      case '^':
        ZORV_PUNCTUATOR('^');
      case '&':
        ZORV_PUNCTUATOR('&');
      case '|':
        ZORV_PUNCTUATOR('|');
      case '+':
        ZORV_PUNCTUATOR('+');
      case '-':
        ZORV_PUNCTUATOR('-');
      case '?':
        ZORV_PUNCTUATOR('?');
      case '>':
        ZORV_PUNCTUATOR('>');
      // NUL (the end of the text or one inside it), other control characters, "#", "@",
      // escapes, DEL and non-ASCII characters. The cases name every byte, so that the
      // jump needs no range check.
      case 0x00:
      case 0x01:
      case 0x02:
      case 0x03:
      case 0x04:
      case 0x05:
      case 0x06:
      case 0x07:
      case 0x08:
      case 0x0E:
      case 0x0F:
        ZORV_BYTE_ROW_CASES(0x1)
            : case '#' : case '@' : case '\\' : case 0x7F : ZORV_BYTE_ROW_CASES(0x8)
            : ZORV_BYTE_ROW_CASES(0x9)
            : ZORV_BYTE_ROW_CASES(0xA)
            : ZORV_BYTE_ROW_CASES(0xB)
            : ZORV_BYTE_ROW_CASES(0xC)
            : ZORV_BYTE_ROW_CASES(0xD) : ZORV_BYTE_ROW_CASES(0xE) : ZORV_BYTE_ROW_CASES(0xF) : return stop();
      default:
        __builtin_unreachable();
    }
    Token* const token = slot++;
    auto* const bytes = reinterpret_cast<char*>(token);
    std::memcpy(bytes, &head, sizeof head);
#if defined(__SSE2__)
    std::memcpy(bytes + offsetof(Token, lineNumber), &lines, sizeof lines);
    const __m128i ends =
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(low(p))), _mm_cvtsi32_si128(static_cast<int>(low(end))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + offsetof(Token, startOffset)),
                     _mm_add_epi32(_mm_shuffle_epi32(ends, _MM_SHUFFLE(1, 1, 0, 0)), offsetBias));
#else
    const uint32_t startOffset = low(p) - sourceLow;
    const uint32_t endOffset = low(end) - sourceLow;
    token->lineNumber = static_cast<uint32_t>(lines);
    token->lineStart = static_cast<uint32_t>(lines >> 32);
    token->startOffset = startOffset;
    token->startIndex = startOffset + indexLessOffset;
    token->endOffset = endOffset;
    token->endIndex = endOffset + indexLessOffset;
#endif
    token->text = text;
    *out++ = token;
    // One space after a token, the most frequent white space, goes without a pass
    // through the switch.
    p = end + (*end == ' ' ? 1 : 0);
  }
  stop();
}

#undef ZORV_WORD_START_CASES
#undef ZORV_BYTE_ROW_CASES
#undef ZORV_PUNCTUATOR

}  // namespace

void Lexer::scanMainRun(size_t goal, size_t& from) {
  std::vector<const Token*>& items = mainLane.items;
  // The lane is filled through a pointer up to `goal` and cut to what was scanned at
  // the end, also when a scan fails.
  const size_t before = items.size();
  if (before >= goal) return;
  if (items.capacity() < goal) items.reserve(std::max(goal, 2 * items.capacity()));
  items.resize(goal);
  const Token** out = items.data() + before;
  const Token** const outEnd = items.data() + goal;
  const char* const source = text.data();
  PlainRun run{pos.ptr,    source + text.size(),
               nullptr,    nullptr,
               nullptr,    pos.index - static_cast<uint32_t>(pos.ptr - source),
               lineNumber, lineStart};
  struct Cut {
    std::vector<const Token*>& items;
    const Token**& out;
    ~Cut() { items.resize(static_cast<size_t>(out - items.data())); }
  } cut{items, out};
  // The index plus the code points left stays the same over ASCII bytes.
  uint32_t indexPlusLeft = pos.index + pos.codePointsLeft;
  while (out != outEnd) {
    const Token* blockEnd = nullptr;
    Token* const first = tokens.slots(blockEnd);
    const char* const runFrom = run.p;
    run.out = out;
    run.slot = first;
    run.slotEnd = first + std::min(outEnd - out, blockEnd - first);
    scanPlainTokens(run, source);
    tokens.took(run.slot);
    out = run.out;
    if (out == outEnd) break;
    if (run.slot == run.slotEnd) continue;  // the block of tokens is full
    // Comments, literals, the end of the text and the rest: the general scanners,
    // from where the white space ends, with the lexer's position and line. The scan
    // began where the last token ends.
    from = run.slot != first ? run.slot[-1].endOffset : static_cast<size_t>(runFrom - source);
    pos.ptr = run.p;
    pos.index = static_cast<uint32_t>(run.p - source) + run.indexLessOffset;
    pos.codePointsLeft = indexPlusLeft - pos.index;
    saveNextChar();
    lineNumber = run.line;
    lineStart = run.lineStart;
    passedDocComment = false;
    skipComment();
    const Token* token = scanTokenHere();
    if (passedDocComment) tokens.back().afterDocComment = true;
    *out++ = token;
    if (token->type == Token::Type::EndOfFile) break;
    run.p = pos.ptr;
    run.indexLessOffset = pos.index - static_cast<uint32_t>(run.p - source);
    indexPlusLeft = pos.index + pos.codePointsLeft;
    run.line = lineNumber;
    run.lineStart = lineStart;
  }
}

void Lexer::restartGenericAt(size_t k) {
  const std::vector<const Token*>& main = mainLane.items;
  genericLane.items.clear();
  genericLane.head = 0;
  genericLane.from = k == 0 ? mainLane.from : main[k - 1]->endOffset;
  genericAt.assign(1, 0);
  genericBase = k;
  genericDetached = false;
}

void Lexer::growGeneric(size_t want, size_t upTo) {
  std::vector<const Token*>& items = genericLane.items;
  const std::vector<const Token*>& main = mainLane.items;
  while (!genericDetached && (items.size() <= want || genericBase + genericAt.size() <= upTo)) {
    if (!items.empty() && items.back()->type == Token::Type::EndOfFile) return;
    const size_t k = genericBase + genericAt.size() - 1;
    if (k >= main.size()) {
      growMain(k + KEPT_RUN);
      if (k >= main.size()) return;
    }
    // The main tokens that read alike, up to the next that does not, are copied in one
    // pass: all that the main lane holds, as the generic one is asked for everywhere.
    // The run is found first and appended at once, so that a lane far behind the main
    // one costs the tokens it copies, not the main lane's rest at each token that splits.
    {
      const Token* const* const run = main.data() + k;
      const Token* const* const mainEnd = main.data() + main.size();
      const Token* const* alike = run;
      while (alike != mainEnd && !splitsInGenericMode(**alike)) ++alike;
      if (alike != run) {
        const auto i = static_cast<size_t>(alike - run);
        const auto first = static_cast<uint32_t>(items.size());
        items.insert(items.end(), run, alike);
        const size_t at = genericAt.size();
        genericAt.resize(at + i);
        writeCounting(genericAt.data() + at, genericAt.data() + genericAt.size(), first + 1);
      }
      if (alike == mainEnd) continue;
    }
    const Token& token = *main[genericBase + genericAt.size() - 1];
    // The pieces of an operator such as "==", "+=" or ">>=" are read from its text
    // alone, on its line and at its offsets, with no scan; the rest is scanned below.
    if (GenericPieces pieces;
        readGenericPieces(text.data() + token.startOffset, text.data() + token.endOffset, pieces)) {
      uint32_t at = 0;
      for (unsigned i = 0; i != pieces.count; ++i) {
        Token& piece = tokens.push();  // no suffix, flag or stored text
        piece.type = Token::Type::Punctuator;
        piece.kind = pieces.kinds[i];
        piece.lineNumber = token.lineNumber;
        piece.lineStart = token.lineStart;
        piece.startOffset = token.startOffset + at;
        piece.startIndex = token.startIndex + at;
        at += pieces.lengths[i];
        piece.endOffset = token.startOffset + at;
        piece.endIndex = token.startIndex + at;
        tokens.reached(piece.endOffset);
        items.push_back(&piece);
      }
      genericAt.push_back(static_cast<uint32_t>(items.size()));
      continue;
    }
    // Scanned again in generic mode from its start, as a scan from the end of the token
    // before it would: pieces on one line, each from where the one before it ends.
    const Pos saved = curPos();
    const bool generic = std::exchange(genericMode, true);
    const bool docs = std::exchange(docCommentMode, false);
    restorePos(startPos(token));
    lineNumber = token.lineNumber;
    lineStart = token.lineStart;
    const char* const end = text.data() + token.endOffset;
    while (pos.ptr < end) {
      const char* const at = pos.ptr;
      skipComment();
      // A piece opens a comment ("<<!--"): the generic lane leaves the main tokens
      // there and goes on as a scan in generic mode would.
      if (pos.ptr != at) break;
      items.push_back(scanTokenHere());
    }
    if (pos.ptr != end) genericDetached = true;
    genericMode = generic;
    docCommentMode = docs;
    restorePos(saved.pos);
    lineNumber = saved.lineNumber;
    lineStart = saved.lineStart;
    if (!genericDetached) genericAt.push_back(static_cast<uint32_t>(items.size()));
  }
}

const Token* Lexer::scanAhead(unsigned n) {
  settle();
  // The main lanes read their own modes only, also where a mode was set directly.
  const bool fitsModes = cur == &mainLane      ? !genericMode && !docCommentMode
                         : cur == &genericLane ? genericMode && !docCommentMode
                                               : true;
  if (!synced || !fitsModes) {
    sync();
    if (queuedCount() > n) return cur->items[cur->head + n];
  }
  Lane& l = *cur;
  std::vector<const Token*>& items = l.items;
  const size_t want = l.head + n;
  if (items.size() > l.head && items.back()->type == Token::Type::EndOfFile) return items.back();
  if (&l == &mainLane || &l == &genericLane) {
    if (&l == &mainLane) {
      growMain(want);
    } else {
      growGeneric(want + KEPT_AHEAD, 0);
    }
    if (items.size() > want) return items[want];
    if (!items.empty() && items.back()->type == Token::Type::EndOfFile) return items.back();
  } else {
    // The main lane's tokens follow one another through the offsets they end at: they
    // join the lane without moving the lexer or skipping white space again, up to
    // KEPT_AHEAD more than asked for, so that the lookahead after this one finds its
    // token in the lane. Where the main lane serves not, a run of tokens is scanned in
    // one pass, which adds to the lane those it reads as the lane does.
    for (bool keptRun = false;; keptRun = true) {
      // The run ended the lane with the end of the text: nothing follows it.
      if (keptRun && items.size() > l.head && items.back()->type == Token::Type::EndOfFile)
        return items[std::min(want, items.size() - 1)];
      auto from = static_cast<uint32_t>(scanStart() - text.data());
      while (items.size() <= want + KEPT_AHEAD) {
        const Token* kept = keptTokenAt(from);
        if (kept == nullptr) break;
        items.push_back(kept);
        if (kept->type == Token::Type::EndOfFile) return items[std::min(want, items.size() - 1)];
        from = kept->endOffset;
      }
      if (items.size() > want) return items[want];
      if (keptRun || docCommentMode || findInLane(mainLane, static_cast<uint32_t>(from)) < mainLane.items.size() ||
          !keepRun())
        break;
    }
  }

  const Pos saved = curPos();
  moveToQueueEnd();
  const FailedScan attempt{scanStart(), genericMode, docCommentMode};
  const size_t before = items.size();
  try {
    while (items.size() <= want) {
      items.push_back(advanceRemembered());
      if (items.back()->type == Token::Type::EndOfFile) break;
    }
  } catch (const ParseError&) {
    // Only a failure right after the lane counts: tokens added before it moved the start.
    if (attempt.from == scanStart()) failedScan = attempt;
    // With nothing queued, the next lookahead scans from where the failure left the
    // lexer, a place the lane may not reach.
    synced = l.head != items.size();
    if (&l == &genericLane && items.size() != before) genericDetached = true;
    throw;
  }
  // Tokens past the main ones are no pieces of them.
  if (&l == &genericLane && items.size() != before) genericDetached = true;
  restorePos(saved.pos);
  lineNumber = saved.lineNumber;
  lineStart = saved.lineStart;
  return items[std::min<size_t>(want, items.size() - 1)];
}

void Lexer::releaseBehind() {
  // Where the parser reads the main lane at its place, the tokens before the last one
  // consumed leave it; that one stays, so that the lane goes on from its end.
  if (cur != &mainLane || !synced || genericMode || docCommentMode || mainLane.head <= RELEASE_RUN) return;
  settle();
  const size_t cut = mainLane.head - 1;
  std::vector<const Token*>& main = mainLane.items;
  main.erase(main.begin(), main.begin() + static_cast<std::ptrdiff_t>(cut));
  mainLane.head -= cut;
  const uint32_t keptFrom = main.front()->startOffset;
  mainLane.from = keptFrom;
  // The generic lane goes on from the first piece of that token, or afresh from it,
  // or as it is where it starts after it.
  std::vector<const Token*>& generic = genericLane.items;
  if (genericBase >= cut) {
    genericBase -= cut;
  } else if (genericBase + genericAt.size() - 1 <= cut) {
    generic.clear();
    genericAt.assign(1, 0);
    genericBase = 0;
    genericDetached = false;
    genericLane.head = 0;
    genericLane.from = keptFrom;
  } else {
    const size_t first = cut - genericBase;
    const uint32_t pieces = genericAt[first];
    generic.erase(generic.begin(), generic.begin() + pieces);
    genericAt.erase(genericAt.begin(), genericAt.begin() + static_cast<std::ptrdiff_t>(first));
    for (uint32_t& at : genericAt) at -= pieces;
    genericLane.head = genericLane.head >= pieces ? genericLane.head - pieces : 0;
    genericBase = 0;
    genericLane.from = keptFrom;
  }
  // The other lanes lose the tokens that start before it.
  for (Lane& l : lanes) {
    const auto first =
        std::find_if(l.items.begin(), l.items.end(), [&](const Token* t) { return t->startOffset >= keptFrom; });
    if (first == l.items.begin()) continue;
    const auto gone = static_cast<size_t>(first - l.items.begin());
    l.from = (*(first - 1))->endOffset;
    l.items.erase(l.items.begin(), first);
    l.head = l.head >= gone ? l.head - gone : 0;
  }
  // Every token still in a lane starts there or after it: the tokens remembered that
  // end before are forgotten, and the blocks of such tokens freed.
  if (tokensRemembered) {
    tokensRemembered = false;
    for (RememberedToken& r : rememberedTokens) {
      if (r.token != nullptr && r.token->endOffset <= keptFrom) r = RememberedToken();
      tokensRemembered |= r.token != nullptr;
    }
  }
  tokens.releaseBefore(keptFrom);
}

Lexer::TokenPtr Lexer::lexPastQueue() {
  const Token* token = tokenAhead(0);
  // The end of the text is read again and again: it stays the next token.
  if (token->type != Token::Type::EndOfFile) ++cur->head;
  standAt(token, false);
  return {token, this};
}

void Lexer::settleStanding() {
  const Token& token = *standing;
  standing = nullptr;
  if (standingAtStart) {
    moveTo(token.startOffset, token.startIndex);
    lineNumber = token.lineNumber;
    lineStart = token.lineStart;
  } else {
    moveToEnd(token);
  }
}

void Lexer::restorePosition(const Pos& at) {
  standing = nullptr;
  restorePos(at.pos);
  lineNumber = at.lineNumber;
  lineStart = at.lineStart;
}

const Token* Lexer::scanToken() {
  skipComment();
  return scanTokenHere();
}

const Token* Lexer::scanTokenBeforeEnd() {
  // Bytes are read past a character only while the ones before it are no NUL: the
  // text ends in one, so every byte read is inside the string.
  const char* p = pos.ptr;
  switch (byteClass(p)) {
    case ByteClass::Word:
      return scanWord();
    case ByteClass::Digit:
      return scanNumericLiteral();
    case ByteClass::Quote:
      return scanStringLiteral();
    case ByteClass::Dot:
      if (p[1] >= '0' && p[1] <= '9') return scanNumericLiteral();
      return scanPunctuator();
    case ByteClass::Slash:
      if (docCommentMode && p[1] == '*' && p[2] == '*' && p[3] != '/') return scanDocCommentLiteral();
      return scanPunctuator();
    case ByteClass::Backslash:
      return scanIdentifier();
    case ByteClass::NonAscii:
      if (ParserUtils::isIdentifierStart(nextChar)) return scanIdentifier();
      return scanPunctuator();
    case ByteClass::Single: {
      const auto startOffset = static_cast<uint32_t>(p - text.data());
      const uint32_t startIndex = pos.index;
      moveOverAscii(p + 1);
      return &pushToken(Token::Type::Punctuator, SINGLE_KIND[static_cast<unsigned char>(*p)], startOffset, startIndex);
    }
    default:
      return scanPunctuator();
  }
}

const Token* Lexer::takeKept(const Token* token) {
  moveToEnd(*token);
  return token;
}

const Token* Lexer::advanceRemembered() {
  // The array first: from where the scan begins, then from where the token starts.
  const auto from = static_cast<uint32_t>(pos.ptr - text.data());
  if (const Token* kept = keptTokenAt(from)) return takeKept(kept);
  skipComment();
  const auto offset = static_cast<uint32_t>(pos.ptr - text.data());
  if (offset != from) {
    if (const Token* kept = keptTokenAt(offset)) return takeKept(kept);
  }
  // Generic-mode readings, doc-comment tokens and failed scans are remembered apart,
  // keyed by where the token itself starts.
  RememberedToken& slot = rememberedTokens[(offset * 2 + (genericMode ? 1 : 0)) % REMEMBERED_TOKENS];
  const RememberedToken& otherMode = rememberedTokens[(offset * 2 + (genericMode ? 0 : 1)) % REMEMBERED_TOKENS];
  const auto scannedHere = [this](const RememberedToken& r) {
    return r.from == pos.ptr && r.lineNumber == lineNumber && r.lineStart == lineStart &&
           r.docCommentMode == docCommentMode;
  };
  const Token* token = nullptr;
  if (scannedHere(slot)) {
    if (slot.error) {
      // The same text fails the same way: give the error without scanning it again.
      const std::shared_ptr<const ParseError> error = slot.error;
      restorePos(slot.failedAt.pos);
      lineNumber = slot.failedAt.lineNumber;
      lineStart = slot.failedAt.lineStart;
      throw ParseError(*error);
    }
    token = slot.token;
  } else if (scannedHere(otherMode) && otherMode.token && readsAlikeInBothModes(*otherMode.token)) {
    token = otherMode.token;
  }
  // Tokens are never changed once scanned, so the same one serves again.
  if (token != nullptr) return takeKept(token);
  RememberedToken scanned{pos.ptr, lineNumber, lineStart, docCommentMode, nullptr, nullptr, {}};
  try {
    scanned.token = scanTokenHere();
  } catch (const ParseError& error) {
    scanned.error = std::make_shared<const ParseError>(error);
    scanned.failedAt = curPos();
    slot = std::move(scanned);
    throw;
  }
  slot = std::move(scanned);
  tokensRemembered = true;
  return slot.token;
}

void Lexer::moveToQueueEnd() {
  if (queuedCount() == 0) return;
  moveToEnd(*cur->items.back());
}

bool Lexer::keepRun() {
  const Pos saved = curPos();
  moveToQueueEnd();
  const bool generic = std::exchange(genericMode, false);
  // The run continues the lane, which reads it alike up to the first token that the
  // generic mode reads otherwise, or up to a place the main lane serves.
  std::vector<const Token*>& items = cur->items;
  const auto servedByMain = [this](uint32_t offset) { return findInLane(mainLane, offset) < mainLane.items.size(); };
  bool kept = false;
  try {
    for (unsigned i = 0; i < KEPT_RUN; ++i) {
      const auto from = static_cast<uint32_t>(pos.ptr - text.data());
      if (servedByMain(from)) break;
      skipComment();
      const auto offset = static_cast<uint32_t>(pos.ptr - text.data());
      if (offset != from && servedByMain(offset)) break;
      const Token* token = scanTokenHere();
      if (generic && !readsAlikeInBothModes(*token)) break;
      items.push_back(token);
      kept = true;
      if (token->type == Token::Type::EndOfFile) break;
    }
  } catch (const ParseError&) {
    // The text that fails is scanned again when it is needed, and fails there.
  }
  genericMode = generic;
  restorePos(saved.pos);
  lineNumber = saved.lineNumber;
  lineStart = saved.lineStart;
  return kept;
}

bool Lexer::readsAlikeInBothModes(const Token& token) const { return !splitsInGenericMode(token); }

Lexer::TokenPtr Lexer::createEOF() {
  settle();
  return {makeToken(Token::Type::EndOfFile, pos), this};
}

void Lexer::restoreState(const State& state) {
  settle();
  if (state.pos == pos && state.genericMode == genericMode) return;
  restorePos(state.pos);
  lineNumber = state.lineNumber;
  lineStart = state.lineStart;
  genericMode = state.genericMode;
  sync();
}

std::ostream& operator<<(std::ostream& os, const Lexer::State& state) {
  os << state.lineNumber << ":" << (state.pos.index - state.lineStart);
  if (state.genericMode) os << " in the generic mode";
  return os;
}

Token* Lexer::makeToken(Token::Type type, Scanner::CodePos start) {
  return &pushToken(type, TokenKind::None, static_cast<uint32_t>(start.ptr - text.data()), start.index);
}

// ---- Modes ----

common::VarGuardCb<bool> Lexer::switchMode(bool* mode, bool on) {
  common::VarGuardCb<bool> guard(
      mode,
      [](void* lexer, bool wasChanged) {
        if (wasChanged) static_cast<Lexer*>(lexer)->sync();
      },
      this);
  if (*mode != on) {
    *mode = on;
    sync();
  }
  return guard;
}

common::VarGuardCb<bool> Lexer::inGenericMode(bool on) { return switchMode(&genericMode, on); }

common::VarGuardCb<bool> Lexer::shouldParseDocComment(bool on) { return switchMode(&docCommentMode, on); }

// ---- Location markers ----

void Lexer::Marker::apply(Node* node, SourceFileId file) const {
  node->loc = NodeLocation(startPosition, endPosition, file);
}

// ---- Errors ----

ParseError Lexer::genError(const Token& token, const std::string& message) const {
  const uint32_t index = token.startIndex;
  return ParseError(message, index, token.lineNumber, index + 1 - currentLineStart());
}

ParseError Lexer::genError(const Pos& at, const std::string& message) const {
  const uint32_t index = at.pos.index;
  return ParseError(message, index, at.lineNumber, index + 1 - at.lineStart);
}

ParseError Lexer::genError(int offset, const std::string& message) const {
  const uint32_t index = this->index() + static_cast<uint32_t>(offset);
  return ParseError(message, index, currentLine(), index + 1 - currentLineStart());
}

void Lexer::throwError(const Token& token, const std::string& message) const { throw genError(token, message); }

void Lexer::throwError(const Pos& at, const std::string& message) const { throw genError(at, message); }

void Lexer::throwError(int offset, const std::string& message) const { throw genError(offset, message); }

void Lexer::throwIllegal(int offset) const {
  throwError(offset, ParserUtils::format(ErrorMessages::UnexpectedToken, "ILLEGAL"));
}

// ---- White space and comments ----

uint32_t Lexer::handleNewLine(char32_t c, std::string* out) {
  if (c == '\r' && pos.codePointsLeft > 0 && nextChar == '\n') {
    if (out) out->push_back('\n');
    next();
  }
  ++lineNumber;
  lineStart = pos.index;
  return lineStart;
}

void Lexer::skipToUnqueuedToken() {
  settle();
  const auto at = static_cast<uint32_t>(pos.ptr - text.data());
  const Token* first = queuedCount() == 0 ? keptTokenAt(at) : cur->items[cur->head];
  if (first == nullptr || first->startOffset != at) moveToToken(first);
}

void Lexer::moveToToken(const Token* first) {
  // A token within one line starts on the line it ends on.
  if (first != nullptr) {
    const Token& next = *first;
    if (next.lineStart <= next.startIndex) {
      moveTo(next.startOffset, next.startIndex);
      lineNumber = next.lineNumber;
      lineStart = next.lineStart;
      return;
    }
  }
  skipComment();
}

void Lexer::skipComment() {
  settle();
  // ASCII white space and line ends, the usual run before a token, byte by byte: the
  // index moves by the bytes passed, the line start is derived from the last line end.
  const char* p = pos.ptr;
  if (byteClass(p) >= ByteClass::Word) return;
  // One space before a token, the most frequent case.
  if (*p == ' ' && byteClass(p + 1) >= ByteClass::Word) {
    moveOverAscii(p + 1);
    return;
  }
  const char* lineBegin = nullptr;
  uint32_t lines = 0;
  for (;;) {
    switch (byteClass(p)) {
      case ByteClass::Blank:
        do ++p;
        while (*p == ' ');
        continue;
      case ByteClass::LineFeed:
        lineBegin = ++p;
        ++lines;
        continue;
      case ByteClass::CarriageReturn:
        p += p[1] == '\n' ? 2 : 1;  // CR LF ends one line
        lineBegin = p;
        ++lines;
        continue;
      default:
        break;
    }
    break;
  }
  if (p != pos.ptr) {
    moveOverAscii(p);
    if (lines != 0) {
      lineNumber += lines;
      lineStart = pos.index - static_cast<uint32_t>(p - lineBegin);
    }
  }
  // Most calls end here, at a character that starts a token and no comment; the end
  // of the text (its NUL) goes on to the general loop, which returns at once.
  if (byteClass(p) < ByteClass::Word) skipCommentsAndSpace();
}

void Lexer::skipCommentsAndSpace() {
  enum class In { Code, LineComment, BlockComment };
  In state = In::Code;
  while (pos.codePointsLeft > 0) {
    // Comment text up to the next line end, "*" or non-ASCII character goes in one step.
    if (state == In::LineComment) {
      moveOverAscii(commentTextEnd(pos.ptr, pos.end, false));
      if (pos.codePointsLeft == 0) return;
    } else if (state == In::BlockComment) {
      moveOverAscii(commentTextEnd(pos.ptr, pos.end, true));
      if (pos.codePointsLeft == 0) throwIllegal();
    }
    const char32_t c = nextChar;
    if (state == In::LineComment) {
      next();
      if (ParserUtils::isLineTerminator(c)) {
        handleNewLine(c, nullptr);
        state = In::Code;
      }
    } else if (state == In::BlockComment) {
      next();
      if (ParserUtils::isLineTerminator(c)) {
        handleNewLine(c, nullptr);
        if (pos.codePointsLeft == 0) throwIllegal();
      } else {
        if (pos.codePointsLeft == 0) throwIllegal();
        if (c == '*' && nextChar == '/') {
          next();
          state = In::Code;
        }
      }
    } else if (c == '<') {
      if (!match("<!--")) return;
      skipCharacters(4);
      state = In::LineComment;
    } else if (c == '/') {
      const char32_t n = peekNext(1);
      if (n == '*') {
        // "/**" not followed by "/" is a doc-comment token in doc-comment mode.
        if (peekNext(2) == '*' && peekNext(3) != '/') {
          if (docCommentMode) return;
          passedDocComment = true;
        }
        skipCharacters(2);
        state = In::BlockComment;
        if (pos.codePointsLeft == 0) throwIllegal();
      } else if (n == '/') {
        skipCharacters(2);
        state = In::LineComment;
      } else {
        return;
      }
    } else if (c == ' ' || c == '\t') {
      skipAsciiWhile([](char32_t a) { return a == ' ' || a == '\t'; });
    } else if (ParserUtils::isWhiteSpace(c)) {
      next();
    } else if (ParserUtils::isLineTerminator(c)) {
      next();
      handleNewLine(c, nullptr);
    } else {
      return;
    }
  }
}

// ---- Identifiers ----

Token* Lexer::scanWord() {
  const char* const start = pos.ptr;
  const char* p = start + 1;
  while (PLAIN_IDENTIFIER_PART[static_cast<unsigned char>(*p)]) ++p;
  // Escapes and non-ASCII letters take the general path from the start of the word.
  if (*p == '\\' || static_cast<unsigned char>(*p) >= 0x80) return scanIdentifier();
  const WordClass cls = classifyWord(std::string_view(start, static_cast<size_t>(p - start)));
  const auto startOffset = static_cast<uint32_t>(start - text.data());
  const uint32_t startIndex = pos.index;
  moveOverAscii(p);
  return &pushToken(cls.type, cls.kind, startOffset, startIndex);
}

Token* Lexer::scanIdentifier() {
  const CodePos start = pos;
  std::string escaped;
  std::string_view id;
  if (skipPlainIdentifier()) {
    id = std::string_view(start.ptr, static_cast<size_t>(pos.ptr - start.ptr));
  } else {
    escaped = getEscapedIdentifier();
    id = escaped;
  }
  const WordClass cls = classifyWord(id);
  Token* token = makeToken(cls.type, start);
  token->kind = cls.kind;
  if (id.data() != start.ptr) token->text = storeText(std::move(escaped));
  return token;
}

bool Lexer::skipPlainIdentifier() {
  const CodePos start = pos;
  if (nextChar == '\\') return false;
  next();
  skipAsciiWhile([](char32_t a) { return PLAIN_IDENTIFIER_PART[a]; });
  while (pos.codePointsLeft > 0) {
    if (nextChar == '\\') {
      restorePos(start);
      return false;
    }
    if (!ParserUtils::isIdentifierPart(nextChar)) break;
    next();
  }
  return true;
}

std::string Lexer::getEscapedIdentifier() {
  char32_t c = next();
  std::string id = toUtf8(c);
  if (c == '\\') {
    if (nextChar != 'u' || pos.codePointsLeft == 0) throwIllegal();
    next();
    c = scanHexEscape('u');
    if (c == INVALID_CHAR || c == '\\' || !ParserUtils::isIdentifierStart(c)) throwIllegal();
    id = toUtf8(c);
  }
  while (pos.codePointsLeft > 0 && ParserUtils::isIdentifierPart(nextChar)) {
    c = next();
    if (c != '\\') {
      id += toUtf8(c);
      continue;
    }
    if (nextChar != 'u' || pos.codePointsLeft == 0) throwIllegal();
    next();
    c = scanHexEscape('u');
    if (c == INVALID_CHAR || c == '\\' || !ParserUtils::isIdentifierPart(c)) throwIllegal();
    id += toUtf8(c);
  }
  return id;
}

char32_t Lexer::scanSingleHexEscape(char32_t prefix) {
  const unsigned count = prefix == 'u' ? 4 : 2;
  char32_t value = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (pos.codePointsLeft == 0 || !ParserUtils::isHexDigit(nextChar)) return INVALID_CHAR;
    value = value * 16 + hexValue(next());
  }
  return value;
}

char32_t Lexer::scanHexEscape(char32_t prefix) {
  const Pos at = curPos();
  const char32_t c = scanSingleHexEscape(prefix);
  if (c == INVALID_CHAR) return c;
  if (isLowUtf16SurrogatePair(c)) throwError(at, ParserUtils::format(ErrorMessages::WrongUtf16Symbol, hex4(c)));
  if (!isHighUtf16SurrogatePair(c)) return c;
  if (nextChar == '\\' && peekNext(1) == 'u') {
    skipCharacters(2);
    const char32_t low = scanSingleHexEscape('u');
    if (isLowUtf16SurrogatePair(low)) return utf16SurrogatePairToUtf32(c, low);
    throwError(at, ParserUtils::format(ErrorMessages::WrongUtf16SurrogatePair, hex4(c), hex4(low)));
  }
  throwError(at, ParserUtils::format(ErrorMessages::Utf16SurrogateHighWithoutLow, hex4(c)));
}

// ---- Punctuators ----

Token* Lexer::scanPunctuator() {
  const char* p = pos.ptr;
  unsigned length = 1;
  const TokenKind kind = punctuatorAt(p, !genericMode, length);
  if (kind == TokenKind::None) throwIllegal();
  const auto startOffset = static_cast<uint32_t>(p - text.data());
  const uint32_t startIndex = pos.index;
  moveOverAscii(p + length);
  return &pushToken(Token::Type::Punctuator, kind, startOffset, startIndex);
}

}  // namespace zorv::parser
