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
  int64_t utf16Units() const { return utf16UnitsBefore(text->size()); }
  // The units of the first `end` bytes written (at most all of them). An ASCII byte is
  // one unit, so only the other bytes are counted: found eight bytes at a time, each
  // looked at once while the ends asked for do not go back; an earlier end counts
  // again from the start. Between two other bytes a count costs a few instructions.
  int64_t utf16UnitsBefore(size_t end) const {
    const std::string& written = *text;
    const size_t size = end < written.size() ? end : written.size();
    if (size < counted) {
      counted = 0;
      correction = 0;
      nextOther = 0;
    }
    while (nextOther < size) {
      // Another byte, or where the text ended when it was last searched.
      const auto byte = static_cast<unsigned char>(written[nextOther]);
      if (byte >= 0x80U) {
        correction += unitsOfByte(byte) - 1;
        counted = nextOther + 1;
        nextOther = counted;
      }
      nextOther = skipAscii(nextOther);
    }
    counted = size;
    return static_cast<int64_t>(size) + correction;
  }

 private:
  // A lead or single byte starts a unit, a four-byte sequence's lead two.
  static int64_t unitsOfByte(unsigned char byte) {
    return ((byte & 0xC0U) != 0x80U ? 1 : 0) + ((byte & 0xF8U) == 0xF0U ? 1 : 0);
  }

  // The first byte at or after `from` that is not ASCII, or the end of the text.
  size_t skipAscii(size_t from) const {
    const std::string& written = *text;
    const size_t size = written.size();
    constexpr uint64_t HIGH_BITS = 0x8080808080808080ULL;
    for (; from + 8 <= size; from += 8) {
      uint64_t group;
      std::memcpy(&group, written.data() + from, sizeof group);
      if ((group & HIGH_BITS) != 0) break;
    }
    while (from < size && static_cast<unsigned char>(written[from]) < 0x80U) ++from;
    return from;
  }

  std::string* text;
  // The bytes before `counted` are counted: their units are as many as they are, plus
  // `correction`. The bytes from `counted` to nextOther are ASCII; nextOther is a byte
  // that is not, or where the text ended when it was searched.
  mutable size_t counted = 0;
  mutable int64_t correction = 0;
  mutable size_t nextOther = 0;
};

}  // namespace zorv::compiler
