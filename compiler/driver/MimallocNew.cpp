// The throwing forms of operator new over mimalloc, linked into zorvc and into the test
// executables (which are linked as zorvc is) when they use that allocator.
//
// Memory that runs out ends the run with a message: the driver catches std::bad_alloc.
// The allocator's own operator new aborts the process instead, whatever new-handler
// is set (its library cannot see the handler), so the throwing forms are replaced
// here; the others, and every operator delete, stay the allocator's.

#include <mimalloc.h>

#include <cstddef>
#include <new>

void* operator new(std::size_t size) {
  if (void* memory = mi_malloc(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* memory = mi_malloc(size)) return memory;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* memory = mi_malloc_aligned(size, static_cast<std::size_t>(alignment))) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (void* memory = mi_malloc_aligned(size, static_cast<std::size_t>(alignment))) return memory;
  throw std::bad_alloc();
}
