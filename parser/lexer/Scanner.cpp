/*
 * Moves through UTF-8 text by code point, with short paths for ASCII and the utf8 library for the
 * rest. Building a position from a text validates the whole text and counts its code points, so
 * later steps rely on well-formed input and on that count to stop at the end. nextChar mirrors the
 * code point at pos, which is why code that moves pos refreshes it with saveNextChar(). Copying or
 * moving a scanner that owns its text also has to re-point text and pos into the new buffer.
 */
#include "parser/lexer/Scanner.h"

#include <utf8.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorv::parser {

namespace {

// Counts the code points of [begin, end). Every kind of ill-formed sequence fails
// as utf8::invalid_utf8, so callers have one failure to handle.
uint32_t countCodePoints(const char* begin, const char* end) {
  uint32_t count = 0;
  const char* it = begin;
  try {
    while (it != end) {
#if defined(__SSE2__)
      // Sixty-four ASCII bytes at a time while they last: no byte has its top bit set.
      while (end - it >= 64) {
        const auto* v = reinterpret_cast<const __m128i*>(it);
        // A top bit set in one of the 64 bytes survives the OR, and movemask gathers those bits,
        // so a nonzero mask hands the block to the smaller steps below.
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                         _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
        if (_mm_movemask_epi8(any) != 0) break;
        it += 64;
        count += 64;
      }
      if (it == end) break;
#endif
      // Thirty-two ASCII bytes at a time, else eight: no byte has its top bit set.
      if (end - it >= 32) {
        uint64_t words[4];
        std::memcpy(words, it, sizeof words);
        if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080u) == 0) {
          it += 32;
          count += 32;
          continue;
        }
      }
      uint64_t word = 0;
      // The comma expression loads the word only when eight bytes remain; memcpy keeps the read
      // valid at unaligned addresses.
      if (end - it >= 8 && (std::memcpy(&word, it, 8), (word & 0x8080808080808080u) == 0)) {
        it += 8;
        count += 8;
        continue;
      }
      if (static_cast<unsigned char>(*it) < 0x80) {
        ++it;
      } else {
        utf8::next(it, end);
      }
      ++count;
    }
  } catch (const utf8::exception&) {
    // A failed utf8::next leaves the iterator at the start of the bad sequence, so the byte
    // reported is still inside the text.
    throw utf8::invalid_utf8(static_cast<uint8_t>(*it));
  }
  return count;
}

// Decodes the code point at a position of a text that has already been validated.
char32_t decodeAt(const char* ptr, const char* end) { return utf8::next(ptr, end); }

}  // namespace

// ---- CodePos ----

Scanner::CodePos::CodePos(std::string_view s)
    : ptr(s.data()),
      end(s.data() + s.size()),
      index(0),
      codePointsLeft(countCodePoints(s.data(), s.data() + s.size())) {}

void Scanner::CodePos::stepNonAscii() {
  const char32_t c = utf8::next(ptr, end);
  // Above U+FFFF a character takes a surrogate pair in UTF-16: U+1F600 moves ptr by four bytes,
  // index by two and codePointsLeft by one.
  index += c < 0x10000 ? 1 : 2;
  --codePointsLeft;
}

Scanner::CodePos Scanner::CodePos::operator++(int) {
  CodePos old = *this;
  *this += 1;
  return old;
}

void Scanner::CodePos::moveToNewStr(std::string_view s) {
  // Must be taken before end is overwritten. In a ten-byte text at byte 4 the distance is 6, which
  // leads to byte 4 of the new copy; index and codePointsLeft stay valid because the content is
  // the same.
  const auto fromEnd = end - ptr;
  end = s.data() + s.size();
  ptr = end - fromEnd;
}

std::ostream& operator<<(std::ostream& os, const Scanner::CodePos& pos) {
  os << pos.index;
  if (pos.ptr < pos.end) return os << "(" << *pos.ptr << ")";
  return os << "(end)";
}

// ---- Scanner ----

Scanner::Scanner() = default;

Scanner::Scanner(const std::string& source) : text(source), pos(text) { saveNextChar(); }

// Members are initialised in the order of their declaration, so owned must stay declared before
// text, and text before pos.
Scanner::Scanner(std::string&& source) : owned(std::move(source)), text(owned), pos(text) { saveNextChar(); }

