#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "parser/ast/NodeArena.h"
#include "parser/ast/Nodes.h"
#include "support/Sanitizers.h"

using namespace zorv::parser;

namespace {

#ifdef ZORV_ADDRESS_SANITIZER
#define SKIP_WITHOUT_POOL() GTEST_SKIP() << "the address-sanitizer build takes every node from the allocator"
#else
#define SKIP_WITHOUT_POOL() static_cast<void>(0)
#endif

// A record with a text too long to be held in place, so that a block handed out
// twice shows as an overwritten text.
struct Label : AnnotationsHolder::Annotation {
  static inline const std::string KEY = "arena-test-label";
  explicit Label(std::string text) : text(std::move(text)) {}
  std::unique_ptr<Annotation> clone() const override { return std::make_unique<Label>(*this); }
  std::string text;
};

using Nodes = std::vector<std::unique_ptr<Identifier>>;

Nodes makeNodes(size_t count, const std::string& tag) {
  Nodes nodes;
  for (size_t i = 0; i < count; ++i) {
    nodes.push_back(std::make_unique<Identifier>());
    nodes.back()->makeAnnotation<Label>(tag + " node number " + std::to_string(i) + " of the test");
  }
  return nodes;
}

void expectIntact(const Nodes& nodes, const std::string& tag) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    ASSERT_EQ(nodes[i]->getAnnotation<Label>()->text, tag + " node number " + std::to_string(i) + " of the test");
  }
}

// Nodes and their records come from the arena entered last; leaving an inner arena
// returns to the outer one, and a thread that entered none uses the process-wide one.
TEST(NodeArenaTest, NodesComeFromTheArenaEnteredLast) {
  SKIP_WITHOUT_POOL();
  NodeArena outer;
  NodeArena inner;
  auto inProcess = std::make_unique<Identifier>();
  EXPECT_TRUE(NodeArena::process().holds(inProcess.get()));
  const NodeArena::Use useOuter(outer);
  auto first = makeNodes(3, "outer");
  std::unique_ptr<Identifier> nested;
  std::unique_ptr<Identifier> processAgain;
  {
    const NodeArena::Use useInner(inner);
    nested = std::make_unique<Identifier>();
    nested->makeAnnotation<Label>("a record of the inner arena, long enough");
    {
      const NodeArena::Use useProcess(NodeArena::process());
      processAgain = std::make_unique<Identifier>();
    }
    // Entering the arena the thread is in changes nothing.
    const NodeArena::Use again(inner);
    EXPECT_TRUE(inner.holds(std::make_unique<Identifier>().get()));
  }
  auto last = std::make_unique<Identifier>();
  struct Case {
    const void* block;
    const NodeArena* arena;
  };
  for (const Case& c : {Case{first[0].get(), &outer}, Case{first[2]->getAnnotation<Label>(), &outer},
                        Case{nested.get(), &inner}, Case{nested->getAnnotation<Label>(), &inner},
                        Case{processAgain.get(), &NodeArena::process()}, Case{last.get(), &outer}}) {
    for (const NodeArena* arena : {&outer, &inner, &NodeArena::process()}) {
      EXPECT_EQ(arena->holds(c.block), arena == c.arena);
    }
  }
  EXPECT_GT(outer.chunkCount(), 0u);
  EXPECT_GT(inner.chunkCount(), 0u);
  // Each is destroyed in another arena than its own, before its arena goes.
  const NodeArena::Use useInner(inner);
  first.clear();
  last.reset();
  processAgain.reset();
}

