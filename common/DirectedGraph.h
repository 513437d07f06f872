#pragma once

#include <cstdint>
#include <deque>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/Hash.h"
#include "common/PointerMap.h"

namespace zorv::compiler {

// A directed graph over dense node ids 0, 1, 2, ... in the order of addNode().
// A deleted node's id stays allocated and is never given out again until
// clear(). Edges are sets: no parallel edges, no labels.
//
// The whole-graph algorithms visit ids and children in sorted order, so every
// order they produce is a fixed function of the graph; nodes that no edge
// orders keep the order in which they were added.
class DirectedGraphBase {
 public:
  using NodeId = unsigned int;
  using ChildSet = std::unordered_set<NodeId>;

  DirectedGraphBase() = default;
  DirectedGraphBase(const DirectedGraphBase&) = default;
  DirectedGraphBase(DirectedGraphBase&&) noexcept = default;
  DirectedGraphBase& operator=(const DirectedGraphBase&) = default;
  DirectedGraphBase& operator=(DirectedGraphBase&&) noexcept = default;
  virtual ~DirectedGraphBase() = default;

  NodeId addNode();
  // Removes the node and every edge into or out of it. The id must be alive.
  virtual void delNode(NodeId id);

  // Both ids must be alive; an existing edge stays single.
  void addEdge(NodeId from, NodeId to);
  void addEdges(const std::vector<std::pair<NodeId, NodeId>>& edges);
  bool hasEdge(NodeId from, NodeId to) const;
  void delEdge(NodeId from, NodeId to);

  // The alive ids in ascending order.
  std::vector<NodeId> nodesIdList() const;
  // The smallest alive id; 0 when none is alive.
  NodeId getFirstNodeId() const;
  // The largest alive id; when none is alive, the number of allocated ids
  // minus one (all ones when none was ever allocated).
  NodeId getLastNodeId() const;
  // Moves the children of `from` onto `to`; edges into `from` stay.
  void moveAllEdges(NodeId from, NodeId to);

  virtual void clear();

  const ChildSet& childNodes(NodeId id) const { return children[id]; }
  bool isAlive(NodeId id) const { return id < alive.size() && alive[id]; }
  uint32_t size() const { return aliveCount; }

  // Every alive id, each before all ids reachable from it, otherwise in
  // ascending order as far as a depth-first search allows. Raises internal
  // error 8 when the graph has a cycle.
  std::deque<NodeId> getTopSortedIds() const;
  // True when the graph has a directed cycle (a self-loop counts).
  bool hasCycle() const;
  // True when a path of at least one edge leads from the node back to itself. In a
  // graph that was acyclic before edges into `id` were added, this tells whether
  // those edges closed a cycle, looking only at what `id` reaches.
  bool isOnCycle(NodeId id) const;
  // Counts the edges added (and moved) so far: only added edges can close a cycle,
  // so a graph found acyclic stays so while this count stands.
  uint64_t getEdgeAdditions() const { return edgeAdditions; }
  // All strongly connected components, each alive id in exactly one; a
  // component comes after every component reachable from it.
  std::vector<std::unordered_set<NodeId>> getStronglyConnectedComponents() const;

 private:
  uint32_t aliveCount = 0;
  uint64_t edgeAdditions = 0;
  std::vector<bool> alive;
  std::vector<ChildSet> children;
};

namespace directed_graph_detail {

// The node ids of pointer values, by address: one multiply and usually one compare
// per lookup, against the buckets and list nodes of a hash map. A removed value keeps
// its slot with no node; the null pointer, which the map cannot hold, has a field.
template <typename T>
class AddressIndex {
 public:
  using NodeId = DirectedGraphBase::NodeId;
  static constexpr NodeId NONE = static_cast<NodeId>(-1);

  NodeId find(T value) const {
    if (value == nullptr) return nullId;
    const NodeId* id = ids.find(value);
    return id == nullptr ? NONE : *id;
  }
  void set(T value, NodeId id) {
    if (value == nullptr) {
      nullId = id;
    } else {
      ids.put(value, id);
    }
  }
  // Drops the value's node when it is `id`.
  void erase(T value, NodeId id) {
    if (find(value) == id) set(value, NONE);
  }
  void clear() {
    ids.clear();
    nullId = NONE;
  }

 private:
  common::PointerMap<std::remove_pointer_t<T>, NodeId> ids;
  NodeId nullId = NONE;
};

// The node ids of other values, in a hash map.
template <typename T, typename Hash>
class HashIndex {
 public:
  using NodeId = DirectedGraphBase::NodeId;
  static constexpr NodeId NONE = static_cast<NodeId>(-1);

  NodeId find(const T& value) const {
    auto found = ids.find(value);
    return found == ids.end() ? NONE : found->second;
  }
  void set(const T& value, NodeId id) { ids.insert_or_assign(value, id); }
  void erase(const T& value, NodeId id) {
    auto found = ids.find(value);
    if (found != ids.end() && found->second == id) ids.erase(found);
  }
  void clear() { ids.clear(); }

 private:
  std::unordered_map<T, NodeId, Hash> ids;
};

}  // namespace directed_graph_detail

// A directed graph whose nodes carry values (pointers stored and compared,
// never followed or owned). Add nodes through addNodeIfNotExist() or
// addNodesAndEdge() so that the value index stays complete.
template <typename T, typename Hash = common::DefaultHash<T>>
class DirectedGraph : public DirectedGraphBase {
 public:
  static constexpr NodeId NO_NODE = static_cast<NodeId>(-1);

  // The value's node id, or NO_NODE (-1) when it has none.
  NodeId getNodeId(const T& value) const { return index.find(value); }

  NodeId addNodeIfNotExist(const T& value) {
    const NodeId known = index.find(value);
    if (known != NO_NODE) {
      return known;
    }
    const NodeId id = addNode();
    if (values.size() <= id) {
      values.resize(static_cast<std::size_t>(id) + 1);
    }
    values[id] = value;
    index.set(value, id);
    return id;
  }

  // Gives a, then b, a node when it has none, then adds the edge a -> b.
  void addNodesAndEdge(const T& a, const T& b) {
    const NodeId from = addNodeIfNotExist(a);
    const NodeId to = addNodeIfNotExist(b);
    addEdge(from, to);
  }

  // The value of the id; the null value for a deleted node or an id without one.
  T getNodeValue(NodeId id) const { return id < values.size() ? values[id] : T{}; }

  void delNode(NodeId id) override {
    DirectedGraphBase::delNode(id);
    if (id < values.size()) {
      index.erase(values[id], id);
      values[id] = T{};
    }
  }

  void clear() override {
    DirectedGraphBase::clear();
    values.clear();
    index.clear();
  }

 private:
  // Pointers hashed as pointers are indexed by address.
  using Index = std::conditional_t<std::is_pointer_v<T> && std::is_same_v<Hash, common::DefaultHash<T>>,
                                   directed_graph_detail::AddressIndex<T>, directed_graph_detail::HashIndex<T, Hash>>;

  std::vector<T> values;
  Index index;
};

}  // namespace zorv::compiler
