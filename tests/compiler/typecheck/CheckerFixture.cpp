#include "CheckerFixture.h"

#include <type_traits>

#include "compiler/typecheck/TypeAnnotationChecker.h"
#include "parser/ast/Visitor.h"

namespace zorv::testing {

CheckerFixture::CheckerFixture(const std::string& text, bool withStdLib)
    : front({{"t", text}}, withStdLib),
      wrappers(front.finder()),
      modifiers(front.finder()),
      typeUtils(compiler::ITypeUtils::create(front.finder(), wrappers)),
      checker(compiler::ITypeChecker::create(front.compiler().getErrorLog(), front.finder(), wrappers, modifiers,
                                             *typeUtils)),
      peer(*checker) {}

void CheckerFixture::check() { checker->check(front.compiler().getPrograms()); }

void CheckerFixture::checkUnresolved() {
  const auto& programs = front.compiler().getPrograms();
  peer.checkingTypeAnnotations() = true;
  for (const auto& program : programs) {
    for (parser::Type* type : compiler::TypeAnnotationCollector::getAllTopTypes(program.get())) peer.visit(type);
  }
  peer.checkingTypeAnnotations() = false;
  for (const auto& program : programs) peer.visit(program.get());
}

namespace {

class SubtreeCollector : public parser::VisitorVisitChildrenByDefault {
 public:
#define ZORV_COLLECT(K, ...)                                                                \
  void visit(parser::K* node) override {                                                    \
    nodes.push_back(node);                                                                  \
    if constexpr (!std::is_same_v<parser::K, parser::FunctionDeclarationLink>) visitChildren(node); \
  }
  ZORV_AST_NODE_KINDS(ZORV_COLLECT)
#undef ZORV_COLLECT

  std::vector<parser::Node*> nodes;
};

}  // namespace

std::vector<parser::Node*> subtreeNodes(parser::Node* root) {
  SubtreeCollector collector;
  root->accept(&collector);
  return collector.nodes;
}

}  // namespace zorv::testing
