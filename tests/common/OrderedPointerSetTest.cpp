#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "common/OrderedPointerSet.h"

namespace zorv::common {
namespace {

const char* keyAt(size_t i, size_t stride) { return reinterpret_cast<const char*>(uintptr_t{0x10000} + i * stride); }

std::vector<const char*> contents(const OrderedPointerSet<const char*>& set) { return {set.begin(), set.end()}; }

// Random inserts and erases against a vector kept in first-entry order, through
// several growths, with keys spaced like neighbouring heap objects and keys that
// share their low bits; an erased key entered again goes to the end.
TEST(OrderedPointerSetTest, AgreesWithAnOrderedListThroughGrowthAndErasure) {
  for (const size_t stride : {size_t{1}, size_t{16}, size_t{4096}}) {
    OrderedPointerSet<const char*> set;
    std::vector<const char*> model;
    std::mt19937 random(11);
    for (int step = 0; step < 6000; ++step) {
      const char* key = keyAt(random() % 700, stride);
      const auto at = std::find(model.begin(), model.end(), key);
      if (random() % 3 != 0) {
        set.insert_back(key);
        if (at == model.end()) model.push_back(key);
      } else {
        set.erase(key);
        if (at != model.end()) model.erase(at);
      }
      ASSERT_EQ(set.contains(key), std::find(model.begin(), model.end(), key) != model.end())
          << "stride " << stride << ", step " << step;
    }
    EXPECT_EQ(contents(set), model) << "stride " << stride;
    EXPECT_EQ(set.size(), model.size());
    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.contains(keyAt(0, stride)));
    EXPECT_EQ(set.begin(), set.end());
  }
}

TEST(OrderedPointerSetTest, KeepsFirstPlaceIgnoresNullAndComparesInOrder) {
  const char* a = keyAt(1, 8);
  const char* b = keyAt(2, 8);
  const char* c = keyAt(3, 8);
  OrderedPointerSet<const char*> set{b, a, b, nullptr, c, a};
  EXPECT_EQ(contents(set), (std::vector<const char*>{b, a, c}));
  EXPECT_FALSE(set.contains(nullptr));
  EXPECT_EQ(set.count(a), 1u);

  OrderedPointerSet<const char*> copy = set;
  EXPECT_TRUE(copy == set);
  copy.erase(a);
  EXPECT_FALSE(copy == set);
  copy.insert_back(a);
  EXPECT_EQ(contents(copy), (std::vector<const char*>{b, c, a}));
  EXPECT_FALSE(copy == set);  // same pointers, other order
  EXPECT_EQ(contents(set), (std::vector<const char*>{b, a, c}));  // the copy is independent
}

// A walk goes on past entries erased under it (the current one included) and sees
// entries added during it.
TEST(OrderedPointerSetTest, WalkSurvivesErasureAndGrowth) {
  OrderedPointerSet<const char*> set;
  for (size_t i = 0; i < 10; ++i) set.insert_back(keyAt(i, 8));
  std::vector<const char*> seen;
  for (const char* key : set) {
    seen.push_back(key);
    if (key == keyAt(2, 8)) {
      set.erase(key);
      set.erase(keyAt(3, 8));
      for (size_t i = 10; i < 40; ++i) set.insert_back(keyAt(i, 8));
    }
  }
  std::vector<const char*> expected;
  for (size_t i = 0; i < 40; ++i) {
    if (i != 3) expected.push_back(keyAt(i, 8));
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(set.size(), 38u);
}

}  // namespace
}  // namespace zorv::common
