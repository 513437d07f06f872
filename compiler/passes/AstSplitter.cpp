#include "compiler/passes/IAstSplitter.h"

namespace zorv::compiler {

namespace {

class AstSplitterImpl final : public IAstSplitter {
 public:
  void split(Programs& /*programs*/) override {}
};

}  // namespace

std::unique_ptr<IAstSplitter> IAstSplitter::create(AstModifyHelper& /*helper*/,
                                                   const NodeModifiersManager& /*modifiers*/) {
  return std::make_unique<AstSplitterImpl>();
}

}  // namespace zorv::compiler
