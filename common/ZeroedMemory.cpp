/*
 * Supplies zeroed blocks from calloc or, for large sizes, from mmap, and reserves aligned address
 * ranges.
 */
#include "common/ZeroedMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace zorv::common {

void* allocateZeroed(size_t bytes) {
  if (bytes == 0) return nullptr;
  if (bytes >= FRESH_PAGES_BYTES) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    return memory;
  }
  void* memory = std::calloc(bytes, 1);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void freeZeroed(void* memory, size_t bytes) {
  if (memory == nullptr) return;
  // The size selects the release call just as it selected the source, so a wrong size could pass a
  // calloc block to munmap or a mapped one to free.
  if (bytes >= FRESH_PAGES_BYTES) {
    munmap(memory, bytes);
    return;
  }
  std::free(memory);
}

void* reserveHugePageRange(size_t bytes, size_t alignment) {
  void* mapped =
      mmap(nullptr, bytes + alignment, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  // Rounding up skips at most alignment - 1 bytes, which the extra bytes mapped above cover: with
  // alignment 0x200000, 0x7f0000001000 becomes 0x7f0000200000.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(mapped) + alignment - 1) & ~uintptr_t{alignment - 1};
  void* range = reinterpret_cast<void*>(start);
  madvise(range, bytes, MADV_HUGEPAGE);
  return range;
}

}  // namespace zorv::common
