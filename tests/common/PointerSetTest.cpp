#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_set>
#include <utility>

#include "common/PointerSet.h"
#include "common/ZeroedMemory.h"

namespace zorv::common {
namespace {

// Keys are only compared and hashed, never read through.
const char* keyAt(size_t i, size_t stride) { return reinterpret_cast<const char*>(uintptr_t{0x10000} + i * stride); }

// Random inserts, erases and look-ups against a plain set, through several growths
// and with long probe runs (erasing moves the rest of a run back), with keys spaced
// like neighbouring heap objects and keys that share their low bits.
TEST(PointerSetTest, AgreesWithAPlainSetThroughGrowthAndErase) {
  for (const size_t stride : {size_t{1}, size_t{16}, size_t{4096}}) {
    for (const size_t keys : {size_t{40}, size_t{6000}}) {
      PointerSet<char> set;
      std::unordered_set<const char*> model;
      std::mt19937 random(11);
      for (int step = 0; step < 30000; ++step) {
        const char* key = keyAt(random() % keys, stride);
        switch (random() % 3) {
          case 0:
            ASSERT_EQ(set.insert(key), model.insert(key).second) << "stride " << stride << ", step " << step;
            break;
          case 1:
            ASSERT_EQ(set.erase(key), model.erase(key) == 1) << "stride " << stride << ", step " << step;
            break;
          default:
            ASSERT_EQ(set.contains(key), model.contains(key)) << "stride " << stride << ", step " << step;
            break;
        }
        ASSERT_EQ(set.size(), model.size());
      }
      // Every key once more, after all the erases: none lost or left behind.
      for (size_t i = 0; i < keys; ++i) {
        ASSERT_EQ(set.contains(keyAt(i, stride)), model.contains(keyAt(i, stride))) << "stride " << stride;
      }
    }
  }
}

TEST(PointerSetTest, NullIsNeverFoundOrEntered) {
  int a = 0;
  PointerSet<int> set;
  EXPECT_FALSE(set.contains(nullptr));
  EXPECT_FALSE(set.insert(nullptr));
  set.insert(&a);
  EXPECT_FALSE(set.contains(nullptr));
  EXPECT_FALSE(set.erase(nullptr));
  EXPECT_EQ(set.size(), 1u);
}

// Equality ignores the order of insertion and the room each set has; copies,
// moves, reserve and clear keep or empty the content as they say.
TEST(PointerSetTest, EqualityCopyMoveReserveAndClear) {
  PointerSet<char> forward;
  for (size_t i = 0; i < 500; ++i) forward.insert(keyAt(i, 8));
  PointerSet<char> backward;
  backward.reserve(5000);
  for (size_t i = 500; i-- > 0;) backward.insert(keyAt(i, 8));
  EXPECT_TRUE(forward == backward);

  PointerSet<char> fewer = forward;
  fewer.erase(keyAt(7, 8));
  EXPECT_FALSE(fewer == forward);
  PointerSet<char> other = fewer;
  other.insert(keyAt(9999, 8));
  EXPECT_EQ(other.size(), forward.size());
  EXPECT_FALSE(other == forward);

  PointerSet<char> moved = std::move(backward);
  EXPECT_TRUE(moved == forward);
  EXPECT_TRUE(backward.empty());  // NOLINT(bugprone-use-after-move): a moved-from set is empty
  EXPECT_FALSE(backward.contains(keyAt(0, 8)));
  EXPECT_TRUE(backward.insert(keyAt(0, 8)));

  std::swap(moved, fewer);
  EXPECT_FALSE(moved.contains(keyAt(7, 8)));
  EXPECT_TRUE(fewer.contains(keyAt(7, 8)));

  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_FALSE(moved.contains(keyAt(0, 8)));
  EXPECT_TRUE(moved == PointerSet<char>());
  EXPECT_TRUE(moved.insert(keyAt(0, 8)));
  EXPECT_TRUE(moved.contains(keyAt(0, 8)));
}

// Tables large enough to take fresh pages of their own: growth into them, copies,
// moves, clear and the reuse of a cleared table keep exactly the content entered.
TEST(PointerSetTest, LargeTablesKeepTheirContentThroughCopyMoveAndClear) {
  // Half full at most: past this many keys the table needs fresh pages.
  const size_t largeKeys = FRESH_PAGES_BYTES / sizeof(const char*) / 2 + 1000;
  PointerSet<char> grown;
  for (size_t i = 0; i < largeKeys; ++i) ASSERT_TRUE(grown.insert(keyAt(i, 16))) << i;
  PointerSet<char> reserved;
  reserved.reserve(largeKeys * 2);
  for (size_t i = largeKeys; i-- > 0;) ASSERT_TRUE(reserved.insert(keyAt(i, 16))) << i;
  EXPECT_TRUE(grown == reserved);

  PointerSet<char> copy = grown;
  EXPECT_TRUE(copy == grown);
  EXPECT_TRUE(copy.erase(keyAt(12345, 16)));
  EXPECT_FALSE(copy.contains(keyAt(12345, 16)));
  EXPECT_TRUE(grown.contains(keyAt(12345, 16)));
  copy = grown;
  EXPECT_TRUE(copy == grown);

  PointerSet<char> moved = std::move(copy);
  EXPECT_TRUE(moved == grown);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from set is empty

  moved.clear();
  EXPECT_TRUE(moved.empty());
  size_t found = 0;
  for (size_t i = 0; i < largeKeys; ++i) found += moved.contains(keyAt(i, 16)) ? 1 : 0;
  EXPECT_EQ(found, 0u);
  for (size_t i = 0; i < largeKeys; i += 2) ASSERT_TRUE(moved.insert(keyAt(i, 16))) << i;
  EXPECT_EQ(moved.size(), (largeKeys + 1) / 2);
  EXPECT_TRUE(moved.contains(keyAt(0, 16)));
  EXPECT_FALSE(moved.contains(keyAt(1, 16)));
}

// Absorbing joins two sets, overlapping or not, into the same set as inserting one
// after the other; the absorbed set is left empty. An empty set takes the other whole.
TEST(PointerSetTest, AbsorbJoinsSetsAndEmptiesTheOther) {
  struct Case {
    const char* name;
    size_t intoFirst, intoEnd;    // keys [intoFirst, intoEnd) start in the absorbing set
    size_t otherFirst, otherEnd;  // keys [otherFirst, otherEnd) in the absorbed one
  } cases[] = {
      {"into an empty set", 0, 0, 0, 300},
      {"an empty set", 0, 300, 0, 0},
      {"disjoint, growing the absorbing set", 0, 40, 40, 900},
      {"overlapping", 0, 500, 250, 800},
      {"the same keys", 0, 200, 0, 200},
  };
  for (const Case& c : cases) {
    PointerSet<char> into;
    PointerSet<char> other;
    PointerSet<char> expected;
    for (size_t i = c.intoFirst; i < c.intoEnd; ++i) {
      into.insert(keyAt(i, 16));
      expected.insert(keyAt(i, 16));
    }
    for (size_t i = c.otherFirst; i < c.otherEnd; ++i) {
      other.insert(keyAt(i, 16));
      expected.insert(keyAt(i, 16));
    }
    into.absorb(std::move(other));
    EXPECT_TRUE(into == expected) << c.name;
    EXPECT_EQ(into.size(), expected.size()) << c.name;
    EXPECT_TRUE(other.empty()) << c.name;  // NOLINT(bugprone-use-after-move): absorb leaves it empty
    EXPECT_FALSE(other.contains(keyAt(c.otherFirst, 16))) << c.name;
    EXPECT_TRUE(other.insert(keyAt(1, 16))) << c.name;
  }
}

}  // namespace
}  // namespace zorv::common
