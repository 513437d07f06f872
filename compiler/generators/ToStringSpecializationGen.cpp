#include "compiler/generators/ToStringSpecializationGen.h"

namespace zorv::compiler {

ToStringSpecializationGen::ToStringSpecializationGen(const GlobalSymbolFinder& /*finder*/,
                                                     const WrapperManager& /*wrappers*/, AstModifyHelper& /*helper*/,
                                                     const SystemDictionaryInfo& /*dictionaries*/) {}

ToStringSpecializationGen::~ToStringSpecializationGen() = default;

}  // namespace zorv::compiler
