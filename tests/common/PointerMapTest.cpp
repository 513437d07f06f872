#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "common/PointerMap.h"

namespace zorv::common {
namespace {

// Random finds and inserts against a plain map, through several growths, with keys
// spaced like neighbouring heap objects and keys that share their low bits.
TEST(PointerMapTest, AgreesWithAPlainMapThroughGrowth) {
  for (const size_t stride : {size_t{1}, size_t{16}, size_t{4096}}) {
    // Keys are only compared, never read through.
    auto keyAt = [stride](size_t i) { return reinterpret_cast<const char*>(uintptr_t{0x10000} + i * stride); };
    PointerMap<char, int> map;
    std::unordered_map<const char*, int> model;
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
      const char* key = keyAt(random() % 6000);
      if (random() % 2 == 0) {
        const int value = step;
        const int stored = map.emplace(key, value);
        const int expected = model.emplace(key, value).first->second;
        ASSERT_EQ(stored, expected) << "stride " << stride << ", step " << step;
      } else {
        const int* found = map.find(key);
        auto expected = model.find(key);
        ASSERT_EQ(found != nullptr, expected != model.end()) << "stride " << stride << ", step " << step;
        if (found != nullptr) {
          ASSERT_EQ(*found, expected->second);
        }
      }
    }
    EXPECT_EQ(map.size(), model.size());
    map.clear();
    EXPECT_EQ(map.find(keyAt(0)), nullptr);
    EXPECT_EQ(map.emplace(keyAt(0), 5), 5);
    EXPECT_EQ(map.size(), 1u);
  }
}

TEST(PointerMapTest, EmplaceKeepsTheFirstValueAndFindCanWriteIt) {
  int a = 0, b = 0;
  PointerMap<int, int> map;
  EXPECT_EQ(map.find(&a), nullptr);
  map.emplace(&a, 1);
  EXPECT_EQ(map.emplace(&a, 2), 1);
  *map.find(&a) = 3;
  EXPECT_EQ(*map.find(&a), 3);
  EXPECT_EQ(map.find(&b), nullptr);
}

// Room made for more entries keeps the ones stored; the entries then added are
// found, and the map grows again past the room made.
TEST(PointerMapTest, ReserveKeepsEntriesAndGrowsPastTheRoomMade) {
  std::vector<int> objects(700);
  PointerMap<int, size_t> map;
  for (size_t i = 0; i < 10; ++i) map.emplace(&objects[i], i);
  map.reserve(300);
  map.reserve(5);  // less than held: nothing changes
  for (size_t i = 10; i < objects.size(); ++i) map.emplace(&objects[i], i);
  ASSERT_EQ(map.size(), objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    const size_t* found = map.find(&objects[i]);
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(*found, i);
  }
  int outside = 0;
  EXPECT_EQ(map.find(&outside), nullptr);
}

// Puts and finds against a plain map, through growth and after a clear; a value
// put again replaces the old one.
TEST(PointerMapTest, PutReplacesAndAgreesWithAPlainMapAfterClears) {
  for (const size_t stride : {size_t{1}, size_t{16}, size_t{4096}}) {
    // Keys are only compared, never read through.
    auto keyAt = [stride](size_t i) { return reinterpret_cast<const char*>(uintptr_t{0x10000} + i * stride); };
    PointerMap<char, size_t> map;
    std::mt19937 random(7);
    for (const size_t keys : {size_t{3000}, size_t{0}, size_t{12000}, size_t{40}}) {
      map.clear();
      // Room made ahead for some runs, smaller or larger than they need.
      if (keys % 3 == 0) map.reserve(keys / 4 + keys % 7);
      std::unordered_map<const char*, size_t> model;
      for (size_t step = 0; step < 4 * keys; ++step) {
        const char* key = keyAt(random() % (keys * 2) + 1);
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
        const size_t* found = map.find(keyAt(i));
        auto expected = model.find(keyAt(i));
        ASSERT_EQ(found != nullptr, expected != model.end()) << "stride " << stride;
        if (found != nullptr) {
          ASSERT_EQ(*found, expected->second);
        }
      }
    }
  }
}

// A table kept three quarters full agrees with a plain map through growth, reserve
// and clear, like the default one, and takes the room its fill allows: reserve(n)
// makes room that holds n entries without growing, and no more than twice the room
// n entries need at that fill.
TEST(PointerMapTest, FullerTableAgreesWithAPlainMapAndTakesLessRoom) {
  using Fuller = PointerMap<char, size_t, 6>;
  // Keys are only compared, never read through.
  auto keyAt = [](size_t i) { return reinterpret_cast<const char*>(uintptr_t{0x10000} + i * 24); };
  for (const size_t keys : {size_t{1}, size_t{47}, size_t{48}, size_t{49}, size_t{3000}, size_t{12289}}) {
    Fuller map;
    map.reserve(keys);
    const size_t room = map.capacity();
    EXPECT_GE(room * 3, keys * 4) << keys << " keys";
    EXPECT_TRUE(room == 64 || room * 3 < keys * 8) << keys << " keys, room " << room;
    std::unordered_map<const char*, size_t> model;
    std::mt19937 random(11);
    for (size_t i = 0; model.size() < keys; ++i) {
      const char* key = keyAt(random() % (keys * 3));
      map.put(key, i);
      model[key] = i;
    }
    EXPECT_EQ(map.capacity(), room) << keys << " keys fit the room reserved";
    // One table of half the default's room holds as many entries.
    PointerMap<char, size_t> halfFull;
    halfFull.reserve(keys);
    EXPECT_LE(map.capacity(), halfFull.capacity());
    // Past the room: grows, and every entry and miss is still found right.
    for (size_t i = 0; i < keys + 64; ++i) map.emplace(keyAt(keys * 3 + i), i);
    EXPECT_GT(map.capacity(), room);
    for (size_t i = 0; i < keys * 3 + keys + 64 + 100; ++i) {
      const size_t* found = map.find(keyAt(i));
      const auto expected = model.find(keyAt(i));
      if (i >= keys * 3 && i < keys * 4 + 64) {
        ASSERT_NE(found, nullptr) << keys << " keys, " << i;
        EXPECT_EQ(*found, i - keys * 3);
      } else if (expected == model.end()) {
        ASSERT_EQ(found, nullptr) << keys << " keys, " << i;
      } else {
        ASSERT_NE(found, nullptr) << keys << " keys, " << i;
        EXPECT_EQ(*found, expected->second);
      }
    }
    EXPECT_EQ(map.size(), model.size() + keys + 64);
    map.clear();
    EXPECT_EQ(map.find(keyAt(0)), nullptr);
    EXPECT_EQ(map.size(), 0u);
  }
}

// Absorbing moves every entry of the other map in; a key both hold keeps the combined
// value, in (absorbing, absorbed) order. The absorbed map is left empty.
TEST(PointerMapTest, AbsorbMovesEntriesInAndCombinesSharedKeys) {
  std::vector<int> objects(1000);
  struct Case {
    const char* name;
    size_t intoEnd;               // keys [0, intoEnd) start in the absorbing map with value 1
    size_t otherFirst, otherEnd;  // keys [otherFirst, otherEnd) in the absorbed one with value 10
  } cases[] = {
      {"into an empty map", 0, 0, 600},
      {"an empty map", 300, 0, 0},
      {"disjoint, growing the absorbing map", 30, 30, 1000},
      {"overlapping", 500, 200, 700},
  };
  for (const Case& c : cases) {
    PointerMap<int, int> into;
    PointerMap<int, int> other;
    for (size_t i = 0; i < c.intoEnd; ++i) into.emplace(&objects[i], 1);
    for (size_t i = c.otherFirst; i < c.otherEnd; ++i) other.emplace(&objects[i], 10);
    // Not commutative, so that the order of the arguments shows.
    into.absorb(std::move(other), [](int mine, int theirs) { return mine * 100 + theirs; });
    size_t expectedSize = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
      const bool inInto = i < c.intoEnd;
      const bool inOther = i >= c.otherFirst && i < c.otherEnd;
      const int* found = into.find(&objects[i]);
      if (!inInto && !inOther) {
        EXPECT_EQ(found, nullptr) << c.name << ", key " << i;
        continue;
      }
      ++expectedSize;
      ASSERT_NE(found, nullptr) << c.name << ", key " << i;
      EXPECT_EQ(*found, inInto && inOther ? 110 : (inInto ? 1 : 10)) << c.name << ", key " << i;
    }
    EXPECT_EQ(into.size(), expectedSize) << c.name;
    EXPECT_EQ(other.size(), 0u) << c.name;  // NOLINT(bugprone-use-after-move): absorb leaves it empty
    EXPECT_EQ(other.find(&objects[c.otherFirst]), nullptr) << c.name;
    EXPECT_EQ(other.emplace(&objects[0], 4), 4) << c.name;
  }
}

}  // namespace
}  // namespace zorv::common
