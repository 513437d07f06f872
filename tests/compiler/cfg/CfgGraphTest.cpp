// The graph's value types, its reverse post-order walk, its text form, and the
// builder: scopes, jump targets and the tidying done by build().

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/InternalError.h"
#include "compiler/cfg/CfgGraph.h"
#include "compiler/cfg/CfgGraphBuilder.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using Builder = CfgGraph::Builder;
using CallType = Builder::CallType;
using Instruction = CfgGraph::Instruction;
using ScopeId = CfgGraph::ScopeId;
using ScopeKind = Builder::ScopeKind;
using Symbol = symbol_table::Symbol;
using Ids = std::vector<uint32_t>;

// Tests the control flow graph and its builder, mostly by comparing printed text with literal
// strings. A test fills a Builder through its active block, connects blocks by id and then calls
// build(), which drops, rewrites or splits what was added and hands the blocks over to a CfgGraph,
// leaving the builder empty. Contents before build() are therefore read from the builder with
// blockText, contents after it from the graph. The walk tests take bare graphs from graphOf, while
// the tests of calls and jumps supply a Chooser and a Symbols, whose addresses the builder is
// given.
template <class T>
std::string text(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// A builder's block as the graph prints its blocks.
std::string blockText(const Builder& builder, uint32_t id) {
  // Reads the builder before build(), so instructions appear as they were added. Successors are
  // not printed, and an empty block gives just its header, such as "L0:".
  std::ostringstream out;
  out << 'L' << id << ':';
  for (const Instruction& instruction : builder.getInstructions(id)) out << '\n' << instruction;
  return out.str();
}

// Answers call types per function; everything else is NONE.
class Chooser : public Builder::IActionChooser {
 public:
  // Uses find and not operator[], since the method is const and a lookup must not add an entry.
  // The fallback to NONE means that build() drops the use of a function no test has listed.
  CallType chooseCallType(Symbol* function) const override {
    auto found = calls.find(function);
    return found == calls.end() ? CallType::NONE : found->second;
  }
  // A function without an entry yields an empty list, which is a case of its own for the builder:
  // the block is still split at the jump, with an edge to the rest alone.
  std::vector<Symbol*> getVirtualJumpTargets(Symbol* function) const override {
    auto found = targets.find(function);
    return found == targets.end() ? std::vector<Symbol*>{} : found->second;
  }

  // Filled in by the test before build(). The chooser is declared ahead of the builder that gets
  // its address, so it outlives the builder.
  std::map<Symbol*, CallType> calls;
  std::map<Symbol*, std::vector<Symbol*>> targets;
};

// Variables x, y, z and functions f, g, h (their declaring nodes are functions).
struct Symbols {
  // The function symbols below are made from the addresses of these nodes, so a Symbols object is
  // created in place in each test and must live as long as the graph is used.
  parser::FunctionDeclaration fNode, gNode, hNode;
  // Variables and functions share the kind TYPED here. What sets them apart, besides the name, is
  // the declaring node, which is null for x, y and z.
  Symbol x{Symbol::Kind::TYPED, nullptr, "x"};
  Symbol y{Symbol::Kind::TYPED, nullptr, "y"};
  Symbol z{Symbol::Kind::TYPED, nullptr, "z"};
  Symbol f{Symbol::Kind::TYPED, &fNode, "f"};
  Symbol g{Symbol::Kind::TYPED, &gNode, "g"};
  Symbol h{Symbol::Kind::TYPED, &hNode, "h"};
};

// A graph of `count` blocks with the given edges.
CfgGraph graphOf(uint32_t count, const std::vector<std::pair<uint32_t, uint32_t>>& edges) {
  // No chooser is needed, because these blocks hold no uses whose call type would have to be asked
  // for.
  Builder builder(nullptr);
  // Counting starts at 1 because a new builder already has block 0; a count of 1 therefore creates
  // nothing further.
  for (uint32_t i = 1; i < count; ++i) builder.createNewBasicBlock();
  for (auto [from, to] : edges) builder.connectBasicBlocks(from, to);
  return builder.build();
}

TEST(CfgText, Values) {
  Symbols s;
  // Numbers outside the enumerators must print as "<ERROR>" instead of failing. USE_ALL keeps the
  // space before its absent operand, an unknown block prints as the largest 32-bit number, and a
  // parents list keeps the order it was given in, without sorting.
  const struct {
    std::string printed;
    std::string expected;
  } rows[] = {
      {text(ScopeId(7)), "7"},
      {text(ScopeId(5).toFake()), "FAKE(5)"},
      {text(Instruction::createCall(Instruction::UNKNOWN_BLOCK)), "CALL 4294967295"},
      {text(Instruction::createCall(3)), "CALL 3"},
      {text(Instruction::createUse(&s.x)), "USE x"},
      {text(Instruction::createUseAll()), "USE_ALL "},
      {text(Instruction::createDecl(&s.y)), "DECL y"},
      {text(Instruction::createDef(&s.z)), "INIT z"},
      {text(Instruction::createImplicitReturn(&s.f)), "IMPLICIT_RETURN f"},
      {text(Instruction::createScopeStart(ScopeId(2))), "SCOPE_START 2"},
      {text(Instruction::createScopeEnd(ScopeId(4).toFake())), "SCOPE_END FAKE(4)"},
      {text(static_cast<Instruction::Type>(8)), "<ERROR>"},
      {text(ScopeKind::REGULAR), "REGULAR"},
      {text(ScopeKind::LABEL), "LABEL"},
      {text(ScopeKind::LOOP), "LOOP"},
      {text(ScopeKind::SWITCH), "SWITCH"},
      {text(ScopeKind::FUNCTION), "FUNCTION"},
      {text(static_cast<ScopeKind>(5)), "<ERROR>"},
      {text(CfgGraph::ParentsIdList{3, 1, 2}), "3, 1, 2"},
      {text(CfgGraph::ParentsIdList{}), ""},
  };
  for (const auto& row : rows) EXPECT_EQ(row.printed, row.expected);
}

TEST(CfgText, Graphs) {
  Symbols s;
  // A null chooser is enough here: x is declared in the graph, so its use is kept as a plain USE.
  Builder builder(nullptr);
  builder.addDecl(&s.x);
  builder.addUse(&s.x);
  builder.connectBasicBlocks(0, builder.createNewBasicBlock());
  CfgGraph graph = builder.build();
  // Every block ends with an empty line. The JMP line comes from the successors and is left out
  // for L1, which has none.
  EXPECT_EQ(text(graph), "L0:\nDECL x\nUSE x\nJMP L1\n\nL1:\n\n");
  // The builder is left empty, so a second build has no blocks.
  EXPECT_EQ(text(builder.build()), "EMPTY");
  // Depth first from block 0, successors listed in ascending id, the last pushed
  // printed first; unreachable block 4 is left out.
  EXPECT_EQ(text(graphOf(5, {{0, 2}, {0, 1}, {1, 3}, {2, 3}, {4, 0}})),
            "L0:\nJMP L1, L2\n\nL2:\nJMP L3\n\nL3:\n\nL1:\nJMP L3\n\n");
}

// Fake ids share the number range with real ones and differ in one bit, so the conversion can be
// undone.
TEST(CfgScopeId, Operations) {
  ScopeId id(3);
  EXPECT_EQ(id++, ScopeId(3));
  EXPECT_EQ(id, ScopeId(4));
  EXPECT_EQ(++id, ScopeId(5));
  EXPECT_TRUE(id.toFake().isFake());
  // The mark is the top bit: 5 becomes 0x80000005. Real ids must stay below 0x80000000 to be told
  // from fake ones.
  EXPECT_EQ(id.toFake().getValue(), 0x80000005u);
  EXPECT_EQ(id.toFake().toNonFake(), id);
  EXPECT_FALSE(id.isInvalid());
  EXPECT_TRUE(ScopeId::getInvalid().isInvalid());
  // The invalid id counts as fake too, so isFake() alone does not tell a disabled scope from no
  // scope; isInvalid() has to be asked.
  EXPECT_TRUE(ScopeId::getInvalid().isFake());
}

TEST(CfgInstruction, Queries) {
  Symbols s;
  // The queries tell which operand an instruction carries. USE_ALL is not a use in the sense of
  // isUse() and has no symbol, so code looking for reads must handle it separately; a DECL has a
  // symbol but is neither use nor def.
  const struct {
    Instruction instruction;
    bool use, def, noContent, symbol, scope, block;
  } rows[] = {
      {Instruction::createUse(&s.x), true, false, false, true, false, false},
      {Instruction::createUseAll(), false, false, true, false, false, false},
      {Instruction::createDecl(&s.x), false, false, false, true, false, false},
      {Instruction::createDef(&s.x), false, true, false, true, false, false},
      {Instruction::createCall(2), false, false, false, false, false, true},
      {Instruction::createScopeStart(ScopeId(1)), false, false, false, false, true, false},
      {Instruction::createScopeEnd(ScopeId(1)), false, false, false, false, true, false},
      {Instruction::createImplicitReturn(&s.f), false, false, false, true, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(text(row.instruction));
    EXPECT_EQ(row.instruction.isUse(), row.use);
    EXPECT_EQ(row.instruction.isDef(), row.def);
    EXPECT_EQ(row.instruction.hasNoContent(), row.noContent);
    EXPECT_EQ(row.instruction.hasSymbol(), row.symbol);
    EXPECT_EQ(row.instruction.hasScopeId(), row.scope);
    EXPECT_EQ(row.instruction.hasBlockId(), row.block);
  }
}

// Checks both results of the walk: the order, and the predecessors met on the way. In the diamond
// the walk takes block 2 before block 1, so block 3 is finished first and gets the parents 2, 1,
// while the reversed finishing order is 0, 1, 2, 3.
TEST(CfgReversePostOrder, Table) {
  const struct {
    const char* name;
    uint32_t count;
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    uint32_t start;
    Ids order;
    // Indexed by block id and as long as the graph has blocks, whatever the start. Edges out of
    // blocks the walk does not reach are left out: in "unreachable", block 2 has the parent 0 but
    // not 1. A start that is no block gives an empty order and empty lists, not an exception.
    std::vector<Ids> parents;
  } rows[] = {
      {"one block", 1, {}, 0, {0}, {{}}},
      {"diamond", 4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, 0, {0, 1, 2, 3}, {{}, {0}, {0}, {2, 1}}},
      {"self-loop", 2, {{0, 1}, {1, 1}}, 0, {0, 1}, {{}, {0, 1}}},
      {"unreachable", 4, {{0, 2}, {1, 2}, {3, 0}}, 0, {0, 2}, {{}, {}, {0}, {}}},
      {"later start", 3, {{0, 1}, {1, 2}}, 1, {1, 2}, {{}, {}, {1}}},
      {"jump back into a start", 3, {{0, 1}, {1, 2}, {2, 1}}, 0, {0, 1, 2}, {{}, {0, 2}, {1}}},
      {"start that is no block", 2, {{0, 1}}, 5, {}, {{}, {}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const CfgGraph graph = graphOf(row.count, row.edges);
    const auto [order, parents] = graph.toReversePostOrder(row.start);
    EXPECT_EQ(order, row.order);
    // Must stop the test on a mismatch, as the loop below indexes row.parents with positions taken
    // from parents.
    ASSERT_EQ(parents.size(), row.parents.size());
    for (size_t i = 0; i < parents.size(); ++i) EXPECT_EQ(Ids(parents[i]), row.parents[i]) << "block " << i;
  }
}

TEST(CfgBuilder, BlocksAndEdges) {
  Builder builder(nullptr);
  EXPECT_EQ(builder.getActiveBasicBlockId(), 0u);
  // Creating a block does not make it active; instructions would still go to block 0.
  const uint32_t one = builder.createNewBasicBlock();
  EXPECT_EQ(builder.getActiveBasicBlockId(), 0u);
  builder.connectBasicBlocks(0, one);
  // Connecting the same pair twice leaves a single edge, as the successors of block 2 show after
  // the split has moved it there.
  builder.connectBasicBlocks(0, one);
  // The split's new block takes over the edge; the old one stays active.
  EXPECT_EQ(builder.splitCurBasicBlockAtEnd(), std::make_pair(0u, 2u));
  EXPECT_EQ(builder.getActiveBasicBlockId(), 0u);
  // Unlike the split, this makes the new block active and also connects the old one to it.
  EXPECT_EQ(builder.endCurrentBlockAndStartNew(), std::make_pair(0u, 3u));
  EXPECT_EQ(builder.getActiveBasicBlockId(), 3u);
  // Blocks 0 to 3 exist by now, so 4 is the first id that must be refused.
  EXPECT_THROW(builder.setActiveBasicBlock(4), common::InternalError);
  const CfgGraph graph = builder.build();
  // Only 0 to 3 is left here. The split moved the edge to block 1 over to block 2 without
  // connecting 0 to 2, and ending the block then added the edge to 3.
  EXPECT_EQ(graph.getSuccessors(0), Ids{3});
  EXPECT_EQ(graph.getSuccessors(2), Ids{1});
  EXPECT_EQ(graph.getSuccessors(3), Ids{});
  EXPECT_EQ(graph.getFirstBlockId(), 0u);
  EXPECT_EQ(graph.getLastBlockId(), 3u);
}

// Call targets are looked up in build() and not when the use is added: block 0 uses g before g has
// a start block, yet ends up with CALL 1.
TEST(CfgBuilder, FunctionStartBlocks) {
  Symbols s;
  Chooser chooser;
  chooser.calls = {{&s.f, CallType::CALL}, {&s.g, CallType::CALL}};
  Builder builder(&chooser);
  builder.markCurBlockAsFunctionStart(&s.f);
  builder.addUse(&s.g);
  // The new block also becomes the active one, so the next use lands in block 1.
  EXPECT_EQ(builder.createActiveFunctionBasicBlock(&s.g), 1u);
  builder.addUse(&s.f);
  builder.createActiveFunctionBasicBlock(&s.f);  // replaces f's first start block
  builder.addUse(&s.f);
  const CfgGraph graph = builder.build();
  EXPECT_EQ(text(graph.getBlock(0)), "L0:\nCALL 1");
  // This use was added while f still started at block 0. It follows the replacement, because the
  // last start block registered for f is the one that counts.
  EXPECT_EQ(text(graph.getBlock(1)), "L1:\nCALL 2");
  EXPECT_EQ(text(graph.getBlock(2)), "L2:\nCALL 2");
  // Block 0 keeps its mark as a function start even though f has moved on to block 2.
  for (uint32_t id : {0u, 1u, 2u}) EXPECT_TRUE(graph.getBlock(id).isFunctionStart()) << id;
}

TEST(CfgBuilder, DisabledScopesAreFakeAndSilent) {
  Builder builder(nullptr);
  EXPECT_EQ(builder.startNewScope(), ScopeId(0));
  builder.disableScopesCreation();
  // Disabling scopes does not stop the numbering. This scope uses up number 1 and is returned as a
  // fake id, so the next real scope gets 2.
  const ScopeId fake = builder.startNewLoopScope(0);
  EXPECT_EQ(fake, ScopeId(1).toFake());
  // Callers may close the scope in the same way whether creation is enabled or not; for a fake id
  // no SCOPE_END is written.
  builder.endAndPopScope(fake);
  builder.enableScopesCreation();
  EXPECT_EQ(builder.startNewScope(ScopeKind::LABEL), ScopeId(2));
  EXPECT_EQ(blockText(builder, 0), "L0:\nSCOPE_START 0\nSCOPE_START 2");
}

// Separates leaving scopes, which writes SCOPE_END instructions and keeps the stack as it is, from
// closing one, which also pops it. The stack is function 0, the fake switch 1 and loop 2.
TEST(CfgBuilder, ClosingAndLeavingScopes) {
  Builder builder(nullptr);
  const ScopeId outer = builder.startNewFunctionScope();
  builder.disableScopesCreation();
  builder.startNewSwitchScope(0);
  builder.enableScopesCreation();
  builder.startNewLoopScope(0);
  // Leaves from the innermost scope outwards and includes the given one: SCOPE_END 2, then
  // SCOPE_END 0. The fake scope between them writes nothing.
  builder.exitAllScopesUpTo(outer);
  EXPECT_EQ(builder.getScopes().size(), 3u);
  builder.exitAllScopesUpTo(ScopeId(2));
  builder.exitAllScopes();
  // The innermost scope is closed whatever id is given.
  builder.endAndPopScope(outer);
  EXPECT_EQ(builder.getScopes().size(), 2u);
  // The loop was popped, although the id passed was that of the function. The fake switch still
  // takes up a place on the stack.
  EXPECT_EQ(builder.getScopes().back().second, ScopeKind::SWITCH);
  EXPECT_EQ(blockText(builder, 0),
            "L0:\nSCOPE_START 0\nSCOPE_START 2\n"
            "SCOPE_END 2\nSCOPE_END 0\n"
            "SCOPE_END 2\n"
            "SCOPE_END 2\nSCOPE_END 0\n"
            "SCOPE_END 2");
  // Two entries are left, the fake switch and the function. These calls remove them, so the third
  // finds an empty stack and must throw.
  builder.endAndPopScope(outer);
  builder.endAndPopScope(outer);
  EXPECT_THROW(builder.endAndPopScope(outer), common::InternalError);
}

TEST(CfgBuilder, JumpTargets) {
  Symbols s;
  Builder builder(nullptr);
  // The pointer is null because its type alone selects the break or the continue overload.
  EXPECT_THROW(builder.getNoArgBreakOrContinueJmpBlock(static_cast<parser::BreakStatement*>(nullptr)),
               common::InternalError);
  const ScopeId function = builder.startNewFunctionScope();
  // With no loop or switch open, the search for a scope id ends at the function instead of
  // throwing, unlike the search for a target block.
  EXPECT_EQ(builder.getNearestScopeIdForNoArgBreakOrContinue(static_cast<parser::BreakStatement*>(nullptr)),
            ScopeId(0));
  const ScopeId loop = builder.startNewLoopScope(7);
  const ScopeId label = builder.startNewLabelScope(&s.x, 9);
  const ScopeId cases = builder.startNewSwitchScope(8);
  parser::BreakStatement* breakStatement = nullptr;
  parser::ContinueStatement* continueStatement = nullptr;
  // A break stops at the nearest loop or switch, here the switch, whereas a continue passes over
  // the switch to the loop. The label scope between them stops neither.
  EXPECT_EQ(builder.getNearestScopeIdForNoArgBreakOrContinue(breakStatement), cases);
  EXPECT_EQ(builder.getNearestScopeIdForNoArgBreakOrContinue(continueStatement), loop);
  EXPECT_EQ(builder.getNearestFunctionScopeId(), function);
  // Kinds are looked for from the innermost scope outwards, so the label wins over the function
  // that encloses it; the order in the list does not matter.
  EXPECT_EQ(builder.getNearestScopeIdWithOneOfKinds({ScopeKind::LABEL, ScopeKind::FUNCTION}), label);
  EXPECT_EQ(builder.getNoArgBreakOrContinueJmpBlock(breakStatement), 8u);
  EXPECT_EQ(builder.getNoArgBreakOrContinueJmpBlock(continueStatement), 7u);
  EXPECT_EQ(builder.getScopeIdOfLabel(&s.x), label);
  EXPECT_EQ(builder.getEndOfLabelBlockId(&s.x), 9u);
  EXPECT_THROW(builder.getScopeIdOfLabel(&s.y), common::InternalError);
  EXPECT_THROW(builder.getEndOfLabelBlockId(&s.y), common::InternalError);
  builder.endAndPopScope(cases);
  // A loop's exit block is the target of break and continue alike.
  EXPECT_EQ(builder.getNoArgBreakOrContinueJmpBlock(breakStatement), 7u);
  builder.endAndPopScope(label);
  builder.endAndPopScope(loop);
  // What remains open is the function scope, which has no target block for continue.
  EXPECT_THROW(builder.getNoArgBreakOrContinueJmpBlock(continueStatement), common::InternalError);
}

// build(): each row fills block 0 with uses (u), inits (i) and declarations (d)
// of x, y, z, f, g, h, gives f its start block 1 and g its start block 2 (each
// block 3 on the way to block 4), and compares the printed graph.
TEST(CfgBuild, PostProcessing) {
  const struct {
    const char* name;
    // Read in steps of three characters: action, symbol, space.
    std::string code;  // e.g. "ux dy uf"
    std::map<char, CallType> calls;
    // Given out of order and with h, which has no start block. The graph must skip h and list the
    // others by ascending id.
    std::vector<char> virtualTargets;  // of h
    // Block 0 starts with edges to 1, 2 and 3. When it is split, those edges move to the new
    // block, which is L5 since 0 to 4 are taken, and block 0 keeps the jump target and the edge to
    // L5.
    std::string expected;
  } rows[] = {
      {"use of a variable declared later stays", "ux iy dx", {}, {}, "L0:\nUSE x\nDECL x\nJMP L1, L2, L3\n\n"},
      {"untracked use and init dropped", "uy iz iy", {}, {}, "L0:\nJMP L1, L2, L3\n\n"},
      {"init of a declared function stays", "df if", {}, {}, "L0:\nDECL f\nINIT f\nJMP L1, L2, L3\n\n"},
      {"CALL",
       "ux uf ug",
       {{'f', CallType::CALL}, {'g', CallType::CALL}},
       {},
       "L0:\nCALL 1\nCALL 2\nJMP L1, L2, L3\n\n"},
      {"CALL without start block dropped", "uh", {{'h', CallType::CALL}}, {}, "L0:\nJMP L1, L2, L3\n\n"},
      {"CALL_UNKNOWN", "uh", {{'h', CallType::CALL_UNKNOWN}}, {}, "L0:\nCALL 4294967295\nJMP L1, L2, L3\n\n"},
      {"NONE dropped", "uf", {{'f', CallType::NONE}}, {}, "L0:\nJMP L1, L2, L3\n\n"},
      {"other answers dropped", "uf", {{'f', static_cast<CallType>(9)}}, {}, "L0:\nJMP L1, L2, L3\n\n"},
      {"JUMP in mid-block",
       "dx uf ux",
       {{'f', CallType::JUMP}},
       {},
       "L0:\nDECL x\nJMP L1, L5\n\nL5:\nUSE x\nJMP L1, L2, L3\n\n"},
      {"JUMP without start block dropped",
       "dx uh ux",
       {{'h', CallType::JUMP}},
       {},
       "L0:\nDECL x\nUSE x\nJMP L1, L2, L3\n\n"},
      {"two JUMPs",
       "uf dx ug",
       {{'f', CallType::JUMP}, {'g', CallType::JUMP}},
       {},
       "L0:\nJMP L1, L5\n\nL5:\nDECL x\nJMP L2, L6\n\nL6:\nJMP L1, L2, L3\n\n"},
      {"VIRTUAL_JUMP",
       "uh dx",
       {{'h', CallType::VIRTUAL_JUMP}},
       {'g', 'h', 'f'},
       "L0:\nJMP L1, L2, L5\n\nL5:\nDECL x\nJMP L1, L2, L3\n\n"},
      {"VIRTUAL_JUMP without targets splits",
       "uh dx",
       {{'h', CallType::VIRTUAL_JUMP}},
       {},
       "L0:\nJMP L5\n\nL5:\nDECL x\nJMP L1, L2, L3\n\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Symbols s;
    std::map<char, Symbol*> named = {{'x', &s.x}, {'y', &s.y}, {'z', &s.z}, {'f', &s.f}, {'g', &s.g}, {'h', &s.h}};
    Chooser chooser;
    for (auto [name, type] : row.calls) chooser.calls[named[name]] = type;
    for (char name : row.virtualTargets) chooser.targets[&s.h].push_back(named[name]);
    Builder builder(&chooser);
    // The bound is i + 1, so the last step counts although no space follows it: "ux iy dx" has 8
    // characters and steps at 0, 3 and 6.
    for (size_t i = 0; i + 1 < row.code.size(); i += 3) {
      Symbol* symbol = named.at(row.code[i + 1]);
      if (row.code[i] == 'u') builder.addUse(symbol);
      if (row.code[i] == 'i') builder.addDef(symbol);
      if (row.code[i] == 'd') builder.addDecl(symbol);
    }
    // The start blocks are registered after the uses were added, so each row also relies on
    // build() resolving them late.
    const uint32_t f = builder.createActiveFunctionBasicBlock(&s.f);
    const uint32_t g = builder.createActiveFunctionBasicBlock(&s.g);
    const uint32_t on = builder.createNewBasicBlock();
    const uint32_t last = builder.createNewBasicBlock();
    for (uint32_t to : {f, g, on}) builder.connectBasicBlocks(0, to);
    builder.connectBasicBlocks(on, last);
    std::string printed = text(builder.build());
    // Only block 0 and what was split from it matter here.
    printed = printed.substr(0, printed.find("L3:"));
    // The colon keeps the search from matching names in a JMP line. If a header is absent, find
    // returns npos and substr keeps the whole text.
    printed = printed.substr(0, printed.find("L2:"));
    printed = printed.substr(0, printed.find("L1:"));
    EXPECT_EQ(printed, row.expected);
  }
}

TEST(CfgBuild, RecursiveJumpIsASelfLoop) {
  Symbols s;
  Chooser chooser;
  chooser.calls[&s.f] = CallType::JUMP;
  Builder builder(&chooser);
  builder.createActiveFunctionBasicBlock(&s.f);
  builder.addUse(&s.f);
  builder.connectBasicBlocks(0, 1);
  const CfgGraph graph = builder.build();
  // The jump splits block 1: one edge leads back to its own start, as f starts there, and one to
  // block 2, which holds the rest after the jump.
  EXPECT_EQ(graph.getSuccessors(1), (Ids{1, 2}));
  const auto [order, parents] = graph.toReversePostOrder(0);
  EXPECT_EQ(order, (Ids{0, 1, 2}));
  EXPECT_EQ(Ids(parents[1]), (Ids{0, 1}));
}

// A block gets its instructions in several runs when other blocks get some in
// between, and a long block spans several pages of the pool. Each block keeps
// its instructions in the order they were added; a jump in a later run moves
// the rest of the block, its later runs included, to the new block.
TEST(CfgBuild, BlocksFilledInRuns) {
  Symbols s;
  Chooser chooser;
  chooser.calls[&s.f] = CallType::JUMP;
  Builder builder(&chooser);
  std::map<uint32_t, std::vector<Instruction>> expected;
  // Adds to the builder and, if kept, to the expectation. Instructions that are dropped, turned
  // into an edge or moved to another block are passed with kept false, and the moved ones are
  // entered under their new block by hand.
  auto add = [&](uint32_t block, const Instruction& instruction, int times, bool kept = true) {
    builder.setActiveBasicBlock(block);
    for (int i = 0; i < times; ++i) {
      if (instruction.isUse()) builder.addUse(instruction.getSymbol());
      if (instruction.isDef()) builder.addDef(instruction.getSymbol());
      if (instruction.getType() == Instruction::Type::DECL) builder.addDecl(instruction.getSymbol());
      if (kept) expected[block].push_back(instruction);
    }
  };
  // The ids are fixed by the order of creation: other is 1 and f is 2.
  const uint32_t other = builder.createNewBasicBlock();
  const uint32_t f = builder.createActiveFunctionBasicBlock(&s.f);
  add(0, Instruction::createDecl(&s.x), 1);
  add(other, Instruction::createDecl(&s.y), 1);
  add(0, Instruction::createUse(&s.x), 3000);
  add(other, Instruction::createUse(&s.y), 2);
  add(0, Instruction::createUse(&s.z), 5, false);  // untracked: dropped
  add(0, Instruction::createDef(&s.x), 3000);      // crosses into the next page
  add(f, Instruction::createUse(&s.x), 1);
  // y is declared in another block, and its uses are kept here all the same: a DECL anywhere in
  // the graph makes a variable tracked.
  add(0, Instruction::createUse(&s.y), 2);
  add(0, Instruction::createUse(&s.f), 1, false);  // the jump ends block 0
  // The first free id after 0, 1 and 2, which build() gives to the block it splits off.
  const uint32_t rest = 3;
  add(0, Instruction::createUse(&s.x), 3000, false);
  expected[rest].assign(3000, Instruction::createUse(&s.x));
  // Goes to another block between two runs of block 0, so the part to be moved is itself in
  // separate runs.
  add(other, Instruction::createDef(&s.y), 4100);
  add(0, Instruction::createDef(&s.y), 2, false);
  expected[rest].insert(expected[rest].end(), 2, Instruction::createDef(&s.y));
  // Added to block 0, but the split hands it to the rest, as the last check confirms.
  builder.connectBasicBlocks(0, other);

  const CfgGraph graph = builder.build();
  // The loop reads every block up to rest, so it must not run if the split did not take place.
  ASSERT_EQ(graph.getLastBlockId(), rest);
  for (uint32_t id = 0; id <= rest; ++id) {
    std::vector<Instruction> found;
    for (const Instruction& instruction : graph.getBlock(id).getInstructions()) found.push_back(instruction);
    // The sizes to expect are 6003 for block 0, 4103 for other, 1 for f and 3002 for rest. Sizes
    // are compared apart from contents, so a failure prints two numbers and not thousands of
    // instructions.
    EXPECT_EQ(found.size(), expected[id].size()) << "block " << id;
    EXPECT_TRUE(found == expected[id]) << "block " << id;
  }
  EXPECT_EQ(graph.getSuccessors(0), (Ids{f, rest}));
  EXPECT_EQ(graph.getSuccessors(rest), (Ids{other}));
}

}  // namespace
}  // namespace zorv::compiler
