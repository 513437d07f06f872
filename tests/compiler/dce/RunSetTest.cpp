#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_set>

#include "compiler/dce/RunSet.h"

namespace zorv::compiler {
namespace {

// Keys are only compared and hashed, never read through.
const char* keyAt(size_t i, size_t stride) { return reinterpret_cast<const char*>(uintptr_t{0x10000} + i * stride); }

// Runs of different sizes one after the other, against a plain set emptied per run:
// nothing of an earlier run may be found, also after the table grew in a later run
// with the slots of earlier runs still in it.
TEST(RunSetTest, EachRunStartsEmptyThroughGrowth) {
  for (const size_t stride : {size_t{1}, size_t{16}, size_t{4096}}) {
    RunSet<char> set;
    std::mt19937 random(5);
    for (const size_t keys : {size_t{3000}, size_t{50}, size_t{0}, size_t{12000}, size_t{700}}) {
      set.nextRun();
      std::unordered_set<const char*> model;
      for (size_t step = 0; step < 4 * keys; ++step) {
        const char* key = keyAt(random() % (keys * 2), stride);
        if (random() % 2 == 0) {
          ASSERT_EQ(set.insert(key), model.insert(key).second) << "stride " << stride << ", run of " << keys;
        } else {
          ASSERT_EQ(set.contains(key), model.contains(key)) << "stride " << stride << ", run of " << keys;
        }
      }
      EXPECT_EQ(set.size(), model.size());
      for (size_t i = 0; i < 2 * keys + 100; ++i) {
        ASSERT_EQ(set.contains(keyAt(i, stride)), model.contains(keyAt(i, stride))) << "stride " << stride;
      }
    }
  }
}

}  // namespace
}  // namespace zorv::compiler
