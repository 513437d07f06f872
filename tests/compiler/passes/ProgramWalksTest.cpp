#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "compiler/passes/ProgramWalks.h"
#include "parser/ast/Nodes.h"
#include "support/TaskRunners.h"

namespace zorv::compiler {
namespace {

common::TaskRunner onThreads() { return testing::runnerOnThreads(3); }

struct Walk {
  std::vector<size_t> visited;
};

// Every program is visited once, by one of the walks returned; without a runner one
// walk takes the programs in order, as the single walks that the passes fall back on.
TEST(ProgramWalks, EveryProgramIsVisitedOnceAndWithoutARunnerInOrder) {
  struct Case {
    const char* name;
    common::TaskRunner runner;
    size_t programs;
  } cases[] = {{"threads", onThreads(), 9}, {"no runner", common::TaskRunner(), 9}, {"no runner, none", {}, 0}};
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<parser::Program>> programs;
    for (size_t i = 0; i < c.programs; ++i) programs.push_back(std::make_unique<parser::Program>());
    std::mutex lock;
    std::vector<int> visits(c.programs, 0);
    const auto walks = walkProgramsAsTasks<Walk>(
        programs, c.runner, [] { return std::make_unique<Walk>(); },
        [&](Walk& walk, size_t index) {
          walk.visited.push_back(index);
          const std::lock_guard<std::mutex> hold(lock);
          ++visits[index];
        });
    size_t visited = 0;
    for (const auto& walk : walks) visited += walk->visited.size();
    EXPECT_EQ(visited, c.programs) << c.name;
    for (size_t i = 0; i < c.programs; ++i) EXPECT_EQ(visits[i], 1) << c.name << " program " << i;
    if (c.runner) continue;
    if (c.programs == 0) {
      EXPECT_TRUE(walks.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(walks.size(), 1U) << c.name;
    for (size_t i = 0; i < c.programs; ++i) EXPECT_EQ(walks.front()->visited[i], i) << c.name;
  }
}

}  // namespace
}  // namespace zorv::compiler
