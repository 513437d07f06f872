/*
 * Collects the basic blocks, edges and instructions that a caller adds while going through a body
 * of code, then turns them into a finished CfgGraph. Instructions go to the active block, while a
 * stack of open scopes and the stacks of break and continue targets record where jumps lead and
 * which scopes they leave. Function starts and declared symbols are recorded on the way but
 * consulted for instructions only in build(), so a use may come before the declaration or function
 * start it depends on. build() tidies each block in place and then moves the contents out, so it
 * comes last.
 */
#include "compiler/cfg/CfgGraphBuilder.h"

#include <ostream>
#include <stdexcept>

#include "common/InternalError.h"
#include "common/StrictLookup.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using Builder = CfgGraph::Builder;
using Instruction = CfgGraph::Instruction;
using ScopeId = CfgGraph::ScopeId;

// Block 0 exists and is active from the start, so instructions can be added at once.
Builder::Builder(const IActionChooser* chooser) : chooser(chooser) { createNewActiveBasicBlock(); }

Builder::~Builder() = default;

// ---- Blocks and edges ----

uint32_t Builder::createNewBasicBlock() {
  const auto id = static_cast<uint32_t>(blocks.size());
  blocks.emplace_back().replay = isReplaying();
  return id;
}

// A block's edges form a linked list inside edgePool, and a new edge goes to its front. After 0→1
// and then 0→2, the list of block 0 reads 2, 1. Duplicates are not filtered here.
void Builder::addEdge(uint32_t from, uint32_t to) {
  if (from >= blocks.size() || to >= blocks.size()) common::internalError("an edge of a block that does not exist");
  edgePool.push_back({to, blocks[from].firstEdge});
  blocks[from].firstEdge = static_cast<uint32_t>(edgePool.size() - 1);
}

// Relinks the list without copying edges. If the receiving block already has edges, they are hung
// behind the tail of the moved ones.
void Builder::moveAllEdges(uint32_t from, uint32_t to) {
  uint32_t moved = blocks[from].firstEdge;
  if (moved == NO_EDGE || from == to) return;
  blocks[from].firstEdge = NO_EDGE;
  if (blocks[to].firstEdge != NO_EDGE) {
    uint32_t last = moved;
    while (edgePool[last].next != NO_EDGE) last = edgePool[last].next;
    edgePool[last].next = blocks[to].firstEdge;
  }
  blocks[to].firstEdge = moved;
}

// The new block gets no edge from the previously active one; a caller that wants control to flow
// on uses endCurrentBlockAndStartNew().
uint32_t Builder::createNewActiveBasicBlock() {
  activeBlock = createNewBasicBlock();
  return activeBlock;
}

// The new block takes over the successors, but it is neither connected nor made active: both are
// left to the caller.
std::pair<uint32_t, uint32_t> Builder::splitCurBasicBlockAtEnd() {
  if (activeBlock >= blocks.size()) common::internalError("the builder has no active block");
  const uint32_t current = activeBlock;
  const uint32_t next = createNewBasicBlock();
  moveAllEdges(current, next);
  return {current, next};
}

// If block 3 is active with an edge to 5 and the new block is 7, the result is 3→7 and 7→5, with 7
// active.
std::pair<uint32_t, uint32_t> Builder::endCurrentBlockAndStartNew() {
  const auto split = splitCurBasicBlockAtEnd();
  addEdge(split.first, split.second);
  activeBlock = split.second;
  return split;
}

void Builder::connectBasicBlocks(uint32_t from, uint32_t to) { addEdge(from, to); }

uint32_t Builder::createActiveFunctionBasicBlock(Symbol* function) {
  createNewActiveBasicBlock();
  markCurBlockAsFunctionStart(function);
  return activeBlock;
}

// Marking a function again replaces its recorded start, so the last mark counts. The null function
// has a field of its own beside the map.
void Builder::markCurBlockAsFunctionStart(Symbol* function) {
  if (activeBlock >= blocks.size()) common::internalError("the builder has no active block");
  blocks[activeBlock].functionStart = true;
  if (function == nullptr) {
    nullFunctionStart = activeBlock;
  } else if (uint32_t* recorded = functionStartBlocks.find(function)) {
    *recorded = activeBlock;
  } else {
    functionStartBlocks.emplace(function, activeBlock);
  }
}

const uint32_t* Builder::findFunctionStart(Symbol* function) const {
  if (function == nullptr) return nullFunctionStart == NO_BLOCK ? nullptr : &nullFunctionStart;
  return functionStartBlocks.find(function);
}

