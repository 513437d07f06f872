/*
 * Keeps disjoint sets as a forest in one vector: an id is an index, and a root is its own parent.
 * Ids must come from newNodeId, as lookups do not check their range.
 */
#include "common/UnionFind.h"

namespace zorv::compiler {

UnionFindBase::NodeId UnionFindBase::newNodeId() {
  const auto id = static_cast<NodeId>(subsets.size());
  subsets.push_back({id, 0});
  return id;
}

UnionFindBase::NodeId UnionFindBase::findRoot(NodeId id) const {
  while (subsets[id].parent != id) {
    id = subsets[id].parent;
  }
  return id;
}

bool UnionFindBase::connected(NodeId a, NodeId b) const { return findRoot(a) == findRoot(b); }

void UnionFindBase::join(NodeId a, NodeId b) {
  const NodeId ra = findRoot(a);
  const NodeId rb = findRoot(b);
  if (subsets[ra].rank < subsets[rb].rank) {
    subsets[ra].parent = rb;
  } else if (subsets[ra].rank == subsets[rb].rank) {
    // If both roots are the same node, it stays its own parent and so remains a root.
    subsets[ra].parent = rb;
    ++subsets[rb].rank;
  } else {
    subsets[rb].parent = ra;
  }
}

void UnionFindBase::clear() { subsets.clear(); }

}  // namespace zorv::compiler
