#pragma once

#include <cstdint>
#include <functional>

namespace zorv::compiler::type {

// The seed of every type hash; components are mixed in with common::hashCombine.
inline constexpr uint32_t HASH_SEED = 31;

// The standard pointer hash, cut to 32 bits: symbols count by identity.
inline uint32_t hashOfAddress(const void* address) { return static_cast<uint32_t>(std::hash<const void*>{}(address)); }

}  // namespace zorv::compiler::type