// Blocks given back while another arena is entered return to their own arena: none
// of them is handed out by the arena entered, nor by the process-wide one, and the
// arena they belong to hands them out again.
TEST(NodeArenaTest, BlocksGivenBackElsewhereReturnToTheirOwnArena) {
  SKIP_WITHOUT_POOL();
  // More nodes than one chunk holds: making them again needs the blocks given back.
  constexpr size_t COUNT = 2 * pool::CHUNK_BYTES / sizeof(Identifier);
  NodeArena first;
  NodeArena second;
  Nodes made;
  {
    const NodeArena::Use use(first);
    made = makeNodes(COUNT, "first");
  }
  struct Case {
    const char* where;
    NodeArena* freedIn;
    NodeArena* madeAgainIn;
  };
  for (const Case& c : {Case{"in the second", &second, &second}, Case{"in the process", nullptr, nullptr},
                        Case{"in the second, made in the process", &second, nullptr}}) {
    std::set<const void*> blocks;
    for (const auto& node : made) blocks.insert(node.get());
    {
      std::unique_ptr<NodeArena::Use> use;
      if (c.freedIn != nullptr) use = std::make_unique<NodeArena::Use>(*c.freedIn);
      made.clear();
    }
    std::unique_ptr<NodeArena::Use> use;
    if (c.madeAgainIn != nullptr) use = std::make_unique<NodeArena::Use>(*c.madeAgainIn);
    Nodes elsewhere = makeNodes(2 * COUNT, "elsewhere");
    for (const auto& node : elsewhere) ASSERT_EQ(blocks.count(node.get()), 0u) << c.where;
    expectIntact(elsewhere, "elsewhere");
    use.reset();
    // The first arena hands its blocks out again rather than carving new chunks.
    const NodeArena::Use useFirst(first);
    const size_t chunks = first.chunkCount();
    made = makeNodes(COUNT, "first");
    expectIntact(made, "first");
    EXPECT_EQ(first.chunkCount(), chunks) << c.where;
    size_t again = 0;
    for (const auto& node : made) again += blocks.count(node.get());
    EXPECT_GT(again, 0u) << c.where;
    elsewhere.clear();
  }
  const NodeArena::Use use(first);
  made.clear();
}

// Several threads in one arena at once make nodes, destroy those of the others and
// end; their lanes stay with the arena, whose next threads reuse the blocks: threads
// that enter one after the other take the blocks of all idle lanes, carving no chunk.
TEST(NodeArenaTest, ThreadsShareOneArena) {
  SKIP_WITHOUT_POOL();
  constexpr size_t THREADS = 4;
  constexpr size_t COUNT = 20000;
  NodeArena arena;
  std::vector<Nodes> made(THREADS);
  auto round = [&](size_t number, bool together) {
    auto onThreads = [&](auto work) {
      std::vector<std::thread> threads;
      for (size_t t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
          const NodeArena::Use use(arena);
          work(t);
        });
        if (!together) threads.back().join();
      }
      for (std::thread& thread : threads) {
        if (thread.joinable()) thread.join();
      }
    };
    const auto tag = [number](size_t t) { return "round " + std::to_string(number) + " thread " + std::to_string(t); };
    onThreads([&](size_t t) { made[t] = makeNodes(COUNT, tag(t)); });
    for (size_t t = 0; t < THREADS; ++t) {
      expectIntact(made[t], tag(t));
      for (const auto& node : made[t]) ASSERT_TRUE(arena.holds(node.get()));
    }
    onThreads([&](size_t t) { made[(t + 1) % THREADS].clear(); });
  };
  round(1, true);
  round(2, true);
  const size_t chunks = arena.chunkCount();
  EXPECT_GT(chunks, 4 * THREADS);
  round(3, false);
  EXPECT_EQ(arena.chunkCount(), chunks);
}

// An arena gives its chunks back when it goes, one arena after another.
TEST(NodeArenaTest, ArenasGiveTheirChunksBack) {
  SKIP_WITHOUT_POOL();
  const size_t before = NodeArena::compilationChunks();
  for (size_t count : {1, 5000, 50000}) {
    {
      NodeArena arena;
      const NodeArena::Use use(arena);
      Nodes nodes = makeNodes(count, "counted");
      EXPECT_EQ(NodeArena::compilationChunks(), before + arena.chunkCount()) << count;
      EXPECT_GE(arena.chunkCount() * (pool::CHUNK_BYTES - pool::HEAD_BYTES), count * sizeof(Identifier)) << count;
    }
    EXPECT_EQ(NodeArena::compilationChunks(), before) << count;
  }
}

