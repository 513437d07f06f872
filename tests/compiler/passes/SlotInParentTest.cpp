// The slot of a node found through its parent.

#include <gtest/gtest.h>

#include <string>

#include "compiler/passes/SlotInParent.h"
#include "compiler/transform/TransformFixture.h"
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
