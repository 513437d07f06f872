// The slot of a node found through its parent.

#include <gtest/gtest.h>

#include <string>

#include "compiler/astedit/TransformFixture.h"
#include "compiler/passes/SlotInParent.h"
#include "parser/ast/Nodes.h"
#include "support/TreePrinter.h"

namespace zorv::compiler {
namespace {

using testing::TransformFixture;

// Each literal of the program sits in a different kind of slot: a declarator's
// initialiser, a binary operand, a call argument, an array element, a return value
// and an if test. The slot found holds the literal itself.
TEST(SlotInParent, FindsTheSlotThatHoldsTheNodeInEveryKindOfParent) {
  TransformFixture fixture(
      "int f(int a, int b) { return 7; }\n"
      "int x = 1;\nint y = x + 2;\nint z = f(3, 4);\nint[] arr = [x, 5];\nif (false) { x = 6; }\n");
  auto literals = fixture.nodes<parser::NumericLiteral>();
  ASSERT_EQ(literals.size(), 7u);
  for (parser::NumericLiteral* literal : literals) {
    std::unique_ptr<parser::Expression>* slot = slotInParent(literal);
    ASSERT_NE(slot, nullptr) << testing::printTree(literal);
    EXPECT_EQ(slot->get(), literal) << testing::printTree(literal);
  }
  auto booleans = fixture.nodes<parser::BooleanLiteral>();
  ASSERT_EQ(booleans.size(), 1u);
  std::unique_ptr<parser::Expression>* test = slotInParent(booleans.front());
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(test->get(), booleans.front());
}

// The remaining shapes of expression slots: the test and branches of a conditional,
// a computed member's property, the arguments of a new expression, and the key and
// value of an object literal's property. A declarator's name is held in a field of
// its own kind, which is no expression slot, and so is a class's name.
TEST(SlotInParent, FindsOnlyExpressionSlots) {
  TransformFixture fixture(
      "class P { public P(int a, int b) {} }\n"
      "int[] arr = [1];\nbool c = false;\n"
      "int u = c ? 11 : 12;\nint v = arr[13];\nP p = new P(14, 15);\nexternal o = { \"k\": 16 };\n");
  auto literals = fixture.nodes<parser::NumericLiteral>();
  ASSERT_EQ(literals.size(), 7u);
  for (parser::NumericLiteral* literal : literals) {
    std::unique_ptr<parser::Expression>* slot = slotInParent(literal);
    ASSERT_NE(slot, nullptr) << testing::printTree(literal->parent);
    EXPECT_EQ(slot->get(), literal) << testing::printTree(literal->parent);
  }
  auto keys = fixture.nodes<parser::StringLiteral>();
  ASSERT_EQ(keys.size(), 1u);
  std::unique_ptr<parser::Expression>* key = slotInParent(keys.front());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->get(), keys.front());
  EXPECT_EQ(key, &static_cast<parser::Property*>(keys.front()->parent)->key);
  auto* test = fixture.node<parser::ConditionalExpression>()->test.get();
  ASSERT_NE(slotInParent(test), nullptr);
  EXPECT_EQ(slotInParent(test)->get(), test);

  auto* declarator = fixture.node<parser::VariableDeclarator>();
  ASSERT_NE(declarator->id, nullptr);
  EXPECT_EQ(slotInParent(declarator->id.get()), nullptr);
  auto* type = fixture.node<parser::ClassDeclaration>();
  ASSERT_NE(type->id, nullptr);
  EXPECT_EQ(slotInParent(type->id.get()), nullptr);
}

// Without a parent, or with a parent that no longer holds the node, there is no slot.
TEST(SlotInParent, NoSlotWhereTheParentDoesNotHoldTheNode) {
  TransformFixture fixture("int x = 1;\nint y = 2;\n");
  auto literals = fixture.nodes<parser::NumericLiteral>();
  ASSERT_EQ(literals.size(), 2u);
  parser::Node* parent = literals[0]->parent;
  literals[0]->parent = literals[1]->parent;
  EXPECT_EQ(slotInParent(literals[0]), nullptr);
  literals[0]->parent = nullptr;
  EXPECT_EQ(slotInParent(literals[0]), nullptr);
  literals[0]->parent = parent;
  EXPECT_EQ(slotInParent(literals[0])->get(), literals[0]);
}

}  // namespace
}  // namespace zorv::compiler
