#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/Name.h"
#include "common/TaskTurn.h"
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

// Each program makes a number of steps and awaits its turn before the step at
// `awaitAt` (never when it is past the last). A step takes a name and then asks for
// a text. In turn it does both at once and writes the step to the shared log; ahead
// of its turn it asks for the text later: catchUp settles the names up to the step's,
// asks for the text and writes the step. Whatever the runner, the log, the names and
// the texts are those of the programs one after the other, and a serial runner keeps
// nothing back.
TEST(OrderedNames, ProgramsAheadOfTheirTurnEndAsOneAfterTheOther) {
  struct Program {
    size_t steps;
    size_t awaitAt;
  };
  const std::vector<Program> programs = {{6, 2}, {0, 0},  {40, 41}, {9, 0},  {1, 1}, {33, 30},
                                         {3, 9}, {12, 4}, {2, 2},   {19, 0}, {8, 8}, {5, 3}};
  struct Kept {
    std::string entry;
    size_t names;  // taken by the program when the step was kept
    size_t step;
  };
  struct Run {
    const char* name;
    common::TaskRunner runner;
    bool serial;
  } runs[] = {{"threads", onThreads(), false}, {"in order", inOrder(false), true}};
  for (const Run& run : runs) {
    for (int repeat = 0; repeat < (run.serial ? 1 : 20); ++repeat) {
      FakeIdGen generator;
      std::vector<std::string> log;
      std::vector<std::vector<Kept>> kept(programs.size());
      std::vector<std::vector<common::Name>> taken(programs.size());
      std::vector<std::vector<std::string>> texts(programs.size());
      std::vector<size_t> caughtUp;
      size_t keptSteps = 0;
      visitInProgramOrder(
          programs.size(), run.runner, generator,
          [&](size_t index) {
            texts[index].resize(programs[index].steps);
            for (size_t step = 0; step < programs[index].steps; ++step) {
              if (step == programs[index].awaitAt) common::TaskTurn::awaitTurn();
              taken[index].push_back(generator.nextName());
              const std::string entry = std::to_string(index) + "." + std::to_string(step);
              if (common::TaskTurn::aheadOfTurn()) {
                kept[index].push_back({entry, generator.takenWhileDeferring(), step});
              } else {
                texts[index][step] = generator.genUniqFakeName();
                log.push_back(entry);
              }
            }
          },
          [&](size_t index, const SettleNames& settleNames) {
            caughtUp.push_back(index);
            keptSteps += kept[index].size();
            for (Kept& step : kept[index]) {
              settleNames(step.names);
              texts[index][step.step] = generator.genUniqFakeName();
              log.push_back(std::move(step.entry));
            }
            kept[index].clear();
          });
      std::vector<std::string> expectedLog;
      for (size_t p = 0; p < programs.size(); ++p) {
        for (size_t step = 0; step < programs[p].steps; ++step) {
          expectedLog.push_back(std::to_string(p) + "." + std::to_string(step));
        }
      }
      ASSERT_EQ(log, expectedLog) << run.name;
      for (size_t i = 1; i < caughtUp.size(); ++i) ASSERT_LT(caughtUp[i - 1], caughtUp[i]) << run.name;
      if (run.serial) {
        EXPECT_EQ(keptSteps, 0u);
        EXPECT_TRUE(caughtUp.empty());
      }
      // Each step's name and then its text, in the order of the steps.
      FakeIdGen reference;
      for (size_t p = 0; p < programs.size(); ++p) {
        ASSERT_EQ(taken[p].size(), programs[p].steps) << run.name;
        for (size_t step = 0; step < programs[p].steps; ++step) {
          ASSERT_EQ(taken[p][step].view(), reference.nextName().view()) << run.name << " " << p << "." << step;
          ASSERT_EQ(texts[p][step], reference.genUniqFakeName()) << run.name << " " << p << "." << step;
        }
      }
      EXPECT_EQ(generator.made(), reference.made()) << run.name;
    }
  }
}

// A program that throws, ahead of its turn or in it, ends the run with its
// exception: the programs after it that await their turn do not wait forever.
TEST(OrderedNames, ProgramThatThrowsReleasesTheLaterOnes) {
  const auto catchingThreads = [](size_t count, const std::function<void(size_t)>& task) {
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::exception_ptr first;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (size_t i = next++; i < count; i = next++) {
          try {
            task(i);
          } catch (...) {
            const std::lock_guard<std::mutex> hold(lock);
            if (!first) first = std::current_exception();
          }
        }
      });
    }
    for (auto& thread : threads) thread.join();
    if (first) std::rethrow_exception(first);
  };
  for (const size_t thrower : {size_t{0}, size_t{2}, size_t{5}}) {
    FakeIdGen generator;
    std::atomic<size_t> visited{0};
    EXPECT_THROW(visitInProgramOrder(
                     8, catchingThreads, generator,
                     [&](size_t index) {
                       generator.nextName();
                       ++visited;
                       if (index == thrower) throw std::runtime_error("program");
                       common::TaskTurn::awaitTurn();
                       generator.nextName();
                     },
                     [](size_t, const SettleNames&) {}),
                 std::runtime_error)
        << thrower;
    EXPECT_EQ(visited.load(), 8u) << thrower;
  }
}

}  // namespace
}  // namespace zorv::compiler
