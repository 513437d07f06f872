/*
 * Compiles the linked set and the union-find over ZorvType once, as explicit template
 * instantiations.
 */
#include "compiler/types/TypeContainers.h"

template class zorv::common::LinkedHashSet<zorv::compiler::ZorvType>;

namespace zorv::compiler {

template class UnionFind<ZorvType>;

}  // namespace zorv::compiler
