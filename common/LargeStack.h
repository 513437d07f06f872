#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>

namespace zorv::common {

// The stack of the threads that runOnLargeStack and runTasksOnLargeStacks start. The
// parser bounds the depth of the trees it builds (its nesting and chain limits), and the
// later phases walk a tree with one or more calls per level: at the chain limit the
// deepest walk takes about 100 MiB in the release build and 190 MiB in the sanitized
// debug build. Only the pages that a walk reaches are ever touched.
inline constexpr size_t LARGE_STACK_BYTES = size_t{1} << 30;

// The stack that is enough for every tree within the parser's nesting limit whose chains
// are no deeper than its CHAIN_DEPTH_ON_ANY_STACK, with room to spare for the sanitized
// builds: for a process that cannot have a large stack at all.
inline constexpr size_t ORDINARY_STACK_BYTES = size_t{64} << 20;

// Thrown where work needs a large stack and no thread with one can be started (the
// address space is limited): the process is out of memory.
class LargeStackUnavailable : public std::runtime_error {
 public:
  LargeStackUnavailable();
};

// Runs work on a new thread with a stack of stackBytes and waits for it; an exception
// that work throws is thrown again here. False, without running work, when no such
// thread can be started. A stack of LARGE_STACK_BYTES or more counts as a large stack.
bool runOnNewThread(size_t stackBytes, const std::function<void()>& work);

// Runs work on a thread with a stack of LARGE_STACK_BYTES and waits for it; an exception
// that work throws is thrown again here. Work that is already on such a stack runs on
// the calling thread. Throws LargeStackUnavailable when no thread can be started, or
// inside work that preferLargeStack runs on a stack of its caller.
void runOnLargeStack(const std::function<void()>& work);

// Like runOnLargeStack, but when no thread can be started, runs work on the calling
// thread: for work that finds out only later how deep its trees are. Inside it,
// runOnLargeStack then throws LargeStackUnavailable at once (no thread started later
// may take the deep part while the rest stays on this stack), and
// runTasksOnLargeStacks runs every task on the calling thread.
void preferLargeStack(const std::function<void()>& work);

// Runs task(0) ... task(taskCount - 1) on up to threadCount threads: the calling thread
// and threadCount - 1 threads with stacks of LARGE_STACK_BYTES, each taking the next
// task in index order until none is left, and waits for all of them. The threads are
// kept for later runs, which start only those still missing; a run inside a task, or
// while another thread's run keeps them busy, starts threads of its own. The calling thread
// runs task 0 whatever the others do: the allocator keeps the memory a task frees for
// the thread that ran it, so the task whose freed memory the caller should reuse goes
// first. A task that throws ends its thread's share; one of the exceptions is thrown
// again here once every thread has ended. With one thread (or one task) every task runs on
// the calling thread in index order, and so do those that remain when no thread can be
// started.
void runTasksOnLargeStacks(size_t taskCount, size_t threadCount, const std::function<void(size_t task)>& task);

// Sets what each kept thread of runTasksOnLargeStacks calls after its share of a run,
// or nothing (null, the default): a program whose allocator keeps memory per thread
// hands it back there, as the allocator does when a thread ends, for the other
// threads to reuse. The caller of the run does not wait for it: the thread calls it
// after its share is reported done. Set before the first run.
void setAfterTasksHook(void (*hook)());

}  // namespace zorv::common
