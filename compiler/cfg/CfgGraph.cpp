/*
 * Freezes what a builder collected into flat arrays, walks the blocks reachable from a start block
 * and prints the graph as text. Successors of all blocks share one array, cut into ranges by a
 * table of start offsets; the walk and the printer both read edges through it. The walk returns
 * the blocks in reverse post-order together with the parents it met, grouped in the same offset
 * style.
 */
#include "compiler/cfg/CfgGraph.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "compiler/cfg/CfgGraphBuilder.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

// An instruction keeps its type in the low bits of its symbol's address.
static_assert(alignof(symbol_table::Symbol) >= 8);
static_assert(sizeof(CfgGraph::Instruction) == 8);

// ---- CfgGraph ----

CfgGraph::CfgGraph(Builder&& builder) : pool(std::move(builder.pool)), runs(std::move(builder.runs)) {
  // The pool and the runs have already been moved out; the blocks and edges read below are still
  // in the builder and must stay there until the loop ends.
  const std::size_t count = builder.blocks.size();
  // Each block's edges, sorted with the duplicates dropped.
  firstRuns.reserve(count);
  blockFlags.assign(count, 0);
  successorsStart.reserve(count + 1);
  successors.reserve(builder.edgePool.size());
  // One entry more than there are blocks, so block id owns the range from entry id up to entry id
  // + 1, even when it is empty. Edges 0 to 2, 1, 2 and 1 to 2 in a graph of three blocks give
  // successors 1, 2, 2 and starts 0, 2, 3, 3.
  successorsStart.push_back(0);
  for (uint32_t id = 0; id < count; ++id) {
    const Builder::BlockEntry& block = builder.blocks[id];
    firstRuns.push_back(block.firstRun);
    blockFlags[id] = static_cast<uint8_t>((block.functionStart ? FUNCTION_START : 0) | (block.replay ? REPLAY : 0));
    const auto first = successors.end() - successors.begin();
    for (uint32_t edge = block.firstEdge; edge != Builder::NO_EDGE; edge = builder.edgePool[edge].next) {
      successors.push_back(builder.edgePool[edge].to);
    }
    // Most blocks have one or two successors: those need no call to sort.
    const auto found = successors.end() - successors.begin() - first;
    if (found == 2) {
      uint32_t& a = successors[static_cast<size_t>(first)];
      uint32_t& b = successors.back();
      if (a == b) {
        successors.pop_back();
      } else if (b < a) {
        std::swap(a, b);
      }
    } else if (found > 2) {
      std::sort(successors.begin() + first, successors.end());
      successors.erase(std::unique(successors.begin() + first, successors.end()), successors.end());
    }
    // Taken after the duplicates are gone, since this offset is also where the next block's range
    // begins.
    successorsStart.push_back(static_cast<uint32_t>(successors.size()));
  }
  builder.release();
}

CfgGraph::CfgGraph(CfgGraph&&) noexcept = default;
CfgGraph& CfgGraph::operator=(CfgGraph&&) noexcept = default;
CfgGraph::~CfgGraph() = default;

// An explicit stack instead of recursion, so that deep graphs cannot exhaust the
// call stack.
class CfgGraph::ReversePostOrderVisitor {
 public:
  enum class Action : uint32_t { VISIT = 0, EMIT = 1 };

  explicit ReversePostOrderVisitor(const CfgGraph& graph)
      : graph(graph), size(graph.firstRuns.size()), visited(size, 0), emitted(size, 0) {
    metEdges.reserve(graph.successors.size());
    order.reserve(size);
  }

  ReachedBlocks run(uint32_t start) {
    // A start outside the graph, as any is in an empty one, leaves the order empty and every
    // parent list empty.
    if (start < visited.size()) stack.emplace_back(start, Action::VISIT);
    while (!stack.empty()) {
      // Copied, not referenced: the entry is popped at once and traverse pushes onto the same
      // stack.
      const auto [id, action] = stack.back();
      stack.pop_back();
      if (action == Action::EMIT) {
        if (emitted[id] == 0) {
          emitted[id] = 1;
          order.push_back(id);
        }
      } else {
        traverse(id);
      }
    }
    // Blocks were emitted after their descendants; reversed, a block precedes its successors
    // except along edges that close a cycle.
    std::reverse(order.begin(), order.end());
    // The met edges grouped by their target block, each group in meeting order.
    ReachedBlocks reached;
    reached.order = std::move(order);
    reached.parentsStart.assign(size + 1, 0);
    // A counting sort by child: counts go one slot up, so the running sum turns them into start
    // offsets. Met edges (1,0), (2,0), (3,2), (3,1) in four blocks give starts 0, 0, 1, 2, 4 and
    // parents 0, 0, 2, 1.
    for (const auto& [child, parent] : metEdges) ++reached.parentsStart[child + 1];
    for (std::size_t i = 1; i <= size; ++i) reached.parentsStart[i] += reached.parentsStart[i - 1];
    reached.parents.resize(metEdges.size());
    // Write positions, advanced per child, so that the start offsets themselves stay intact.
    std::vector<uint32_t> next(reached.parentsStart.begin(), reached.parentsStart.end() - 1);
    for (const auto& [child, parent] : metEdges) reached.parents[next[child]++] = parent;
    return reached;
  }

