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

// Room made before a run's first key or in its middle: the run's keys stay, the keys
// of the earlier, larger run stay gone, and nothing is lost when it grows afterwards.
TEST(RunSetTest, ReserveKeepsTheRunAndDropsEarlierRuns) {
  struct Row {
    size_t stride;
    size_t before;  // keys inserted before the reservation
    size_t wanted;
  };
  for (const Row row : {Row{1, 0, 10000}, Row{16, 0, 20}, Row{16, 700, 9000}, Row{4096, 31, 32}, Row{1, 3000, 100}}) {
    RunSet<char> set;
    // An earlier run over other keys leaves its slots behind.
    for (size_t i = 0; i < 5000; ++i) set.insert(keyAt(100000 + i, row.stride));
    set.nextRun();
    for (size_t i = 0; i < row.before; ++i) set.insert(keyAt(i, row.stride));
    set.reserve(row.wanted);
    EXPECT_EQ(set.size(), row.before) << "stride " << row.stride << ", before " << row.before;
    const size_t total = row.before + 2 * row.wanted;
    for (size_t i = row.before; i < total; ++i) {
      ASSERT_TRUE(set.insert(keyAt(i, row.stride))) << "stride " << row.stride << ", key " << i;
    }
    EXPECT_EQ(set.size(), total);
    for (size_t i = 0; i < total; ++i) {
      ASSERT_TRUE(set.contains(keyAt(i, row.stride))) << "stride " << row.stride << ", key " << i;
      ASSERT_FALSE(set.insert(keyAt(i, row.stride))) << "stride " << row.stride << ", key " << i;
    }
    for (size_t i = 0; i < 5000; ++i) {
      ASSERT_FALSE(set.contains(keyAt(100000 + i, row.stride))) << "stride " << row.stride << ", old key " << i;
    }
  }
}

}  // namespace
}  // namespace zorv::compiler
