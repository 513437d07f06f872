/*
 * Hands workers out to threads and takes them back under one lock, making a new one only when none
 * is idle. The idle list holds plain pointers to workers owned elsewhere, so clearing empties it
 * first, then the workers, then the services they were made over. Clearing takes no lock and must
 * not overlap with taking or giving back.
 */
#include "compiler/casts/ThreadWorkers.h"

#include "compiler/casts/CompilationServices.h"

namespace zorv::compiler {

ThreadWorkerPool::ThreadWorkerPool(const CompilationServices& shared) : shared(shared) {}

ThreadWorkerPool::~ThreadWorkerPool() = default;

void ThreadWorkerPool::clear() {
  idle.clear();
  workers.clear();
  ownServices.clear();
}

void ThreadWorkerPool::clear(const common::TaskRunner& runTasks) {
  idle.clear();
  // Worker i > 0 was made over ownServices[i - 1], which outlives it; nothing else
  // is shared between the tasks.
  if (runTasks && workers.size() > 1 && ownServices.size() + 1 == workers.size()) {
    runTasks(workers.size(), [this](size_t task) {
      workers[task].reset();
      if (task > 0) ownServices[task - 1].reset();
    });
  }
  clear();
}

void* ThreadWorkerPool::take(Maker maker, const void* make, Deleter deleter) {
  const std::lock_guard<std::mutex> hold(lock);
  if (!idle.empty()) {
    void* taken = idle.back();
    idle.pop_back();
    return taken;
  }
  const CompilationServices* services = &shared;
  if (!workers.empty()) {
    ownServices.push_back(std::make_unique<CompilationServices>(shared, CompilationServices::ForThread{}));
    services = ownServices.back().get();
  }
  // Owned before the list grows, so a failed push_back still deletes the new worker.
  std::unique_ptr<void, Deleter> made(maker(make, *services), deleter);
  workers.push_back(std::move(made));
  return workers.back().get();
}

void ThreadWorkerPool::giveBack(void* worker) {
  const std::lock_guard<std::mutex> hold(lock);
  idle.push_back(worker);
}

}  // namespace zorv::compiler
