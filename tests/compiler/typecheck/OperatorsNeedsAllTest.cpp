// Whole-program checks of the operator rules that need the typing of
// identifiers, literals, declarations and loops as well.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/services/GlobalAnnotations.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"

namespace zorv::compiler {
namespace {

// Keeps the order in which allNodes yields the nodes, which the tests rely on when they index the
// result. The pointers are borrowed from the program, so the FrontEnd must outlive them.
template <class T>
std::vector<T*> nodesOf(parser::Program* program) {
  std::vector<T*> found;
  for (parser::Node* node : testing::allNodes(program)) {
    if (isa<T>(node)) found.push_back(static_cast<T*>(node));
  }
  return found;
}

// The element a[0] is written by the loop, which marks its type as existent. If that mark leaked,
// the later y = 1 would be typed as an existent int instead of plain int.
TEST(OperatorsNeedsAll, LoopTargetMarkerDoesNotReachTheNextAssignment) {
  testing::FrontEnd front({{"main", "int[] a = [1];\nint[] xs = [2];\nint y;\nforeach (a[0] in xs) { }\ny = 1;\n"}},
                          true, false, true);
  EXPECT_EQ(front.diagnostics(), std::vector<std::string>{});
  auto assignments = nodesOf<parser::AssignmentExpression>(front.program("main"));
  ASSERT_EQ(assignments.size(), 1u);
  EXPECT_EQ(global_annotation::getZorvType(assignments[0]), Types::INT());
  EXPECT_EQ(global_annotation::getZorvType(assignments[0]->left.get()), Types::INT());
}

// The quotient 7 / 2 can be double or int, and the declared type decides: int for q, double for h.
TEST(OperatorsNeedsAll, QuotientOfLiteralsSettlesOnItsContext) {
  testing::FrontEnd front({{"main", "int q = 7 / 2;\ndouble h = 7 / 2;\n"}}, true, false, true);
  EXPECT_EQ(front.diagnostics(), std::vector<std::string>{});
  auto quotients = nodesOf<parser::BinaryExpression>(front.program("main"));
  ASSERT_EQ(quotients.size(), 2u);
  EXPECT_EQ(global_annotation::getZorvType(quotients[0]), Types::INT());
  EXPECT_EQ(global_annotation::getZorvType(quotients[1]), Types::DOUBLE());
}

}  // namespace
}  // namespace zorv::compiler
