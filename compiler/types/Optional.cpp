/*
 * Wraps a base type with an optional kind, and compares, hashes and prints the two together.
 */
#include "compiler/types/Optional.h"

#include <utility>

#include "common/TypeNames.h"
#include "compiler/types/TypeHash.h"

namespace zorv::compiler::type {

Optional::Optional(ZorvType base, Kind kind) : OptionalHead(std::move(base), kind) {}

// NULLABLE with EXISTENT gives both, and both combined with either one stays both.
Optional::Kind Optional::combineKinds(Kind a, Kind b) { return a == b ? a : Kind::NULLABLE_AND_EXISTENT; }

bool Optional::operator==(const Optional& other) const {
  // A cheap way out when both hashes are already kept. Equal hashes prove nothing, so the fields
  // are still compared.
  if (hash.differs(other.hash)) return false;
  return kind == other.kind && base == other.base;
}

uint32_t Optional::calcHashCode() const {
  uint32_t seed = HASH_SEED;
  common::hashCombine(&seed, base.hashCode());
  common::hashCombine(&seed, static_cast<uint32_t>(kind));
  common::hashCombine(&seed, 5);
  return hashOfKindAndPayload(static_cast<uint32_t>(ZorvType::Kind::OPTIONAL), seed);
}

std::string Optional::toString() const {
  switch (kind) {
    case Kind::NULLABLE:
      return base.toString() + "?";
    case Kind::EXISTENT:
      return base.toString() + "+";
    case Kind::NULLABLE_AND_EXISTENT:
      return base.toString() + "?+";
  }
  return base.toString();
}

}  // namespace zorv::compiler::type
