#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "parser/ast/Annotations.h"

namespace zorv::symbol_table {

// An allocator over the pool the syntax nodes come from, for the scopes and symbols
// that parsing makes by the ten thousand: std::allocate_shared puts the object and
// its counts in one pooled block, taken and given back without a call to the
// general allocator.
template <class T>
class PoolAllocator {
 public:
  using value_type = T;

  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>& /*other*/) noexcept {}  // NOLINT: rebinding is implicit

  T* allocate(std::size_t count) {
    static_assert(alignof(T) <= 8, "a pooled block is aligned to 8 bytes");
    return static_cast<T*>(parser::takePooledBlock(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept { parser::givePooledBlockBack(block, count * sizeof(T)); }

  friend bool operator==(const PoolAllocator& /*a*/, const PoolAllocator& /*b*/) { return true; }
};

// std::make_shared with the object and its counts in a pooled block.
template <class T, class... Args>
std::shared_ptr<T> makePooled(Args&&... args) {
  return std::allocate_shared<T>(PoolAllocator<T>(), std::forward<Args>(args)...);
}

}  // namespace zorv::symbol_table
