/*
 * Checks a pool that lends workers to threads and takes them back. The fixture's factory counts
 * the workers made, and each worker counts its own destruction, so the tests can compare both
 * totals around reuse, clearing and concurrent use. The first worker runs over the shared
 * services, and further ones get services of their own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "compiler/casts/ThreadWorkers.h"
#include "support/Services.h"

namespace zorv::compiler {
namespace {

struct Worker {
  const CompilationServices* services = nullptr;
  std::atomic<bool> held{false};
  std::atomic<int>* destroyed = nullptr;
  // Needs the counter to be set; makeWorker does so right after construction.
  ~Worker() { ++*destroyed; }
};

class ThreadWorkersTest : public ::testing::Test {
 protected:
  ThreadWorkersTest() : front({{"main", "var x = 1;"}}, false), services(testing::makeServices(front)) {}

  // The factory captures the fixture, so a pool using it must not outlive the test. The counters
  // are atomic because workers can be made on several threads.
  auto makeWorker() {
    return [this](const CompilationServices& over) {
      ++made;
      auto worker = std::make_unique<Worker>();
      worker->services = &over;
      worker->destroyed = &destroyed;
      return worker;
    };
  }

  testing::FrontEnd front;
  std::unique_ptr<CompilationServices> services;
  std::atomic<int> made{0};
  std::atomic<int> destroyed{0};
};

TEST_F(ThreadWorkersTest, AWorkerGivenBackIsReusedAndOneHeldMakesAnotherOverServicesOfItsOwn) {
  ThreadWorkers workers(*services, makeWorker());
  Worker& first = workers.take();
  EXPECT_EQ(first.services, services.get());
  workers.giveBack(first);
  // This take is not given back, so the next one has to make a second worker.
  EXPECT_EQ(&workers.take(), &first);
  Worker& second = workers.take();
  EXPECT_NE(&second, &first);
  EXPECT_NE(second.services, services.get());
  Worker& third = workers.take();
  EXPECT_NE(third.services, services.get());
  EXPECT_NE(third.services, second.services);
  EXPECT_EQ(made, 3);
  workers.giveBack(first);
  workers.giveBack(second);
  workers.giveBack(third);
  workers.clear();
  EXPECT_EQ(destroyed, 3);
  // A cleared pool makes its workers anew, the first again over the shared services.
  EXPECT_EQ(workers.take().services, services.get());
  EXPECT_EQ(made, 4);
}

TEST_F(ThreadWorkersTest, AClearOnTasksDestroysEveryWorkerOnceInWhateverOrderTheTasksRun) {
  // (workers made, tasks the runner is asked for): a single worker needs no tasks.
  const std::vector<std::pair<int, size_t>> cases = {{1, 0}, {2, 2}, {4, 4}};
  for (const auto& [workerCount, tasks] : cases) {
    const int count = workerCount;  // a plain variable, so that the runner below may capture it
    // The counters belong to the fixture and would otherwise carry over from the previous case.
    made = 0;
    destroyed = 0;
    ThreadWorkers workers(*services, makeWorker());
    std::vector<Worker*> taken;
    // All are taken before any is given back; alternating the two would reuse a single worker.
    for (int i = 0; i < count; ++i) taken.push_back(&workers.take());
    for (Worker* worker : taken) workers.giveBack(*worker);
    size_t asked = 0;
    workers.clear([&](size_t total, const std::function<void(size_t)>& task) {
      asked += total;
      // Runs the tasks backwards, for four 3, 2, 1, 0. Testing before decrementing ends the loop
      // at zero without wrapping the unsigned index.
      for (size_t i = total; i-- > 0;) task(i);
      // The tasks themselves destroyed every worker.
      EXPECT_EQ(destroyed, count) << count;
    });
    EXPECT_EQ(asked, tasks) << count;
    EXPECT_EQ(destroyed, count) << count;
    // The pool starts again from the shared services.
    EXPECT_EQ(workers.take().services, services.get()) << count;
    EXPECT_EQ(made, count + 1) << count;
  }
}

TEST_F(ThreadWorkersTest, NoWorkerIsHeldByTwoThreadsAndEachThreadNeedsAtMostOne) {
  constexpr int threads = 6;
  constexpr int tasksPerThread = 300;
  std::atomic<int> shared{0};
  {
    ThreadWorkers workers(*services, makeWorker());
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
      running.emplace_back([&] {
        for (int task = 0; task < tasksPerThread; ++task) {
          Worker& worker = workers.take();
          // The exchange returns the earlier flag: true means another thread still holds this
          // worker.
          if (worker.held.exchange(true)) overlapped = true;
          std::this_thread::yield();
          worker.held = false;
          workers.giveBack(worker);
        }
      });
    }
    for (std::thread& thread : running) thread.join();
    EXPECT_FALSE(overlapped);
    EXPECT_GE(made, 1);
    EXPECT_LE(made, threads);
    // Every worker but one has services of its own.
    std::set<const CompilationServices*> over;
    std::vector<Worker*> taken;
    // With every worker given back, taking as many as were made hands out each one once, so the
    // set must reach the same size.
    for (int i = 0; i < made; ++i) {
      taken.push_back(&workers.take());
      over.insert(taken.back()->services);
      if (taken.back()->services == services.get()) ++shared;
    }
    EXPECT_EQ(over.size(), static_cast<size_t>(made.load()));
    for (Worker* worker : taken) workers.giveBack(*worker);
  }
  EXPECT_EQ(shared, 1);
  EXPECT_EQ(destroyed, made);
}

}  // namespace
}  // namespace zorv::compiler
