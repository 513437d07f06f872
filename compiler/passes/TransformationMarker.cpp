#include "compiler/passes/ITransformationMarker.h"

namespace zorv::compiler {

namespace {

class TransformationMarkerImpl final : public ITransformationMarker {
 public:
  void mark(Programs& /*programs*/) override {}
};

}  // namespace

std::unique_ptr<ITransformationMarker> ITransformationMarker::create(const GlobalSymbolFinder& /*finder*/,
                                                                     const NodeModifiersManager& /*modifiers*/,
                                                                     const IClosureGenerator& /*closures*/) {
  return std::make_unique<TransformationMarkerImpl>();
}

}  // namespace zorv::compiler
