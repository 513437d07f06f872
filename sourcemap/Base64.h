#pragma once

#include <cstdint>
#include <string>

namespace zorv::sourcemap {

// Single digits of the standard Base64 alphabet (A-Z, a-z, 0-9, "+", "/").
class Base64 {
 public:
  // The digit for a value below 64; larger values throw SourceMapException.
  static char encode(std::uint32_t n);
  // The value of a digit; any other character (also "=") throws, naming the
  // character's code read as a signed byte.
  static int decode(const char& c);
};

// Base64 variable-length quantities: the sign in the lowest bit, then five bits
// per digit, least significant first, with 32 as the continuation bit. All
// arithmetic is unsigned 32-bit, so the most negative value encodes as "B"
// (minus zero) and decodes to 0.
class Base64Vlq {
 public:
  static std::string encode(std::int32_t value);
  // Writes the digits of `value` (at most seven) at `out` and returns their number.
  static std::size_t encodeInto(char* out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    std::uint32_t vlq = value >= 0 ? bits << 1 : 1u - (bits << 1);
    constexpr const char* DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Most deltas of a mapping are below 16 either way: one digit, without the loop.
    if (vlq < 32u) {
      out[0] = DIGITS[vlq];
      return 1;
    }
    std::size_t count = 0;
    do {
      std::uint32_t digit = vlq & 31u;
      vlq >>= 5;
      if (vlq != 0) digit |= 32u;
      out[count++] = DIGITS[digit];
    } while (vlq != 0);
    return count;
  }
  // Decodes the value that starts at `index`; `next` receives the index after
  // it, and is left untouched when the text ends too early or holds a
  // character that is no digit (both throw SourceMapException).
  static std::int32_t decode(const std::string& text, std::uint32_t index, std::uint32_t& next);
};

}  // namespace zorv::sourcemap
