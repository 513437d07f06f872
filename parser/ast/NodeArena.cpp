#include "parser/ast/NodeArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdlib>
#include <mutex>
#include <new>

#include "common/ZeroedMemory.h"

namespace zorv::parser {

// A lane that an arena keeps: in use by one thread (installed as its threadBlocks) or
// idle in the arena's list.
struct NodeArenaLane {
  pool::ThreadBlocks blocks{};
  NodeArenaLane* next = nullptr;
};

#if ZORV_RECORD_POOL

// The pool of blocks. Every lane keeps one free list per size and carves new blocks
// from a chunk's run, so the common paths take no lock. A block given back joins the
// giving thread's lane when both belong to one arena, else its own arena's shared
// lists. When a lane runs out it takes, under the arena's lock, the arena's shared
// list of the size, an idle lane's list, a spare run, an idle lane's run, and last a
// new chunk. A thread that entered no arena works in its own lane of the process-wide
// arena; when the thread ends, that lane's lists and run go to the arena's shared ones.

using pool::CHUNK_BYTES;
using pool::FreeBlock;
using pool::GRAIN;
using pool::HEAD_BYTES;
using pool::LARGEST;
using pool::SIZES;
using pool::ThreadBlocks;
using pool::threadBlocks;

constinit thread_local pool::ThreadBlocks pool::threadBlocks{};

namespace {
std::atomic<size_t> chunksOfCompilations{0};
}

struct ArenaAccess {
  static NodeArena& of(const void* arena) { return *static_cast<NodeArena*>(const_cast<void*>(arena)); }

  static size_t sizeIndex(size_t size) { return (size + GRAIN - 1) / GRAIN - 1; }

  // The second word of a chunk's head: how the chunk was got, and so how it goes back.
  static constexpr uintptr_t ALLOCATED = 1;
  static constexpr uintptr_t MAPPED = 2;
  static constexpr uintptr_t RANGED = 3;

  // Chunks cut from one range of addresses reserved for them and marked for huge pages,
  // shared by all threads. Worker threads would otherwise take chunks from heaps of
  // ordinary pages, and the kernel would map every 4 KiB of nodes in a fault of its own;
  // here 32 chunks of any threads fill one 2 MiB page, so no thread leaves a partly used
  // page behind. A chunk given back waits in a list, linked through its first word, for
  // the next arena that needs one: the range never shrinks, and a later compilation in
  // the same process reuses its pages.
  struct ChunkRange {
    std::mutex lock;
    uintptr_t next = 0;  // guarded by lock, as are the fields below
    uintptr_t end = 0;
    uintptr_t spare = 0;
  };

  // The range, or null when it could not be reserved (a limit on the address space):
  // then chunks come from the allocator or a mapping each, as below.
  static ChunkRange* chunkRange() {
    static ChunkRange* const range = []() -> ChunkRange* {
      constexpr size_t size = size_t{64} << 30;
      void* reserved = common::reserveHugePageRange(size, size_t{2} << 20);
      if (reserved == nullptr) return nullptr;
      const auto start = reinterpret_cast<uintptr_t>(reserved);
      auto* made = new ChunkRange;  // lives as long as the process, as the range does
      made->next = start;
      made->end = start + size;
      return made;
    }();
    return range;
  }

  // A chunk of the range, or 0 when there is no range or it is used up.
  static uintptr_t rangedChunk() {
    ChunkRange* range = chunkRange();
    if (range == nullptr) return 0;
    const std::lock_guard<std::mutex> hold(range->lock);
    if (const uintptr_t chunk = range->spare) {
      range->spare = *reinterpret_cast<uintptr_t*>(chunk);
      return chunk;
    }
    if (range->end - range->next < CHUNK_BYTES) return 0;
    const uintptr_t chunk = range->next;
    range->next += CHUNK_BYTES;
    return chunk;
  }

  static void giveRangedChunkBack(void* chunk) {
    ChunkRange* range = chunkRange();
    const std::lock_guard<std::mutex> hold(range->lock);
    *static_cast<uintptr_t*>(chunk) = range->spare;
    range->spare = reinterpret_cast<uintptr_t>(chunk);
  }

