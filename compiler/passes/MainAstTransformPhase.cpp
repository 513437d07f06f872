#include "compiler/passes/IMainAstTransformPhase.h"

namespace zorv::compiler {

namespace {

class MainAstTransformPhaseImpl final : public IMainAstTransformPhase {
 public:
  void transform(Programs& /*programs*/) override {}
};

}  // namespace

std::unique_ptr<IMainAstTransformPhase> IMainAstTransformPhase::create(
    const GlobalSymbolFinder& /*finder*/, const WrapperManager& /*wrappers*/, const NodeModifiersManager& /*modifiers*/,
    const ITypeUtils& /*typeUtils*/, const CastChecker& /*castChecker*/, const AstTransformUtils& /*utils*/,
    AstModifyHelper& /*helper*/, IRttiGeneratorHelper& /*rtti*/, IClosureGenerator& /*closures*/,
    IInternalFuncGenerator& /*internalFuncs*/, IConversionGenerator& /*conversions*/) {
  return std::make_unique<MainAstTransformPhaseImpl>();
}

}  // namespace zorv::compiler
