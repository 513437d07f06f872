#include "compiler/passes/IOverloadConstructorsTransformer.h"

namespace zorv::compiler {

namespace {

class OverloadConstructorsTransformerImpl final : public IOverloadConstructorsTransformer {
 public:
  void transform(Programs& /*programs*/, Maybe<parser::Program*> /*mainProgram*/) override {}
};

}  // namespace

std::unique_ptr<IOverloadConstructorsTransformer> IOverloadConstructorsTransformer::create(AstModifyHelper& /*helper*/,
                                                                                           DceResult* /*dceResult*/) {
  return std::make_unique<OverloadConstructorsTransformerImpl>();
}

}  // namespace zorv::compiler
