#pragma once

// Assembles a CfgGraph while a generator walks a tree: the blocks and edges, the
// active block, the open lexical scopes with their jump targets and the start
// blocks of function bodies. build() tidies every block (uses of untracked
// symbols dropped, uses of functions turned into calls or jumps) and hands the
// result over.

#include <cstdint>
#include <iosfwd>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/EnumBitSet.h"
#include "common/PointerMap.h"
#include "compiler/cfg/CfgGraph.h"

namespace zorv::parser {
class BreakStatement;
class ContinueStatement;
}  // namespace zorv::parser

namespace zorv::compiler {

class CfgGraph::Builder {
 public:
  using Symbol = symbol_table::Symbol;

  enum class ScopeKind : uint32_t {
    REGULAR = 0,
    LABEL = 1,
    LOOP = 2,
    SWITCH = 3,
    FUNCTION = 4,
  };
  using ScopeKinds = common::EnumBitSet<ScopeKind>;

  // What a use of a function symbol becomes.
  enum class CallType : uint32_t {
    NONE = 0,          // dropped
    CALL = 1,          // a CALL of the function's start block
    CALL_UNKNOWN = 2,  // a CALL of an unknown body
    JUMP = 3,          // the block ends in a jump to the function's start block
    VIRTUAL_JUMP = 4,  // the block ends in jumps to the start blocks of the targets
  };

  // The decisions that differ between the checks using the graph.
  class IActionChooser {
   public:
    virtual ~IActionChooser() = default;
    virtual CallType chooseCallType(Symbol* function) const = 0;
    // The functions whose start blocks a VIRTUAL_JUMP use of the function may enter.
    virtual std::vector<Symbol*> getVirtualJumpTargets(Symbol* function) const = 0;
  };

  class PostProcessor;

  // Block 0 exists and is active.
  explicit Builder(const IActionChooser* chooser);
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;
  ~Builder();

  // ---- Blocks and edges ----
  // A new block; the active block stays.
  uint32_t createNewBasicBlock();
  // A new block that becomes active.
  uint32_t createNewActiveBasicBlock();
  // A new block that takes over every successor edge of the active block, which
  // stays active; returns (active id, new id).
  std::pair<uint32_t, uint32_t> splitCurBasicBlockAtEnd();
  // As splitCurBasicBlockAtEnd, then an edge from the old to the new block, which
  // becomes active.
  std::pair<uint32_t, uint32_t> endCurrentBlockAndStartNew();
  void connectBasicBlocks(uint32_t from, uint32_t to);
  // A new active block recorded and flagged as the start block of the function.
  uint32_t createActiveFunctionBasicBlock(Symbol* function);
  void markCurBlockAsFunctionStart(Symbol* function);
  uint32_t getActiveBasicBlockId() const { return activeBlock; }
  // Blocks created between startReplay and the matching endReplay are replay
  // blocks (CfgGraph::BlockView::isReplay); replays may nest.
  void startReplay() { ++replayDepth; }
  void endReplay() { --replayDepth; }
  bool isReplaying() const { return replayDepth != 0; }
  // std::out_of_range for an id that is no block.
  void setActiveBasicBlock(uint32_t id);

  // ---- Instructions, appended to the active block ----
  void addUse(Symbol* symbol);
  void addUseAll();
  void addDecl(Symbol* symbol);
  void addDef(Symbol* symbol);
  void addImplicitReturn(Symbol* function);

  // ---- Scopes ----
  void disableScopesCreation() { scopesEnabled = false; }
  void enableScopesCreation() { scopesEnabled = true; }
  ScopeId startNewScope() { return startNewScope(ScopeKind::REGULAR); }
  ScopeId startNewScope(ScopeKind kind);
  ScopeId startNewFunctionScope() { return startNewScope(ScopeKind::FUNCTION); }
  // The exit block is the target of both break and continue.
  ScopeId startNewLoopScope(uint32_t exitBlock);
  // The exit block is the target of break.
  ScopeId startNewSwitchScope(uint32_t exitBlock);
  ScopeId startNewLabelScope(Symbol* label, uint32_t exitBlock);
  // Closes the innermost scope, whatever id is given.
  void endAndPopScope(ScopeId id);
  // A SCOPE_END for each open scope from the innermost out to the target
  // (included; all when the target is not open); nothing is popped.
  void exitAllScopesUpTo(ScopeId target);
  void exitAllScopes();

