#pragma once

// The forward data-flow walk shared by the initialisation checks. Blocks are
// visited in reverse post-order from a start block. Jump edges into function
// start blocks may close cycles (recursive functions), so the walk repeats until
// no block's state changes, and only then makes a last pass that reports; a
// graph without such edges needs only the reporting pass.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "compiler/cfg/CfgGraph.h"

namespace zorv::compiler {

// Runs the passes, calling step(block, parents, report). `parents` (a
// std::span<const uint32_t>) are the block's predecessors whose state is
// already computed, in predecessor-list order (empty for the start block, which
// keeps the empty entry state); the step recomputes the block's state from them
// and from its instructions alone, and returns whether the state changed.
// `report` is set on the last pass only, which steps every reached block over
// the final states. The number of passes before the reporting one is bounded by
// the number of reached blocks plus two, so the walk always ends.
//
// `lastRead(parent)` is called before a step that is the last to read that
// parent's state, on the single pass of a graph without edges back, so that the
// caller can hand the state on instead of copying it and free it after the step.
template <class Step, class LastRead>
void runForwardFlow(const CfgGraph& graph, uint32_t start, Step&& step, LastRead&& lastRead) {
  if (graph.empty()) return;
  const CfgGraph::ReachedBlocks reached = graph.reachedInReversePostOrder(start);
  const CfgGraph::BlockOrder& order = reached.order;
  // Without an edge back to a block met earlier in the order, every block's
  // parents are final before the block is stepped: one pass that reports makes
  // exactly the steps of the last pass, and no other pass can change a state.
  const bool forwardOnly = [&] {
    std::vector<uint32_t> position(reached.parentsStart.size() - 1, 0);
    uint32_t next = 0;
    for (uint32_t block : order) position.at(block) = ++next;
    for (uint32_t block : order) {
      if (block == start) continue;
      for (uint32_t parent : reached.parentsOf(block)) {
        if (position[parent] >= position[block]) return false;
      }
    }
    return true;
  }();
  if (forwardOnly) {
    // The reads of each state still to come, one for each time it is listed as a parent.
    std::vector<uint32_t> readsLeft(reached.parentsStart.size() - 1, 0);
    for (uint32_t block : order) {
      if (block == start) continue;
      for (uint32_t parent : reached.parentsOf(block)) ++readsLeft[parent];
    }
    for (uint32_t block : order) {
      const std::span<const uint32_t> parents = block == start ? std::span<const uint32_t>() : reached.parentsOf(block);
      for (uint32_t parent : parents) {
        if (--readsLeft[parent] == 0) lastRead(parent);
      }
      step(block, parents, true);
    }
    return;
  }

  // A step's result follows from its block and its parents' states alone, so a
  // block none of whose parents changed since its last step keeps its state and
  // is not stepped again before the reporting pass. The times are step counts;
  // 0 is never.
  std::vector<uint64_t> steppedAt(reached.parentsStart.size() - 1, 0);
  std::vector<uint64_t> changedAt(steppedAt.size(), 0);
  uint64_t clock = 0;

  // The first pass leaves out predecessors met later in the order. A block's
  // first state counts as a change: the blocks that left it out take it in
  // from the second pass on.
  {
    std::vector<uint32_t> parents;
    for (uint32_t block : order) {
      parents.clear();
      if (block != start) {
        for (uint32_t parent : reached.parentsOf(block)) {
          if (steppedAt.at(parent) != 0) parents.push_back(parent);
        }
      }
      step(block, std::span<const uint32_t>(parents), false);
      steppedAt.at(block) = changedAt.at(block) = ++clock;
    }
  }
  // From the second pass on every reached block is computed, and the lists
  // hold reached predecessors only: each list is taken as it is.
  auto pass = [&](bool report) {
    bool changed = false;
    for (uint32_t block : order) {
      const std::span<const uint32_t> parents = block == start ? std::span<const uint32_t>() : reached.parentsOf(block);
      // A block is its own parent on a loop of one block, hence >=.
      const uint64_t last = steppedAt[block];
      if (!report &&
          std::none_of(parents.begin(), parents.end(), [&](uint32_t parent) { return changedAt[parent] >= last; })) {
        continue;
      }
      steppedAt[block] = ++clock;
      if (step(block, parents, report)) {
        changedAt[block] = clock;
        changed = true;
      }
    }
    return changed;
  };
  const size_t limit = order.size() + 2;
  for (size_t i = 0; i < limit && pass(false); ++i) {
  }
  pass(true);
}

template <class Step>
void runForwardFlow(const CfgGraph& graph, uint32_t start, Step&& step) {
  runForwardFlow(graph, start, std::forward<Step>(step), [](uint32_t) {});
}

// Sets of symbols for the flow states: vectors kept sorted by address. Only
// membership is ever read from them, never their order, so the address order
// reaches no output.
namespace flow_sets {

using Symbol = symbol_table::Symbol;
using Set = std::vector<Symbol*>;

inline bool contains(std::span<Symbol* const> set, Symbol* symbol) {
  return std::binary_search(set.begin(), set.end(), symbol, std::less<Symbol*>());
}

inline void insert(Set& set, Symbol* symbol) {
  const auto at = std::lower_bound(set.begin(), set.end(), symbol, std::less<Symbol*>());
  if (at == set.end() || *at != symbol) set.insert(at, symbol);
}

// Keeps the members of `set` that `other` holds too.
inline void intersect(Set& set, std::span<Symbol* const> other) {
  auto kept = set.begin();
  auto in = other.begin();
  for (Symbol* symbol : set) {
    while (in != other.end() && std::less<Symbol*>()(*in, symbol)) ++in;
    if (in == other.end()) break;
    if (*in == symbol) *kept++ = symbol;
  }
  set.erase(kept, set.end());
}

// Adds the members of `other`; `scratch` is a buffer the caller keeps to spare
// an allocation per call.
inline void unite(Set& set, std::span<Symbol* const> other, Set& scratch) {
  if (other.empty()) return;
  scratch.clear();
  std::set_union(set.begin(), set.end(), other.begin(), other.end(), std::back_inserter(scratch), std::less<Symbol*>());
  set.swap(scratch);
}

}  // namespace flow_sets

}  // namespace zorv::compiler
