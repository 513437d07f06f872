#pragma once

#include <cstddef>
#include <functional>

namespace zorv::common {

// The stack of the threads that runOnLargeStack and runTasksOnLargeStacks start. The
// parser bounds the depth of the trees it builds (its nesting and chain limits), and the
// later phases walk a tree with one or more calls per level: at the chain limit the
// deepest walk takes about 100 MiB in the release build and 190 MiB in the sanitized
// debug build. Only the pages that a walk reaches are ever touched.
inline constexpr size_t LARGE_STACK_BYTES = size_t{1} << 30;

// Runs work on a thread with a stack of LARGE_STACK_BYTES and waits for it; an exception
// that work throws is thrown again here. Work that is already on such a stack, and work
// for which no thread can be started, runs on the calling thread.
void runOnLargeStack(const std::function<void()>& work);

// Runs task(0) ... task(taskCount - 1) on up to threadCount threads: the calling thread
// and threadCount - 1 threads with stacks of LARGE_STACK_BYTES, each taking the next
// task in index order until none is left, and waits for all of them. The calling thread
// runs task 0 whatever the others do: the allocator keeps the memory a task frees for
// the thread that ran it, so the task whose freed memory the caller should reuse goes
// first. A task that throws ends its thread's share; one of the exceptions is thrown
// again here once every thread has ended. With one thread (or one task) every task runs on the calling thread in index
// order, and so do those that remain when no thread can be started.
void runTasksOnLargeStacks(size_t taskCount, size_t threadCount, const std::function<void(size_t task)>& task);

}  // namespace zorv::common