  // ---- Queries; scope searches give 0 when no open scope matches ----
  ScopeId getNearestScopeIdWithOneOfKinds(ScopeKinds kinds) const;
  ScopeId getNearestScopeIdForNoArgBreakOrContinue(parser::BreakStatement* statement) const;
  ScopeId getNearestScopeIdForNoArgBreakOrContinue(parser::ContinueStatement* statement) const;
  ScopeId getNearestFunctionScopeId() const;
  // The innermost target; std::out_of_range when no loop or switch is open.
  uint32_t getNoArgBreakOrContinueJmpBlock(parser::BreakStatement* statement) const;
  uint32_t getNoArgBreakOrContinueJmpBlock(parser::ContinueStatement* statement) const;
  // std::out_of_range for a label never opened.
  ScopeId getScopeIdOfLabel(Symbol* label) const;
  uint32_t getEndOfLabelBlockId(Symbol* label) const;
  // The open scopes, innermost last.
  const std::vector<std::pair<ScopeId, ScopeKind>>& getScopes() const { return scopes; }
  // A copy of the block's instructions as they stand; std::out_of_range for an id that is no block.
  std::vector<Instruction> getInstructions(uint32_t id) const;
  std::size_t getBlockCount() const { return blocks.size(); }

  // Post-processes every block and moves blocks and edges into the graph; the
  // builder is left without blocks.
  CfgGraph build();

 private:
  friend class CfgGraph;

  void addInstruction(const Instruction& instruction);

  const IActionChooser* chooser;
  std::vector<std::pair<ScopeId, ScopeKind>> scopes;
  std::vector<uint32_t> continueTargets;
  std::vector<uint32_t> breakTargets;
  ScopeId nextScope;
  bool scopesEnabled = true;
  uint32_t replayDepth = 0;
  // The start block recorded for the function, or null.
  const uint32_t* findFunctionStart(Symbol* function) const;
  bool isDeclared(Symbol* symbol) const;

  // Looked up only, never iterated; the null symbol is kept apart.
  common::PointerMap<Symbol, uint32_t> functionStartBlocks;
  uint32_t nullFunctionStart = NO_BLOCK;
  common::PointerMap<Symbol, bool> declaredSymbols;
  bool nullDeclared = false;
  std::unordered_map<Symbol*, std::pair<ScopeId, uint32_t>> labels;
  // Edges are kept per block as lists through one pool, the latest first;
  // a list may hold an edge twice until the graph is built.
  struct Edge {
    uint32_t to;
    uint32_t next;
  };
  static constexpr uint32_t NO_EDGE = 0xFFFFFFFFu;
  static constexpr uint32_t NO_BLOCK = 0xFFFFFFFFu;
  void addEdge(uint32_t from, uint32_t to);
  // Hands every edge out of `from` over to `to`.
  void moveAllEdges(uint32_t from, uint32_t to);

  // Instructions are appended to one pool in the order they are added. A block
  // holds a list of runs of it: one run while instructions go to the same block
  // one after the other within a page, a new run each time the block becomes
  // active again. build() tidies the runs in place.
  using Run = CfgGraph::Run;
  static constexpr uint32_t NO_RUN = CfgGraph::NO_RUN;
  struct BlockEntry {
    uint32_t firstRun = NO_RUN;
    uint32_t lastRun = NO_RUN;
    uint32_t firstEdge = NO_EDGE;
    bool functionStart = false;
    bool replay = false;
  };
  // Frees everything the blocks held.
  void release();

  std::vector<BlockEntry> blocks;
  std::vector<Run> runs;
  CfgGraph::InstructionPool pool;
  std::vector<Edge> edgePool;
  uint32_t activeBlock = 0;
};

std::ostream& operator<<(std::ostream& os, CfgGraph::Builder::ScopeKind kind);

}  // namespace zorv::compiler
