#pragma once

// The text that the code generator writes: appends to one growing string, and the
// count of UTF-16 units in it, which source-map columns are measured in. The count is
// brought up to date only when it is asked for, so a generation without a source map
// never counts.

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorv::compiler {

class OutputBuffer {
 public:
  // Appends to text, which must outlive the buffer; what text holds already is kept
  // and counted like the rest.
  explicit OutputBuffer(std::string& text) : text(&text) {}

  void append(std::string_view piece) { text->append(piece); }
  void append(char c) { text->push_back(c); }
  // The decimal digits of value, with a leading "-" when it is negative.
  template <std::integral Integer>
  void appendInteger(Integer value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text->append(digits, static_cast<size_t>(result.ptr - digits));
  }

  OutputBuffer& operator<<(std::string_view piece) {
    append(piece);
    return *this;
  }
  OutputBuffer& operator<<(const char* piece) {
    append(std::string_view(piece));
    return *this;
  }
  OutputBuffer& operator<<(char c) {
    append(c);
    return *this;
  }
  // Integers only; a char is a character (above) and a bool is no number.
  template <std::integral Integer>
  requires(!std::same_as<Integer, char> && !std::same_as<Integer, bool>) OutputBuffer& operator<<(Integer value) {
    appendInteger(value);
    return *this;
  }

  // Bytes written so far.
  size_t size() const { return text->size(); }
  const std::string& str() const { return *text; }
  // UTF-16 units of the UTF-8 text written so far: a four-byte sequence is two units,
  // continuation bytes count nothing.
  int64_t utf16Units() const {
    const std::string& written = *text;
    int64_t units = countedUnits;
    for (size_t i = countedBytes; i < written.size(); ++i) {
      const auto byte = static_cast<unsigned char>(written[i]);
      units += (byte & 0xC0U) != 0x80U ? 1 : 0;
      units += (byte & 0xF8U) == 0xF0U ? 1 : 0;
    }
    countedBytes = written.size();
    countedUnits = units;
    return units;
  }

 private:
  std::string* text;
  // The units of text[0, countedBytes), counted before.
  mutable size_t countedBytes = 0;
  mutable int64_t countedUnits = 0;
};

}  // namespace zorv::compiler
