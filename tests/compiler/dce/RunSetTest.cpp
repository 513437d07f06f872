#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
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

// Puts and finds against a plain map, through growth and after a clear; a value
// put again replaces the old one.
TEST(RunSetTest, PointerMapAgreesWithAPlainMap) {
  for (const size_t stride : {size_t{1}, size_t{16}, size_t{4096}}) {
    PointerMap<char, size_t> map;
    std::mt19937 random(7);
    for (const size_t keys : {size_t{3000}, size_t{0}, size_t{12000}, size_t{40}}) {
      map.clear();
      // Room made ahead for some runs, smaller or larger than they need.
      if (keys % 3 == 0) map.reserve(keys / 4 + keys % 7);
      std::unordered_map<const char*, size_t> model;
      for (size_t step = 0; step < 4 * keys; ++step) {
        const char* key = keyAt(random() % (keys * 2) + 1, stride);
        if (random() % 2 == 0) {
          map.put(key, step);
          model[key] = step;
        } else {
          const size_t* found = map.find(key);
          auto expected = model.find(key);
          ASSERT_EQ(found != nullptr, expected != model.end()) << "stride " << stride << ", " << keys << " keys";
          if (found != nullptr) {
            ASSERT_EQ(*found, expected->second);
          }
        }
      }
      EXPECT_EQ(map.size(), model.size());
      for (size_t i = 0; i < 2 * keys + 100; ++i) {
        const size_t* found = map.find(keyAt(i, stride));
        auto expected = model.find(keyAt(i, stride));
        ASSERT_EQ(found != nullptr, expected != model.end()) << "stride " << stride;
        if (found != nullptr) {
          ASSERT_EQ(*found, expected->second);
        }
      }
    }
  }
}

}  // namespace
}  // namespace zorv::compiler