// Asks about the whole graph, not about a position in it: a declaration in any block counts.
bool Builder::isDeclared(Symbol* symbol) const {
  return symbol == nullptr ? nullDeclared : declaredSymbols.find(symbol) != nullptr;
}

void Builder::setActiveBasicBlock(uint32_t id) {
  if (id >= blocks.size()) common::internalError("setActiveBasicBlock: no such block");
  activeBlock = id;
}

std::vector<Instruction> Builder::getInstructions(uint32_t id) const {
  const BlockEntry& entry = blocks.at(id);
  std::vector<Instruction> instructions;
  for (uint32_t run = entry.firstRun; run != NO_RUN; run = runs[run].next) {
    const Instruction* first = pool.at(runs[run].begin);
    instructions.insert(instructions.end(), first, first + (runs[run].end - runs[run].begin));
  }
  return instructions;
}

// ---- Instructions ----

void Builder::addInstruction(const Instruction& instruction) {
  if (activeBlock >= blocks.size()) [[unlikely]] {
    common::internalError("the builder has no active block");
  }
  BlockEntry& block = blocks[activeBlock];
  const auto at = static_cast<uint32_t>(pool.size());
  // A block's last run can grow only while it ends where the pool ends, that is, while no other
  // block has added anything since. If block 0 adds three instructions, block 1 one and block 0
  // another, block 0 holds the runs [0,3) and [4,5). At index 4096 a new run starts even without
  // such a gap, because readers take a run as one contiguous piece of a page.
  if (block.lastRun != NO_RUN && runs[block.lastRun].end == at && at % CfgGraph::InstructionPool::PAGE != 0) {
    ++runs[block.lastRun].end;
  } else {
    const auto run = static_cast<uint32_t>(runs.size());
    runs.push_back({at, at + 1, NO_RUN});
    (block.lastRun == NO_RUN ? block.firstRun : runs[block.lastRun].next) = run;
    block.lastRun = run;
  }
  pool.push_back(instruction);
}

void Builder::addUse(Symbol* symbol) { addInstruction(Instruction::createUse(symbol)); }
void Builder::addUseAll() { addInstruction(Instruction::createUseAll()); }
void Builder::addDef(Symbol* symbol) { addInstruction(Instruction::createDef(symbol)); }
void Builder::addImplicitReturn(Symbol* function) { addInstruction(Instruction::createImplicitReturn(function)); }

void Builder::addDecl(Symbol* symbol) {
  addInstruction(Instruction::createDecl(symbol));
  if (symbol == nullptr) {
    nullDeclared = true;
  } else {
    declaredSymbols.emplace(symbol, true);
  }
}

// ---- Scopes ----

ScopeId Builder::startNewScope(ScopeKind kind) {
  // The number is used up even while scope instructions are off, so real and fake scopes never
  // share one. Scope 5 opened then becomes 0x80000005, and that full value is what later
  // comparisons need.
  ScopeId id = nextScope++;
  if (scopesEnabled) {
    addInstruction(Instruction::createScopeStart(id));
  } else {
    id = id.toFake();
  }
  scopes.emplace_back(id, kind);
  return id;
}

ScopeId Builder::startNewLoopScope(uint32_t exitBlock) {
  const ScopeId id = startNewScope(ScopeKind::LOOP);
  continueTargets.push_back(exitBlock);
  breakTargets.push_back(exitBlock);
  return id;
}

// Only the break stack grows, so a continue inside a switch still finds the target of the loop
// around it. endAndPopScope() pops by kind to match.
ScopeId Builder::startNewSwitchScope(uint32_t exitBlock) {
  const ScopeId id = startNewScope(ScopeKind::SWITCH);
  breakTargets.push_back(exitBlock);
  return id;
}

ScopeId Builder::startNewLabelScope(Symbol* label, uint32_t exitBlock) {
  const ScopeId id = startNewScope(ScopeKind::LABEL);
  labels[label] = {id, exitBlock};
  return id;
}

// Closes the innermost scope whatever id is passed, so scopes must be closed in reverse order of
// opening. The scope end lands in the block that is active at the time.
void Builder::endAndPopScope(ScopeId /*id*/) {
  if (scopes.empty()) common::internalError("endAndPopScope: no scope is open");
  const auto [innermost, kind] = scopes.back();
  if (!innermost.isFake()) addInstruction(Instruction::createScopeEnd(innermost));
  scopes.pop_back();
  if (kind == ScopeKind::SWITCH || kind == ScopeKind::LOOP) {
    if (!breakTargets.empty()) breakTargets.pop_back();
  }
  if (kind == ScopeKind::LOOP && !continueTargets.empty()) continueTargets.pop_back();
}

