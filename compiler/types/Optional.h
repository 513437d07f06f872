#pragma once

#include <cstdint>
#include <string>

#include "compiler/types/HashCache.h"
#include "compiler/types/ZorvType.h"

namespace zorv::compiler::type {

// The payload of an OPTIONAL type: a base type made nullable, existent or both.
class Optional : public OptionalHead {
 public:
  using Kind = ZorvType::OptionalKind;

  Optional(ZorvType base, Kind kind);

  // a when both are equal, else NULLABLE_AND_EXISTENT.
  static Kind combineKinds(Kind a, Kind b);

  bool operator==(const Optional& other) const;
  // Computed once, then cached; inline, so that a kept hash is read without a call.
  uint32_t hashCode() const {
    return hash.get([this] { return calcHashCode(); });
  }
  // The base's text followed by "?", "+" or "?+".
  std::string toString() const;

 private:
  uint32_t calcHashCode() const;

  HashCache hash;
};

}  // namespace zorv::compiler::type
