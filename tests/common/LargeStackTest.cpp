#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/LargeStack.h"
#include "common/Name.h"
#include "support/Sanitizers.h"

namespace zorv::common {
namespace {

size_t stackSizeOfThisThread() {
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

TEST(LargeStackTest, WorkRunsOnALargeStackAndNestedWorkStaysThere) {
  ASSERT_LT(stackSizeOfThisThread(), LARGE_STACK_BYTES);
  size_t outer = 0;
  size_t inner = 0;
  pthread_t outerThread{};
  pthread_t innerThread{};
  runOnLargeStack([&] {
    outer = stackSizeOfThisThread();
    outerThread = pthread_self();
    runOnLargeStack([&] {
      inner = stackSizeOfThisThread();
      innerThread = pthread_self();
    });
  });
  EXPECT_GE(outer, LARGE_STACK_BYTES);
  EXPECT_EQ(inner, outer);
  EXPECT_TRUE(pthread_equal(outerThread, innerThread));
  EXPECT_FALSE(pthread_equal(outerThread, pthread_self()));
}

TEST(LargeStackTest, AnExceptionOfTheWorkReachesTheCaller) {
  try {
    runOnLargeStack([] { throw std::out_of_range("deep"); });
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(std::string(e.what()), "deep");
  }
  // The next run starts a thread again.
  size_t size = 0;
  runOnLargeStack([&] { size = stackSizeOfThisThread(); });
  EXPECT_GE(size, LARGE_STACK_BYTES);
}

// Every task runs once. With one thread they run in index order on the calling thread;
// with more, the threads started have large stacks and take part.
TEST(LargeStackTest, TasksRunOnceEachOnTheThreadsAsked) {
  struct Case {
    size_t tasks;
    size_t threads;
    bool allOnCaller;
  } cases[] = {{0, 4, true}, {5, 1, true}, {1, 8, true}, {40, 4, false}, {3, 64, false}};
  for (const Case& c : cases) {
    std::vector<std::atomic<int>> runs(c.tasks);
    std::vector<size_t> callerOrder;
    std::atomic<bool> workerStackTooSmall{false};
    std::atomic<size_t> otherThreads{0};
    const pthread_t caller = pthread_self();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    runTasksOnLargeStacks(c.tasks, c.threads, [&](size_t task) {
      ++runs[task];
      if (pthread_equal(pthread_self(), caller)) {
        callerOrder.push_back(task);
        // On a loaded machine the workers may start after the caller has run every
        // task: the caller waits (up to ten seconds in all) until one of them has run one.
        while (!c.allOnCaller && otherThreads == 0 && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      } else {
        ++otherThreads;
        if (stackSizeOfThisThread() < LARGE_STACK_BYTES) workerStackTooSmall = true;
      }
      // Long enough for the other threads to start and take tasks too.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    const std::string label = std::to_string(c.tasks) + " tasks on " + std::to_string(c.threads);
    for (size_t i = 0; i < c.tasks; ++i) EXPECT_EQ(runs[i], 1) << label << ", task " << i;
    EXPECT_FALSE(workerStackTooSmall) << label;
    if (c.allOnCaller) {
      std::vector<size_t> inOrder(c.tasks);
      for (size_t i = 0; i < c.tasks; ++i) inOrder[i] = i;
      EXPECT_EQ(callerOrder, inOrder) << label;
      EXPECT_EQ(otherThreads, 0u) << label;
    } else {
      EXPECT_GT(otherThreads, 0u) << label;
    }
  }
}

// The calling thread runs task 0 whatever the threads started do: what that task
// allocates stays with the thread that goes on after the tasks. Threads started early
// would often take it first, so several rounds are run.
TEST(LargeStackTest, TheCallingThreadRunsTaskZero) {
  for (size_t threads : {2, 3, 8}) {
    for (int round = 0; round < 20; ++round) {
      std::atomic<bool> zeroOnCaller{false};
      std::atomic<size_t> ran{0};
      const pthread_t caller = pthread_self();
      runTasksOnLargeStacks(threads + 1, threads, [&](size_t task) {
        if (task == 0) zeroOnCaller = pthread_equal(pthread_self(), caller) != 0;
        ++ran;
      });
      EXPECT_EQ(ran, threads + 1);
      ASSERT_TRUE(zeroOnCaller) << threads << " threads, round " << round;
    }
  }
}

// A task's exception reaches the caller once every thread has ended; the other tasks still run.
TEST(LargeStackTest, AnExceptionOfATaskReachesTheCallerAfterTheOthers) {
  for (size_t threads : {1, 4}) {
    std::atomic<size_t> ran{0};
    try {
      runTasksOnLargeStacks(8, threads, [&](size_t task) {
        if (task == 2) throw std::out_of_range("task 2");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++ran;
      });
      FAIL() << "no exception on " << threads << " threads";
    } catch (const std::out_of_range& e) {
      EXPECT_EQ(std::string(e.what()), "task 2");
    }
    // On one thread the exception ends the loop; on more, the other threads go on.
    if (threads == 1)
      EXPECT_EQ(ran, 2u);
    else
      EXPECT_GE(ran, 5u);
  }
}

// Runs tasks long enough for the other threads asked to take part: on a loaded machine
// the caller waits (up to ten seconds) until one of them has run a task. The number of
// tasks that ran on threads other than the caller's.
size_t runSlowTasks(size_t tasks, size_t threads, const std::function<void(size_t, bool onCaller)>& each = {}) {
  std::atomic<size_t> elsewhere{0};
  const pthread_t caller = pthread_self();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  runTasksOnLargeStacks(tasks, threads, [&](size_t task) {
    const bool onCaller = pthread_equal(pthread_self(), caller) != 0;
    if (!onCaller) ++elsewhere;
    if (each) each(task, onCaller);
    while (onCaller && elsewhere == 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  return elsewhere;
}

// The threads of one run serve the next ones: a run finds the threads that the
// earlier runs started (their thread-local state is there), and starts none for the
// threads it already has.
TEST(LargeStackTest, TheThreadsOfARunServeTheNextOnes) {
  static thread_local size_t runsServed = 0;
  size_t lastRun = 0;
  std::atomic<size_t> servedEarlierRuns{0};
  for (size_t run = 1; run <= 6; ++run) {
    lastRun = run;
    runSlowTasks(24, 4, [&](size_t, bool onCaller) {
      if (onCaller) return;
      if (runsServed != 0 && runsServed != lastRun) ++servedEarlierRuns;
      runsServed = lastRun;
    });
  }
  EXPECT_GT(servedEarlierRuns, 0u);
}

// The hook that a kept thread calls after its share of a run holds that thread, not
// the run's caller: each hook here waits (up to five seconds) for the caller to have
// gone on, and a caller that waited for the hooks would make every one of them give up.
namespace after_tasks {
std::atomic<bool> callerWentOn{false};
std::atomic<int> called{0};
std::atomic<int> sawTheCallerGoOn{0};
void waitForTheCaller() {
  ++called;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!callerWentOn && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (callerWentOn) ++sawTheCallerGoOn;
}
}  // namespace after_tasks

TEST(LargeStackTest, TheCallerOfARunDoesNotWaitForTheHookAfterTasks) {
  setAfterTasksHook(&after_tasks::waitForTheCaller);
  const size_t elsewhere = runSlowTasks(8, 3);
  after_tasks::callerWentOn = true;
  setAfterTasksHook(nullptr);
  // The next run's threads start its tasks only after their hooks of the first run.
  runSlowTasks(8, 3);
  ASSERT_GT(elsewhere, 0u);
  EXPECT_GT(after_tasks::called.load(), 0);
  EXPECT_EQ(after_tasks::sawTheCallerGoOn.load(), after_tasks::called.load());
}

// Every task runs with the name table of the thread that started the run, also on the
// threads kept from a run started by another thread with another table; after the run
// no table of the run stays installed on them.
TEST(LargeStackTest, TasksUseTheNameTableOfTheirCaller) {
  NameTable first;
  NameTable second;
  for (NameTable* table : {&first, &second, &first}) {
    std::atomic<size_t> otherTable{0};
    std::thread starter([&] {
      const NameTable::Use use(*table);
      runSlowTasks(24, 4, [&](size_t, bool) {
        if (NameTable::installedOnThisThread() != table) ++otherTable;
      });
    });
    starter.join();
    EXPECT_EQ(otherTable, 0u);
  }
  std::atomic<size_t> leftInstalled{0};
  runSlowTasks(24, 4, [&](size_t, bool) {
    NameTable* installed = NameTable::installedOnThisThread();
    if (installed == &first || installed == &second) ++leftInstalled;
  });
  EXPECT_EQ(leftInstalled, 0u);
}

// Runs inside a task, and runs of several threads at once, each run every task once.
TEST(LargeStackTest, NestedAndSimultaneousRunsRunEveryTask) {
  constexpr size_t OUTER = 6;
  constexpr size_t INNER = 10;
  std::vector<std::atomic<int>> runs(OUTER * INNER);
  std::vector<std::thread> starters;
  for (size_t half = 0; half < 2; ++half) {
    starters.emplace_back([&, half] {
      runTasksOnLargeStacks(OUTER / 2, 3, [&](size_t outer) {
        const size_t base = (half * (OUTER / 2) + outer) * INNER;
        runSlowTasks(INNER, 3, [&](size_t inner, bool) { ++runs[base + inner]; });
      });
    });
  }
  for (auto& starter : starters) starter.join();
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i], 1) << "task " << i;
}

// A child process forked after runs on several threads runs tasks on threads of its
// own, and the parent's runs go on after the fork.
TEST(LargeStackTest, RunsOnSeveralThreadsWorkAfterAFork) {
  ASSERT_GT(runSlowTasks(40, 4), 0u);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(20);  // a run waiting for threads that the child does not have ends the child
    _exit(runSlowTasks(40, 4) > 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GT(runSlowTasks(40, 4), 0u);
}

// Runs check in a child process whose address space has no room for a large stack;
// the child's exit code is the number of the first check that failed, 0 when none.
int withoutRoomForALargeStack(const std::function<int()>& check) {
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit{LARGE_STACK_BYTES / 2, LARGE_STACK_BYTES / 2};
    _exit(setrlimit(RLIMIT_AS, &limit) != 0 ? 100 : check());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// Work that needs the large stack fails with LargeStackUnavailable rather than run on a
// stack too small for it; work that prefers it runs on the caller's stack, where the
// deep part then fails the same way, also when tasks would start threads of their own.
TEST(LargeStackTest, WithoutRoomForALargeStackDeepWorkFailsInsteadOfRunning) {
#if defined(ZORV_ADDRESS_SANITIZER) || defined(ZORV_THREAD_SANITIZER)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  const int failedCheck = withoutRoomForALargeStack([] {
    bool ran = false;
    try {
      runOnLargeStack([&] { ran = true; });
      return 1;
    } catch (const LargeStackUnavailable&) {
    }
    if (ran) return 2;
    const pthread_t caller = pthread_self();
    bool onCaller = false;
    bool deepRefused = false;
    size_t tasksOnCaller = 0;
    preferLargeStack([&] {
      onCaller = pthread_equal(pthread_self(), caller) != 0;
      try {
        runOnLargeStack([] {});
      } catch (const LargeStackUnavailable&) {
        deepRefused = true;
      }
      runTasksOnLargeStacks(4, 4, [&](size_t) { tasksOnCaller += pthread_equal(pthread_self(), caller) != 0; });
    });
    if (!onCaller) return 3;
    if (!deepRefused) return 4;
    if (tasksOnCaller != 4) return 5;
    // Outside the preferring work nothing is refused beforehand: a thread is tried again.
    if (runOnNewThread(LARGE_STACK_BYTES, [] {})) return 6;
    bool ranOnOrdinary = false;
    if (!runOnNewThread(ORDINARY_STACK_BYTES, [&] { ranOnOrdinary = true; }) || !ranOnOrdinary) return 7;
    return 0;
  });
  EXPECT_EQ(failedCheck, 0);
}

}  // namespace
}  // namespace zorv::common
