#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "parser/ast/Annotations.h"

namespace zorv::parser {

struct NodeArenaLane;

// The memory that the nodes and annotation records of one compilation come from.
// An arena owns chunks carved into the pool's blocks (Annotations.h) and gives all of
// them back when it is destroyed: every object in them must be gone by then. Objects
// keep their owners as before (a node's destructor still runs through its owner);
// the arena only decides where their blocks come from and when the memory returns.
//
// A thread takes blocks from the arena it entered last with a Use, or else from the
// process-wide arena, which lives as long as the process (the objects that outlive
// every compilation belong there). A block given back while another arena is entered
// returns to its own arena's shared lists.
//
// In the address-sanitizer build there is no pool: every block is an allocation of
// its own, an arena owns no chunk and entering one changes nothing.
class NodeArena {
 public:
  NodeArena();
  ~NodeArena();
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  // The arena of the threads that entered none; never destroyed.
  static NodeArena& process();

  // Makes the calling thread take its blocks from the arena until the Use ends, then
  // from the one before. Uses nest. Each entering thread gets a lane of its own (free
  // lists and a chunk's run, kept by the arena when the Use ends for the next thread
  // that enters), so taking and giving back blocks takes no lock.
  class Use {
   public:
    explicit Use(NodeArena& arena);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    [[maybe_unused]] NodeArenaLane* lane = nullptr;  // null when the thread was already in the arena
    [[maybe_unused]] NodeArena* arena = nullptr;
    [[maybe_unused]] pool::ThreadBlocks saved{};  // the lane this Use replaced
  };

  // The chunks the arena holds, and those all arenas but the process-wide one hold
  // together; for tests.
  std::size_t chunkCount() const;
  // The room of the list that records the chunks; for tests of its growth.
  std::size_t chunkListCapacity() const;
  static std::size_t compilationChunks();
  // Whether the block, taken from the pool, comes from this arena's chunks.
  bool holds(const void* block) const;

 private:
  friend struct ArenaAccess;
  mutable std::mutex guard;
  // Blocks given back from other arenas' lanes and from ended threads, by size.
  pool::FreeBlock* lists[pool::SIZES] = {};
  // Unused ends of chunks whose lanes ended.
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> spareRuns;
  std::vector<void*> chunks;
  // Chunks being made outside the lock, for which the list above has room.
  std::size_t chunksComing = 0;
  // The lanes no thread uses, linked; their blocks are taken when the lanes in use
  // run out.
  NodeArenaLane* idle = nullptr;
  std::size_t lanesInUse = 0;
};

}  // namespace zorv::parser
