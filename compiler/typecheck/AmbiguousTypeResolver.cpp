#include "compiler/typecheck/AmbiguousTypeResolver.h"

namespace zorv::compiler {

// Nothing yields a multi-choice type until literals are typed.
void AmbiguousTypeResolver::resolveAmbiguousTypes(const GlobalSymbolFinder& /*globalSymbolFinder*/,
                                                  const WrapperManager& /*wrapperManager*/,
                                                  const std::vector<std::unique_ptr<parser::Program>>& /*programs*/) {
}

}  // namespace zorv::compiler
