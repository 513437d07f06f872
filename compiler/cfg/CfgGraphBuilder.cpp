#include "compiler/cfg/CfgGraphBuilder.h"

#include <ostream>
#include <stdexcept>

#include "common/StrictLookup.h"
#include "compiler/services/AstUtils.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using Builder = CfgGraph::Builder;
using Instruction = CfgGraph::Instruction;
using ScopeId = CfgGraph::ScopeId;

Builder::Builder(const IActionChooser* chooser) : chooser(chooser) { createNewActiveBasicBlock(); }

Builder::~Builder() = default;

// ---- Blocks and edges ----

uint32_t Builder::createNewBasicBlock() {
  const auto id = static_cast<uint32_t>(blocks.size());
  blocks.emplace_back(id);
  firstEdge.push_back(NO_EDGE);
  return id;
}

void Builder::addEdge(uint32_t from, uint32_t to) {
  if (from >= blocks.size() || to >= blocks.size()) throw std::out_of_range("an edge of a block that does not exist");
  edgePool.push_back({to, firstEdge[from]});
  firstEdge[from] = static_cast<uint32_t>(edgePool.size() - 1);
}

void Builder::moveAllEdges(uint32_t from, uint32_t to) {
  uint32_t moved = firstEdge[from];
  if (moved == NO_EDGE || from == to) return;
  firstEdge[from] = NO_EDGE;
  if (firstEdge[to] != NO_EDGE) {
    uint32_t last = moved;
    while (edgePool[last].next != NO_EDGE) last = edgePool[last].next;
    edgePool[last].next = firstEdge[to];
  }
  firstEdge[to] = moved;
}

uint32_t Builder::createNewActiveBasicBlock() {
  activeBlock = createNewBasicBlock();
  return activeBlock;
}

std::pair<uint32_t, uint32_t> Builder::splitCurBasicBlockAtEnd() {
  const uint32_t current = active().getId();
  const uint32_t next = createNewBasicBlock();
  moveAllEdges(current, next);
  return {current, next};
}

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

void Builder::markCurBlockAsFunctionStart(Symbol* function) {
  active().markAsFunctionStart();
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

bool Builder::isDeclared(Symbol* symbol) const {
  return symbol == nullptr ? nullDeclared : declaredSymbols.find(symbol) != nullptr;
}

void Builder::setActiveBasicBlock(uint32_t id) {
  if (id >= blocks.size()) throw std::out_of_range("setActiveBasicBlock: no such block");
  activeBlock = id;
}

CfgGraph::BasicBlock& Builder::active() {
  if (activeBlock >= blocks.size()) throw std::out_of_range("the builder has no active block");
  return blocks[activeBlock];
}

// ---- Instructions ----

void Builder::addInstruction(const Instruction& instruction) {
  if (activeBlock >= blocks.size()) [[unlikely]] {
    throw std::out_of_range("the builder has no active block");
  }
  blocks[activeBlock].addInstruction(instruction);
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

void Builder::endAndPopScope(ScopeId /*id*/) {
  if (scopes.empty()) throw std::out_of_range("endAndPopScope: no scope is open");
  const auto [innermost, kind] = scopes.back();
  if (!innermost.isFake()) addInstruction(Instruction::createScopeEnd(innermost));
  scopes.pop_back();
  if (kind == ScopeKind::SWITCH || kind == ScopeKind::LOOP) {
    if (!breakTargets.empty()) breakTargets.pop_back();
  }
  if (kind == ScopeKind::LOOP && !continueTargets.empty()) continueTargets.pop_back();
}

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
  if (breakTargets.empty()) throw std::out_of_range("break outside a loop or switch");
  return breakTargets.back();
}

uint32_t Builder::getNoArgBreakOrContinueJmpBlock(parser::ContinueStatement* /*statement*/) const {
  if (continueTargets.empty()) throw std::out_of_range("continue outside a loop");
  return continueTargets.back();
}

ScopeId Builder::getScopeIdOfLabel(Symbol* label) const { return common::strictAt(labels, label).first; }

uint32_t Builder::getEndOfLabelBlockId(Symbol* label) const { return common::strictAt(labels, label).second; }

// ---- build ----

// Tidies one block in place: instructions are compacted with a read and a write
// index, and a jump splits the block, after which the rest of it is processed as
// the new block.
class CfgGraph::Builder::PostProcessor {
 public:
  explicit PostProcessor(Builder& builder) : builder(builder) {}

  void iterateOverInstructions(uint32_t blockId) {
    uint32_t current = blockId;
    bool again = true;
    while (again) {
      again = false;
      auto& instructions = instructionsOf(builder.blocks[current]);
      std::size_t write = 0;
      for (std::size_t read = 0; read < instructions.size(); ++read) {
        const Instruction instruction = instructions[read];
        // Most instructions are kept as they are or dropped: only uses of
        // functions need a decision.
        if (!instruction.isUse() && !instruction.isDef()) {
          instructions[write++] = instruction;
          continue;
        }
        Symbol* symbol = instruction.getSymbol();
        if (!instruction.isUse() || symbol == nullptr || !AstUtils::isFunctionLikeNode(symbol->node)) {
          if (builder.isDeclared(symbol)) instructions[write++] = instruction;
          continue;
        }
        const Decision decision = decideFunctionUse(symbol);
        if (decision.keep) {
          instructions[write++] = decision.replacement;
          continue;
        }
        if (!decision.split) continue;
        // The jump ends this block; the rest continues in a new one.
        const uint32_t next = splitCurBlockAtCurIdx(current, read, write);
        for (uint32_t target : targets) builder.addEdge(current, target);
        current = next;
        again = true;
        break;
      }
      if (!again) truncate(instructionsOf(builder.blocks[current]), write);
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
        if (hasStart) {
          decision.split = true;
          targets.assign(1, *start);
        }
        break;
      case CallType::VIRTUAL_JUMP:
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

  // Moves the instructions after `read` to a new block, drops the one at `read`
  // and keeps the `write` instructions already written; the new block takes over
  // the successors and follows the split one. Returns the new block's id.
  uint32_t splitCurBlockAtCurIdx(uint32_t current, std::size_t read, std::size_t write) {
    const uint32_t next = builder.createNewBasicBlock();
    auto& moved = instructionsOf(builder.blocks[current]);
    auto& into = instructionsOf(builder.blocks[next]);
    into.assign(moved.begin() + static_cast<std::ptrdiff_t>(read) + 1, moved.end());
    truncate(moved, write);
    builder.moveAllEdges(current, next);
    builder.addEdge(current, next);
    return next;
  }

  static void truncate(std::vector<Instruction>& instructions, std::size_t size) {
    instructions.erase(instructions.begin() + static_cast<std::ptrdiff_t>(size), instructions.end());
  }

  Builder& builder;
  std::vector<uint32_t> targets;  // of the last split decided, reused from split to split
};

CfgGraph Builder::build() {
  PostProcessor processor(*this);
  const auto count = static_cast<uint32_t>(blocks.size());
  for (uint32_t id = 0; id < count; ++id) {
    if (!blocks[id].instructions.empty()) processor.iterateOverInstructions(id);
  }
  return CfgGraph(std::move(*this));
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
