/*
 * Runs DirectedGraph and UnionFind with raw pointers to symbols and classes as node values. The
 * containers get bare addresses, so the shared_ptrs in each test must stay alive while nodes are
 * read back. Queries go through ids: a pointer is turned into its id, or an id back into its
 * pointer.
 */
#include <gtest/gtest.h>

#include "symbol_table/Scope.h"
#include "symbol_table/SymbolContainers.h"

namespace zorv::symbol_table {
namespace {

using compiler::DirectedGraph;
using compiler::UnionFind;
using Kind = Symbol::Kind;

// Symbols as the dependency graph holds them: by address, ids in the order they were added.
TEST(SymbolContainersTest, DependencyGraphOrdersSymbolsAlongItsEdges) {
  std::vector<std::shared_ptr<Symbol>> symbols;
  for (int i = 0; i < 4; ++i)
    symbols.push_back(std::make_shared<Symbol>(Kind::TYPED, nullptr, "s" + std::to_string(i)));
  DirectedGraph<Symbol*> graph;
  graph.addNodesAndEdge(symbols[2].get(), symbols[0].get());
  graph.addNodeIfNotExist(symbols[3].get());
  graph.addNodesAndEdge(symbols[1].get(), symbols[2].get());

  // Each name has two characters, so four sorted nodes give length 8. The edges s2 to s0 and s1 to
  // s2 fix s1, s2, s0; the edgeless s3 may fall anywhere.
  std::string order;
  for (auto id : graph.getTopSortedIds()) order += graph.getNodeValue(id)->fqn;
  EXPECT_EQ(order.size(), 8u);
  EXPECT_LT(order.find("s1"), order.find("s2"));
  EXPECT_LT(order.find("s2"), order.find("s0"));
  // The first edge uses up ids 0 and 1, so s3 gets 2 despite being last in the vector.
  EXPECT_EQ(graph.getNodeId(symbols[3].get()), 2u);
  EXPECT_EQ(graph.getNodeId(nullptr), DirectedGraph<Symbol*>::NO_NODE);
}

// class A : B {} class B : A {} class C : A {}
TEST(SymbolContainersTest, InheritanceGraphFindsTheCycle) {
  std::vector<std::shared_ptr<Class>> classes;
  for (int i = 0; i < 3; ++i) classes.push_back(std::make_shared<Class>(nullptr, Scope::createLonelyScope()));
  DirectedGraph<Struct*> graph;
  graph.addNodesAndEdge(classes[0].get(), classes[1].get());
  graph.addNodesAndEdge(classes[1].get(), classes[0].get());
  graph.addNodesAndEdge(classes[2].get(), classes[0].get());
  EXPECT_TRUE(graph.hasCycle());
  size_t cycles = 0;
  for (const auto& component : graph.getStronglyConnectedComponents()) {
    // C points into the cycle but nothing leads back to it, so it forms a component of one.
    if (component.size() < 2) continue;
    ++cycles;
    EXPECT_EQ(component.count(graph.getNodeId(classes[0].get())), 1u);
    EXPECT_EQ(component.count(graph.getNodeId(classes[1].get())), 1u);
  }
  EXPECT_EQ(cycles, 1u);
}

TEST(SymbolContainersTest, UnionFindConnectsJoinedClasses) {
  auto a = std::make_shared<Symbol>(Kind::CLASS, nullptr);
  auto b = std::make_shared<Symbol>(Kind::CLASS, nullptr);
  auto c = std::make_shared<Symbol>(Kind::CLASS, nullptr);
  UnionFind<Symbol*> casts;
  const auto ia = casts.addNodeIfNotExist(a.get());
  const auto ib = casts.addNodeIfNotExist(b.get());
  const auto ic = casts.addNodeIfNotExist(c.get());
  // Adding a known pointer again must return its existing id.
  EXPECT_EQ(casts.addNodeIfNotExist(a.get()), ia);
  casts.join(ia, ib);
  EXPECT_TRUE(casts.connected(ia, ib));
  EXPECT_FALSE(casts.connected(ia, ic));
  EXPECT_EQ(casts.getValue(ic), c.get());
}

}  // namespace
}  // namespace zorv::symbol_table
