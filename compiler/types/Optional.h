#pragma once

#include <cstdint>
#include <string>

#include "compiler/types/HashCache.h"
#include "compiler/types/ZorvType.h"

namespace zorv::compiler::type {

// The payload of an OPTIONAL type: a base type made nullable, existent or both.
class Optional {
 public:
  using Kind = ZorvType::OptionalKind;

  Optional(ZorvType base, Kind kind);

  // a when both are equal, else NULLABLE_AND_EXISTENT.
  static Kind combineKinds(Kind a, Kind b);

  const ZorvType& getBaseType() const { return base; }
  Kind getKind() const { return kind; }

  bool operator==(const Optional& other) const;
  // Computed once, then cached.
  uint32_t hashCode() const;
  // The base's text followed by "?", "+" or "?+".
  std::string toString() const;

 private:
  ZorvType base;
  Kind kind;
  HashCache hash;
};

}  // namespace zorv::compiler::type
