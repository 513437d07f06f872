#pragma once

// The control-flow graph of one body of code: basic blocks of abstract
// instructions (declarations, initialisations and uses of symbols, calls, scope
// starts and ends, implicit returns) joined by control-flow edges. Made only by
// CfgGraph::Builder; the initialisation checks read it.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class CfgGraph {
 public:
  class Builder;
  class ReversePostOrderVisitor;

  // A lexical scope's number. Bit 31 marks a fake scope (opened while scope
  // instructions were off); all bits set is the invalid id.
  class ScopeId {
   public:
    static constexpr uint32_t FAKE_BIT = 0x80000000u;
    static constexpr uint32_t INVALID = 0xFFFFFFFFu;

    constexpr ScopeId() = default;
    constexpr explicit ScopeId(uint32_t value) : value(value) {}
    static constexpr ScopeId getInvalid() { return ScopeId(INVALID); }

    ScopeId& operator++() {
      ++value;
      return *this;
    }
    ScopeId operator++(int) {
      ScopeId old = *this;
      ++value;
      return old;
    }

    constexpr ScopeId toFake() const { return ScopeId(value | FAKE_BIT); }
    constexpr ScopeId toNonFake() const { return ScopeId(value & ~FAKE_BIT); }
    constexpr bool isFake() const { return (value & FAKE_BIT) != 0; }
    constexpr bool isInvalid() const { return value == INVALID; }
    constexpr uint32_t getValue() const { return value; }

    friend constexpr bool operator==(ScopeId a, ScopeId b) { return a.value == b.value; }

   private:
    uint32_t value = 0;
  };

  class Instruction {
   public:
    enum class Type : uint32_t {
      USE = 0,
      USE_ALL = 1,
      DECL = 2,
      INIT = 3,
      CALL = 4,
      SCOPE_START = 5,
      SCOPE_END = 6,
      IMPLICIT_RETURN = 7,
    };

    // The block id of a CALL whose body is not known.
    static constexpr uint32_t UNKNOWN_BLOCK = 0xFFFFFFFFu;

    static Instruction createUse(symbol_table::Symbol* symbol) { return {Type::USE, symbol, 0}; }
    static Instruction createUseAll() { return {Type::USE_ALL, nullptr, 0}; }
    static Instruction createCall(uint32_t blockId) { return {Type::CALL, nullptr, blockId}; }
    static Instruction createDecl(symbol_table::Symbol* symbol) { return {Type::DECL, symbol, 0}; }
    static Instruction createDef(symbol_table::Symbol* symbol) { return {Type::INIT, symbol, 0}; }
    static Instruction createImplicitReturn(symbol_table::Symbol* function) {
      return {Type::IMPLICIT_RETURN, function, 0};
    }
    static Instruction createScopeStart(ScopeId id) { return {Type::SCOPE_START, nullptr, id.getValue()}; }
    static Instruction createScopeEnd(ScopeId id) { return {Type::SCOPE_END, nullptr, id.getValue()}; }

    Type getType() const { return static_cast<Type>(bits & TYPE_MASK); }
    bool isUse() const { return getType() == Type::USE; }
    bool isDef() const { return getType() == Type::INIT; }
    bool hasNoContent() const { return getType() == Type::USE_ALL; }
    bool hasSymbol() const { return holdsSymbol(getType()); }
    bool hasScopeId() const { return getType() == Type::SCOPE_START || getType() == Type::SCOPE_END; }
    bool hasBlockId() const { return getType() == Type::CALL; }

    // The payload, whatever the type: null or 0 where the type holds none.
    symbol_table::Symbol* getSymbol() const {
      return hasSymbol() ? reinterpret_cast<symbol_table::Symbol*>(static_cast<uintptr_t>(bits & ~TYPE_MASK)) : nullptr;
    }
    ScopeId getScopeId() const { return ScopeId(number()); }
    uint32_t getBlockId() const { return number(); }

    friend bool operator==(const Instruction& a, const Instruction& b) { return a.bits == b.bits; }

   private:
    // The type lies in the low bits, beside a symbol's address (symbols are
    // aligned to 8 bytes at least) or under a number shifted past them.
    static constexpr uint64_t TYPE_MASK = 7;
    static constexpr unsigned TYPE_BITS = 3;
    static constexpr bool holdsSymbol(Type type) {
      return type == Type::USE || type == Type::DECL || type == Type::INIT || type == Type::IMPLICIT_RETURN;
    }

    Instruction(Type type, symbol_table::Symbol* symbol, uint32_t number)
        : bits(static_cast<uint64_t>(type) |
               (holdsSymbol(type) ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(symbol))
                                  : uint64_t{number} << TYPE_BITS)) {}
    uint32_t number() const { return hasSymbol() ? 0 : static_cast<uint32_t>(bits >> TYPE_BITS); }

    uint64_t bits;
  };

  // The instructions of a graph's block, read in place run after run.
  class InstructionList {
   public:
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Instruction;
      using difference_type = std::ptrdiff_t;
      using pointer = const Instruction*;
      using reference = const Instruction&;

      iterator() = default;
      const Instruction& operator*() const { return *at; }
      const Instruction* operator->() const { return at; }
      iterator& operator++() {
        if (++at == end) enter(graph->runs[run].next);
        return *this;
      }
      iterator operator++(int) {
        iterator old = *this;
        ++*this;
        return old;
      }
      friend bool operator==(const iterator& a, const iterator& b) { return a.at == b.at; }

     private:
      friend class InstructionList;
      iterator(const CfgGraph* graph, uint32_t first) : graph(graph) { enter(first); }
      // Runs are never empty.
      void enter(uint32_t next) {
        if (next == NO_RUN) {
          at = end = nullptr;
          return;
        }
        run = next;
        const Run& entered = graph->runs[run];
        at = graph->pool.at(entered.begin);
        end = at + (entered.end - entered.begin);
      }

      const CfgGraph* graph = nullptr;
      uint32_t run = NO_RUN;
      const Instruction* at = nullptr;
      const Instruction* end = nullptr;
    };

    InstructionList(const CfgGraph& graph, uint32_t firstRun) : graph(&graph), firstRun(firstRun) {}
    iterator begin() const { return {graph, firstRun}; }
    iterator end() const { return {}; }
    bool empty() const { return firstRun == NO_RUN; }

   private:
    const CfgGraph* graph;
    uint32_t firstRun;
  };

  // A graph's block read in place: its id, its instructions, whether a
  // function body starts there and whether it replays a finally block.
  class BlockView {
   public:
    BlockView(const CfgGraph& graph, uint32_t id, uint32_t firstRun, uint8_t flags)
        : graph(&graph), id(id), firstRun(firstRun), flags(flags) {}

    uint32_t getId() const { return id; }
    InstructionList getInstructions() const { return {*graph, firstRun}; }
    bool isFunctionStart() const { return (flags & FUNCTION_START) != 0; }
    // A block of a replayed copy of a finally block: its instructions act on
    // the state as usual, but what they check is checked, once for all paths,
    // in the block's checked copy, so nothing is reported here.
    bool isReplay() const { return (flags & REPLAY) != 0; }

   private:
    const CfgGraph* graph;
    uint32_t id;
    uint32_t firstRun;
    uint8_t flags;
  };

  // Predecessor block ids, in the order the reverse post-order walk met the edges.
  class ParentsIdList : public std::vector<uint32_t> {
   public:
    using std::vector<uint32_t>::vector;
  };

  using BlockOrder = std::vector<uint32_t>;

  // The blocks reachable from a start block in reverse post-order (start first)
  // and, for every block id up to the last, its predecessors reachable from
  // start, in the order the walk met the edges; all lists lie in one vector.
  struct ReachedBlocks {
    BlockOrder order;
    std::vector<uint32_t> parentsStart;  // one per id, and the end of the last list
    std::vector<uint32_t> parents;

    std::span<const uint32_t> parentsOf(uint32_t id) const {
      return {parents.data() + parentsStart.at(id), parentsStart.at(id + 1) - parentsStart.at(id)};
    }
  };

  CfgGraph(const CfgGraph&) = delete;
  CfgGraph& operator=(const CfgGraph&) = delete;
  CfgGraph(CfgGraph&&) noexcept;
  CfgGraph& operator=(CfgGraph&&) noexcept;
  ~CfgGraph();

  bool empty() const { return firstRuns.empty(); }
  // Block ids are 0 to the last; the last is all ones in an empty graph.
  uint32_t getFirstBlockId() const { return 0; }
  uint32_t getLastBlockId() const { return static_cast<uint32_t>(firstRuns.size()) - 1; }
  std::size_t getBlockCount() const { return firstRuns.size(); }
  // std::out_of_range for an id that is no block.
  BlockView getBlock(uint32_t id) const { return {*this, id, firstRuns.at(id), blockFlags[id]}; }
  // The successors of a block in ascending id, the order every walk uses; none
  // for an id that is no block.
  std::span<const uint32_t> successorsOf(uint32_t id) const {
    if (id >= firstRuns.size()) return {};
    return {successors.data() + successorsStart[id], successorsStart[id + 1] - successorsStart[id]};
  }
  std::vector<uint32_t> getSuccessors(uint32_t id) const {
    const std::span<const uint32_t> found = successorsOf(id);
    return {found.begin(), found.end()};
  }

  // The blocks reachable from start in reverse post-order (start first), and the
  // predecessor lists indexed by block id (one per id up to the last), each
  // holding only predecessors reachable from start.
  std::pair<BlockOrder, std::vector<ParentsIdList>> toReversePostOrder(uint32_t start) const;
  // The same walk with the predecessor lists packed together.
  ReachedBlocks reachedInReversePostOrder(uint32_t start) const;

 private:
  friend class Builder;
  // Instructions lie in fixed pages, filled in the order they are added: the
  // pool grows without moving what it holds.
  class InstructionPool {
   public:
    static constexpr uint32_t PAGE = 4096;

    uint32_t size() const { return count; }
    // A run never crosses a page, so a pointer to its first instruction reaches all of it.
    Instruction* at(uint32_t index) { return pages[index / PAGE].data() + index % PAGE; }
    const Instruction* at(uint32_t index) const { return pages[index / PAGE].data() + index % PAGE; }
    void push_back(const Instruction& instruction) {
      if (count % PAGE == 0 && count / PAGE == pages.size()) {
        // The first page grows as usual, so that small graphs stay small.
        pages.emplace_back();
        if (count != 0) pages.back().reserve(PAGE);
      }
      pages.back().push_back(instruction);
      ++count;
    }

   private:
    std::vector<std::vector<Instruction>> pages;
    uint32_t count = 0;
  };

  // Consecutive instructions of one block within one page of the pool.
  struct Run {
    uint32_t begin;
    uint32_t end;
    uint32_t next;
  };
  static constexpr uint32_t NO_RUN = 0xFFFFFFFFu;

  // Takes over the builder's tidied instructions, its blocks and its edges; the
  // builder is left empty.
  explicit CfgGraph(Builder&& builder);

  InstructionPool pool;
  std::vector<Run> runs;            // each block's as a list, none empty
  std::vector<uint32_t> firstRuns;  // per block
  // Per block: FUNCTION_START where a function body starts, REPLAY in a replayed finally block.
  static constexpr uint8_t FUNCTION_START = 1;
  static constexpr uint8_t REPLAY = 2;
  std::vector<uint8_t> blockFlags;
  // The successor lists of all blocks in one array, block after block.
  std::vector<uint32_t> successorsStart;  // one per block, and the end of the last list
  std::vector<uint32_t> successors;
};

std::ostream& operator<<(std::ostream& os, CfgGraph::ScopeId id);
std::ostream& operator<<(std::ostream& os, CfgGraph::Instruction::Type type);
std::ostream& operator<<(std::ostream& os, const CfgGraph::Instruction& instruction);
std::ostream& operator<<(std::ostream& os, const CfgGraph::BlockView& block);
std::ostream& operator<<(std::ostream& os, const CfgGraph::ParentsIdList& parents);
std::ostream& operator<<(std::ostream& os, const CfgGraph& graph);

}  // namespace zorv::compiler
