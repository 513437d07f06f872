#include "common/DirectedGraph.h"

#include <algorithm>

#include "common/InternalError.h"

namespace zorv::compiler {

namespace {

using NodeId = DirectedGraphBase::NodeId;
constexpr NodeId UNVISITED = static_cast<NodeId>(-1);

// The children of a node in ascending (or descending) order, for a reproducible traversal.
std::vector<NodeId> sortedChildren(const DirectedGraphBase& graph, NodeId id, bool descending = false) {
  const auto& set = graph.childNodes(id);
  std::vector<NodeId> sorted(set.begin(), set.end());
  if (descending) {
    std::sort(sorted.rbegin(), sorted.rend());
  } else {
    std::sort(sorted.begin(), sorted.end());
  }
  return sorted;
}

// One node on the explicit stack of a depth-first search: the searches are
// iterative so that a long path cannot exhaust the call stack.
struct Frame {
  NodeId node;
  std::vector<NodeId> children;
  std::size_t next = 0;
};

enum Mark : uint8_t { NEW = 0, ON_PATH = 1, DONE = 2 };

}  // namespace

NodeId DirectedGraphBase::addNode() {
  const auto id = static_cast<NodeId>(children.size());
  alive.push_back(true);
  children.emplace_back();
  ++aliveCount;
  return id;
}

void DirectedGraphBase::delNode(NodeId id) {
  children[id].clear();
  for (auto& set : children) {
    set.erase(id);
  }
  alive[id] = false;
  --aliveCount;
}

void DirectedGraphBase::addEdge(NodeId from, NodeId to) {
  if (children[from].insert(to).second) {
    ++edgeAdditions;
  }
}

void DirectedGraphBase::addEdges(const std::vector<std::pair<NodeId, NodeId>>& edges) {
  for (const auto& [from, to] : edges) {
    addEdge(from, to);
  }
}

bool DirectedGraphBase::hasEdge(NodeId from, NodeId to) const { return children[from].count(to) != 0; }

void DirectedGraphBase::delEdge(NodeId from, NodeId to) { children[from].erase(to); }

std::vector<NodeId> DirectedGraphBase::nodesIdList() const {
  std::vector<NodeId> ids;
  ids.reserve(aliveCount);
  for (NodeId id = 0; id < alive.size(); ++id) {
    if (alive[id]) {
      ids.push_back(id);
    }
  }
  return ids;
}

NodeId DirectedGraphBase::getFirstNodeId() const {
  for (NodeId id = 0; id < alive.size(); ++id) {
    if (alive[id]) {
      return id;
    }
  }
  return 0;
}

NodeId DirectedGraphBase::getLastNodeId() const {
  for (auto id = static_cast<NodeId>(alive.size()); id > 0; --id) {
    if (alive[id - 1]) {
      return id - 1;
    }
  }
  return static_cast<NodeId>(alive.size()) - 1;
}

void DirectedGraphBase::moveAllEdges(NodeId from, NodeId to) {
  ++edgeAdditions;
  if (from == to) {
    children[from].clear();
  } else if (children[to].empty()) {
    std::swap(children[from], children[to]);
  } else {
    children[to].insert(children[from].begin(), children[from].end());
    children[from].clear();
  }
}

void DirectedGraphBase::clear() {
  aliveCount = 0;
  alive.clear();
  children.clear();
}

// Reverse finishing order of a depth-first search. Searches start at the
// largest id and take children from the largest, so that nodes which no edge
// orders come out in ascending id order, the order in which they were added.
std::deque<NodeId> DirectedGraphBase::getTopSortedIds() const {
  std::deque<NodeId> result;
  std::vector<Mark> marks(alive.size(), NEW);
  std::vector<Frame> stack;
  const std::vector<NodeId> ids = nodesIdList();
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    const NodeId start = *it;
    if (marks[start] != NEW) {
      continue;
    }
    marks[start] = ON_PATH;
    stack.push_back({start, sortedChildren(*this, start, true)});
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next < top.children.size()) {
        const NodeId child = top.children[top.next++];
        if (marks[child] == ON_PATH) {
          common::internalError("Internal Error 8: Cannot perform topological sort on graph with cycles.");
        }
        if (marks[child] == NEW) {
          marks[child] = ON_PATH;
          stack.push_back({child, sortedChildren(*this, child, true)});
        }
        continue;
      }
      result.push_front(top.node);
      marks[top.node] = DONE;
      stack.pop_back();
    }
  }
  return result;
}

