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
  // Appends the digits of `value` to `out`.
  static void encodeTo(std::string& out, std::int32_t value);
  // Decodes the value that starts at `index`; `next` receives the index after
  // it, and is left untouched when the text ends too early or holds a
  // character that is no digit (both throw SourceMapException).
  static std::int32_t decode(const std::string& text, std::uint32_t index, std::uint32_t& next);
};

}  // namespace zorv::sourcemap
