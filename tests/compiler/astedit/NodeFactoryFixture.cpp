/*
 * Sets up the program that the node factory tests work on and checks the links of the trees they
 * get back. One annotated compilation is built for the suite and shared, while each test has its
 * own creator and its own child scope "S" of the shared file scope. Tests reach declared symbols
 * by name through symbol(), and expectFactoryMade() walks a tree with a visitor, then compares
 * each node's links with the path the walk took.
 */
#include "NodeFactoryFixture.h"

#include <type_traits>

#include "compiler/services/NodeAnnotations.h"
#include "parser/ast/Visitor.h"
#include "support/AnnotationTyping.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::testing {

using namespace parser;

Compilation* NodeFactoryTest::program = nullptr;

void NodeFactoryTest::SetUpTestSuite() {
  program = new Compilation({"module M { module N { string f(int a) { return \"\"; } } }\n"
                             "class C { int x; static void s() { } C(string m) { } }\n"
                             "class Box<T> { T v; }\n"
                             "class Pair<A, B> { }\n"},
                            false);
  typeAnnotations(*program);
  // Each module declaration is its own main declaration, as the link stage records.
  for (auto* module : program->nodes<ModuleDeclaration>()) {
    if (compiler::annotation::getMainModuleNode(module) == nullptr)
      compiler::annotation::setMainModuleNode(module, module);
  }
}

void NodeFactoryTest::TearDownTestSuite() {
  delete program;
  program = nullptr;
}

// Members are initialised in the order the class declares them, so wrappers, modifiers and
// typeUtils have to be declared ahead of transformUtils and creator, which take them as arguments.
NodeFactoryTest::NodeFactoryTest()
    : wrappers(program->finder()),
      modifiers(program->finder()),
      typeUtils(compiler::ITypeUtils::create(program->finder(), wrappers)),
      transformUtils(program->finder(), wrappers, modifiers),
      creator(&program->finder(), wrappers, modifiers, *typeUtils, transformUtils),
      scope(fileScope()->createChildScope("S")) {}

NodeFactoryTest::~NodeFactoryTest() = default;

// The first match in walk order wins, and an unknown name throws, so a test does not go on with a
// null symbol from a failed search.
std::shared_ptr<symbol_table::Symbol> NodeFactoryTest::symbol(const std::string& name) {
  for (Node* node : allNodes(program->file())) {
    if (nameOf(node) != name) continue;
    if (Structure* structure = node->asStructure()) return structure->symbol;
    if (auto* symboled = dynamic_cast<Symboled*>(node); symboled != nullptr && symboled->symbol)
      return symboled->symbol;
    // For an identifier the symbol is taken from the declaration directly above it. If that has
    // none, as with a mere use of the name, the search goes on.
    if (isa<Identifier>(node) && node->parent != nullptr) {
      if (auto* owner = dynamic_cast<Symboled*>(node->parent); owner != nullptr && owner->symbol) return owner->symbol;
    }
  }
  throw std::out_of_range(name);
}

std::shared_ptr<symbol_table::Scope> NodeFactoryTest::fileScope() { return program->file()->symbolTable->fileScope; }

namespace {

// Every node below the root with the node the walk reached it from.
class ParentCollector : public VisitorVisitChildrenByDefault {
 public:
// Saving and restoring current gives siblings the same parent. A function link is recorded but not
// entered, since its target belongs elsewhere in the tree.
#define ZORV_COLLECT_PARENT(K, ...)                                                 \
  void visit(K* node) override {                                                    \
    seen.emplace_back(node, current);                                               \
    Node* saved = current;                                                          \
    current = node;                                                                 \
    if constexpr (!std::is_same_v<K, FunctionDeclarationLink>) visitChildren(node); \
    current = saved;                                                                \
  }
  ZORV_AST_NODE_KINDS(ZORV_COLLECT_PARENT)
#undef ZORV_COLLECT_PARENT

  std::vector<std::pair<Node*, Node*>> seen;
  Node* current = nullptr;
};

}  // namespace

// A failed ASSERT here leaves only this function; the calling test runs on.
void expectFactoryMade(Node* root) {
  ASSERT_NE(root, nullptr);
  ParentCollector collector;
  root->accept(&collector);
  // Without this check an empty walk would pass unnoticed.
  ASSERT_FALSE(collector.seen.empty());
  for (auto [node, parent] : collector.seen) {
    SCOPED_TRACE(node->getAstNodeName());
    EXPECT_FALSE(node->loc);
    EXPECT_NE(node->scope.lock(), nullptr);
    if (parent != nullptr) {
      EXPECT_EQ(node->parent, parent);
    } else {
      EXPECT_EQ(node->parent, nullptr);
    }
  }
}

}  // namespace zorv::testing
