#pragma once

// The union-find over types, compiled once in TypeContainers.cpp (the set of
// alternatives is declared with ZorvType itself).

#include "common/UnionFind.h"
#include "compiler/types/ZorvType.h"

namespace zorv::compiler {

extern template class UnionFind<ZorvType>;

}  // namespace zorv::compiler