 private:
  void traverse(uint32_t id) {
    // A block is marked when popped, not when pushed, so it can wait on the stack several times;
    // the later entries end here.
    if (visited[id] != 0) return;
    visited[id] = 1;
    // Pushed below the children, so it surfaces only once everything they lead to has been
    // handled.
    if (emitted[id] == 0) stack.emplace_back(id, Action::EMIT);
    const uint32_t* child = graph.successors.data() + graph.successorsStart[id];
    const uint32_t* end = graph.successors.data() + graph.successorsStart[id + 1];
    for (; child != end; ++child) {
      // Recorded even when the child was visited before, so edges closing a loop and self-loops
      // count as parents too.
      metEdges.emplace_back(*child, id);
      // Children are pushed in ascending order and popped in descending order, so after the
      // reversal lower ids tend to come first: 0 to 1 and 2, both to 3, yields 0, 1, 2, 3.
      if (visited[*child] == 0) stack.emplace_back(*child, Action::VISIT);
    }
  }

  const CfgGraph& graph;
  std::size_t size;
  std::vector<uint8_t> visited;
  std::vector<uint8_t> emitted;
  std::vector<std::pair<uint32_t, Action>> stack;
  std::vector<std::pair<uint32_t, uint32_t>> metEdges;  // (child, parent)
  BlockOrder order;
};

CfgGraph::ReachedBlocks CfgGraph::reachedInReversePostOrder(uint32_t start) const {
  return ReversePostOrderVisitor(*this).run(start);
}

// Copies the grouped parents into one list per block, indexed by block id and not by position in
// the order. Unreached blocks get an empty list and do not appear as parents.
std::pair<CfgGraph::BlockOrder, std::vector<CfgGraph::ParentsIdList>> CfgGraph::toReversePostOrder(
    uint32_t start) const {
  ReachedBlocks reached = reachedInReversePostOrder(start);
  std::vector<ParentsIdList> parents(reached.parentsStart.size() - 1);
  for (uint32_t id = 0; id < parents.size(); ++id) {
    const std::span<const uint32_t> list = reached.parentsOf(id);
    parents[id].assign(list.begin(), list.end());
  }
  return {std::move(reached.order), std::move(parents)};
}

// ---- Text form ----

std::ostream& operator<<(std::ostream& os, CfgGraph::ScopeId id) {
  if (id.isFake()) return os << "FAKE(" << id.toNonFake().getValue() << ")";
  return os << id.getValue();
}

std::ostream& operator<<(std::ostream& os, CfgGraph::Instruction::Type type) {
  using Type = CfgGraph::Instruction::Type;
  // These eight types use up the three low bits that an alignment of 8 leaves free; a ninth would
  // need a larger alignment.
  switch (type) {
    case Type::USE:
      return os << "USE";
    case Type::USE_ALL:
      return os << "USE_ALL";
    case Type::DECL:
      return os << "DECL";
    case Type::INIT:
      return os << "INIT";
    case Type::CALL:
      return os << "CALL";
    case Type::SCOPE_START:
      return os << "SCOPE_START";
    case Type::SCOPE_END:
      return os << "SCOPE_END";
    case Type::IMPLICIT_RETURN:
      return os << "IMPLICIT_RETURN";
  }
  return os << "<ERROR>";
}

std::ostream& operator<<(std::ostream& os, const CfgGraph::Instruction& instruction) {
  // The space is written even when no operand follows, as with a null symbol.
  os << instruction.getType() << ' ';
  if (instruction.hasSymbol()) {
    const symbol_table::Symbol* symbol = instruction.getSymbol();
    if (symbol != nullptr) os << symbol->fqn;
  } else if (instruction.hasScopeId()) {
    os << instruction.getScopeId();
  } else if (instruction.hasBlockId()) {
    os << instruction.getBlockId();
  }
  return os;
}

std::ostream& operator<<(std::ostream& os, const CfgGraph::BlockView& block) {
  os << 'L' << block.getId() << (block.isReplay() ? " (replay):" : ":");
  for (const auto& instruction : block.getInstructions()) os << '\n' << instruction;
  return os;
}

std::ostream& operator<<(std::ostream& os, const CfgGraph::ParentsIdList& parents) {
  const char* separator = "";
  for (uint32_t id : parents) {
    os << separator << id;
    separator = ", ";
  }
  return os;
}

// Prints only blocks reachable from the first one, depth first with the highest successor next, so
// the order differs from reverse post-order: 0 to 1 and 2, both to 3, prints L0, L2, L3, L1.
std::ostream& operator<<(std::ostream& os, const CfgGraph& graph) {
  if (graph.empty()) return os << "EMPTY";
  std::vector<bool> visited(graph.getBlockCount(), false);
  std::vector<uint32_t> stack{graph.getFirstBlockId()};
  while (!stack.empty()) {
    const uint32_t id = stack.back();
    stack.pop_back();
    if (visited[id]) continue;
    visited[id] = true;
    os << graph.getBlock(id);
    // Goes before the first successor only, so a block without successors gets no JMP line.
    const char* separator = "\nJMP ";
    for (uint32_t child : graph.successorsOf(id)) {
      os << separator << 'L' << child;
      separator = ", ";
      stack.push_back(child);
    }
    os << "\n\n";
  }
  return os;
}

}  // namespace zorv::compiler
