/*
 * Converts between numbers and Base64 digits, and reads and writes the variable-length quantities
 * built from those digits. The decoder takes one value at a time and reports where the next one
 * starts, so a caller can walk through a run of values.
 */
#include "sourcemap/Base64.h"

#include "sourcemap/SourceMapException.h"

namespace zorv::sourcemap {

namespace {

const std::string BASE64_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::uint32_t VLQ_BASE_SHIFT = 5;
constexpr std::uint32_t VLQ_BASE_MASK = 31;
constexpr std::uint32_t VLQ_CONTINUATION_BIT = 32;

}  // namespace

char Base64::encode(std::uint32_t n) {
  if (n < BASE64_ALPHABET.size()) return BASE64_ALPHABET[n];
  throw SourceMapException("Must be between 0 and 63: " + std::to_string(n));
}

int Base64::decode(const char& c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  throw SourceMapException("Invalid base 64 digit: " + std::to_string(static_cast<signed char>(c)));
}

std::string Base64Vlq::encode(std::int32_t value) {
  char digits[7];
  return std::string(digits, encodeInto(digits, value));
}

std::int32_t Base64Vlq::decode(const std::string& text, std::uint32_t index, std::uint32_t& next) {
  std::uint32_t result = 0;
  std::uint32_t shift = 0;
  std::uint32_t digit = 0;
  do {
    if (index >= text.size()) throw SourceMapException("Expected more digits in base 64 VLQ value.");
    digit = static_cast<std::uint32_t>(Base64::decode(text[index]));
    ++index;
    // The modulo keeps the shift below 32, since a longer shift would be undefined however many
    // continuation digits the text has.
    result += (digit & VLQ_BASE_MASK) << (shift % 32);
    shift += VLQ_BASE_SHIFT;
  } while ((digit & VLQ_CONTINUATION_BIT) != 0);
  next = index;
  const auto magnitude = static_cast<std::int32_t>(result >> 1);
  // "D" is 3: magnitude 1 with the sign bit set, so -1. "gB" is 0 with continuation, then 1 << 5 =
  // 32, so 16.
  return (result & 1) != 0 ? -magnitude : magnitude;
}

}  // namespace zorv::sourcemap