// Whether a cycle exists does not depend on the order of the children: they are taken
// in the sets' order, without a sorted copy per node, and a node without children is
// done at once.
bool DirectedGraphBase::hasCycle() const {
  struct SetFrame {
    NodeId node;
    ChildSet::const_iterator next;
    ChildSet::const_iterator end;
  };
  std::vector<Mark> marks(alive.size(), NEW);
  std::vector<SetFrame> stack;
  for (NodeId start = 0; start < alive.size(); ++start) {
    if (!alive[start] || marks[start] != NEW) {
      continue;
    }
    marks[start] = ON_PATH;
    stack.push_back({start, children[start].begin(), children[start].end()});
    while (!stack.empty()) {
      SetFrame& top = stack.back();
      if (top.next == top.end) {
        marks[top.node] = DONE;
        stack.pop_back();
        continue;
      }
      const NodeId child = *top.next++;
      if (marks[child] == ON_PATH) {
        return true;
      }
      if (marks[child] != NEW) {
        continue;
      }
      if (children[child].empty()) {
        marks[child] = DONE;
        continue;
      }
      marks[child] = ON_PATH;
      stack.push_back({child, children[child].begin(), children[child].end()});
    }
  }
  return false;
}

bool DirectedGraphBase::isOnCycle(NodeId id) const {
  // A node without children, such as one just added under its owner, is on no cycle.
  if (children[id].empty()) {
    return false;
  }
  std::vector<bool> seen(alive.size(), false);
  std::vector<NodeId> pending(children[id].begin(), children[id].end());
  while (!pending.empty()) {
    const NodeId node = pending.back();
    pending.pop_back();
    if (node == id) {
      return true;
    }
    if (seen[node]) {
      continue;
    }
    seen[node] = true;
    pending.insert(pending.end(), children[node].begin(), children[node].end());
  }
  return false;
}

// Tarjan's algorithm.
std::vector<std::unordered_set<NodeId>> DirectedGraphBase::getStronglyConnectedComponents() const {
  std::vector<std::unordered_set<NodeId>> components;
  std::vector<NodeId> discovery(alive.size(), UNVISITED);
  std::vector<NodeId> low(alive.size(), UNVISITED);
  std::vector<bool> onStack(alive.size(), false);
  std::vector<NodeId> sccStack;
  NodeId counter = 0;
  std::vector<Frame> stack;

  auto enter = [&](NodeId v) {
    discovery[v] = low[v] = counter++;
    onStack[v] = true;
    sccStack.push_back(v);
    stack.push_back({v, sortedChildren(*this, v)});
  };

  for (NodeId start : nodesIdList()) {
    if (discovery[start] != UNVISITED) {
      continue;
    }
    enter(start);
    while (!stack.empty()) {
      Frame& top = stack.back();
      const NodeId v = top.node;
      if (top.next < top.children.size()) {
        const NodeId w = top.children[top.next++];
        if (discovery[w] == UNVISITED) {
          enter(w);  // low[v] is updated from low[w] when w's frame finishes
        } else if (onStack[w]) {
          low[v] = std::min(low[v], discovery[w]);
        }
        continue;
      }
      if (low[v] == discovery[v]) {
        std::unordered_set<NodeId> component;
        NodeId popped;
        do {
          popped = sccStack.back();
          sccStack.pop_back();
          onStack[popped] = false;
          component.insert(popped);
        } while (popped != v);
        components.push_back(std::move(component));
      }
      stack.pop_back();
      if (!stack.empty()) {
        const NodeId parent = stack.back().node;
        low[parent] = std::min(low[parent], low[v]);
      }
    }
  }
  return components;
}

}  // namespace zorv::compiler
