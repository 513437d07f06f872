/*
 * Checks that EnumBitSet stores an enum member as the bit numbered by its value in a 64-bit word,
 * that building a set from members and from a raw word agree, and that values outside 0 to 63
 * throw std::out_of_range with a fixed text.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/EnumBitSet.h"

namespace zorv::common {
namespace {

enum class Opt : unsigned { A = 0, B = 1, C = 31, D = 32, LAST = 63, TOO_BIG = 64 };
enum class SignedOpt : int { NEG = -1, ZERO = 0 };

// Fails both when f returns normally and when the text differs; an exception of another type
// leaves the helper and fails the calling test.
template <typename F>
void expectOutOfRange(F f, const char* text) {
  try {
    f();
    ADD_FAILURE() << "expected std::out_of_range: " << text;
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), text);
  }
}

TEST(EnumBitSetTest, MembersAreBitsOfTheirValues) {
  EnumBitSet<Opt> set{Opt::B, Opt::D, Opt::LAST};
  EXPECT_FALSE(set.test(Opt::A));
  EXPECT_TRUE(set.test(Opt::B));
  EXPECT_FALSE(set.test(Opt::C));
  EXPECT_TRUE(set.test(Opt::D));
  EXPECT_TRUE(set.test(Opt::LAST));
  // The ull suffix matters: shifting a 32-bit 1 by 32 or 63 is undefined.
  EXPECT_EQ(set.getBits(), (1ull << 1) | (1ull << 32) | (1ull << 63));

  set.reset(Opt::D).set(Opt::C);
  EXPECT_EQ(set.getBits(), (1ull << 1) | (1ull << 31) | (1ull << 63));
  EXPECT_TRUE(EnumBitSet<Opt>().empty());
}

TEST(EnumBitSetTest, RawBitsRoundTrip) {
  // The top digit 8 is bit 63, the middle 1 is bit 32 and the final 3 is bits 0 and 1.
  const EnumBitSet<Opt> set(0x8000000100000003ull);
  EXPECT_TRUE(set.test(Opt::A));
  EXPECT_TRUE(set.test(Opt::B));
  EXPECT_TRUE(set.test(Opt::D));
  EXPECT_TRUE(set.test(Opt::LAST));
  EXPECT_FALSE(set.test(Opt::C));
  EXPECT_EQ(set.getBits(), 0x8000000100000003ull);
  EXPECT_TRUE(set == (EnumBitSet<Opt>{Opt::A, Opt::B, Opt::D, Opt::LAST}));
}

TEST(EnumBitSetTest, ValuesOutsideZeroTo63AreRefused) {
  expectOutOfRange([] { EnumBitSet<Opt>{Opt::A, Opt::TOO_BIG}; }, "bitset set argument out of range");
  expectOutOfRange([] { EnumBitSet<Opt>().set(static_cast<Opt>(64)); }, "bitset set argument out of range");
  expectOutOfRange([] { (void)EnumBitSet<Opt>().test(Opt::TOO_BIG); }, "bitset test argument out of range");
  expectOutOfRange([] { EnumBitSet<SignedOpt>().set(SignedOpt::NEG); }, "bitset set argument out of range");
}

}  // namespace
}  // namespace zorv::common
