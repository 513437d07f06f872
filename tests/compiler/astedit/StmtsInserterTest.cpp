// The statement-inserting visitor: the hook sees every statement of every list
// once, queued statements are spliced around the current one or into a wrapped
// body, and never reach the hook.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ModifyHelperFixture.h"
#include "compiler/astedit/NewStmtsInserterVisitor.h"

namespace zorv::testing {
namespace {

using namespace parser;
using compiler::NewStmtsInserterVisitor;

// Records every statement handed to processStatement, then lets an exchangeable hook decide what
// to queue and whether to go on. The two visit overrides and queue() give the tests a second way
// to queue statements: from inside the visit of a statement, when no hook call is running.
class TestInserter : public NewStmtsInserterVisitor {
 public:
  using Hook = std::function<int(std::unique_ptr<Statement>* slot, Inserter& inserter, uint32_t position)>;
  TestInserter(compiler::AstModifyHelper& helper, Hook hook) : NewStmtsInserterVisitor(helper), hook(std::move(hook)) {}

  int processStatement(std::unique_ptr<Statement>* slot, Inserter& inserter) override {
    // Pointer and text are both taken before the hook runs. The pointer tells which node was
    // offered, while the text keeps the form it had at that moment, since later splicing may
    // change what the node prints.
    seen.push_back(slot->get());
    texts.push_back(printTree(slot->get()));
    // The position comes from the base visitor and is the index of the current statement in its
    // list, so a hook can check how earlier insertions moved it.
    return hook(slot, inserter, position);
  }
  void visit(ExpressionStatement* node) override {
    // Runs before the base visit, so what it queues is already pending while the rest of the
    // statement is walked.
    if (onExpression) onExpression(node);
    NewStmtsInserterVisitor::visit(node);
  }
  void visit(Identifier* node) override {
    // The isReference() test leaves out the name in the external declaration; otherwise the
    // declaration itself would queue a statement too.
    if (node->isReference() && node->name == queueAt) queue(std::make_unique<EmptyStatement>(), nullptr);
    NewStmtsInserterVisitor::visit(node);
  }
  // Queues outside the hook, as a visit deep in a statement does.
  void queue(std::unique_ptr<Statement> before, std::unique_ptr<Statement> after) {
    // The inserter is a local that is gone when this returns, yet its statements are spliced in
    // later, so the pending queues belong to the visitor and not to the inserter.
    Inserter inserter(*this);
    if (before) inserter.insertBefore(std::move(before));
    if (after) inserter.insertAfter(std::move(after));
  }
  // Meant for after accept() has returned or thrown: by then no list may be left as the current
  // one.
  bool insertionPointIsReset() const { return currentList == nullptr && position == 0; }

  Hook hook;
  std::function<void(ExpressionStatement*)> onExpression;
  std::string queueAt;  // a referenced identifier whose visit queues an empty statement
  std::vector<Statement*> seen;
  std::vector<std::string> texts;
};

TEST(StmtsInserter, SplicesAroundTheCurrentStatementAndContinuesAfterIt) {
  ModifyHelperFixture h("external a, b, c, d, e;\n{ a; b; c; d; e; }\n");
  std::vector<std::pair<std::string, uint32_t>> calls;
  TestInserter inserter(h.helper, [&](std::unique_ptr<Statement>* slot, auto& queue, uint32_t position) {
    const std::string text = printTree(slot->get());
    calls.emplace_back(text, position);
    // When d is offered at index 3, the list becomes before at 3, d at 4 and after at 5. The walk
    // has to resume at 6, which is where e is expected; resuming at 4 would offer d again.
    if (text == "d;") {
      queue.insertBefore(h.stmt("before"));
      queue.insertAfter(h.stmt("after"));
    }
    return 1;
  });
  h.program()->accept(&inserter);
  auto* block = h.f.node<BlockStatement>();
  EXPECT_EQ(printTree(block), "{ a; b; c; before; d; after; e; }");
  // Checks the spliced statements as well as the old ones: a new node must be given the block as
  // its parent.
  for (auto& statement : block->body) EXPECT_EQ(statement->parent, block);
  // The program's two statements, then the block's; e comes after d's after-statement.
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"external a, b, c, d, e;", 0}, {"{ a; b; c; d; e; }", 1}, {"a;", 0}, {"b;", 1}, {"c;", 2}, {"d;", 3}, {"e;", 6}};
  EXPECT_EQ(calls, expected);
  EXPECT_TRUE(inserter.insertionPointIsReset());
}

