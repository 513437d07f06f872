#include <cstdlib>
#include <functional>
#include <iostream>
#include <new>

#include "common/LargeStack.h"
#include "common/ZeroedMemory.h"
#include "compiler/driver/Driver.h"

#ifdef ZORV_MIMALLOC
#include <mimalloc.h>

#include <cstddef>
#include <cstdint>
#endif

namespace {

#ifdef ZORV_MIMALLOC
// A compile touches its memory once and keeps it to the end: with 2 MiB pages the
// kernel maps it in a few hundred faults instead of one per 4 KiB. The allocator
// reads its options when the process loads and has mapped its first 32 MiB before
// main runs, so enabling large pages here reaches only the memory after that, which
// the empty program never needs. Instead the compile allocates from a heap of its
// own, in an address range reserved here and marked for large pages: the range
// costs nothing until touched, and is far larger than the machine's memory.
// MIMALLOC_LARGE_OS_PAGES in the environment still decides. The threads that parse
// files beside it keep their own heaps in ordinary pages: a heap of large pages per
// thread left up to 2 MiB per page that the compile's thread never reused (4 MB more
// peak memory on one file, 16 MB on a hundred), with no measurable gain in time.
mi_arena_id_t largePageArena = 0;

void useLargePages() {
  if (std::getenv("MIMALLOC_LARGE_OS_PAGES") != nullptr) return;
  mi_option_enable(mi_option_large_os_pages);
  constexpr size_t size = size_t{64} << 30;
  constexpr size_t alignment = size_t{32} << 20;  // the allocator's segment alignment
  void* aligned = zorv::common::reserveHugePageRange(size, alignment);
  if (aligned == nullptr) return;
  if (!mi_manage_os_memory_ex(aligned, size, true, false, true, -1, true, &largePageArena)) return;
  if (mi_heap_t* heap = mi_heap_new_in_arena(largePageArena)) mi_heap_set_default(heap);
}
#endif

}  // namespace

// The throwing forms of operator new that go with the allocator: MimallocNew.cpp.

int main(int argc, char* argv[]) {
  // The sanitizer build destroys everything so that leaks stay visible; the
  // normal program leaves its trees to the ending process.
#ifdef ZORV_TEARDOWN_AT_EXIT
  constexpr auto teardown = zorv::compiler::Teardown::FULL;
#else
  constexpr auto teardown = zorv::compiler::Teardown::LEAVE;
#endif
  // The whole run on one thread with the stack that deep trees need; the compile
  // then needs no thread of its own. Where the address space has no room for that
  // stack, an ordinary one serves the inputs that are not deep, and a deep input ends
  // the compile with a message.
  int exitCode = 1;
  const std::function<void()> run = [&] {
#ifdef ZORV_MIMALLOC
    useLargePages();  // the allocator's default heap is the calling thread's
    // The threads that run the tasks of a phase are kept for the next phase; what their
    // heaps hold goes back after each phase, for this thread to reuse.
    zorv::common::setAfterTasksHook([] { mi_thread_done(); });
#endif
    try {
      exitCode = zorv::compiler::runReportingInternalErrors(
          [&] { return zorv::compiler::runCommandLine(argc, argv, teardown); }, std::cerr);
    } catch (const std::bad_alloc&) {
      // Out of memory before the run could begin.
      std::cerr << "FATAL ERROR: Out of memory." << std::endl;
    }
#ifndef ZORV_TEARDOWN_AT_EXIT
    // Ending the process from here skips the thread's own end, where the allocator
    // would walk every page of the compile's heap only to give it back.
    std::exit(exitCode);
#endif
  };
  if (!zorv::common::runOnNewThread(zorv::common::LARGE_STACK_BYTES, run) &&
      !zorv::common::runOnNewThread(zorv::common::ORDINARY_STACK_BYTES, run)) {
    std::cerr << "FATAL ERROR: Out of memory." << std::endl;
  }
  return exitCode;
}
