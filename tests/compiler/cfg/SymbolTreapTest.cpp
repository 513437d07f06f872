// The shared symbol set of the local-variable check: membership, equality and
// intersection against a plain set, and the sharing of nodes that keeps long runs
// of branches linear.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "compiler/cfg/SymbolTreap.h"

namespace zorv::compiler {
namespace {

using Symbol = symbol_table::Symbol;

// Distinct addresses standing for symbols; the set never reads through them.
Symbol* symbolAt(size_t i) {
  static std::vector<uint64_t> storage(4096);
  return reinterpret_cast<Symbol*>(&storage.at(i));
}

SymbolTreap treapOf(const std::vector<size_t>& members) {
  SymbolTreap set;
  for (size_t i : members) set.insert(symbolAt(i));
  return set;
}

void expectHolds(const SymbolTreap& set, const std::set<size_t>& expected, size_t range, const std::string& what) {
  for (size_t i = 0; i < range; ++i) {
    EXPECT_EQ(set.contains(symbolAt(i)), expected.count(i) == 1) << what << ": member " << i;
  }
  EXPECT_EQ(set.empty(), expected.empty()) << what;
}

TEST(SymbolTreap, IntersectionsAndEqualityMatchPlainSets) {
  const struct {
    const char* name;
    std::vector<size_t> a;
    std::vector<size_t> b;
  } cases[] = {
      {"both empty", {}, {}},
      {"one empty", {1, 2, 3}, {}},
      {"the other empty", {}, {4, 5}},
      {"equal, inserted in other orders", {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}},
      {"disjoint", {1, 3, 5, 7}, {2, 4, 6, 8}},
      {"a inside b", {2, 3}, {1, 2, 3, 4}},
      {"b inside a", {1, 2, 3, 4, 9, 10}, {4, 9}},
      {"overlapping runs", {0, 1, 2, 3, 4, 5, 6, 7}, {4, 5, 6, 7, 8, 9, 10, 11}},
      {"repeated inserts", {7, 7, 3, 3, 7}, {3, 7, 3}},
  };
  for (const auto& c : cases) {
    const SymbolTreap a = treapOf(c.a);
    const SymbolTreap b = treapOf(c.b);
    const std::set<size_t> setA(c.a.begin(), c.a.end());
    const std::set<size_t> setB(c.b.begin(), c.b.end());
    std::set<size_t> common;
    std::ranges::set_intersection(setA, setB, std::inserter(common, common.end()));
    EXPECT_EQ(a == b, setA == setB) << c.name;
    SymbolTreap ab = a;
    ab.intersect(b);
    SymbolTreap ba = b;
    ba.intersect(a);
    expectHolds(ab, common, 16, std::string(c.name) + " a with b");
    expectHolds(ba, common, 16, std::string(c.name) + " b with a");
    EXPECT_TRUE(ab == ba) << c.name;
    expectHolds(a, setA, 16, std::string(c.name) + " a unchanged");
  }
}

// Sets grown from one another by inserts, each kept, then intersected in pairs,
// as the states of branches that join: every result is checked against plain sets.
TEST(SymbolTreap, BranchesFromCommonSetsMatchPlainSets) {
  std::mt19937 random(12345);
  std::vector<SymbolTreap> sets(1);
  std::vector<std::set<size_t>> plain(1);
  const size_t range = 600;
  for (int round = 0; round < 400; ++round) {
    const size_t from = random() % sets.size();
    SymbolTreap next = sets[from];
    std::set<size_t> nextPlain = plain[from];
    for (unsigned i = random() % 6; i > 0; --i) {
      const size_t member = random() % range;
      next.insert(symbolAt(member));
      nextPlain.insert(member);
    }
    if (random() % 3 == 0) {
      const size_t with = random() % sets.size();
      next.intersect(sets[with]);
      std::set<size_t> common;
      std::ranges::set_intersection(nextPlain, plain[with], std::inserter(common, common.end()));
      nextPlain = common;
    }
    sets.push_back(next);
    plain.push_back(nextPlain);
  }
  for (size_t i = 0; i < sets.size(); i += 7) {
    expectHolds(sets[i], plain[i], range, "set " + std::to_string(i));
    for (size_t j = 0; j < sets.size(); j += 13) {
      EXPECT_EQ(sets[i] == sets[j], plain[i] == plain[j]) << i << " and " << j;
    }
  }
}

// What makes a join cost nothing when a branch only added members: the set keeps
// its own nodes, and a set that differs by one member is told apart from it.
TEST(SymbolTreap, IntersectingWithASupersetKeepsTheSameNodes) {
  std::vector<size_t> members;
  for (size_t i = 0; i < 1000; ++i) members.push_back((i * 37) % 1000);
  const SymbolTreap base = treapOf(members);
  SymbolTreap grown = base;
  grown.insert(symbolAt(1000));
  EXPECT_FALSE(grown.sameAs(base));
  EXPECT_FALSE(grown == base);
  SymbolTreap joined = base;
  joined.intersect(grown);
  EXPECT_TRUE(joined.sameAs(base));
  SymbolTreap other = base;
  other.insert(symbolAt(1001));
  SymbolTreap both = grown;
  both.intersect(other);
  EXPECT_TRUE(both == base);
  EXPECT_FALSE(both.contains(symbolAt(1000)));
  EXPECT_FALSE(both.contains(symbolAt(1001)));
  SymbolTreap again = base;
  again.insert(symbolAt(members.front()));
  EXPECT_TRUE(again.sameAs(base));
}

}  // namespace
}  // namespace zorv::compiler
