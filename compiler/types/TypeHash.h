#pragma once

#include <cstdint>
#include <functional>

#include "common/TypeNames.h"

namespace zorv::compiler::type {

// The seed of every type hash; components are mixed in with common::hashCombine.
inline constexpr uint32_t HASH_SEED = 31;

// The standard pointer hash, cut to 32 bits: symbols count by identity.
inline uint32_t hashOfAddress(const void* address) { return static_cast<uint32_t>(std::hash<const void*>{}(address)); }

// The hash of a type of the kind whose payload mixes to payloadHash, as
// ZorvType::hashCode answers it. Payloads keep this value rather than their own
// mix, so the hash of a type with a kept payload hash is one load.
inline uint32_t hashOfKindAndPayload(uint32_t kind, uint32_t payloadHash) {
  uint32_t seed = HASH_SEED;
  common::hashCombine(&seed, kind);
  common::hashCombine(&seed, payloadHash);
  return seed;
}

}  // namespace zorv::compiler::type
