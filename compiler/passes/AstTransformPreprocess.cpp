#include "compiler/passes/AstTransformPreprocess.h"

namespace zorv::compiler {

void AstTransformPreprocess::prepare(Programs& /*programs*/, const GlobalSymbolFinder& /*finder*/,
                                     const NodeModifiersManager& /*modifiers*/, AstModifyHelper& /*helper*/) {}

}  // namespace zorv::compiler
