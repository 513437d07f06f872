#include "compiler/generators/IInternalFuncGenerator.h"

namespace zorv::compiler {

namespace {

class InternalFuncGeneratorImpl final : public IInternalFuncGenerator {
 public:
};

}  // namespace

std::unique_ptr<IInternalFuncGenerator> IInternalFuncGenerator::create(const GlobalSymbolFinder& /*finder*/,
                                                                       AstModifyHelper& /*helper*/) {
  return std::make_unique<InternalFuncGeneratorImpl>();
}

}  // namespace zorv::compiler