TEST(StmtsInserter, HookReturningZeroSkipsTheStatementButItIsSurrounded) {
  ModifyHelperFixture h("external a, b;\nif (a) { b; }\n");
  TestInserter inserter(h.helper, [&](std::unique_ptr<Statement>* slot, auto& queue, uint32_t) {
    // Statements other than the if return 1, so only the if is skipped.
    if (!isa<IfStatement>((*slot))) return 1;
    queue.insertBefore(h.stmt("t"));
    queue.insertAfter(h.stmt("u"));
    return 0;
  });
  h.program()->accept(&inserter);
  // The inner "b;" is missing from the texts, which shows that the zero kept the visitor out of
  // the if's body. The queued statements are missing as well.
  EXPECT_EQ(inserter.texts, (std::vector<std::string>{"external a, b;", "if (a) { b; }"}));
  // Four statements: the declaration, t, the if and u. The size is asserted first because the next
  // lines index up to 3.
  ASSERT_EQ(h.program()->body.size(), 4u);
  EXPECT_EQ(printTree(h.program()->body[1].get()) + " " + printTree(h.program()->body[2].get()) + " " +
                printTree(h.program()->body[3].get()),
            "t; if (a) { b; } u;");
  EXPECT_EQ(h.program()->body[1]->parent, h.program());
}

// Statements queued while a single-statement body is visited wrap it in a block.
TEST(StmtsInserter, QueuedWhileVisitingABodyWrapsIt) {
  // In each source the statement at index 1 owns the unbraced body "s;", so one check serves all
  // the statement kinds.
  const char* const sources[] = {
      "external c, s;\nwhile (c) s;\n",           "external c, s;\nif (c) s; else c;\n", "external c, s;\nl: s;\n",
      "external c, s, o;\nfor (var k in o) s;\n", "external c, s;\ndo s; while (c);\n",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    ModifyHelperFixture h(source);
    TestInserter inserter(h.helper, [](auto*, auto&, uint32_t) { return 1; });
    inserter.onExpression = [&](ExpressionStatement* node) {
      // Only "s;" queues. The else branch "c;" is also an expression statement and must not
      // trigger an insertion of its own.
      if (printTree(node) == "s;") inserter.queue(h.stmt("t"), h.stmt("u"));
    };
    h.program()->accept(&inserter);
    Statement* statement = h.program()->body[1].get();
    Statement* body = nullptr;
    // The body is read only after the walk, because wrapping replaces the statement its owner
    // holds; a pointer taken earlier would give the bare "s;".
    switch (statement->kindId) {
      case WhileStatement::ID:
        body = static_cast<WhileStatement*>(statement)->body.get();
        break;
      case DoWhileStatement::ID:
        body = static_cast<DoWhileStatement*>(statement)->body.get();
        break;
      case IfStatement::ID:
        body = static_cast<IfStatement*>(statement)->consequent.get();
        // The else branch stays unwrapped: the queues must have been emptied into the consequent
        // before the alternate is visited.
        EXPECT_EQ(printTree(static_cast<IfStatement*>(statement)->alternate.get()), "c;");
        break;
      case LabeledStatement::ID:
        body = static_cast<LabeledStatement*>(statement)->body.get();
        break;
      case ForInStatement::ID:
        body = static_cast<ForInStatement*>(statement)->body.get();
        break;
      default:
        // FAIL() returns from the test function, so the null body is never printed below.
        FAIL() << statement->kindId;
    }
    EXPECT_EQ(printTree(body), "{ t; s; u; }");
    // Both links of the wrap are checked: the new block points to the loop, if or label, and its
    // statements point to the block.
    EXPECT_EQ(body->parent, statement);
    for (auto& inner : static_cast<BlockStatement*>(body)->body) EXPECT_EQ(inner->parent, body);
    // The new statements never reach the hook.
    for (const std::string& seen : inserter.texts) {
      EXPECT_NE(seen, "t;");
      EXPECT_NE(seen, "u;");
    }
  }
}

// Queued by a hook that lets the if be visited: spliced around the if after its
// test, not into its branch.
TEST(StmtsInserter, QueuedForAVisitedIfLandsAroundTheIf) {
  ModifyHelperFixture h("external c, s;\n{ if (c) s; }\n");
  TestInserter inserter(h.helper, [](auto*, auto&, uint32_t) { return 1; });
  auto* ifStatement = h.f.node<IfStatement>();
  // Replaces the pass-through hook from the constructor. The if is recognised by its pointer, so
  // the enclosing block, whose text also contains the if, does not queue anything.
  inserter.hook = [&](std::unique_ptr<Statement>* slot, auto& queue, uint32_t) {
    if (slot->get() == ifStatement) {
      queue.insertBefore(h.stmt("t"));
      queue.insertAfter(h.stmt("u"));
    }
    // With 1 the visitor still enters the if while t and u are pending, and they must not be taken
    // for statements of the branch "s;".
    return 1;
  };
  h.program()->accept(&inserter);
  EXPECT_EQ(printTree(h.f.node<BlockStatement>()), "{ t; if (c) s; u; }");
}

