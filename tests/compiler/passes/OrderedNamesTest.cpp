#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "common/Name.h"
#include "compiler/astedit/FakeIdGen.h"
#include "compiler/passes/OrderedNames.h"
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

}  // namespace
}  // namespace zorv::compiler
