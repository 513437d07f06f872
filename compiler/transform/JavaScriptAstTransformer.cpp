/*
 * Provides the hook that runs on the final trees with an empty transform. The factory ignores its
 * arguments, so the object has no state and prolongs no lifetime.
 */
#include "compiler/transform/IAstTransformer.h"

namespace zorv::compiler {

namespace {

class JavaScriptAstTransformerImpl final : public IJavaScriptAstTransformer {
 public:
  void transform(Programs* /*programs*/, Maybe<parser::Program*> /*mainProgram*/) override {}
};

}  // namespace

std::unique_ptr<IJavaScriptAstTransformer> IJavaScriptAstTransformer::create(
    const NodeModifiersManager& /*modifiers*/, const AstTransformerHelpersHolder& /*helpers*/,
    DceResult* /*dceResult*/) {
  return std::make_unique<JavaScriptAstTransformerImpl>();
}

}  // namespace zorv::compiler
