#include "common/ZeroedMemory.h"

#include <sys/mman.h>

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
  if (bytes >= FRESH_PAGES_BYTES) {
    munmap(memory, bytes);
    return;
  }
  std::free(memory);
}

}  // namespace zorv::common
