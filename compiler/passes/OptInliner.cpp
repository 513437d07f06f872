#include "compiler/passes/OptInliner.h"

namespace zorv::compiler {

void OptInliner::doInline(Programs& /*programs*/, const GlobalSymbolFinder& /*finder*/,
                          const NodeModifiersManager& /*modifiers*/, const ITypeUtils& /*typeUtils*/,
                          AstModifyHelper& /*helper*/, const SystemDictionaryInfo& /*dictionaries*/) {}

}  // namespace zorv::compiler