// A scanner that keeps its text gives a copy its own; one that views a text shares it.
Scanner::Scanner(const Scanner& other)
    : owned(other.owned),
      text(other.text.data() == other.owned.data() ? std::string_view(owned) : other.text),
      pos(other.pos),
      nextChar(other.nextChar) {
  pos.moveToNewStr(text);
}

Scanner::Scanner(Scanner&& other) noexcept { *this = std::move(other); }

Scanner& Scanner::operator=(const Scanner& other) {
  // The copy is completed first and then moved in, so a failed allocation leaves this scanner as
  // it was.
  if (this != &other) *this = Scanner(other);
  return *this;
}

Scanner& Scanner::operator=(Scanner&& other) noexcept {
  if (this != &other) {
    // Has to be read before the move, which may change the buffer of other.owned. Short strings
    // live inside the string object, so even a move can change the address, and text is rebuilt
    // from owned.
    const bool viewed = other.text.data() != other.owned.data();
    owned = std::move(other.owned);
    text = viewed ? other.text : std::string_view(owned);
    pos = other.pos;
    nextChar = other.nextChar;
    pos.moveToNewStr(text);
  }
  return *this;
}

char32_t Scanner::peekNext(unsigned n) const {
  // n = 0 means the current code point. With three left, peekNext(2) reads the last one and
  // peekNext(3) gives 0.
  if (pos.codePointsLeft <= n) return 0;
  CodePos p = pos;
  p += n;
  if (static_cast<unsigned char>(*p.ptr) < 0x80) return static_cast<unsigned char>(*p.ptr);
  return decodeAt(p.ptr, p.end);
}

void Scanner::skipCharacters(unsigned n) {
  pos += n;
  saveNextChar();
}

bool Scanner::match(const std::string& s) const {
  if (pos.codePointsLeft < s.size()) return false;
  return std::string::traits_type::compare(pos.ptr, s.data(), s.size()) == 0;
}

bool Scanner::match(const char* s) const {
  const char* p = pos.ptr;
  for (; *s != '\0'; ++s, ++p) {
    if (p >= pos.end || *p != *s) return false;
  }
  return true;
}

int Scanner::compare(CodePos p, unsigned n, const std::string& s) const {
  // n counts bytes, not code points, and is cut off at the end of the text; p must point into this
  // scanner's text.
  return text.compare(static_cast<size_t>(p.ptr - text.data()), n, s);
}

std::string Scanner::substr(CodePos a, CodePos b) const {
  if (b.ptr <= a.ptr) return {};
  return std::string(a.ptr, b.ptr);
}

char32_t Scanner::decodeNonAscii(const char* ptr, const char* end) { return decodeAt(ptr, end); }

// Clearing the low ten bits leaves the start of the surrogate block: 0xD83D becomes 0xD800. One
// unit is tested, not a pair.
bool Scanner::isHighUtf16SurrogatePair(char32_t c) { return (c & ~char32_t{0x3FF}) == 0xD800; }

bool Scanner::isLowUtf16SurrogatePair(char32_t c) { return (c & ~char32_t{0x3FF}) == 0xDC00; }

// The constant is (0xD800 << 10) + 0xDC00 - 0x10000, which removes both markers and adds the
// offset in one step: 0xD83D and 0xDE00 give 0x1F600.
char32_t Scanner::utf16SurrogatePairToUtf32(char32_t high, char32_t low) { return (high << 10) + low - 0x35FDC00; }

std::string Scanner::toUtf8(char32_t c) {
  if (c == 0) return std::string(1, '\0');
  // A lone surrogate has no UTF-8 form and utf8::append would throw, so it is written as a
  // six-character escape with four hex digits.
  if (c >= 0xD800 && c <= 0xDFFF) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%s%04x", "\\u", static_cast<unsigned>(c));
    return buf;
  }
  std::string out;
  utf8::append(static_cast<uint32_t>(c), std::back_inserter(out));
  return out;
}

// ---- Utf8Utils ----

int Utf8Utils::calcLen(const std::string& s) {
  try {
    return static_cast<int>(utf8::distance(s.begin(), s.end()));
  } catch (const utf8::exception&) {
    return -1;
  }
}

char32_t Utf8Utils::getFirstChar(const std::string& s) {
  if (s.empty()) return 0;
  auto it = s.begin();
  // Throws on ill-formed text, where calcLen() returns -1.
  return utf8::next(it, s.end());
}

}  // namespace zorv::parser
