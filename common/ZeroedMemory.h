#pragma once

#include <cstddef>

namespace zorv::common {

// Blocks of at least this many bytes are mapped from the system as fresh pages, which
// read as zero and are cleared by the system only as they are first touched: a large
// table then costs no pass that clears it, and its pages go back when it is freed.
inline constexpr size_t FRESH_PAGES_BYTES = size_t{256} << 10;

// Memory of the given size that reads as zero; throws std::bad_alloc when there is none.
// Null for a size of zero.
void* allocateZeroed(size_t bytes);

// Frees memory from allocateZeroed, given the same size.
void freeZeroed(void* memory, size_t bytes);

// Reserves bytes of address space starting at a multiple of alignment (a power of two
// of at least 2 MiB), marked for huge pages: nothing is committed until touched, so the
// range may be far larger than the machine's memory. Never given back. Null when the
// address space has no room (a limit set on it).
void* reserveHugePageRange(size_t bytes, size_t alignment);

}  // namespace zorv::common
