#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "common/ZeroedMemory.h"

namespace zorv::common {
namespace {

// Every size reads as zero, below and above the size that takes fresh pages, also
// when a block of the same size was just written over and freed (a reused block must
// be cleared, a mapped one must come zeroed).
TEST(ZeroedMemoryTest, BlocksReadAsZeroEvenAfterAWrittenBlockWasFreed) {
  for (const size_t bytes :
       {size_t{8}, size_t{4096}, FRESH_PAGES_BYTES - 8, FRESH_PAGES_BYTES, FRESH_PAGES_BYTES * 4 + 24}) {
    for (int round = 0; round < 3; ++round) {
      auto* block = static_cast<unsigned char*>(allocateZeroed(bytes));
      ASSERT_NE(block, nullptr) << bytes;
      size_t nonZero = 0;
      for (size_t i = 0; i < bytes; ++i) nonZero += block[i] != 0 ? 1 : 0;
      EXPECT_EQ(nonZero, 0u) << bytes << " bytes, round " << round;
      std::memset(block, 0xA5, bytes);
      freeZeroed(block, bytes);
    }
  }
}

TEST(ZeroedMemoryTest, ZeroBytesIsNullAndFreeingNullDoesNothing) {
  EXPECT_EQ(allocateZeroed(0), nullptr);
  freeZeroed(nullptr, 0);
  freeZeroed(nullptr, FRESH_PAGES_BYTES);
}

}  // namespace
}  // namespace zorv::common