// Adds the scope ends for a jump, innermost first and including the target, but leaves the scopes
// open, since the code after the jump still lies in them. With 1, 2 and 3 open and target 2, it
// ends 3 and then 2. A target that is not open ends all of them.
void Builder::exitAllScopesUpTo(ScopeId target) {
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
    if (!it->first.isFake()) addInstruction(Instruction::createScopeEnd(it->first));
    if (it->first == target) break;
  }
}

void Builder::exitAllScopes() {
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
    if (!it->first.isFake()) addInstruction(Instruction::createScopeEnd(it->first));
  }
}

// ---- Queries ----

ScopeId Builder::getNearestScopeIdWithOneOfKinds(ScopeKinds kinds) const {
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
    if (kinds.test(it->second)) return it->first;
  }
  // With no match the result is number 0, which isInvalid() does not recognise.
  return ScopeId(0);
}

ScopeId Builder::getNearestScopeIdForNoArgBreakOrContinue(parser::BreakStatement* /*statement*/) const {
  return getNearestScopeIdWithOneOfKinds({ScopeKind::LOOP, ScopeKind::SWITCH});
}

ScopeId Builder::getNearestScopeIdForNoArgBreakOrContinue(parser::ContinueStatement* /*statement*/) const {
  return getNearestScopeIdWithOneOfKinds({ScopeKind::LOOP});
}

ScopeId Builder::getNearestFunctionScopeId() const { return getNearestScopeIdWithOneOfKinds({ScopeKind::FUNCTION}); }

uint32_t Builder::getNoArgBreakOrContinueJmpBlock(parser::BreakStatement* /*statement*/) const {
  if (breakTargets.empty()) common::internalError("break outside a loop or switch");
  return breakTargets.back();
}

uint32_t Builder::getNoArgBreakOrContinueJmpBlock(parser::ContinueStatement* /*statement*/) const {
  if (continueTargets.empty()) common::internalError("continue outside a loop");
  return continueTargets.back();
}

ScopeId Builder::getScopeIdOfLabel(Symbol* label) const { return common::strictAt(labels, label).first; }

uint32_t Builder::getEndOfLabelBlockId(Symbol* label) const { return common::strictAt(labels, label).second; }

// ---- build ----

// Tidies the blocks one by one, in place: uses of untracked symbols are
// dropped, uses of functions kept as calls, dropped or turned into jumps. A jump
// ends the block; the rest of its instructions go to a new block. Each run is
// compacted where it lies, and runs left empty are unlinked.
class CfgGraph::Builder::PostProcessor {
 public:
  explicit PostProcessor(Builder& builder) : builder(builder) {}

  // The block's run list is detached and rebuilt from the runs that keep something. Only firstRun
  // is maintained, not lastRun, so nothing may be added to a block once it is tidied.
  void tidy(uint32_t blockId) {
    uint32_t current = blockId;
    uint32_t run = builder.blocks[current].firstRun;
    builder.blocks[current].firstRun = NO_RUN;
    uint32_t lastKept = NO_RUN;  // the last run of the current block kept so far
    while (run != NO_RUN) {
      // A copy, because the entry is overwritten below and runs may grow. The instruction pointer
      // stays good: tidying adds nothing to the pool.
      const Run read = builder.runs[run];
      Instruction* const instructions = builder.pool.at(read.begin);
      const uint32_t length = read.end - read.begin;
      uint32_t write = 0;  // instructions kept in the run, from its start on
      uint32_t at = 0;
      bool split = false;
      for (; at < length; ++at) {
        const Instruction instruction = instructions[at];
        // Most instructions are kept as they are or dropped: only uses of
        // functions need a decision.
        if (!instruction.isUse() && !instruction.isDef()) {
          instructions[write++] = instruction;
          continue;
        }
        Symbol* symbol = instruction.getSymbol();
        // Definitions, null symbols and symbols that are not functions stay only if declared
        // somewhere in the graph; uses of functions are decided without that test.
        if (!instruction.isUse() || symbol == nullptr || !astutils::expressions::isFunctionLikeNode(symbol->node)) {
          if (builder.isDeclared(symbol)) instructions[write++] = instruction;
          continue;
        }
        const Decision decision = decideFunctionUse(symbol);
        if (decision.keep) {
          instructions[write++] = decision.replacement;
          continue;
        }
        if (decision.split) {
          split = true;
          break;
        }
      }
      // The run ends after the last kept instruction. Its link stays open until a later run keeps
      // something, which is how empty runs drop out.
      if (write != 0) {
        builder.runs[run] = {read.begin, read.begin + write, NO_RUN};
        (lastKept == NO_RUN ? builder.blocks[current].firstRun : builder.runs[lastKept].next) = run;
        lastKept = run;
      }
      if (!split) {
        run = read.next;
        continue;
      }
      // The jump ends this block; the rest continues in a new one, which takes
      // over the successors and follows this one.
      const uint32_t next = builder.createNewBasicBlock();
      // createNewBasicBlock() sets the flag from the builder's present state, not from the block
      // being split, so it is copied here. Blocks are indexed afresh each time because adding one
      // can move them.
      builder.blocks[next].replay = builder.blocks[current].replay;
      // The old edges must move before the new ones are added; otherwise the edge to the new block
      // would move along and make that block its own successor.
      builder.moveAllEdges(current, next);
      builder.addEdge(current, next);
      for (uint32_t target : targets) builder.addEdge(current, target);
      current = next;
      lastKept = NO_RUN;
      // The jumping use itself is dropped. A run [10,15) split at index 2 keeps at most [10,12)
      // and continues with [13,15); split at index 4 nothing is left, and the next run follows, so
      // no empty run arises.
      if (at + 1 < length) {
        run = static_cast<uint32_t>(builder.runs.size());
        builder.runs.push_back({read.begin + at + 1, read.end, read.next});
      } else {
        run = read.next;
      }
    }
  }

