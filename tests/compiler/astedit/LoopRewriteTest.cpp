// Loop tests and for-loop updates moved into the loop body, and expressions moved
// into new variable statements.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ModifyHelperFixture.h"
#include "compiler/services/GlobalAnnotations.h"

namespace zorv::testing {
namespace {

using namespace parser;
using compiler::AstModifyHelper;
using compiler::Types;
using Statements = AstModifyHelper::Statements;

// Rewrites loops parsed from one small source and checks the printed result. A loop's test turns
// into a break inside the body, a for loop's update moves behind a first-iteration flag, and an
// expression gives way to a new variable. The fixture makes the statements that are handed to the
// helper, and whatever has to stand before the loop goes into a list at an index the helper moves
// on. List and loop are renumbered as one text, so a flag declared in one and used in the other
// shows as the same t1.
const char* const LOOPS =
    "external c, s, u;\n"
    "while (c) s;\n"
    "do { s; } while (c);\n"
    "for (var i = 0; c; u) s;\n"
    "for (;;) s;\n"
    "int n = 2;\n"
    "n = n * 3;\n";

class LoopRewrite : public ::testing::Test {
 protected:
  LoopRewrite() : h(LOOPS) {}

  Statements stmts(std::initializer_list<const char*> names) {
    Statements result;
    for (const char* name : names) result.push_back(h.stmt(name));
    return result;
  }
  // The list before the loop and the loop, joined, placeholders renumbered together.
  std::string printed(const Statements& list, const std::string& loop) {
    std::string text;
    for (const auto& statement : list) text += printTree(statement.get()) + " ";
    return renumbered(text + loop);
  }
  // The init slot is left out, so a test that cares about it checks it apart. An empty slot prints
  // as nothing, so a loop without test and update reads for (; ; ).
  static std::string forLoop(ForStatement* loop) {
    return "for (; " + printTree(loop->test.get()) + "; " + printTree(loop->update.get()) + ") " +
           printTree(loop->body.get());
  }