// Chunks an arena gives back serve the next arena: a process that compiles again and
// again (the tests, a server) keeps the same pages instead of claiming new ones.
TEST(NodeArenaTest, ChunksGivenBackServeTheNextArena) {
  SKIP_WITHOUT_POOL();
  const auto chunksOf = [](const Nodes& nodes) {
    std::set<std::uintptr_t> chunks;
    for (const auto& node : nodes) {
      chunks.insert(reinterpret_cast<std::uintptr_t>(node.get()) & ~std::uintptr_t{pool::CHUNK_BYTES - 1});
    }
    return chunks;
  };
  std::set<std::uintptr_t> first;
  {
    NodeArena arena;
    const NodeArena::Use use(arena);
    first = chunksOf(makeNodes(20000, "first"));
    ASSERT_GT(first.size(), 4u);
  }
  NodeArena arena;
  const NodeArena::Use use(arena);
  const Nodes nodes = makeNodes(20000, "second");
  EXPECT_EQ(chunksOf(nodes), first);
  expectIntact(nodes, "second");
}

// Blocks are carved one right after the other, whatever their sizes: a block whose
// size is a multiple of 16 after one that is not starts where that one ends, with
// no gap to round it to 16 bytes. Every block stays aligned to the grain.
TEST(NodeArenaTest, BlocksFollowOneAnotherWithoutGaps) {
  SKIP_WITHOUT_POOL();
  NodeArena arena;
  const NodeArena::Use use(arena);
  // Sizes that leave the run at 8 bytes past a multiple of 16 before each block of
  // a size that is a multiple of 16, and the sizes of frequent nodes.
  const size_t sizes[] = {8, 16, 24, 32, 40, 48, 72, 96, 88, 80, sizeof(Identifier), sizeof(CallExpression)};
  struct Taken {
    void* block;
    size_t size;
  };
  std::vector<Taken> taken;
  for (size_t size : sizes) taken.push_back({takePooledBlock(size), size});
  for (size_t i = 0; i < taken.size(); ++i) {
    const auto address = reinterpret_cast<std::uintptr_t>(taken[i].block);
    EXPECT_EQ(address % pool::GRAIN, 0u) << taken[i].size;
    EXPECT_TRUE(arena.holds(taken[i].block)) << taken[i].size;
    if (i > 0) {
      const auto previous = reinterpret_cast<std::uintptr_t>(taken[i - 1].block);
      EXPECT_EQ(address, previous + taken[i - 1].size)
          << "block of " << taken[i].size << " after " << taken[i - 1].size;
    }
  }
  for (const Taken& block : taken) givePooledBlockBack(block.block, block.size);
}

// The list that records the chunks grows by doubling: growing it by one entry per
// chunk copied the whole list each time, a cost quadratic in the chunks of a large
// compilation. Counts the list's growths while hundreds of chunks are taken.
TEST(NodeArenaTest, ManyChunksGrowTheChunkListLogarithmically) {
  SKIP_WITHOUT_POOL();
  NodeArena arena;
  const NodeArena::Use use(arena);
  Nodes nodes;
  size_t growths = 0;
  size_t capacity = arena.chunkListCapacity();
  while (arena.chunkCount() < 600) {
    nodes.push_back(std::make_unique<Identifier>());
    if (arena.chunkListCapacity() != capacity) {
      capacity = arena.chunkListCapacity();
      ++growths;
    }
  }
  // 64, 128, 256, 512 and 1,024 entries.
  EXPECT_LE(growths, 5u);
  EXPECT_LE(capacity, 2 * arena.chunkCount());
}

}  // namespace
