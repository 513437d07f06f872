#pragma once

// The workers of a phase that runs its units on several threads: one worker per
// thread, each reused for the units its thread runs. The first worker is made over the
// services of the phase, which are idle until the join; every later one over services
// of its own (CompilationServices::ForThread), kept by the pool.

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/TaskRunner.h"

namespace zorv::compiler {

class CompilationServices;

// The untyped part of ThreadWorkers, compiled once for every kind of worker.
class ThreadWorkerPool {
 public:
  ThreadWorkerPool(const ThreadWorkerPool&) = delete;
  ThreadWorkerPool& operator=(const ThreadWorkerPool&) = delete;

  // Destroys every worker, then the services made for them; none may be taken.
  void clear();
  // The same, each worker with its services as a task of runTasks: their caches are
  // freed on the threads instead of one after another on the caller's.
  void clear(const common::TaskRunner& runTasks);

 protected:
  using Maker = void* (*)(const void* make, const CompilationServices& services);
  using Deleter = void (*)(void* worker);

  explicit ThreadWorkerPool(const CompilationServices& shared);
  ~ThreadWorkerPool();

  // An idle worker, or a new one made by maker(make, services) under the lock.
  void* take(Maker maker, const void* make, Deleter deleter);
  void giveBack(void* worker);

 private:
  const CompilationServices& shared;
  std::mutex lock;
  std::vector<std::unique_ptr<CompilationServices>> ownServices;
  std::vector<std::unique_ptr<void, Deleter>> workers;  // destroyed before ownServices
  std::vector<void*> idle;
};

// make(services) returns a std::unique_ptr to a new worker over services; it is called
// under the pool's lock, and must outlive the pool.
template <class Make>
class ThreadWorkers : public ThreadWorkerPool {
 public:
  using Worker = typename std::invoke_result_t<const Make&, const CompilationServices&>::element_type;

  ThreadWorkers(const CompilationServices& shared, Make make) : ThreadWorkerPool(shared), make(std::move(make)) {}
  // A worker that no other thread holds until it is given back.
  Worker& take() { return *static_cast<Worker*>(ThreadWorkerPool::take(&makeWorker, &make, &deleteWorker)); }
  void giveBack(Worker& worker) { ThreadWorkerPool::giveBack(&worker); }

 private:
  static void* makeWorker(const void* make, const CompilationServices& services) {
    return (*static_cast<const Make*>(make))(services).release();
  }
  static void deleteWorker(void* worker) { delete static_cast<Worker*>(worker); }

  Make make;
};

}  // namespace zorv::compiler
