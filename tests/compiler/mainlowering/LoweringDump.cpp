/*
 * Prints parts of a program as they stand after the main lowering step, and lists the nodes of a
 * tree. Both dump functions take one path: build a harness from the source, let the caller prepare
 * it, run the compiler through the step, then pick the node to print. The listing uses a visitor
 * that appends a node before it visits its children.
 */
#include "LoweringDump.h"

#include <stdexcept>
#include <type_traits>

#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::testing {

namespace {

class Collector : public parser::VisitorVisitChildrenByDefault {
 public:
// A link is recorded but not descended into, so nothing is listed by way of it.
#define ZORV_COLLECT(K, ...)                                                                \
  void visit(parser::K* node) override {                                                    \
    nodes.push_back(node);                                                                  \
    if constexpr (!std::is_same_v<parser::K, parser::FunctionDeclarationLink>) visitChildren(node); \
  }
  ZORV_AST_NODE_KINDS(ZORV_COLLECT)
#undef ZORV_COLLECT

  std::vector<parser::Node*> nodes;
};

std::string lowered(const std::string& source, const std::function<void(LoweringHarness&)>& prepare,
                    const std::function<parser::Node*(LoweringHarness&)>& pick) {
  LoweringHarness harness(source);
  // An empty std::function throws when called, hence the test.
  if (prepare) prepare(harness);
  harness.runThrough("main lowering");
  parser::Node* node = pick(harness);
  // The pick is null when the name is not found or the function has no body.
  if (node == nullptr) throw std::out_of_range("nothing to dump");
  return LoweringHarness::dump(node);
}

}  // namespace

std::vector<parser::Node*> allNodesBelow(parser::Node* root) {
  Collector collector;
  if (root != nullptr) root->accept(&collector);
  return collector.nodes;
}

std::string loweredTest(const std::string& source, const std::function<void(LoweringHarness&)>& prepare) {
  return lowered(source, prepare, [](LoweringHarness& harness) -> parser::Node* {
    auto* function = firstNodeOf<parser::FunctionDeclaration>(harness.program(), "test");
    return function != nullptr ? function->body.get() : nullptr;
  });
}

std::string loweredClass(const std::string& source, const std::string& className,
                         const std::function<void(LoweringHarness&)>& prepare) {
  return lowered(source, prepare,
                 [&](LoweringHarness& harness) { return firstNodeOf<parser::ClassDeclaration>(harness.program(), className); });
}

}  // namespace zorv::testing
