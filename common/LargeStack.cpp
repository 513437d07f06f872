#include "common/LargeStack.h"

#include <pthread.h>

#include <atomic>
#include <exception>
#include <vector>

#include "common/Guard.h"
#include "common/Name.h"

namespace zorv::common {
namespace {

thread_local bool onLargeStack = false;
// Set while preferLargeStack runs work on a stack of its caller.
thread_local bool largeStackRefused = false;

struct Task {
  const std::function<void()>* work;
  std::exception_ptr error;
  bool large = true;  // the thread's stack is a large one
  // The name table of the starting thread: names made by the work go where the
  // starting thread's names go.
  NameTable* names = NameTable::installedOnThisThread();
};

void* runTask(void* argument) {
  auto* task = static_cast<Task*>(argument);
  onLargeStack = task->large;
  NameTable::installOnThisThread(task->names);
  try {
    (*task->work)();
  } catch (...) {
    task->error = std::current_exception();
  }
  return nullptr;
}

// Starts a thread with a stack of stackBytes that runs task; false when none could be started.
bool startThread(Task& task, pthread_t& thread, size_t stackBytes = LARGE_STACK_BYTES) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  if (pthread_attr_setstacksize(&attributes, stackBytes) != 0) {
    pthread_attr_destroy(&attributes);
    return false;
  }
  const int started = pthread_create(&thread, &attributes, runTask, &task);
  pthread_attr_destroy(&attributes);
  return started == 0;
}

}  // namespace

LargeStackUnavailable::LargeStackUnavailable()
    : std::runtime_error("no thread with a stack deep enough for this input can be started") {}

bool runOnNewThread(size_t stackBytes, const std::function<void()>& work) {
  Task task{&work, nullptr};
  task.large = stackBytes >= LARGE_STACK_BYTES;
  pthread_t thread;
  if (!startThread(task, thread, stackBytes)) return false;
  pthread_join(thread, nullptr);
  if (task.error) std::rethrow_exception(task.error);
  return true;
}

void runOnLargeStack(const std::function<void()>& work) {
  if (onLargeStack) {
    work();
    return;
  }
  if (largeStackRefused || !runOnNewThread(LARGE_STACK_BYTES, work)) throw LargeStackUnavailable();
}

void preferLargeStack(const std::function<void()>& work) {
  if (onLargeStack || largeStackRefused) {
    work();
    return;
  }
  if (runOnNewThread(LARGE_STACK_BYTES, work)) return;
  largeStackRefused = true;
  const Guard allowAgain([] { largeStackRefused = false; });
  work();
}

void runTasksOnLargeStacks(size_t taskCount, size_t threadCount, const std::function<void(size_t task)>& task) {
  if (threadCount > taskCount) threadCount = taskCount;
  if (threadCount <= 1 || largeStackRefused) {
    for (size_t i = 0; i < taskCount; ++i) task(i);
    return;
  }
  // Task 0 is the calling thread's before any thread starts.
  std::atomic<size_t> next{1};
  const std::function<void()> drain = [&] {
    for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < taskCount;
         i = next.fetch_add(1, std::memory_order_relaxed)) {
      task(i);
    }
  };
  std::vector<Task> workers(threadCount - 1, Task{&drain, nullptr});
  std::vector<pthread_t> threads(workers.size());
  size_t started = 0;
  while (started < workers.size() && startThread(workers[started], threads[started])) ++started;
  std::exception_ptr error;
  try {
    task(0);
    drain();
  } catch (...) {
    error = std::current_exception();
  }
  for (size_t i = 0; i < started; ++i) {
    pthread_join(threads[i], nullptr);
    if (!error) error = workers[i].error;
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace zorv::common
