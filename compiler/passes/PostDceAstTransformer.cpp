#include "compiler/passes/PostDceAstTransformer.h"

namespace zorv::compiler {

PostDceAstTransformer::PostDceAstTransformer(const GlobalSymbolFinder& /*finder*/,
                                             const NodeModifiersManager& /*modifiers*/, const ITypeUtils& /*typeUtils*/,
                                             AstModifyHelper& /*helper*/, DceResult& /*dceResult*/) {}

void PostDceAstTransformer::transform(Programs& /*programs*/) {}

}  // namespace zorv::compiler
