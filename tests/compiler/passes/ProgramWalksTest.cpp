#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compiler/passes/ProgramWalks.h"
#include "parser/ast/Nodes.h"
#include "support/TaskRunners.h"

namespace zorv::compiler {
namespace {

common::TaskRunner onThreads() { return testing::runnerOnThreads(3); }

// Programs whose statements span the given numbers of lines, one after the other.
std::vector<std::unique_ptr<parser::Program>> programsOfSpans(const std::vector<std::vector<uint32_t>>& spans) {
  std::vector<std::unique_ptr<parser::Program>> programs;
  const parser::SourceFileId file = parser::SourceFiles::add(std::make_shared<std::string>("f.zorv"), false);
  uint32_t line = 1;
  for (const std::vector<uint32_t>& statements : spans) {
    auto program = std::make_unique<parser::Program>();
    for (const uint32_t lines : statements) {
      auto statement = std::make_unique<parser::EmptyStatement>();
      statement->loc = parser::NodeLocation({line, 0}, {line + lines - 1, 1}, file);
      statement->parent = program.get();
      line += lines;
      program->body.push_back(std::move(statement));
    }
    programs.push_back(std::move(program));
  }
  return programs;
}

// The runs written "program:begin-end", in the given order.
std::string written(const std::vector<std::unique_ptr<parser::Program>>& programs, const StatementRuns& runs,
                    const std::vector<size_t>& order) {
  std::string text;
  for (const size_t index : order) {
    size_t program = 0;
    while (programs[program].get() != runs[index].program) ++program;
    if (!text.empty()) text += ' ';
    text += std::to_string(program) + ':' + std::to_string(runs[index].begin) + '-' + std::to_string(runs[index].end);
  }
  return text;
}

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

// A long program is cut into runs of about LINES_PER_WALK_RUN lines that cover its
// body in order; a program without statements is one empty run; the program kept
// whole is one run. The tasks take the longest runs first, runs of equal length in
// their order.
TEST(ProgramWalks, ProgramsAreCutIntoRunsThatCoverThemInOrder) {
  const uint32_t quarter = LINES_PER_WALK_RUN / 4;
  struct Case {
    std::vector<std::vector<uint32_t>> spans;
    size_t whole;
    std::string runs;
    std::string longestFirst;
  } cases[] = {
      {{std::vector<uint32_t>(10, quarter)}, SIZE_MAX, "0:0-4 0:4-8 0:8-10", "0:0-4 0:4-8 0:8-10"},
      {{{1, 2}, {}, std::vector<uint32_t>(6, quarter)}, SIZE_MAX, "0:0-2 1:0-0 2:0-4 2:4-6", "2:0-4 2:4-6 0:0-2 1:0-0"},
      {{{1}, std::vector<uint32_t>(9, quarter)}, 1, "0:0-1 1:0-9", "1:0-9 0:0-1"},
      {{{}}, SIZE_MAX, "0:0-0", "0:0-0"},
  };
  for (const Case& c : cases) {
    const auto programs = programsOfSpans(c.spans);
    const StatementRuns runs = statementRuns(programs, c.whole);
    std::vector<size_t> inOrder(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) inOrder[i] = i;
    EXPECT_EQ(written(programs, runs, inOrder), c.runs) << c.runs;
    EXPECT_EQ(written(programs, runs, parser::nodeutils::longestRangesFirst(runs)), c.longestFirst) << c.runs;
  }
}

// Every run of a long program is walked once, at one thread or several; a serial
// runner takes them longest first.
TEST(ProgramWalks, EveryRunIsWalkedOnce) {
  const auto programs = programsOfSpans({{3, 3}, std::vector<uint32_t>(41, LINES_PER_WALK_RUN / 8)});
  const StatementRuns runs = statementRuns(programs);
  ASSERT_EQ(runs.size(), 7U);
  const common::TaskRunner serial = [](size_t count, const std::function<void(size_t)>& task) {
    for (size_t i = 0; i < count; ++i) task(i);
  };
  const struct {
    const char* name;
    common::TaskRunner runner;
  } runners[] = {
      {"serial", serial}, {"2 threads", testing::runnerOnThreads(2)}, {"8 threads", testing::runnerOnThreads(8)}};
  for (const auto& [name, runner] : runners) {
    std::mutex lock;
    std::vector<size_t> taken;
    std::vector<int> visits(runs.size(), 0);
    const auto walks = walkRunsAsTasks<Walk>(
        runs, runner, [] { return std::make_unique<Walk>(); },
        [&](Walk& walk, size_t index) {
          walk.visited.push_back(index);
          const std::lock_guard<std::mutex> hold(lock);
          taken.push_back(index);
          ++visits[index];
        });
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(visits[i], 1) << name << " run " << i;
    size_t visited = 0;
    for (const auto& walk : walks) visited += walk->visited.size();
    EXPECT_EQ(visited, runs.size()) << name;
    if (std::string(name) == "serial") {
      ASSERT_EQ(walks.size(), 1U);
      EXPECT_EQ(taken, parser::nodeutils::longestRangesFirst(runs));
    }
  }
}

}  // namespace
}  // namespace zorv::compiler
