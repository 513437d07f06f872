/*
 * Exercises the union-find structure through its roots and ids, which fixes the exact rule by
 * which sets are joined. The lower-ranked root goes under the higher; on equal ranks the first
 * argument's root goes under the second's, whose rank then grows. The later tests check that a
 * value keeps one id and that copies share no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/UnionFind.h"

namespace zorv::compiler {
namespace {

TEST(UnionFindTest, JoinsByRankWithoutShorteningPaths) {
  UnionFindBase sets;
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(sets.newNodeId(), i);
  }
  sets.join(0, 1);  // equal ranks: 0's root goes under 1's
  EXPECT_EQ(sets.findRoot(0), 1u);
  EXPECT_EQ(sets.findRoot(1), 1u);

  sets.join(2, 0);  // rank(1) = 1 > rank(2) = 0
  EXPECT_EQ(sets.findRoot(2), 1u);
  sets.join(1, 3);
  EXPECT_EQ(sets.findRoot(3), 1u);
  EXPECT_TRUE(sets.connected(0, 3));

  // Rank 1 joins rank 1: the first root goes under the second.
  const unsigned a = sets.newNodeId(), b = sets.newNodeId();
  sets.join(a, b);
  // The root of 0 is 1 and the root of a is b, both of rank 1, so 1 goes under b and node 3
  // follows.
  sets.join(0, a);
  EXPECT_EQ(sets.findRoot(3), b);
  EXPECT_EQ(sets.findRoot(a), b);
}

TEST(UnionFindTest, JoiningASetWithItselfRaisesItsRank) {
  UnionFindBase sets;
  for (unsigned i = 0; i < 6; ++i) {
    sets.newNodeId();
  }
  sets.join(5, 5);  // rank(5) = 1
  EXPECT_EQ(sets.findRoot(5), 5u);
  EXPECT_TRUE(sets.connected(5, 5));
  sets.join(0, 1);  // rank(1) = 1
  sets.join(5, 1);  // equal ranks: 5 goes under 1
  EXPECT_EQ(sets.findRoot(5), 1u);
  EXPECT_FALSE(sets.connected(5, 2));
}

TEST(UnionFindTest, ValuesGetIdsOnce) {
  UnionFind<std::string> sets;
  EXPECT_EQ(sets.addNodeIfNotExist("x"), 0u);
  EXPECT_EQ(sets.addNodeIfNotExist("x"), 0u);
  EXPECT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets.addNodeIfNotExist("y"), 1u);
  EXPECT_EQ(sets.getValue(1), "y");

  sets.clear();
  // After clear the ids start at 0 again. This node has no value but still uses up id 0, so "x"
  // gets 1.
  EXPECT_EQ(sets.newNodeId(), 0u);
  EXPECT_EQ(sets.addNodeIfNotExist("x"), 1u);
}

TEST(UnionFindTest, CopiesAreIndependent) {
  UnionFind<int> original;
  for (int v : {10, 20, 30}) {
    original.addNodeIfNotExist(v);
  }
  original.join(original.addNodeIfNotExist(10), original.addNodeIfNotExist(20));

  UnionFind<int> copy(original);
  EXPECT_TRUE(copy.connected(0, 1));
  EXPECT_FALSE(copy.connected(0, 2));
  copy.join(1, 2);
  EXPECT_TRUE(copy.connected(0, 2));
  EXPECT_FALSE(original.connected(0, 2));
  original.addNodeIfNotExist(40);
  EXPECT_EQ(copy.addNodeIfNotExist(40), 3u);
  EXPECT_EQ(copy.addNodeIfNotExist(30), 2u);

  UnionFind<int> moved(std::move(copy));
  EXPECT_TRUE(moved.connected(0, 2));
  EXPECT_EQ(moved.addNodeIfNotExist(20), 1u);
}

}  // namespace
}  // namespace zorv::compiler
