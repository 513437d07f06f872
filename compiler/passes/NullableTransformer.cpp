#include "compiler/passes/INullableTransformer.h"

namespace zorv::compiler {

namespace {

class NullableTransformerImpl final : public INullableTransformer {
 public:
  void transform(Programs& /*programs*/) override {}
};

}  // namespace

std::unique_ptr<INullableTransformer> INullableTransformer::create(const GlobalSymbolFinder& /*finder*/,
                                                                   AstModifyHelper& /*helper*/,
                                                                   const NodeModifiersManager& /*modifiers*/,
                                                                   const AstTransformUtils& /*utils*/,
                                                                   IAstSplitter& /*splitter*/) {
  return std::make_unique<NullableTransformerImpl>();
}

}  // namespace zorv::compiler
