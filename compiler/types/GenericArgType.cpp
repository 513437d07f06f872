/*
 * Hashes, compares and prints a generic argument as a variance together with a type.
 */
#include "compiler/types/GenericArgType.h"

#include "common/TypeNames.h"
#include "parser/ast/BasicNodes.h"

namespace zorv::compiler {

const std::string& varianceWord(parser::VarianceKind variance) {
  // Static strings, because the function returns a reference that must outlive the call.
  static const std::string none;
  static const std::string descend = "descend ";
  static const std::string ascend = "ascend ";
  switch (variance) {
    case parser::VarianceKind::COVARIANCE:
      return descend;
    case parser::VarianceKind::CONTRAVARIANCE:
      return ascend;
    default:
      return none;
  }
}

uint32_t GenericArgType::hashCode() const {
  // Equality looks at the variance too, so the hash starts from it and equal arguments get equal
  // hashes.
  uint32_t seed = static_cast<uint32_t>(variance);
  common::hashCombine(&seed, type.hashCode());
  return seed;
}

std::string GenericArgType::toString() const { return varianceWord(variance) + type.toString(); }

std::string GenericArgType::toDebugString() const { return varianceWord(variance) + type.toDebugString(); }

bool operator==(const GenericArgType& a, const GenericArgType& b) {
  return a.variance == b.variance && a.type == b.type;
}

}  // namespace zorv::compiler
