#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "common/Name.h"
#include "compiler/astedit/FakeIdGen.h"
#include "compiler/passes/OrderedNames.h"
#include "compiler/passes/ProgramWalks.h"
#include "parser/ast/Nodes.h"
#include "support/TaskRunners.h"

namespace zorv::compiler {
namespace {

// Runs the tasks on four threads, each taking the next index, or one after the other
// in the given order.
common::TaskRunner onThreads() { return testing::runnerOnThreads(4); }
common::TaskRunner inOrder(bool reversed) {
  return [reversed](size_t count, const std::function<void(size_t)>& task) {
    for (size_t i = 0; i < count; ++i) task(reversed ? count - 1 - i : i);
  };
}

// The names each program took: programs take 0 to 40 names, the one at `direct`
// (index 3) among them. Whatever the runner, they are the generator's sequence in
// program order, the direct program never defers, and a runner in program order (or
// none: the programs are then visited on this thread) defers nothing.
TEST(OrderedNames, ProgramsAreNamedAsOneAfterTheOther) {
  const std::vector<size_t> takes = {5, 0, 40, 7, 1, 33, 0, 12, 2, 19, 8, 3};
  const size_t direct = 3;
  struct Run {
    const char* name;
    common::TaskRunner runner;
    bool defersNothing;
  } runs[] = {{"threads", onThreads(), false},
              {"in order", inOrder(false), true},
              {"reversed", inOrder(true), false},
              {"no runner", common::TaskRunner(), true}};
  for (const Run& run : runs) {
    FakeIdGen generator;
    for (int i = 0; i < 10; ++i) generator.nextName();
    std::vector<std::vector<common::Name>> taken(takes.size());
    std::vector<char> deferredVisit(takes.size(), 0);
    std::vector<int> visits(takes.size(), 0);
    visitWithOrderedNames(
        takes.size(), run.runner, generator,
        [&](size_t index, bool deferred) {
          ++visits[index];
          deferredVisit[index] = deferred ? 1 : 0;
          for (size_t i = 0; i < takes[index]; ++i) taken[index].push_back(generator.nextName());
        },
        direct);
    FakeIdGen reference;
    for (int i = 0; i < 10; ++i) reference.nextName();
    for (size_t p = 0; p < takes.size(); ++p) {
      ASSERT_EQ(visits[p], 1) << run.name << " program " << p;
      ASSERT_EQ(taken[p].size(), takes[p]) << run.name;
      for (const common::Name& name : taken[p]) {
        const common::Name expected = reference.nextName();
        ASSERT_EQ(name.view(), expected.view()) << run.name << " program " << p;
        ASSERT_EQ(name.hash(), expected.hash()) << run.name << " program " << p;
      }
    }
    EXPECT_EQ(generator.made(), reference.made()) << run.name;
    EXPECT_EQ(generator.nextName().view(), reference.nextName().view()) << run.name;
    EXPECT_EQ(deferredVisit[direct], 0) << run.name;
    if (run.defersNothing) {
      for (size_t p = 0; p < takes.size(); ++p) EXPECT_EQ(deferredVisit[p], 0) << run.name << " program " << p;
    }
  }
}

// One long program cut into runs of its statements (as the lowering steps cut it on
// threads): statement i takes i % 5 names, and whatever the runner, at 1, 2 and 8
// threads, the statements have the names of a walk of the program in order.
TEST(OrderedNames, RunsOfOneProgramAreNamedInStatementOrder) {
  auto program = std::make_unique<parser::Program>();
  const parser::SourceFileId file = parser::SourceFiles::add(std::make_shared<std::string>("f.zorv"), false);
  const uint32_t lines = LINES_PER_WALK_RUN / 6;
  for (uint32_t i = 0; i < 50; ++i) {
    auto statement = std::make_unique<parser::EmptyStatement>();
    statement->loc = parser::NodeLocation({1 + i * lines, 0}, {(i + 1) * lines, 1}, file);
    statement->parent = program.get();
    program->body.push_back(std::move(statement));
  }
  std::vector<std::unique_ptr<parser::Program>> programs;
  programs.push_back(std::move(program));
  const StatementRuns runs = statementRuns(programs);
  ASSERT_EQ(runs.size(), 8U);
  const std::vector<std::unique_ptr<parser::Statement>>& body = programs.front()->body;
  struct Run {
    const char* name;
    common::TaskRunner runner;
  } runners[] = {{"1 thread", testing::runnerOnThreads(1)},
                 {"2 threads", testing::runnerOnThreads(2)},
                 {"8 threads", testing::runnerOnThreads(8)},
                 {"reversed", inOrder(true)},
                 {"no runner", common::TaskRunner()}};
  for (const Run& run : runners) {
    FakeIdGen generator;
    std::vector<std::vector<common::Name>> taken(body.size());
    visitWithOrderedNames(
        runs.size(), run.runner, generator,
        [&](size_t index, bool /*deferred*/) {
          for (size_t at = runs[index].begin; at < runs[index].end; ++at) {
            for (size_t i = 0; i < at % 5; ++i) taken[at].push_back(generator.nextName());
          }
        },
        runs.size());
    FakeIdGen reference;
    for (size_t at = 0; at < body.size(); ++at) {
      ASSERT_EQ(taken[at].size(), at % 5) << run.name;
      for (const common::Name& name : taken[at]) {
        ASSERT_EQ(name.view(), reference.nextName().view()) << run.name << " statement " << at;
      }
    }
    EXPECT_EQ(generator.made(), reference.made()) << run.name;
  }
}

}  // namespace
}  // namespace zorv::compiler
