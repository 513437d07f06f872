/*
 * Tests how far ErrorMarker reaches: started on a class it turns the whole subtree to ERROR,
 * replacing types already recorded, while started on a program it marks nothing.
 */
#include <gtest/gtest.h>

#include "CheckerFixture.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/typecheck/ErrorMarker.h"

namespace zorv::compiler {
namespace {

using testing::CheckerFixture;

TEST(ErrorMarker, AProgramIsNeitherMarkedNorEntered) {
  CheckerFixture f("class A { int f(string s) { return 1; } }", false);
  ErrorMarker().markAsErrorRecursively(f.program());
  for (parser::Node* node : testing::allNodes(f.program())) {
    EXPECT_FALSE(global_annotation::hasTypeAnnotation(node)) << testing::nameOf(node);
  }
}

TEST(ErrorMarker, EveryNodeOfAClassSubtreeBecomesErrorAndNothingElse) {
  CheckerFixture f("class A {\nint f(string s) { int local = 2; return local; }\n}\nint after = 3;");
  f.check();
  auto* declaration = f.node<parser::ClassDeclaration>("A");
  // Shows that a real type is on record before the marking, so the ERROR found later must have
  // replaced it.
  ASSERT_EQ(global_annotation::getZorvType(f.node<parser::IdentifierType>("string")), Types::STRING());
  ErrorMarker().markAsErrorRecursively(declaration);
  const std::vector<parser::Node*> subtree = testing::allNodes(declaration);
  EXPECT_GT(subtree.size(), 10u);
  for (parser::Node* node : subtree) {
    EXPECT_EQ(global_annotation::getZorvType(node), Types::ERROR()) << testing::nameOf(node);
  }
  // In walk order the three are the return type of f, the type of `local` and the type of `after`;
  // the last lies outside the class and must stay INT.
  const auto types = f.nodes<parser::IdentifierType>("int");
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(global_annotation::getZorvType(types.back()), Types::INT());
  EXPECT_FALSE(global_annotation::hasTypeAnnotation(f.program()));
}

}  // namespace
}  // namespace zorv::compiler