  ModifyHelperFixture h;
  Statements list;
  // Where in the list the next statement goes; the helper raises it by one for a flag it inserts.
  unsigned int index = 0;
};

TEST_F(LoopRewrite, WhileTestMovesIntoTheBody) {
  auto* loop = h.f.node<WhileStatement>();
  // The split statements a1 and a2 must run before the test that relies on them, so they precede
  // the break in every iteration.
  h.helper.extractWhileLoopTest(loop, stmts({"a1", "a2"}));
  EXPECT_EQ("while (" + printTree(loop->test.get()) + ") " + printTree(loop->body.get()),
            "while (true) { a1; a2; if (!c) { break; } s; }");
  EXPECT_EQ(loop->test->parent, loop);
  EXPECT_EQ(loop->body->parent, loop);
  for (auto& statement : static_cast<BlockStatement*>(loop->body.get())->body)
    EXPECT_EQ(statement->parent, loop->body.get());
}

TEST_F(LoopRewrite, WhileWithoutSplitStatementsStillMovesTheTest) {
  auto* loop = h.f.node<WhileStatement>();
  // An empty list still moves the test, unlike the for loop, which stays as it was when both of
  // its lists are empty.
  h.helper.extractWhileLoopTest(loop, {});
  EXPECT_EQ(printTree(loop->body.get()), "{ if (!c) { break; } s; }");
  EXPECT_EQ(printTree(loop->test.get()), "true");
}

TEST_F(LoopRewrite, DoWhileTestIsGuardedByTheFirstIterationFlag) {
  list = stmts({"before"});
  index = 1;
  auto* loop = h.f.node<DoWhileStatement>();
  // A do-while tests after the body, so the moved test runs at the start of the next pass. The
  // flag is false in the first pass, which skips a1 and the break, and is set to true before s.
  h.helper.extractDoWhileLoopTest(loop, stmts({"a1"}), list, &index);
  EXPECT_EQ(printed(list, "do " + printTree(loop->body.get()) + " while (" + printTree(loop->test.get()) + ");"),
            "before; var t1 = false: bool; do { if (t1) { a1; if (!c) { break; } } t1 = true; s; } while (true);");
  // The flag went in at 1, behind the before statement, so the index now points past it and later
  // insertions keep their order.
  EXPECT_EQ(index, 2u);
  // The flag stands beside the loop, so its parent is the loop's parent.
  EXPECT_EQ(list[1]->parent, loop->parent);
  // The flag's references name the flag's symbol.
  auto* guard = static_cast<IfStatement*>(static_cast<BlockStatement*>(loop->body.get())->body[0].get());
  auto* declarator = static_cast<VariableStatement*>(list[1].get())->declaration->declarators[0].get();
  EXPECT_EQ(compiler::global_annotation::getSymbolOfDecl(guard->test.get()), declarator->symbol);
}

TEST_F(LoopRewrite, ForTestAndUpdate) {
  auto* loop = h.f.nodes<ForStatement>()[0];
  // Kept to compare by pointer, since forLoop does not print the init.
  Node* init = loop->init.get();
  // From the second pass on, b1 and u run before a1 and the test, which is the order of a for
  // loop: update, then test.
  h.helper.extractForLoopExpr(loop, stmts({"a1"}), stmts({"b1"}), list, &index);
  EXPECT_EQ(printed(list, forLoop(loop)),
            "var t1 = false: bool; for (; true; ) { if (t1) { b1; u; } t1 = true; a1; if (!c) { break; } s; }");
  EXPECT_EQ(loop->init.get(), init);
  EXPECT_EQ(loop->update, nullptr);
  EXPECT_EQ(index, 1u);
}

TEST_F(LoopRewrite, ForWithNoOrOnlyTestStatements) {
  auto* loop = h.f.nodes<ForStatement>()[0];
  const std::string before = forLoop(loop);
  h.helper.extractForLoopExpr(loop, {}, {}, list, &index);
  EXPECT_EQ(forLoop(loop), before);
  EXPECT_TRUE(list.empty());

  // The call above changed nothing, so the same loop serves again. The update stays in its slot
  // here, so no flag is needed and the index stays 0.
  h.helper.extractForLoopExpr(loop, stmts({"a1"}), {}, list, &index);
  EXPECT_EQ(forLoop(loop), "for (; true; u) { a1; if (!c) { break; } s; }");
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(index, 0u);
}

TEST_F(LoopRewrite, ForWithOnlyUpdateStatements) {
  auto* loop = h.f.nodes<ForStatement>()[0];
  // The test moves too, though it has no statements of its own: left in the header it would run
  // before the update that is now in the body.
  h.helper.extractForLoopExpr(loop, {}, stmts({"b1"}), list, &index);
  EXPECT_EQ(printed(list, forLoop(loop)),
            "var t1 = false: bool; for (; true; ) { if (t1) { b1; u; } t1 = true; if (!c) { break; } s; }");
}

// A loop without a test keeps running until a break: no stop test is added and the
// test slot stays empty; the update is still guarded.
TEST_F(LoopRewrite, ForWithoutTest) {
  auto* loop = h.f.nodes<ForStatement>()[1];
  loop->update = h.creator().createIdentifier("u", true, h.fileScope(), Types::EXTERNAL(), nullptr);
  h.helper.extractForLoopExpr(loop, stmts({"a1"}), stmts({"b1"}), list, &index);
  EXPECT_EQ(loop->test, nullptr);
  EXPECT_EQ(printed(list, forLoop(loop)), "var t1 = false: bool; for (; ; ) { if (t1) { b1; u; } t1 = true; a1; s; }");
}

TEST_F(LoopRewrite, TwoFlagsAtOneIndexComeOutInCallOrder) {
  list = stmts({"x", "y"});
  index = 1;
  auto scope = h.fileScope();
  Node* parent = h.program();
  auto [setFirst, first] = h.helper.addFirstLoopIterationFlagVar(parent, list, &index, scope);
  auto [setSecond, second] = h.helper.addFirstLoopIterationFlagVar(parent, list, &index, scope);
  // Two insertions move the index from 1 to 3: the second flag lands behind the first, and y is
  // pushed from 1 to 3.
  EXPECT_EQ(index, 3u);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(renumbered(printTree(list[1].get()) + " " + printTree(list[2].get()) + " " + printTree(setFirst.get()) +
                       " " + printTree(setSecond.get())),
            "var t1 = false: bool; var t2 = false: bool; t1 = true; t2 = true;");
  EXPECT_EQ(static_cast<VariableStatement*>(list[1].get())->declaration->declarators[0]->symbol, first);
  EXPECT_EQ(static_cast<VariableStatement*>(list[2].get())->declaration->declarators[0]->symbol, second);
  EXPECT_EQ(printTree(list[3].get()), "y;");
}

TEST_F(LoopRewrite, ExtractAsVarStmtTypes) {
  // n * 3, an int expression, taken once with its own type and once as double.
  for (const auto& [type, printedType] : {std::pair{Types::NONE(), "int"}, std::pair{Types::DOUBLE(), "double"}}) {
    SCOPED_TRACE(printedType);
    // Extraction changes the tree, so the second type needs a newly parsed source.
    ModifyHelperFixture fresh(LOOPS);
    auto* assignment = fresh.f.node<AssignmentExpression>();
    // Taken before the call to show that the node itself moves into the declarator and is not
    // copied.
    Expression* expression = assignment->right.get();
    auto statement = fresh.helper.extractAsVarStmt(&assignment->right, type);
    EXPECT_EQ(renumbered(printTree(statement.get())), std::string("var t1 = n * 3: ") + printedType + ";");
    EXPECT_EQ(static_cast<VariableStatement*>(statement.get())->declaration->declarators[0]->init.get(), expression);
    EXPECT_EQ(assignment->right->kindId, Identifier::ID);
    EXPECT_EQ(assignment->right->parent, assignment);
    // Printed as one text, so the variable and its use have to share a placeholder to both come
    // out as t1.
    EXPECT_EQ(renumbered(printTree(statement.get()) + " " + printTree(assignment)),
              std::string("var t1 = n * 3: ") + printedType + "; n = t1");
  }
}

}  // namespace
}  // namespace zorv::testing
