#pragma once

// The text that the code generator writes: appends to one growing string, and the
// count of UTF-16 units in it, which source-map columns are measured in. The count is
// brought up to date only when it is asked for, so a generation without a source map
// never counts.

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    const size_t size = written.size();
    int64_t units = countedUnits;
    size_t i = countedBytes;
    // Eight bytes at a time while they are ASCII, one unit each; the bytes of a
    // group that is not are counted one by one.
    constexpr uint64_t HIGH_BITS = 0x8080808080808080ULL;
    for (; i + 8 <= size; i += 8) {
      uint64_t group;
      std::memcpy(&group, written.data() + i, sizeof group);
      if ((group & HIGH_BITS) == 0) {
        units += 8;
        continue;
      }
      for (size_t j = i; j < i + 8; ++j) units += unitsOfByte(written[j]);
    }
    for (; i < size; ++i) units += unitsOfByte(written[i]);
    countedBytes = size;
    countedUnits = units;
    return units;
  }

 private:
  // A lead or single byte starts a unit, a four-byte sequence's lead two.
  static int64_t unitsOfByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return ((byte & 0xC0U) != 0x80U ? 1 : 0) + ((byte & 0xF8U) == 0xF0U ? 1 : 0);
  }

  std::string* text;
  // The units of text[0, countedBytes), counted before.
  mutable size_t countedBytes = 0;
  mutable int64_t countedUnits = 0;
};

}  // namespace zorv::compiler
