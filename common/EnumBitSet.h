#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <type_traits>

namespace zorv::common {

// A set of enumerators of one option enumeration: bit n is set exactly when the
// enumerator with the numeric value n is a member. Only values 0..63 fit.
// clang-format off
template <typename E>
  requires std::is_enum_v<E>
class EnumBitSet {
  // clang-format on
 public:
  EnumBitSet() noexcept = default;

  EnumBitSet(std::initializer_list<E> values) {
    for (E value : values) {
      set(value);
    }
  }

  // From raw bits: bit n stands for the enumerator with value n.
  explicit EnumBitSet(uint64_t bits) noexcept
      : low(static_cast<uint32_t>(bits)), high(static_cast<uint32_t>(bits >> 32)) {}

  EnumBitSet& set(E value) {
    const uint64_t bit = bitOf(value, "bitset set argument out of range");
    if (bit < 32) {
      low |= uint32_t{1} << bit;
    } else {
      high |= uint32_t{1} << (bit - 32);
    }
    return *this;
  }

  EnumBitSet& reset(E value) {
    const uint64_t bit = bitOf(value, "bitset reset argument out of range");
    if (bit < 32) {
      low &= ~(uint32_t{1} << bit);
    } else {
      high &= ~(uint32_t{1} << (bit - 32));
    }
    return *this;
  }

  bool test(E value) const {
    const uint64_t bit = bitOf(value, "bitset test argument out of range");
    return bit < 32 ? ((low >> bit) & 1u) != 0 : ((high >> (bit - 32)) & 1u) != 0;
  }

  uint64_t getBits() const noexcept { return (uint64_t{high} << 32) | low; }
  bool empty() const noexcept { return low == 0 && high == 0; }

  friend bool operator==(const EnumBitSet& a, const EnumBitSet& b) noexcept {
    return a.low == b.low && a.high == b.high;
  }

 private:
  static uint64_t bitOf(E value, const char* message) {
    // Negative values become huge here and are refused with the rest.
    const auto bit = static_cast<uint64_t>(static_cast<std::underlying_type_t<E>>(value));
    if (bit >= 64) {
      throw std::out_of_range(message);
    }
    return bit;
  }

  uint32_t low = 0;   // bits 0..31
  uint32_t high = 0;  // bits 32..63
};

}  // namespace zorv::common