// The queues are shared by all levels: what a loop test or a for header queues
// lands in the body, also in an empty one (whose block becomes the parent); what a
// do-while test queues lands around the loop.
TEST(StmtsInserter, QueuedDuringLoopHeadersLandsInTheBody) {
  // The order of the visit decides the place. A while test is visited before its body, so the
  // empty statement ends up in front of s; a do-while test comes after its body, so the statement
  // is left for the list around the loop.
  const struct {
    const char* source;
    const char* result;
  } cases[] = {
      {"external q, s;\nwhile (q) s;\n", "while (q) { ; s; }"},
      {"external q;\nwhile (q) {}\n", "while (q) { ; }"},
      {"external q, s;\nfor (; ; q) { s; }\n", "for (; ; q) { ; s; }"},
      {"external q, s;\ndo s; while (q);\n", "; do s; while (q);"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    ModifyHelperFixture h(c.source);
    TestInserter inserter(h.helper, [](auto*, auto&, uint32_t) { return 1; });
    inserter.queueAt = "q";
    h.program()->accept(&inserter);
    std::string text;
    // Starts at 1 to leave out the external declaration. The do-while case has two statements
    // here, joined by a space to "; do s; while (q);".
    for (size_t i = 1; i < h.program()->body.size(); ++i)
      text += (i > 1 ? " " : "") + printTree(h.program()->body[i].get());
    EXPECT_EQ(text, c.result);
    // Covers each block in the tree, whether it was in the source or made by wrapping.
    for (Node* node : allNodes(h.program())) {
      if (isa<BlockStatement>(node)) {
        for (auto& inner : static_cast<BlockStatement*>(node)->body) EXPECT_EQ(inner->parent, node);
      }
    }
  }
}

TEST(StmtsInserter, ClassAndModuleBodiesReachTheHookInterfaceBodiesDoNot) {
  ModifyHelperFixture h(
      "class K { public int f = 1; public void m() { } }\n"
      "module M { external e = 1; void h() { } }\n"
      "interface I { void n(); }\n");
  TestInserter inserter(h.helper, [](auto*, auto&, uint32_t) { return 1; });
  h.program()->accept(&inserter);
  // The set drops repeated pointers, so comparing its size with that of the recorded list at the
  // end reveals a statement offered twice.
  const std::set<Statement*> seen(inserter.seen.begin(), inserter.seen.end());
  for (auto& member : h.f.node<ClassDeclaration>("K")->body)
    EXPECT_TRUE(seen.count(member.get())) << printTree(member.get());
  for (auto& member : h.f.node<ModuleDeclaration>("M")->body)
    EXPECT_TRUE(seen.count(member.get())) << printTree(member.get());
  // Interface members are statements in a body too, but they are not to be offered, so nothing can
  // be queued around them.
  for (auto& member : h.f.node<InterfaceDeclaration>("I")->body) EXPECT_FALSE(seen.count(member.get()));
  // Every statement is offered once.
  EXPECT_EQ(seen.size(), inserter.seen.size());
}

TEST(StmtsInserter, AnExceptionRestoresTheInsertionPoint) {
  ModifyHelperFixture h("external a, b;\n{ a; b; }\n");
  TestInserter inserter(h.helper, [&](std::unique_ptr<Statement>* slot, auto& queue, uint32_t) {
    if (printTree(slot->get()) == "b;") {
      queue.insertBefore(h.stmt("t"));
      // Thrown while t is queued and the visitor is at index 1 of the block's list, itself nested
      // in the program's list, so both levels have to unwind.
      throw std::runtime_error("hook failed");
    }
    return 1;
  });
  EXPECT_THROW(h.program()->accept(&inserter), std::runtime_error);
  EXPECT_TRUE(inserter.insertionPointIsReset());
  // The pending t is not spliced in on the way out; the block keeps its two statements.
  EXPECT_EQ(printTree(h.f.node<BlockStatement>()), "{ a; b; }");
}

}  // namespace
}  // namespace zorv::testing
