#include "common/LargeStack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "common/Guard.h"
#include "common/Name.h"

namespace zorv::common {
namespace {

thread_local bool onLargeStack = false;
std::atomic<void (*)()> afterTasksHook{nullptr};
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

// Threads with large stacks kept between runs of tasks: each run of
// runTasksOnLargeStacks would otherwise start its threads and end them, mapping and
// unmapping their stacks and faulting the stack pages in again. A worker waits for
// work of its own, runs it with the name table of the thread that handed it over, and
// waits again. One run uses the pool at a time; a run that finds it in use (a nested
// run, or a compile on another thread) starts threads of its own as before. Before a
// fork the idle workers end, so that the child inherits none of their stacks.
class WorkerPool {
 public:
  // The pool, held by the caller until finish; null while another run holds it.
  static WorkerPool* take() {
    const std::lock_guard<std::mutex> hold(poolLock);
    static const bool forkHandled = pthread_atfork(&endIdleWorkers, nullptr, nullptr) == 0;
    if (!forkHandled) return nullptr;
    // A child forked while the pool was held has none of its workers: it makes its own.
    if (current == nullptr || current->owner != getpid()) current = new WorkerPool;
    if (current->busy) return nullptr;
    current->busy = true;
    return current;
  }

  // Hands work to up to count workers, starting those missing; the number handed it.
  size_t start(const std::function<void()>& work, size_t count) {
    NameTable* const names = NameTable::installedOnThisThread();
    while (workers.size() < count) {
      auto worker = std::make_unique<Worker>();
      if (!startThread(*worker)) break;
      workers.push_back(std::move(worker));
    }
    const size_t handed = std::min(count, workers.size());
    for (size_t i = 0; i < handed; ++i) workers[i]->hand(&work, names);
    return handed;
  }

  // Waits until the first `handed` workers have ended their work; the first exception
  // that one of them threw, else null. The pool is free again afterwards.
  std::exception_ptr finish(size_t handed) {
    std::exception_ptr error;
    for (size_t i = 0; i < handed; ++i) {
      std::exception_ptr thrown = workers[i]->wait();
      if (!error) error = std::move(thrown);
    }
    const std::lock_guard<std::mutex> hold(poolLock);
    busy = false;
    return error;
  }

 private:
  struct Worker {
    std::mutex lock;
    std::condition_variable changed;
    const std::function<void()>* work = nullptr;  // guarded by lock, as are the fields below
    NameTable* names = nullptr;
    std::exception_ptr error;
    bool running = false;
    bool stop = false;
    pthread_t thread{};

    // Hands over work, or with null the request to end.
    void hand(const std::function<void()>* next, NameTable* table) {
      const std::lock_guard<std::mutex> hold(lock);
      if (next == nullptr) {
        stop = true;
      } else {
        work = next;
        names = table;
        error = nullptr;
        running = true;
      }
      changed.notify_one();
    }

    std::exception_ptr wait() {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return !running; });
      return std::move(error);
    }

    void serve() {
      onLargeStack = true;
      std::unique_lock<std::mutex> hold(lock);
      for (;;) {
        changed.wait(hold, [&] { return work != nullptr || stop; });
        if (work == nullptr) return;
        const std::function<void()>* next = work;
        NameTable::installOnThisThread(names);
        hold.unlock();
        std::exception_ptr thrown;
        try {
          (*next)();
        } catch (...) {
          thrown = std::current_exception();
        }
        NameTable::installOnThisThread(nullptr);
        void (*const hook)() = afterTasksHook.load(std::memory_order_relaxed);
        hold.lock();
        work = nullptr;
        error = std::move(thrown);
        running = false;
        changed.notify_one();
        hold.unlock();
        // The caller goes on meanwhile: the hook (the allocator handing back this
        // thread's memory) and the stack's release are no part of the run it waits
        // for. Work handed over in the meantime starts after them.
        if (hook != nullptr) hook();
        releaseStackBelow(&thrown);
        hold.lock();
      }
    }
  };

  // Gives the pages of this thread's stack below `frame` back to the system: a deep
  // walk of one run would otherwise keep them while the thread waits.
  static void releaseStackBelow(const void* frame) {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    void* lowest = nullptr;
    size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
    pthread_attr_destroy(&attributes);
    if (!known) return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(lowest) + page - 1) & ~(page - 1);
    // A page of room below the frame for the calls that follow.
    const uintptr_t end = ((reinterpret_cast<uintptr_t>(frame) & ~(page - 1)) - page);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
  }

  static void* serve(void* worker) {
    static_cast<Worker*>(worker)->serve();
    return nullptr;
  }

  // Starts the thread that serves worker; false when none could be started.
  static bool startThread(Worker& worker) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    const bool started = pthread_attr_setstacksize(&attributes, LARGE_STACK_BYTES) == 0 &&
                         pthread_create(&worker.thread, &attributes, &WorkerPool::serve, &worker) == 0;
    pthread_attr_destroy(&attributes);
    return started;
  }

  // Before a fork: ends the workers of the pool unless a run holds it, and waits for them.
  static void endIdleWorkers() {
    const std::lock_guard<std::mutex> hold(poolLock);
    if (current == nullptr || current->busy || current->owner != getpid()) return;
    for (auto& worker : current->workers) worker->hand(nullptr, nullptr);
    for (auto& worker : current->workers) pthread_join(worker->thread, nullptr);
    current->workers.clear();
  }

  static inline std::mutex poolLock;
  // The pool of this process, never destroyed; guarded by poolLock.
  static inline WorkerPool* current = nullptr;
  const pid_t owner = getpid();
  bool busy = false;  // guarded by poolLock
  // Each serves until the process ends or forks.
  std::vector<std::unique_ptr<Worker>> workers;
};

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

void setAfterTasksHook(void (*hook)()) { afterTasksHook.store(hook, std::memory_order_relaxed); }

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
  // The calling thread's share: task 0, then tasks as the workers leave them. What it
  // throws is kept until the workers have ended.
  const auto ownShare = [&]() -> std::exception_ptr {
    try {
      task(0);
      drain();
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  };
  if (WorkerPool* pool = WorkerPool::take()) {
    const size_t handed = pool->start(drain, threadCount - 1);
    std::exception_ptr error = ownShare();
    std::exception_ptr thrown = pool->finish(handed);
    if (!error) error = std::move(thrown);
    if (error) std::rethrow_exception(error);
    return;
  }
  std::vector<Task> workers(threadCount - 1, Task{&drain, nullptr});
  std::vector<pthread_t> threads(workers.size());
  size_t started = 0;
  while (started < workers.size() && startThread(workers[started], threads[started])) ++started;
  std::exception_ptr error = ownShare();
  for (size_t i = 0; i < started; ++i) {
    pthread_join(threads[i], nullptr);
    if (!error) error = workers[i].error;
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace zorv::common
