#include "compiler/generators/IRttiGeneratorHelper.h"

namespace zorv::compiler {

namespace {

class RttiGeneratorHelperImpl final : public IRttiGeneratorHelper {
 public:
  common::Guard startAstTraverse() override { return {}; }
  void registerRttiType(const ZorvType& /*type*/) override {}
  void addInterfaceFlags(symbol_table::Class* /*classSymbol*/) override {}
  void finish() override {}
};

}  // namespace

std::unique_ptr<IRttiGeneratorHelper> IRttiGeneratorHelper::create(
    const GlobalSymbolFinder& /*finder*/, const WrapperManager& /*wrappers*/, const NodeModifiersManager& /*modifiers*/,
    const ITypeUtils& /*typeUtils*/, AstModifyHelper& /*helper*/, ToStringSpecializationGen& /*toStringGen*/) {
  return std::make_unique<RttiGeneratorHelperImpl>();
}

}  // namespace zorv::compiler