  // A chunk from the general allocator, or 0 when the block it gave is not aligned;
  // after one such block the allocator is not asked again.
  static uintptr_t allocatedChunk() {
    static std::atomic<bool> unaligned{false};
    if (unaligned.load(std::memory_order_relaxed)) return 0;
    void* block = std::malloc(CHUNK_BYTES);
    if (block == nullptr) throw std::bad_alloc();
    const auto address = reinterpret_cast<uintptr_t>(block);
    if ((address & (CHUNK_BYTES - 1)) == 0) return address;
    std::free(block);
    unaligned.store(true, std::memory_order_relaxed);
    return 0;
  }

  static uintptr_t mappedChunk() {
    void* mapped = mmap(nullptr, 2 * CHUNK_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto begin = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t chunk = (begin + CHUNK_BYTES - 1) & ~uintptr_t{CHUNK_BYTES - 1};
    if (chunk != begin) munmap(mapped, chunk - begin);
    if (chunk + CHUNK_BYTES != begin + 2 * CHUNK_BYTES) {
      munmap(reinterpret_cast<void*>(chunk + CHUNK_BYTES), begin + CHUNK_BYTES - chunk);
    }
    return chunk;
  }

  static void freeChunk(void* chunk) {
    const uintptr_t source = static_cast<uintptr_t*>(chunk)[1];
    if (source == RANGED) {
      giveRangedChunkBack(chunk);
    } else if (source == ALLOCATED) {
      std::free(chunk);
    } else {
      munmap(chunk, CHUNK_BYTES);
    }
  }

  // A chunk of CHUNK_BYTES aligned to its size, its head naming the arena and how the
  // chunk was got. The reserved range comes first. Without it the general allocator
  // does: it places blocks of this size at multiples of their size. When a block is not so
  // placed, the chunk is a mapping of twice the size trimmed to its aligned part,
  // whose pages never carved stay untouched. (An aligned request to the allocator
  // would leave unused room around each block.)
  //
  // The caller holds no lock: the head's write is the chunk's first touch, which may
  // fault in and clear a whole huge page, and the other threads of the arena need not
  // wait for it. Nobody reads the head before the chunk is recorded and its blocks are
  // handed out, which happens under the arena's lock after this returns.
  static uintptr_t newChunk(const NodeArena& arena) {
    uintptr_t chunk = rangedChunk();
    if (chunk != 0) {
      reinterpret_cast<uintptr_t*>(chunk)[1] = RANGED;
    } else if ((chunk = allocatedChunk()) != 0) {
      reinterpret_cast<uintptr_t*>(chunk)[1] = ALLOCATED;
    } else {
      chunk = mappedChunk();
      reinterpret_cast<uintptr_t*>(chunk)[1] = MAPPED;
    }
    *reinterpret_cast<const void**>(chunk) = &arena;
    return chunk;
  }

  // Makes room in the chunk list for one more chunk being made outside the lock, so
  // that recording it cannot fail; the list grows by doubling, so that many chunks
  // cost linear time. The caller holds the arena's lock.
  static void expectChunk(NodeArena& arena) {
    const size_t needed = arena.chunks.size() + arena.chunksComing + 1;
    if (needed > arena.chunks.capacity()) {
      arena.chunks.reserve(std::max<size_t>({64, 2 * arena.chunks.capacity(), needed}));
    }
    ++arena.chunksComing;
  }

  // Records the chunk made after expectChunk; the caller holds the arena's lock.
  static void recordChunk(NodeArena& arena, uintptr_t chunk) noexcept {
    --arena.chunksComing;
    arena.chunks.push_back(reinterpret_cast<void*>(chunk));
    if (&arena != &NodeArena::process()) chunksOfCompilations.fetch_add(1, std::memory_order_relaxed);
  }

  // Carves a block of the size index from the lane's run; 0 when the run left is too
  // short.
  [[gnu::always_inline]] static uintptr_t carve(ThreadBlocks& own, size_t index) {
    const size_t bytes = (index + 1) * GRAIN;
    const uintptr_t start = own.next;
    if (own.end - start < bytes) return 0;
    own.next = start + bytes;
    return start;
  }

  // Hands the thread's own lane of the process-wide arena to the arena when the thread
  // ends.
  struct ThreadExit {
    ~ThreadExit() {
      ThreadBlocks& own = threadBlocks;
      NodeArena& shared = NodeArena::process();
      // Every Use has ended: the lane is the thread's own.
      if (own.arena != &shared) return;
      const std::lock_guard<std::mutex> lock(shared.guard);
      for (size_t i = 0; i < SIZES; ++i) {
        FreeBlock* list = own.lists[i];
        if (list == nullptr) continue;
        FreeBlock* last = list;
        while (last->next != nullptr) last = last->next;
        last->next = shared.lists[i];
        shared.lists[i] = list;
        own.lists[i] = nullptr;
      }
      if (own.next != own.end) shared.spareRuns.emplace_back(own.next, own.end);
      own.next = own.end = 0;
      own.arena = nullptr;
      own.ended = true;
    }
  };

  static void registerThreadExit() {
    thread_local ThreadExit hook;
    (void)hook;
    threadBlocks.arena = &NodeArena::process();
  }

  // A block of the size index when the lane's own list is empty and its run is used up.
  [[gnu::noinline]] static void* refill(size_t index) {
    ThreadBlocks& own = threadBlocks;
    if (own.arena == nullptr && !own.ended) registerThreadExit();
    NodeArena& arena = own.arena != nullptr ? of(own.arena) : NodeArena::process();
    for (;;) {
      if (const uintptr_t block = carve(own, index)) return reinterpret_cast<void*>(block);
      std::unique_lock<std::mutex> lock(arena.guard);
      if (FreeBlock* block = arena.lists[index]) {
        if (own.ended) {
          // No more lists of its own: take one block only.
          arena.lists[index] = block->next;
        } else {
          own.lists[index] = block->next;
          arena.lists[index] = nullptr;
        }
        return block;
      }
      if (!own.ended) {
        for (NodeArenaLane* lane = arena.idle; lane != nullptr; lane = lane->next) {
          if (FreeBlock* block = lane->blocks.lists[index]) {
            own.lists[index] = block->next;
            lane->blocks.lists[index] = nullptr;
            return block;
          }
        }
      }
      // The rest of the lane's run is too short for the block: it stays unused.
      if (!arena.spareRuns.empty()) {
        own.next = arena.spareRuns.back().first;
        own.end = arena.spareRuns.back().second;
        arena.spareRuns.pop_back();
        continue;
      }
      bool found = false;
      for (NodeArenaLane* lane = arena.idle; lane != nullptr && !found; lane = lane->next) {
        if (lane->blocks.next == lane->blocks.end) continue;
        own.next = lane->blocks.next;
        own.end = lane->blocks.end;
        lane->blocks.next = lane->blocks.end = 0;
        found = true;
      }
      if (found) continue;
      takeNewChunk(arena, own, lock);
      return reinterpret_cast<void*>(carve(own, index));
    }
  }

  // Makes the lane's run a new chunk, made with the arena's lock released when other
  // threads may be in the arena; the lock is held again on return (also when the
  // allocation throws).
  [[gnu::noinline]] static void takeNewChunk(NodeArena& arena, ThreadBlocks& own, std::unique_lock<std::mutex>& lock) {
    expectChunk(arena);
    // A compilation's arena with no other lane in use: nobody would take the lock meanwhile.
    const bool alone = arena.lanesInUse <= 1 && &arena != &NodeArena::process();
    if (!alone) lock.unlock();
    uintptr_t chunk = 0;
    try {
      chunk = newChunk(arena);
    } catch (...) {
      if (!alone) lock.lock();
      --arena.chunksComing;
      throw;
    }
    if (!alone) lock.lock();
    recordChunk(arena, chunk);
    own.next = chunk + HEAD_BYTES;
    own.end = chunk + CHUNK_BYTES;
  }

  [[gnu::noinline]] static void giveBackLate(size_t index, FreeBlock* block) {
    ThreadBlocks& own = threadBlocks;
    const void* owner = pool::arenaOf(block);
    if (own.arena == nullptr && !own.ended && owner == &NodeArena::process()) {
      // The first block this thread gives back to its own lane.
      registerThreadExit();
      block->next = own.lists[index];
      own.lists[index] = block;
      return;
    }
    NodeArena& arena = of(owner);
    const std::lock_guard<std::mutex> lock(arena.guard);
    block->next = arena.lists[index];
    arena.lists[index] = block;
  }
};

void* pool::takeSlow(size_t size) {
  if (size > LARGEST) return ::operator new(size);
  // The inline path found the list empty and the run too short.
  return ArenaAccess::refill(ArenaAccess::sizeIndex(size));
}

void pool::giveBackSlow(void* block, size_t size) noexcept {
  if (block == nullptr) return;
  if (size > LARGEST) {
    ::operator delete(block);
    return;
  }
  ArenaAccess::giveBackLate(ArenaAccess::sizeIndex(size), static_cast<FreeBlock*>(block));
}

NodeArena::NodeArena() = default;

NodeArena::~NodeArena() {
  // A thread still in the arena would take blocks from chunks given back below.
  assert(lanesInUse == 0);
  while (idle != nullptr) delete std::exchange(idle, idle->next);
  for (void* chunk : chunks) ArenaAccess::freeChunk(chunk);
  chunksOfCompilations.fetch_sub(chunks.size(), std::memory_order_relaxed);
}

NodeArena::Use::Use(NodeArena& target) {
  ThreadBlocks& own = threadBlocks;
  // A thread that entered no arena works for the process-wide one, unless it ended.
  const void* current = own.arena != nullptr || own.ended ? own.arena : &process();
  if (current == &target) return;
  {
    const std::lock_guard<std::mutex> lock(target.guard);
    if (target.idle != nullptr) {
      lane = std::exchange(target.idle, target.idle->next);
    } else {
      lane = new NodeArenaLane;
      lane->blocks.arena = &target;
    }
    ++target.lanesInUse;
  }
  arena = &target;
  saved = own;
  own = lane->blocks;
}

NodeArena::Use::~Use() {
  if (lane == nullptr) return;
  ThreadBlocks& own = threadBlocks;
  lane->blocks = own;
  own = saved;
  const std::lock_guard<std::mutex> lock(arena->guard);
  lane->next = arena->idle;
  arena->idle = lane;
  --arena->lanesInUse;
}

std::size_t NodeArena::chunkCount() const {
  const std::lock_guard<std::mutex> lock(guard);
  return chunks.size();
}

std::size_t NodeArena::chunkListCapacity() const {
  const std::lock_guard<std::mutex> lock(guard);
  return chunks.capacity();
}

bool NodeArena::holds(const void* block) const { return pool::arenaOf(block) == this; }

std::size_t NodeArena::compilationChunks() { return chunksOfCompilations.load(std::memory_order_relaxed); }

#else

void* pool::takeSlow(size_t size) { return ::operator new(size); }
void pool::giveBackSlow(void* block, size_t) noexcept { ::operator delete(block); }

NodeArena::NodeArena() = default;
NodeArena::~NodeArena() = default;
NodeArena::Use::Use(NodeArena&) {}
NodeArena::Use::~Use() = default;
std::size_t NodeArena::chunkCount() const { return 0; }
std::size_t NodeArena::chunkListCapacity() const { return 0; }
bool NodeArena::holds(const void*) const { return false; }
std::size_t NodeArena::compilationChunks() { return 0; }

#endif

// Never destroyed: blocks may be given back while static objects are destroyed.
NodeArena& NodeArena::process() {
  static NodeArena* const instance = new NodeArena;
  return *instance;
}

}  // namespace zorv::parser
