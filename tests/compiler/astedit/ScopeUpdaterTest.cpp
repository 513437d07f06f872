// The scope updater on subtrees copied out of type-checked snippets.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "TransformFixture.h"
#include "compiler/astedit/IScopeUpdater.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Scope.h"

namespace zorv::compiler {
namespace {

using testing::TransformFixture;

// Every node of a subtree with its kind, the root first.
class Collector : public parser::VisitorVisitChildrenByDefault {
 public:
// Defines one visit override per node kind. The node is stored before the base visit goes down to
// its children, so parents come before children. The call names the base class, as a plain
// visit(node) would call this override again without end.
#define ZORV_COLLECT(K, ...)                    \
  void visit(parser::K* node) override {        \
    nodes.push_back(node);                      \
    VisitorVisitChildrenByDefault::visit(node); \
  }
  ZORV_AST_NODE_KINDS(ZORV_COLLECT)
#undef ZORV_COLLECT
  std::vector<parser::Node*> nodes;
};

// The pointers are borrowed from the tree and last only as long as it does.
std::vector<parser::Node*> collect(parser::Node* root) {
  Collector collector;
  root->accept(&collector);
  return collector.nodes;
}

// The order matters: x is the first member of Holder, which a test takes with body.front(), and g
// holds the one function expression. Other is there for its scope.
const char* const SOURCE = R"(
int a; int b;
int f(int v) { return v; }
class Holder {
  static int x = a + f(b);
  static var g = function (int p) { return p; };
}
class Other { }
)";

std::shared_ptr<symbol_table::Scope> otherScope(TransformFixture& fixture) {
  return fixture.node<parser::ClassDeclaration>("Other")->symbol->asStruct()->scope;
}

TEST(ScopeUpdater, CopiedStaticFieldTakesTheNewScopeThroughout) {
  TransformFixture fixture(SOURCE);
  auto* holder = fixture.node<parser::ClassDeclaration>("Holder");
  std::unique_ptr<parser::Node> copy = holder->body.front()->clone();
  auto scope = otherScope(fixture);
  // Checks that the copy does not start out in the new scope, or the test would pass without any
  // update.
  ASSERT_NE(copy->scope.lock(), scope);
  IScopeUpdater::create()->updateScope(copy.get(), scope);
  std::vector<parser::Node*> nodes = collect(copy.get());
  std::vector<uint32_t> kinds;
  for (parser::Node* node : nodes) {
    kinds.push_back(node->kindId);
    EXPECT_EQ(node->scope.lock(), scope) << node->getAstNodeName();
  }
  // The modifier wrappers, the statement, declaration, declarator, x, a + f(b) with f and b, and int.
  for (uint32_t kind : {parser::StatementModifier::ID, parser::VariableStatement::ID, parser::VariableDeclaration::ID,
                        parser::VariableDeclarator::ID, parser::BinaryExpression::ID, parser::CallExpression::ID,
                        parser::IdentifierType::ID}) {
    // Shows that the walk reached these kinds. The scope check above covers just the nodes
    // collected, so a copy with parts missing would pass it.
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << kind;
  }
  // The four are x, a, f and b. The type int is an IdentifierType and is not counted here.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), parser::Identifier::ID), 4);
}

TEST(ScopeUpdater, FunctionExpressionKeepsTheScopesOfItsParametersAndBody) {
  TransformFixture fixture(SOURCE);
  auto* function = fixture.node<parser::FunctionExpression>();
  std::vector<std::weak_ptr<symbol_table::Scope>> before;
  std::vector<parser::Node*> inner;
  for (auto& param : function->params) {
    for (parser::Node* node : collect(param.get())) inner.push_back(node);
  }
  for (parser::Node* node : collect(function->body.get())) inner.push_back(node);
  // Filled in the order of inner, so before[k] is the scope of inner[k].
  for (parser::Node* node : inner) before.push_back(node->scope);
  auto scope = otherScope(fixture);
  IScopeUpdater::create()->updateScope(function, scope);
  // The function expression itself moves to the new scope; its parameters and body stay.
  EXPECT_EQ(function->scope.lock(), scope);
  ASSERT_FALSE(inner.empty());
  for (size_t k = 0; k < inner.size(); ++k) {
    EXPECT_EQ(inner[k]->scope.lock(), before[k].lock()) << inner[k]->getAstNodeName();
    // Rules out that the old scope was already the new one, in which case the line above would
    // prove nothing.
    EXPECT_NE(inner[k]->scope.lock(), scope);
  }
}

TEST(ScopeUpdater, BlockAndIfRootsChangeNothing) {
  TransformFixture fixture(std::string(SOURCE) + "if (a == b) { a; }\n");
  auto scope = otherScope(fixture);
  for (parser::Node* root : {static_cast<parser::Node*>(fixture.node<parser::IfStatement>()),
                             static_cast<parser::Node*>(fixture.nodes<parser::BlockStatement>().back())}) {
    std::vector<parser::Node*> nodes = collect(root);
    std::vector<std::shared_ptr<symbol_table::Scope>> before;
    for (parser::Node* node : nodes) before.push_back(node->scope.lock());
    IScopeUpdater::create()->updateScope(root, scope);
    // The root is the first node collected, so this also covers the scope of the if statement or
    // block itself.
    for (size_t k = 0; k < nodes.size(); ++k) EXPECT_EQ(nodes[k]->scope.lock(), before[k]);
  }
}

}  // namespace
}  // namespace zorv::compiler
