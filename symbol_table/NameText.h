#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/Name.h"

namespace zorv::symbol_table {

// Whether some byte of the word is a dot: the zero-byte test on the word with its
// dots turned into zero bytes. A borrow can mark a byte above a real zero byte, so
// the bits may be wrong one by one, but the word as a whole is answered exactly.
inline bool hasDotByte(std::uint64_t word) {
  constexpr std::uint64_t ONES = 0x0101010101010101ULL;
  constexpr std::uint64_t DOTS = ONES * static_cast<unsigned char>('.');
  const std::uint64_t x = word ^ DOTS;
  return ((x - ONES) & ~x & (ONES << 7)) != 0;
}

// Whether the text holds a dot, read eight bytes at a time (the last word
// overlapping the one before) as the names' hash reads them: a name looked up is
// checked for a dot every time, and most names are a word or two long.
inline bool hasDot(std::string_view text) {
  using common::name_bytes::load4;
  using common::name_bytes::load8;
  const char* p = text.data();
  const std::size_t size = text.size();
  if (size >= 8) {
    for (std::size_t at = 0; at + 8 < size; at += 8) {
      if (hasDotByte(load8(p + at))) return true;
    }
    return hasDotByte(load8(p + size - 8));
  }
  if (size >= 4) return hasDotByte(load4(p) | load4(p + size - 4) << 32);
  for (std::size_t i = 0; i < size; ++i) {
    if (p[i] == '.') return true;
  }
  return false;
}

}  // namespace zorv::symbol_table
