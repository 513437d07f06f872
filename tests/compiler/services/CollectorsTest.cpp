/*
 * Compares the results of two syntax-tree queries with nodes looked up in the same tree: the
 * outermost function expressions of an expression, and the declarators that are fields of a class.
 * Trees are parsed from short source texts, except for the cast and the instantiation, which are
 * assembled by hand. Results are raw pointers into a tree, so whatever owns the tree has to
 * outlive the comparison.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/services/ClassFieldsGetter.h"
#include "compiler/services/FunctionExpressionsCollector.h"
#include "support/Compilation.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using testing::Compilation;

// The expression of the statement "<text>;" and every function expression of the
// file in walk order (outer before inner, an assignment's value before its target).
class Collected {
 public:
  explicit Collected(const std::string& text) : program({text + ";"}, false) {}

  // The call text in the first test holds a second statement, h(...), within a function body, so
  // the callers rely on getting the outer statement here.
  Expression* expression() const { return program.node<ExpressionStatement>()->expression.get(); }
  FunctionExpression* function(size_t index) const { return program.nodes<FunctionExpression>().at(index); }

  Compilation program;
};

TEST(FunctionExpressionsCollectorTest, OutermostFunctionsInWalkOrder) {
  const auto collector = IFunctionExpressionsCollector::create();

  // Callee before arguments; nothing inside a function.
  Collected call("(function () { })(function () { h(function () {}); })");
  // The function passed to h is function(2) and must be missing, because the walk stops at
  // function(1), which encloses it.
  EXPECT_EQ(collector->collect(call.expression()),
            (std::vector<FunctionExpression*>{call.function(0), call.function(1)}));

  // An assignment's value before its target.
  Collected assignment("o.m(function () {}).x = function () {}");
  auto* assign = static_cast<AssignmentExpression*>(assignment.expression());
  ASSERT_EQ(assign->right->kindId, FunctionExpression::ID);
  const auto found = collector->collect(assign);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], assign->right.get());
  EXPECT_EQ(found[1]->parent->parent, assign->left.get());  // the argument of o.m(...)

  Collected literals("x || [function () {}, { k: function () {} }, -y, z ? function () {} : 0]");
  // One each from the array element, the property value and the conditional's branch; x, -y, z and
  // 0 add nothing.
  EXPECT_EQ(collector->collect(literals.expression()).size(), 3u);

  // Statements are not entered.
  EXPECT_TRUE(collector->collect(call.program.node<ExpressionStatement>()).empty());
  EXPECT_TRUE(collector->collect(nullptr).empty());
}

TEST(FunctionExpressionsCollectorTest, CastsAndInstantiations) {
  const auto collector = IFunctionExpressionsCollector::create();
  CastExpression cast;
  cast.type = std::make_unique<IdentifierType>();
  // No parent is set on the hand-built child, so the collector has to reach it through the cast's
  // own field.
  cast.expression = std::make_unique<FunctionExpression>();
  EXPECT_EQ(collector->collect(&cast),
            std::vector<FunctionExpression*>{static_cast<FunctionExpression*>(cast.expression.get())});

  GenericInstantiation instantiation;
  instantiation.expression = std::make_unique<FunctionExpression>();
  instantiation.arguments.push_back(std::make_unique<CallbackType>());
  EXPECT_EQ(collector->collect(&instantiation),
            std::vector<FunctionExpression*>{static_cast<FunctionExpression*>(instantiation.expression.get())});
}

TEST(ClassFieldsGetterTest, FieldsWrittenInTheBody) {
  Compilation program({"class K { public static int a, b; void m() { int local; } class N { int x; } K() { int y; }"
                       " private int c; }"},
                      false);
  // The list a, b gives two declarators; local, x and y belong to the method, the nested class and
  // the constructor, so K must not report them.
  const std::vector<VariableDeclarator*> expected = {program.node<VariableDeclarator>("a"),
                                                     program.node<VariableDeclarator>("b"),
                                                     program.node<VariableDeclarator>("c")};
  EXPECT_EQ(ClassFieldsGetter::getFieldsOfClass(program.node<ClassDeclaration>("K")), expected);
  EXPECT_TRUE(ClassFieldsGetter::getFieldsOfClass(program.node<ClassDeclaration>("N")).size() == 1);
  EXPECT_TRUE(ClassFieldsGetter::getFieldsOfClass(nullptr).empty());
}

}  // namespace
}  // namespace zorv::compiler
