/*
 * Checks the directed graph containers of common/DirectedGraph.h, both the plain one that knows
 * nodes by number and the template that maps values to them. Two helpers build a graph from an
 * edge list and bring its components into a comparable form; the tests then compare cycle search,
 * topological order, components and edge editing with answers worked out by hand. One test draws
 * small random graphs and checks the same algorithms against a brute-force reachability table.
 * Expected ids rest on one rule throughout: a new graph numbers its nodes from 0 in the order they
 * are added.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/DirectedGraph.h"
#include "common/InternalError.h"

namespace zorv::compiler {
namespace {

using Ids = std::vector<unsigned>;
using Edges = std::vector<std::pair<unsigned, unsigned>>;

// Nodes get the ids 0 to nodes - 1, so the edge lists can name them by number; an edge must stay
// below that bound.
DirectedGraphBase graphOf(unsigned nodes, const Edges& edges) {
  DirectedGraphBase graph;
  for (unsigned i = 0; i < nodes; ++i) {
    graph.addNode();
  }
  graph.addEdges(edges);
  return graph;
}

// Components as sorted id lists, in the order the graph returns them.
std::vector<Ids> componentsOf(const DirectedGraphBase& graph) {
  std::vector<Ids> result;
  for (const auto& set : graph.getStronglyConnectedComponents()) {
    Ids ids(set.begin(), set.end());
    // Sorting inside a component makes the comparison independent of the set's iteration order.
    // The order of the components themselves is left alone, because tests check it.
    std::sort(ids.begin(), ids.end());
    result.push_back(ids);
  }
  return result;
}

// A node lies on a cycle when a path of one edge or more leads back to it; only
// added edges move the addition count (a repeated edge adds nothing).
TEST(DirectedGraphTest, NodeOnACycleAndEdgeAdditions) {
  const struct {
    const char* name;
    unsigned nodes;
    Edges edges;
    unsigned node;
    bool onCycle;
  } cases[] = {
      {"no edges", 2, {}, 0, false},
      {"self-loop", 2, {{1, 1}}, 1, true},
      {"two-node cycle", 3, {{0, 1}, {1, 0}, {1, 2}}, 1, true},
      {"reaches a cycle it is not on", 4, {{0, 1}, {1, 2}, {2, 1}}, 0, false},
      {"long cycle through a diamond", 5, {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, 4}, {4, 0}}, 0, true},
      {"only reached by the cycle", 4, {{1, 2}, {2, 1}, {2, 3}}, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto graph = graphOf(c.nodes, c.edges);
    EXPECT_EQ(graph.isOnCycle(c.node), c.onCycle);
    // Holds because no row repeats an edge; a self-loop counts as one addition.
    EXPECT_EQ(graph.getEdgeAdditions(), c.edges.size());
  }
  auto graph = graphOf(2, {{0, 1}});
  graph.addEdge(0, 1);
  EXPECT_EQ(graph.getEdgeAdditions(), 1u);
}

// A graph has a cycle when any of its nodes lies on one, wherever the search starts;
// a deleted node's edges no longer close one.
TEST(DirectedGraphTest, CycleAnywhereInTheGraph) {
  // In the "finished branch" row, node 1 is reached both from 0 and through 3. A search that took
  // every node seen before for a cycle would wrongly report one there.
  const struct {
    const char* name;
    unsigned nodes;
    Edges edges;
    std::vector<unsigned> deleted;
    bool cyclic;
  } cases[] = {
      {"no nodes", 0, {}, {}, false},
      {"no edges", 3, {}, {}, false},
      {"self-loop on the last node", 3, {{0, 1}, {2, 2}}, {}, true},
      {"diamond", 4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, {}, false},
      {"cycle behind a diamond", 6, {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, 4}, {4, 5}, {5, 3}}, {}, true},
      {"cycle among later nodes only", 5, {{0, 1}, {3, 4}, {4, 2}, {2, 3}}, {}, true},
      {"edge back to a finished branch", 4, {{0, 1}, {1, 2}, {0, 3}, {3, 1}}, {}, false},
      {"cycle broken by a deleted node", 4, {{0, 1}, {1, 2}, {2, 0}, {2, 3}}, {1}, false},
      {"long chain", 200, {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Edges edges = c.edges;
    // The long chain is too long to write out in the table, so its row is recognised by having no
    // edges and more than 100 nodes. It gets the 199 edges 0 -> 1 up to 198 -> 199, while the
    // three-node row stays without edges.
    if (edges.empty() && c.nodes > 100) {
      for (unsigned i = 0; i + 1 < c.nodes; ++i) edges.emplace_back(i, i + 1);
    }
    auto graph = graphOf(c.nodes, edges);
    for (unsigned id : c.deleted) graph.delNode(id);
    EXPECT_EQ(graph.hasCycle(), c.cyclic);
    if (!c.cyclic) {
      // Without a cycle the sort must succeed and return as many ids as the graph has nodes, also
      // after a deletion.
      EXPECT_EQ(graph.getTopSortedIds().size(), graph.size());
    }
  }
}

TEST(DirectedGraphTest, TopologicalOrderAndCycles) {
  auto graph = graphOf(3, {{0, 1}, {1, 2}, {0, 2}});
  EXPECT_FALSE(graph.hasCycle());
  EXPECT_EQ(graph.getTopSortedIds(), (std::deque<unsigned>{0, 1, 2}));

  // The graph has already been searched and sorted, so an answer kept from before this edge would
  // show up here.
  graph.addEdge(2, 0);
  EXPECT_TRUE(graph.hasCycle());
  // Caught by hand instead of with EXPECT_THROW because the message text is checked as well.
  try {
    graph.getTopSortedIds();
    ADD_FAILURE() << "no exception";
  } catch (const common::InternalError& e) {
    EXPECT_STREQ(e.what(), "Internal Error 8: Cannot perform topological sort on graph with cycles.");
  }

  auto selfLoop = graphOf(4, {{0, 1}});
  EXPECT_FALSE(selfLoop.hasCycle());
  selfLoop.addEdge(3, 3);
  EXPECT_TRUE(selfLoop.hasCycle());
  // 1 comes before 0 because 0 leads to it. Nodes 2 and 3 follow in id order, and the self-loop
  // leaves 3 a component of its own.
  EXPECT_EQ(componentsOf(selfLoop), (std::vector<Ids>{{1}, {0}, {2}, {3}}));
}

TEST(DirectedGraphTest, EveryEdgeGoesForwardInTheTopologicalOrder) {
  // Ids added in an order unrelated to the dependencies.
  const Edges edges{{5, 0}, {5, 2}, {4, 0}, {4, 1}, {2, 3}, {3, 1}, {6, 5}};
  const auto graph = graphOf(7, edges);
  const auto order = graph.getTopSortedIds();
  ASSERT_EQ(order.size(), 7u);
  std::map<unsigned, size_t> position;
  for (size_t i = 0; i < order.size(); ++i) {
    position[order[i]] = i;
  }
  // The map holds one entry per id, so seven entries from an order of length seven mean that no id
  // was repeated.
  ASSERT_EQ(position.size(), 7u);
  for (const auto& [from, to] : edges) {
    EXPECT_LT(position[from], position[to]) << from << " -> " << to;
  }

  // Nodes that no edge orders keep the order in which they were added.
  EXPECT_EQ(graphOf(4, {}).getTopSortedIds(), (std::deque<unsigned>{0, 1, 2, 3}));
  // Only 0 has to move: it goes directly behind 2 and still ahead of 3.
  EXPECT_EQ(graphOf(4, {{2, 0}}).getTopSortedIds(), (std::deque<unsigned>{1, 2, 0, 3}));
  EXPECT_EQ(graphOf(3, {{0, 1}, {0, 2}}).getTopSortedIds(), (std::deque<unsigned>{0, 1, 2}));
}

TEST(DirectedGraphTest, ComponentsComeAfterEverythingReachableFromThem) {
  EXPECT_EQ(componentsOf(graphOf(3, {{0, 1}, {1, 0}, {1, 2}})), (std::vector<Ids>{{2}, {0, 1}}));

  // Two cycles linked one way, a tail, and an isolated node.
  const auto graph = graphOf(7, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 3}, {4, 5}});
  // 5 is reachable from {3, 4}, which is reachable from {0, 1, 2}, so the list runs against the
  // edges. No edge orders 6; it comes last.
  EXPECT_EQ(componentsOf(graph), (std::vector<Ids>{{5}, {3, 4}, {0, 1, 2}, {6}}));
  EXPECT_TRUE(componentsOf(DirectedGraphBase()).empty());
}

// Random small graphs, some nodes deleted, checked against reachability
// computed by brute force.
TEST(DirectedGraphTest, AlgorithmsAgreeWithReachabilityOnRandomGraphs) {
  // The fixed seed makes a failing round number reproducible with the same build.
  std::mt19937 rng(2024);
  for (int round = 0; round < 500; ++round) {
    const unsigned n = 1 + rng() % 8;
    DirectedGraphBase graph;
    for (unsigned i = 0; i < n; ++i) {
      graph.addNode();
    }
    // Between 0 and 2n edges, with self-loops and repeated edges possible.
    const unsigned edgeCount = rng() % (2 * n + 1);
    for (unsigned e = 0; e < edgeCount; ++e) {
      graph.addEdge(rng() % n, rng() % n);
    }
    if (n > 2 && rng() % 3 == 0) {
      graph.delNode(rng() % n);
    }
    // Live ids only. The table below is still sized by n, because deleting a node does not
    // renumber the others.
    const Ids ids = graph.nodesIdList();

    // reach[a][b]: a path of one or more edges leads from a to b.
    std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
    for (unsigned a : ids) {
      for (unsigned b : graph.childNodes(a)) {
        reach[a][b] = true;
      }
    }
    // Transitive closure: after the pass for k, reach knows each path whose inner nodes are among
    // the ids passed so far. k must therefore be the outermost loop. The diagonal starts without
    // the trivial empty path, so reach[a][a] ends up true only for a node on a cycle.
    for (unsigned k : ids) {
      for (unsigned a : ids) {
        for (unsigned b : ids) {
          if (reach[a][k] && reach[k][b]) {
            reach[a][b] = true;
          }
        }
      }
    }
    bool cyclic = false;
    for (unsigned a : ids) {
      cyclic = cyclic || reach[a][a];
    }
    ASSERT_EQ(graph.hasCycle(), cyclic) << "round " << round;

    const auto components = graph.getStronglyConnectedComponents();
    std::map<unsigned, size_t> componentOf;
    for (size_t c = 0; c < components.size(); ++c) {
      for (unsigned id : components[c]) {
        // emplace fails for an id already present, which catches a node listed in two components.
        // The size check after the loop catches a missing one.
        ASSERT_TRUE(componentOf.emplace(id, c).second) << "round " << round;
      }
    }
    ASSERT_EQ(componentOf.size(), ids.size()) << "round " << round;
    for (unsigned a : ids) {
      for (unsigned b : ids) {
        // a == b is needed because a node on no cycle does not reach itself, yet shares its own
        // component.
        const bool together = a == b || (reach[a][b] && reach[b][a]);
        ASSERT_EQ(componentOf[a] == componentOf[b], together) << "round " << round;
        // A one-way path from a to b means that b's component must be listed earlier.
        if (reach[a][b] && !together) {
          ASSERT_GT(componentOf[a], componentOf[b]) << "round " << round;
        }
      }
    }

    if (cyclic) {
      ASSERT_THROW(graph.getTopSortedIds(), common::InternalError);
      continue;
    }
    const auto order = graph.getTopSortedIds();
    // Equal sets together with equal lengths rule out missing, foreign and repeated ids.
    ASSERT_EQ(std::set<unsigned>(order.begin(), order.end()), std::set<unsigned>(ids.begin(), ids.end()));
    ASSERT_EQ(order.size(), ids.size());
    for (size_t i = 0; i < order.size(); ++i) {
      for (size_t j = i + 1; j < order.size(); ++j) {
        // Tested on the closure, so indirect paths from a later node back to an earlier one count
        // too.
        ASSERT_FALSE(reach[order[j]][order[i]]) << "round " << round;
      }
    }
  }
}

TEST(DirectedGraphTest, LongChainsDoNotExhaustTheStack) {
  const unsigned n = 200000;
  DirectedGraphBase graph;
  for (unsigned i = 0; i < n; ++i) {
    graph.addNode();
  }
  // The head of the chain is n - 1, and a search from there goes 200000 nodes deep; recursion with
  // a frame per node could overflow the stack. Stopping at i > 0 keeps i - 1 from wrapping.
  for (unsigned i = n - 1; i > 0; --i) {
    graph.addEdge(i, i - 1);  // the chain runs against the id order
  }
  EXPECT_FALSE(graph.hasCycle());
  const auto order = graph.getTopSortedIds();
  ASSERT_EQ(order.size(), n);
  EXPECT_EQ(order.front(), n - 1);
  EXPECT_EQ(order.back(), 0u);
  EXPECT_EQ(graph.getStronglyConnectedComponents().size(), n);
  // Closes the chain into one ring, so the component count drops from n to 1.
  graph.addEdge(0, n - 1);
  EXPECT_TRUE(graph.hasCycle());
  EXPECT_EQ(graph.getStronglyConnectedComponents().size(), 1u);
}

TEST(DirectedGraphTest, DeletedNodesKeepTheirIds) {
  auto graph = graphOf(3, {{0, 1}, {1, 2}});
  graph.delNode(1);
  EXPECT_FALSE(graph.hasEdge(0, 1));
  EXPECT_TRUE(graph.childNodes(1).empty());
  EXPECT_EQ(graph.nodesIdList(), (Ids{0, 2}));
  // The freed id 1 is not handed out again; the next id is 3 although only two nodes are left.
  EXPECT_EQ(graph.addNode(), 3u);
  EXPECT_EQ(graph.getTopSortedIds().size(), 3u);
  EXPECT_EQ(componentsOf(graph).size(), 3u);

  DirectedGraphBase empty;
  EXPECT_EQ(empty.getFirstNodeId(), 0u);
  EXPECT_EQ(empty.getLastNodeId(), 0xFFFFFFFFu);
  EXPECT_TRUE(empty.getTopSortedIds().empty());
  EXPECT_FALSE(empty.hasCycle());

  auto three = graphOf(3, {});
  // The first and last id skip deleted nodes at either end. Once all three are deleted, the
  // answers are 0 and 2 again, the full range of ids given out.
  three.delNode(0);
  EXPECT_EQ(three.getFirstNodeId(), 1u);
  EXPECT_EQ(three.getLastNodeId(), 2u);
  three.delNode(2);
  EXPECT_EQ(three.getLastNodeId(), 1u);
  three.delNode(1);
  EXPECT_EQ(three.getFirstNodeId(), 0u);
  EXPECT_EQ(three.getLastNodeId(), 2u);

  // Unlike deleting each node, clear() starts the numbering over at 0.
  three.clear();
  EXPECT_EQ(three.addNode(), 0u);
  EXPECT_EQ(three.size(), 1u);
}

TEST(DirectedGraphTest, EdgeEditing) {
  auto graph = graphOf(4, {{0, 1}, {0, 1}, {0, 2}});
  EXPECT_EQ(graph.childNodes(0).size(), 2u);
  graph.delEdge(0, 2);
  // There is no such edge, so this must change nothing.
  graph.delEdge(0, 3);
  EXPECT_EQ(graph.childNodes(0), (std::unordered_set<unsigned>{1}));

  // Onto a node without children: the sets are exchanged.
  graph.moveAllEdges(0, 3);
  EXPECT_TRUE(graph.childNodes(0).empty());
  EXPECT_EQ(graph.childNodes(3), (std::unordered_set<unsigned>{1}));

  // Onto a node with children: their union, and the source loses its own.
  graph.addEdges({{0, 2}, {0, 1}});
  graph.moveAllEdges(0, 3);
  EXPECT_TRUE(graph.childNodes(0).empty());
  EXPECT_EQ(graph.childNodes(3), (std::unordered_set<unsigned>{1, 2}));

  graph.addEdge(1, 3);  // edges into the source stay where they are
  // Node 2 is itself a child of 3, so it takes over {1, 2} and gains an edge to itself.
  graph.moveAllEdges(3, 2);
  EXPECT_TRUE(graph.hasEdge(1, 3));
  EXPECT_EQ(graph.childNodes(2), (std::unordered_set<unsigned>{1, 2}));

  // With source and target the same, the rule that the source loses its edges wins.
  graph.moveAllEdges(2, 2);
  EXPECT_TRUE(graph.childNodes(2).empty());
}

// The graphs below hold pointers to these, so two symbols are told apart by address and not by
// name.
struct Sym {
  std::string name;
};

TEST(DirectedGraphTest, ValuesMapToNodes) {
  Sym x{"x"}, y{"y"}, z{"z"};
  DirectedGraph<Sym*> graph;
  EXPECT_EQ(graph.getNodeId(&x), static_cast<unsigned>(-1));
  graph.addNodesAndEdge(&x, &y);
  EXPECT_EQ(graph.getNodeId(&x), 0u);
  EXPECT_EQ(graph.getNodeId(&y), 1u);
  EXPECT_TRUE(graph.hasEdge(0, 1));
  EXPECT_EQ(graph.addNodeIfNotExist(&y), 1u);
  EXPECT_EQ(graph.getNodeValue(1), &y);

  // The same value on both sides makes one node with a self-loop, which is why the size becomes 3
  // and not 4.
  graph.addNodesAndEdge(&z, &z);
  EXPECT_EQ(graph.getNodeId(&z), 2u);
  EXPECT_TRUE(graph.hasEdge(2, 2));
  EXPECT_EQ(graph.size(), 3u);

  graph.delNode(1);
  EXPECT_EQ(graph.getNodeValue(1), nullptr);
  EXPECT_EQ(graph.getNodeId(&y), static_cast<unsigned>(-1));
  // Added again after its deletion, y gets a new id instead of its old 1.
  EXPECT_EQ(graph.addNodeIfNotExist(&y), 3u);

  DirectedGraph<Sym*> copy(graph);
  graph.clear();
  EXPECT_EQ(graph.getNodeId(&x), static_cast<unsigned>(-1));
  EXPECT_EQ(graph.addNodeIfNotExist(&z), 0u);
  EXPECT_EQ(copy.getNodeId(&z), 2u);
  EXPECT_EQ(copy.getNodeValue(3), &y);
}

// The index from values to nodes, by address for pointers and by hash otherwise: the
// null pointer is a value like any other, a deleted node's value has no node until it
// is added again, a copy keeps its own index, and clear() forgets every value. Each
// step is an add (+), a delete (-) or a look-up (?) of a value with the id expected.
template <class T>
void checkValueIndex(const std::vector<T>& values) {
  // Needs at least three distinct values. Value 1 goes from id 1 to 3 and value 0 from id 0 to 4,
  // while value 2 keeps id 2 throughout. For a delete, the id names the node to remove.
  const struct {
    char op;
    size_t value;
    unsigned id;
  } steps[] = {
      {'?', 0, static_cast<unsigned>(-1)},
      {'+', 0, 0},
      {'+', 1, 1},
      {'+', 0, 0},
      {'+', 2, 2},
      {'?', 1, 1},
      {'-', 1, 1},
      {'?', 1, static_cast<unsigned>(-1)},
      {'?', 2, 2},
      {'+', 1, 3},
      {'-', 0, 0},
      {'?', 0, static_cast<unsigned>(-1)},
      {'+', 0, 4},
      {'?', 1, 3},
  };
  DirectedGraph<T> graph;
  size_t at = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "step " << at++ << " " << step.op << step.value);
    const T& value = values[step.value];
    switch (step.op) {
      case '+':
        EXPECT_EQ(graph.addNodeIfNotExist(value), step.id);
        EXPECT_EQ(graph.getNodeValue(step.id), value);
        break;
      case '-':
        graph.delNode(step.id);
        // A deleted node reads as T{}, which for pointers is also what a node holding null reads
        // as; only the look-up from value to id tells the two apart.
        EXPECT_EQ(graph.getNodeValue(step.id), T{});
        break;
      default:
        EXPECT_EQ(graph.getNodeId(value), step.id);
    }
  }
  DirectedGraph<T> copy(graph);
  graph.clear();
  for (const T& value : values) EXPECT_EQ(graph.getNodeId(value), DirectedGraph<T>::NO_NODE);
  // The ids left at the end of the steps, read from the copy after the original was cleared.
  EXPECT_EQ(copy.getNodeId(values[0]), 4u);
  EXPECT_EQ(copy.getNodeId(values[1]), 3u);
  EXPECT_EQ(copy.getNodeId(values[2]), 2u);
  EXPECT_EQ(graph.addNodeIfNotExist(values[2]), 0u);
}

TEST(DirectedGraphTest, ValueIndexOfPointersAndOfOtherValues) {
  Sym x{"x"}, y{"y"};
  {
    SCOPED_TRACE("pointers with the null one");
    checkValueIndex<Sym*>({nullptr, &x, &y});
  }
  {
    SCOPED_TRACE("strings");
    checkValueIndex<std::string>({"", "x", "y"});
  }
  // Many pointers: the index grows past its first room and keeps every id.
  std::vector<Sym> many(1000);
  DirectedGraph<const Sym*> graph;
  // The vector no longer changes size, so the addresses stay valid, and symbol i gets id i.
  for (const Sym& sym : many) graph.addNodeIfNotExist(&sym);
  for (unsigned i = 0; i < many.size(); i += 2) graph.delNode(i);
  for (unsigned i = 0; i < many.size(); ++i) {
    // Odd symbols must keep their ids although every second entry around them was removed from the
    // index.
    EXPECT_EQ(graph.getNodeId(&many[i]), i % 2 == 0 ? DirectedGraph<const Sym*>::NO_NODE : i) << i;
  }
}

}  // namespace
}  // namespace zorv::compiler
