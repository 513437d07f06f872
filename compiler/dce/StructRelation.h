#pragma once

// Whether a struct inherits from another, as Struct::isChildOf answers it, walked
// without its stack and visited set along the usual shape: each struct with one
// base to follow (interfaces are not followed when the target is a class). Any
// other shape, and a chain longer than the bound (a cycle), is left to isChildOf.

#include <cstdint>

#include "symbol_table/Symbol.h"

namespace zorv::compiler {

inline bool inheritsFrom(const symbol_table::Struct* child, symbol_table::Struct* target) {
  using Kind = symbol_table::Symbol::Kind;
  constexpr uint32_t MAX_CHAIN = 64;
  if (child == nullptr || target == nullptr) return child != nullptr && child->isChildOf(target);
  const bool targetIsClass = target->kind == Kind::CLASS;
  const symbol_table::Struct* current = child;
  for (uint32_t step = 0; step < MAX_CHAIN; ++step) {
    const symbol_table::Struct* next = nullptr;
    for (const symbol_table::Struct* base : current->bases) {
      // A struct listed among its own bases is skipped by the walk of isChildOf and
      // also changes what it counts as visited: left to it, as is a second base.
      if (base == nullptr || base == current) return child->isChildOf(target);
      if (targetIsClass && base->kind == Kind::INTERFACE) continue;
      if (next != nullptr) return child->isChildOf(target);
      next = base;
    }
    if (next == nullptr) return false;
    if (next == target) return true;
    current = next;
  }
  return child->isChildOf(target);
}

}  // namespace zorv::compiler