 private:
  // A split jumps to the start blocks left in `targets`.
  struct Decision {
    bool keep = false;
    Instruction replacement = Instruction::createUseAll();
    bool split = false;
  };

  // For a use of a function symbol.
  Decision decideFunctionUse(Symbol* symbol) {
    Decision decision;
    // Without a chooser, uses of functions are dropped.
    const CallType type = builder.chooser != nullptr ? builder.chooser->chooseCallType(symbol) : CallType::NONE;
    const uint32_t* start = builder.findFunctionStart(symbol);
    const bool hasStart = start != nullptr;
    switch (type) {
      case CallType::CALL:
        if (hasStart) {
          decision.keep = true;
          decision.replacement = Instruction::createCall(*start);
        }
        break;
      case CallType::CALL_UNKNOWN:
        decision.keep = true;
        decision.replacement = Instruction::createCall(Instruction::UNKNOWN_BLOCK);
        break;
      case CallType::JUMP:
        // A jump to a function with no recorded start is dropped without a split.
        if (hasStart) {
          decision.split = true;
          targets.assign(1, *start);
        }
        break;
      case CallType::VIRTUAL_JUMP:
        // Splits even if none of the targets has a recorded start; the block then leads only to
        // its continuation.
        decision.split = true;
        targets.clear();
        for (Symbol* target : builder.chooser->getVirtualJumpTargets(symbol)) {
          if (const uint32_t* found = builder.findFunctionStart(target)) targets.push_back(*found);
        }
        break;
      default:
        break;
    }
    return decision;
  }

  Builder& builder;
  std::vector<uint32_t> targets;  // of the last split decided, reused from split to split
};

CfgGraph Builder::build() {
  PostProcessor processor(*this);
  // The count is fixed beforehand: blocks appended by a split are finished within the same tidy()
  // call and need no second visit.
  const auto count = static_cast<uint32_t>(blocks.size());
  for (uint32_t id = 0; id < count; ++id) processor.tidy(id);
  return CfgGraph(std::move(*this));
}

// Swapping with empty vectors gives the memory back, which clear() need not do. With no blocks
// left, active block 0 does not exist, so adding an instruction reports an internal error.
void Builder::release() {
  std::vector<BlockEntry>().swap(blocks);
  std::vector<Run>().swap(runs);
  pool = {};
  std::vector<Edge>().swap(edgePool);
  activeBlock = 0;
}

std::ostream& operator<<(std::ostream& os, CfgGraph::Builder::ScopeKind kind) {
  using Kind = CfgGraph::Builder::ScopeKind;
  switch (kind) {
    case Kind::REGULAR:
      return os << "REGULAR";
    case Kind::LABEL:
      return os << "LABEL";
    case Kind::LOOP:
      return os << "LOOP";
    case Kind::SWITCH:
      return os << "SWITCH";
    case Kind::FUNCTION:
      return os << "FUNCTION";
  }
  return os << "<ERROR>";
}

}  // namespace zorv::compiler
