#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace zorv::parser {

// Cursor over one file's UTF-8 text, one code point at a time. Positions know
// both their byte address and their index in UTF-16 code units.
class Scanner {
  std::string owned;  // the text, when the scanner was given it to keep

 public:
  struct CodePos {
    const char* ptr = nullptr;  // first byte of the current code point
    const char* end = nullptr;  // one past the last byte of the text
    uint32_t index = 0;         // UTF-16 code units before ptr
    uint32_t codePointsLeft = 0;

    CodePos() = default;
    explicit CodePos(std::string_view s);

    // ASCII bytes move on inline; other code points go through the decoder.
    CodePos& operator+=(unsigned n) {
      for (; n > 0 && codePointsLeft > 0; --n) {
        if (static_cast<unsigned char>(*ptr) < 0x80) {
          ++ptr;
          ++index;
          --codePointsLeft;
        } else {
          stepNonAscii();
        }
      }
      return *this;
    }
    CodePos operator++(int);
    // Re-points this position into another copy of the same text, keeping the distance from the end.
    void moveToNewStr(std::string_view s);

    bool operator==(const CodePos& o) const { return ptr == o.ptr && end == o.end; }
    bool operator!=(const CodePos& o) const { return !(*this == o); }
    bool operator<(const CodePos& o) const { return ptr < o.ptr || (ptr == o.ptr && end < o.end); }

   private:
    void stepNonAscii();
  };

  Scanner();
  // Scans a text that outlives the scanner, without a copy.
  explicit Scanner(const std::string& text);
  // Scans a text that it keeps.
  explicit Scanner(std::string&& text);
  Scanner(const Scanner& other);
  Scanner(Scanner&& other) noexcept;
  Scanner& operator=(const Scanner& other);
  Scanner& operator=(Scanner&& other) noexcept;
  virtual ~Scanner() = default;

  char32_t next() {
    if (pos.codePointsLeft == 0) return 0;
    const char32_t c = nextChar;
    pos += 1;
    saveNextChar();
    return c;
  }
  char32_t peekNext(unsigned n) const;
  void skipCharacters(unsigned n);
  // Moves over the ASCII characters for which keep(c) holds, up to the first
  // other character (or a non-ASCII one) or the end of the text.
  template <typename Keep>
  void skipAsciiWhile(Keep keep) {
    const char* p = pos.ptr;
    while (p != pos.end && static_cast<unsigned char>(*p) < 0x80 && keep(static_cast<char32_t>(*p))) ++p;
    const auto n = static_cast<uint32_t>(p - pos.ptr);
    pos.ptr = p;
    pos.index += n;
    pos.codePointsLeft -= n;
    saveNextChar();
  }
  bool match(const std::string& s) const;
  bool match(const char* s) const;
  int compare(CodePos p, unsigned n, const std::string& s) const;
  void restorePos(CodePos p) {
    pos = p;
    saveNextChar();
  }
  std::string substr(CodePos a, CodePos b) const;
  void saveNextChar() {
    if (pos.codePointsLeft == 0) {
      nextChar = 0;
    } else if (static_cast<unsigned char>(*pos.ptr) < 0x80) {
      nextChar = static_cast<unsigned char>(*pos.ptr);
    } else {
      nextChar = decodeNonAscii(pos.ptr, pos.end);
    }
  }

  // saveNextChar for a text followed by a NUL, such as a std::string's: at the end the
  // NUL reads as the 0 that saveNextChar gives there.
  void saveNextCharBeforeNul() {
    const auto b = static_cast<unsigned char>(*pos.ptr);
    nextChar = b < 0x80 ? b : decodeNonAscii(pos.ptr, pos.end);
  }

  static bool isHighUtf16SurrogatePair(char32_t c);
  static bool isLowUtf16SurrogatePair(char32_t c);
  static char32_t utf16SurrogatePairToUtf32(char32_t high, char32_t low);
  static std::string toUtf8(char32_t c);

  // The text scanned, followed by a NUL (that of a std::string): the caller's or its own.
  std::string_view text;
  CodePos pos;
  char32_t nextChar = 0;

 private:
  static char32_t decodeNonAscii(const char* ptr, const char* end);
};

std::ostream& operator<<(std::ostream& os, const Scanner::CodePos& pos);

struct Utf8Utils {
  // Number of code points; 0 for an empty string, -1 when the text is not well-formed UTF-8.
  static int calcLen(const std::string& s);
  static char32_t getFirstChar(const std::string& s);
};

}  // namespace zorv::parser
