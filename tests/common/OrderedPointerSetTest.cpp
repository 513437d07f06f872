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
  EXPECT_FALSE(copy == set);                                      // same pointers, other order
  EXPECT_EQ(contents(set), (std::vector<const char*>{b, a, c}));  // the copy is independent
}

// assign gives what insert_back of each entry gives, whatever the set held before,
// and the set then erases and enters like any other (several index sizes).
TEST(OrderedPointerSetTest, AssignMatchesEnteringOneByOne) {
  std::mt19937 random(5);
  for (const size_t length : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{300}}) {
    std::vector<const char*> list;
    for (size_t i = 0; i < length; ++i) {
      list.push_back(random() % 9 == 0 ? nullptr : keyAt(random() % (length / 2 + 1), 16));
    }
    OrderedPointerSet<const char*> entered;
    for (const char* key : list) entered.insert_back(key);
    OrderedPointerSet<const char*> assigned{keyAt(999, 16), keyAt(0, 16)};
    std::vector<const char*> moved = list;
    assigned.assign(std::move(moved));
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(contents(assigned), contents(entered)) << "length " << length;
    EXPECT_EQ(assigned.size(), entered.size()) << "length " << length;
    EXPECT_FALSE(assigned.contains(keyAt(999, 16)));
    for (const char* key : list) EXPECT_EQ(assigned.contains(key), key != nullptr);
    for (size_t i = 0; i < length; i += 3) {
      assigned.erase(keyAt(i, 16));
      entered.erase(keyAt(i, 16));
    }
    for (size_t i = 0; i < length + 40; i += 2) {
      assigned.insert_back(keyAt(i, 16));
      entered.insert_back(keyAt(i, 16));
    }
    EXPECT_EQ(contents(assigned), contents(entered)) << "length " << length;
    EXPECT_EQ(assigned.size(), entered.size()) << "length " << length;
  }
}

// assignDistinct takes a list without repeats as assign does, index or none: the walk,
// the size and contains agree at once, and after each kind of first change that needs
// the index (erase, insert_back of a new or a held pointer, reserve) the set goes on
// as the assigned one does.
TEST(OrderedPointerSetTest, AssignDistinctMatchesAssign) {
  enum class First { ERASE, INSERT_NEW, INSERT_HELD, RESERVE };
  for (const size_t length : {size_t{0}, size_t{1}, size_t{8}, size_t{9}, size_t{40}, size_t{300}}) {
    for (const First first : {First::ERASE, First::INSERT_NEW, First::INSERT_HELD, First::RESERVE}) {
      std::vector<const char*> list;
      for (size_t i = 0; i < length; ++i) list.push_back(i % 7 == 3 ? nullptr : keyAt(length - i, 16));
      OrderedPointerSet<const char*> assigned{keyAt(999, 16)};
      OrderedPointerSet<const char*> distinct{keyAt(998, 16)};
      std::vector<const char*> copy = list;
      assigned.assign(std::move(copy));
      copy = list;
      distinct.assignDistinct(std::move(copy));
      EXPECT_TRUE(copy.empty());
      const auto same = [&](const char* when) {
        EXPECT_EQ(contents(distinct), contents(assigned)) << "length " << length << " " << when;
        EXPECT_EQ(distinct.size(), assigned.size()) << "length " << length << " " << when;
        EXPECT_TRUE(distinct == assigned) << "length " << length << " " << when;
        for (size_t i = 0; i <= length + 1; ++i) {
          EXPECT_EQ(distinct.contains(keyAt(i, 16)), assigned.contains(keyAt(i, 16))) << "key " << i << " " << when;
        }
        EXPECT_FALSE(distinct.contains(keyAt(998, 16)));
        EXPECT_FALSE(distinct.contains(nullptr));
      };
      same("as assigned");
      switch (first) {
        case First::ERASE:
          distinct.erase(keyAt(length / 2, 16));
          assigned.erase(keyAt(length / 2, 16));
          break;
        case First::INSERT_NEW:
          distinct.insert_back(keyAt(length + 5, 16));
          assigned.insert_back(keyAt(length + 5, 16));
          break;
        case First::INSERT_HELD:  // a held pointer keeps its place
          distinct.insert_back(keyAt(length, 16));
          assigned.insert_back(keyAt(length, 16));
          break;
        case First::RESERVE:
          distinct.reserve(2);
          assigned.reserve(2);
          break;
      }
      same("after the first change");
      for (size_t i = 0; i < length + 60; i += 3) {
        distinct.insert_back(keyAt(i, 16));
        assigned.insert_back(keyAt(i, 16));
        distinct.erase(keyAt(i / 2, 16));
        assigned.erase(keyAt(i / 2, 16));
      }
      same("after more changes");
      distinct.clear();
      EXPECT_TRUE(distinct.empty());
      distinct.insert_back(keyAt(1, 16));
      EXPECT_EQ(contents(distinct), (std::vector<const char*>{keyAt(1, 16)}));
    }
  }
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

// Places stay with their entries: an erased entry leaves its place empty and one
// entered again takes a new place at the end. Walks from every place up to the next
// cut, as tasks that share out one set do, meet each live entry once, at its place.
TEST(OrderedPointerSetTest, PlacesSurviveErasureAndWalksFromAPlaceCoverTheRest) {
  OrderedPointerSet<const char*> set;
  for (size_t i = 0; i < 10; ++i) set.insert_back(keyAt(i, 8));
  set.erase(keyAt(0, 8));
  set.erase(keyAt(4, 8));
  set.erase(keyAt(5, 8));
  set.insert_back(keyAt(4, 8));
  EXPECT_EQ(set.positions(), 11u);
  EXPECT_EQ(set.size(), 8u);
  std::vector<size_t> placeOf(11, SIZE_MAX);
  for (auto at = set.begin(); at != set.end(); ++at) {
    placeOf[at.position()] = static_cast<size_t>(*at - keyAt(0, 8)) / 8;
  }
  EXPECT_EQ(placeOf, (std::vector<size_t>{SIZE_MAX, 1, 2, 3, SIZE_MAX, SIZE_MAX, 6, 7, 8, 9, 4}));
  for (const size_t run : {size_t{1}, size_t{3}, size_t{4}, size_t{20}}) {
    std::vector<const char*> seen;
    for (size_t begin = 0; begin < set.positions(); begin += run) {
      for (auto at = set.fromPosition(begin); at != set.end() && at.position() < begin + run; ++at) {
        EXPECT_EQ(*at, keyAt(placeOf[at.position()], 8)) << "run " << run;
        seen.push_back(*at);
      }
    }
    EXPECT_EQ(seen, contents(set)) << "run " << run;
  }
  EXPECT_EQ(set.fromPosition(set.positions()), set.end());
  EXPECT_EQ(set.fromPosition(4), set.fromPosition(6));
}

}  // namespace
}  // namespace zorv::common
