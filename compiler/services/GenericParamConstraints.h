#pragma once

// The constraints of a generic-parameter type, read from the types recorded on its
// declaration's constraint annotations.

#include <vector>

#include "compiler/types/ZorvType.h"

namespace zorv::compiler {

class GlobalSymbolFinder;

// Some constraint of the parameter's declaration is typed nullable; false for a type
// that is no generic parameter.
bool isNullConstraintGenericParameter(const ZorvType& type);
// The recorded constraint types, completed by the finder's default constraint or its
// System.Object type; empty for a type that is no generic parameter.
std::vector<ZorvType> genericParameterConstraintTypes(const ZorvType& type, const GlobalSymbolFinder& finder);

}  // namespace zorv::compiler
