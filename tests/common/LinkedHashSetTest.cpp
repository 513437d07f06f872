/*
 * Checks a set that keeps its elements in insertion order and finds them by value: where inserts
 * at either end put new values, how copies and moves separate one set from another, and what a
 * running loop sees of appended values. The helper items flattens a set into a vector, so that one
 * comparison covers both content and order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/LinkedHashSet.h"

namespace zorv::common {
namespace {

using Set = LinkedHashSet<std::string>;

std::vector<std::string> items(const Set& set) { return {set.begin(), set.end()}; }

using Strings = std::vector<std::string>;

TEST(LinkedHashSetTest, InsertionKeepsFirstPositionOfEqualValues) {
  Set set{"a", "b", "c"};
  set.insert_back("b");
  EXPECT_EQ(items(set), (Strings{"a", "b", "c"}));
  set.insert_front("c");
  EXPECT_EQ(items(set), (Strings{"a", "b", "c"}));
  set.insert_front("d");
  EXPECT_EQ(items(set), (Strings{"d", "a", "b", "c"}));
  std::string moved = "e";
  set.insert_back(std::move(moved));
  EXPECT_EQ(items(set), (Strings{"d", "a", "b", "c", "e"}));
  EXPECT_EQ(set.size(), 5u);

  const Strings source{"a", "b", "a", "c"};
  EXPECT_EQ(items(Set(source.begin(), source.end())), (Strings{"a", "b", "c"}));
}

TEST(LinkedHashSetTest, EraseAndReinsertMovesToTheEnd) {
  Set set{"a", "b", "c"};
  set.erase("x");
  EXPECT_EQ(items(set), (Strings{"a", "b", "c"}));
  set.erase("b");
  EXPECT_EQ(items(set), (Strings{"a", "c"}));
  EXPECT_FALSE(set.contains("b"));
  set.insert_back("b");
  EXPECT_EQ(items(set), (Strings{"a", "c", "b"}));
  EXPECT_TRUE(set.contains("b"));
  EXPECT_EQ(*set.find("c"), "c");
  EXPECT_EQ(set.find("z"), set.end());
  set.clear();
  EXPECT_TRUE(set.empty());
  EXPECT_FALSE(set.contains("a"));
}

TEST(LinkedHashSetTest, CopiesOwnIndependentIndexes) {
  Set original{"a", "b", "c"};
  Set copy(original);
  EXPECT_EQ(items(copy), items(original));
  copy.erase("a");  // must not touch the original's list through a shared index
  EXPECT_EQ(items(original), (Strings{"a", "b", "c"}));
  EXPECT_EQ(items(copy), (Strings{"b", "c"}));

  Set target{"x", "y"};
  original = target;
  EXPECT_EQ(items(original), (Strings{"x", "y"}));
  EXPECT_FALSE(original.contains("a"));
  // "a" went away with the assignment, so this erase must find nothing and leave the list alone.
  original.erase("a");
  original.erase("x");
  EXPECT_EQ(items(original), (Strings{"y"}));
  EXPECT_EQ(items(target), (Strings{"x", "y"}));
}

TEST(LinkedHashSetTest, MoveLeavesSourceEmptyAndIndexValid) {
  Set source{"a", "b"};
  Set moved(std::move(source));
  EXPECT_TRUE(source.empty());
  EXPECT_FALSE(source.contains("a"));
  // Erasing by value goes through the index, so one still tied to the source would show here.
  moved.erase("a");
  moved.insert_front("z");
  EXPECT_EQ(items(moved), (Strings{"z", "b"}));

  Set assigned{"q"};
  assigned = std::move(moved);
  EXPECT_TRUE(moved.empty());
  assigned.erase("b");
  EXPECT_EQ(items(assigned), (Strings{"z"}));
}

TEST(LinkedHashSetTest, IterationReachesValuesAppendedDuringIt) {
  Set set{"a"};
  Strings seen;
  // The range-for evaluates end() once, so that iterator must stay past the last element while the
  // set grows. "a" appends "aa", which appends "aaa"; at three characters the appending stops and
  // the loop ends.
  for (const auto& value : set) {
    seen.push_back(value);
    if (value.size() < 3) {
      set.insert_back(value + "a");
    }
  }
  EXPECT_EQ(seen, (Strings{"a", "aa", "aaa"}));
}

// Equality looks at key alone, so payload tells which of two equal elements the set kept.
struct Hashed {
  int key;
  int payload;
  unsigned hashCode() const { return static_cast<unsigned>(key % 2); }  // forces collisions
  bool operator==(const Hashed& o) const { return key == o.key; }
};

TEST(LinkedHashSetTest, UsesTheElementsOwnHashCode) {
  LinkedHashSet<Hashed> set;
  for (int i = 0; i < 6; ++i) {
    set.insert_back(Hashed{i, i * 10});
  }
  // Equal to the element with payload 20, which stays in place: the size remains 6.
  set.insert_back(Hashed{2, 99});
  ASSERT_EQ(set.size(), 6u);
  EXPECT_EQ(set.find(Hashed{2, 0})->payload, 20);
  // Keys 0, 2 and 4 all hash to 0, so only equality picks the right one.
  set.erase(Hashed{4, 0});
  EXPECT_FALSE(set.contains(Hashed{4, 0}));
  EXPECT_TRUE(set.contains(Hashed{5, 0}));
}

}  // namespace
}  // namespace zorv::common
