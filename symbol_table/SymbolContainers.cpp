/*
 * Instantiates the header's extern templates; each needs its match here, or users may fail to
 * link.
 */
#include "symbol_table/SymbolContainers.h"

namespace zorv::compiler {

template class DirectedGraph<symbol_table::Symbol*>;
template class DirectedGraph<symbol_table::Struct*>;
template class UnionFind<symbol_table::Symbol*>;

}  // namespace zorv::compiler
