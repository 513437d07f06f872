#include "compiler/passes/ExprToSplitMarker.h"

namespace zorv::compiler {

void ExprToSplitMarker::markAndCheck(Programs& /*programs*/, const NodeModifiersManager& /*modifiers*/,
                                     const GlobalSymbolFinder& /*finder*/, const AstTransformUtils& /*utils*/,
                                     AstModifyHelper& /*helper*/, const IClosureGenerator& /*closures*/) {}

}  // namespace zorv::compiler
