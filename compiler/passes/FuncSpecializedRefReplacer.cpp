#include "compiler/passes/FuncSpecializedRefReplacer.h"

namespace zorv::compiler {

FuncSpecializedRefReplacer::FuncSpecializedRefReplacer(const GlobalSymbolFinder& /*finder*/,
                                                       const WrapperManager& /*wrappers*/, AstModifyHelper& /*helper*/,
                                                       ToStringSpecializationGen& /*toStringGen*/,
                                                       IInternalFuncGenerator& /*internalFuncs*/) {}

void FuncSpecializedRefReplacer::specializeMethodCalls(Programs& /*programs*/) {}

}  // namespace zorv::compiler
