#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace zorv::parser {

// Cursor over one file's UTF-8 text, one code point at a time. Positions know
// both their byte address and their index in UTF-16 code units.
class Scanner {
 public:
  struct CodePos {
    const char* ptr = nullptr;  // first byte of the current code point
    const char* end = nullptr;  // one past the last byte of the text
    uint32_t index = 0;         // UTF-16 code units before ptr
    uint32_t codePointsLeft = 0;

    CodePos() = default;
    explicit CodePos(const std::string& s);

    CodePos& operator+=(unsigned n);
    CodePos operator++(int);
    // Re-points this position into another copy of the same text, keeping the distance from the end.
    void moveToNewStr(const std::string& s);

    bool operator==(const CodePos& o) const { return ptr == o.ptr && end == o.end; }
    bool operator!=(const CodePos& o) const { return !(*this == o); }
    bool operator<(const CodePos& o) const { return ptr < o.ptr || (ptr == o.ptr && end < o.end); }
  };

  Scanner();
  explicit Scanner(const std::string& text);
  Scanner(const Scanner& other);
  Scanner(Scanner&& other) noexcept;
  Scanner& operator=(const Scanner& other);
  Scanner& operator=(Scanner&& other) noexcept;
  virtual ~Scanner() = default;

  char32_t next();
  char32_t peekNext(unsigned n) const;
  void skipCharacters(unsigned n);
  bool match(const std::string& s) const;
  bool match(const char* s) const;
  int compare(CodePos p, unsigned n, const std::string& s) const;
  void restorePos(CodePos p);
  std::string substr(CodePos a, CodePos b) const;
  void saveNextChar();

  static bool isHighUtf16SurrogatePair(char32_t c);
  static bool isLowUtf16SurrogatePair(char32_t c);
  static char32_t utf16SurrogatePairToUtf32(char32_t high, char32_t low);
  static std::string toUtf8(char32_t c);

  std::string text;
  CodePos pos;
  char32_t nextChar = 0;
};

std::ostream& operator<<(std::ostream& os, const Scanner::CodePos& pos);

struct Utf8Utils {
  // Number of code points; 0 for an empty string, -1 when the text is not well-formed UTF-8.
  static int calcLen(const std::string& s);
  static char32_t getFirstChar(const std::string& s);
};

}  // namespace zorv::parser
