#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "compiler/types/ZorvType.h"

namespace zorv::compiler {

// One generic argument: a type with the variance written where it is used.
class GenericArgType {
 public:
  GenericArgType(ZorvType type, parser::VarianceKind variance) : type(std::move(type)), variance(variance) {}

  // Seeded with the variance number.
  uint32_t hashCode() const;
  // "descend " or "ascend " for a variance, then the type's text.
  std::string toString() const;
  std::string toDebugString() const;

  ZorvType type;
  parser::VarianceKind variance;
};

// Equal variance and equal types.
bool operator==(const GenericArgType& a, const GenericArgType& b);

// "descend " or "ascend ", the word written before a type with that variance;
// the empty text for none.
const std::string& varianceWord(parser::VarianceKind variance);

}  // namespace zorv::compiler
