/*
 * Supplies the non-abstract defaults: substitution over a list of maps forwards the first to the
 * virtual operation and ignores the rest.
 */
#include "compiler/typesyntax/ITypeUtils.h"

namespace zorv::compiler {

ITypeUtils::~ITypeUtils() = default;

void ITypeUtils::shareCaches(bool /*shared*/) const {}

ZorvType ITypeUtils::substituteGenericParams(const ZorvType& type, const std::vector<GenericArgsMapPtr>& maps) const {
  if (maps.empty()) return type;
  return substituteGenericParamsByMap(type, maps.front());
}

}  // namespace zorv::compiler
