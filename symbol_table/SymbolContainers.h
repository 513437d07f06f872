#pragma once

// The graph and union-find instances over symbols: the symbol dependency graph, the
// inheritance graph of classes and interfaces, and the union-find of classes whose
// casts are kept. Compiled once, in SymbolContainers.cpp.

#include "common/DirectedGraph.h"
#include "common/UnionFind.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

extern template class DirectedGraph<symbol_table::Symbol*>;
extern template class DirectedGraph<symbol_table::Struct*>;
extern template class UnionFind<symbol_table::Symbol*>;

}  // namespace zorv::compiler
