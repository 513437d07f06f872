#include "common/LargeStack.h"

#include <pthread.h>

#include <exception>

namespace zorv::common {
namespace {

thread_local bool onLargeStack = false;

struct Task {
  const std::function<void()>* work;
  std::exception_ptr error;
};

void* runTask(void* argument) {
  auto* task = static_cast<Task*>(argument);
  onLargeStack = true;
  try {
    (*task->work)();
  } catch (...) {
    task->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

void runOnLargeStack(const std::function<void()>& work) {
  if (onLargeStack) {
    work();
    return;
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, LARGE_STACK_BYTES);
  Task task{&work, nullptr};
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, runTask, &task);
  pthread_attr_destroy(&attributes);
  if (started != 0) {
    work();
    return;
  }
  pthread_join(thread, nullptr);
  if (task.error) std::rethrow_exception(task.error);
}

}  // namespace zorv::common
