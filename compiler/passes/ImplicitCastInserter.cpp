#include "compiler/passes/ImplicitCastInserter.h"

namespace zorv::compiler {

void ImplicitCastInserter::insert(Programs& /*programs*/, const GlobalSymbolFinder& /*finder*/,
                                  const WrapperManager& /*wrappers*/, AstModifyHelper& /*helper*/,
                                  const AstTransformUtils& /*utils*/) {}

}  // namespace zorv::compiler
