#include "compiler/passes/IMultiImplInterfaceCodeGenerator.h"

namespace zorv::compiler {

namespace {

class MultiImplInterfaceCodeGeneratorImpl final : public IMultiImplInterfaceCodeGenerator {
 public:
  void generate(Programs& /*programs*/) override {}
};

}  // namespace

std::unique_ptr<IMultiImplInterfaceCodeGenerator> IMultiImplInterfaceCodeGenerator::create(
    const GlobalSymbolFinder& /*finder*/, const ITypeUtils& /*typeUtils*/, MultiImplInterfaceInfo* /*info*/,
    AstModifyHelper& /*helper*/, IRttiGeneratorHelper& /*rtti*/) {
  return std::make_unique<MultiImplInterfaceCodeGeneratorImpl>();
}

}  // namespace zorv::compiler
