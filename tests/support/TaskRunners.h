#pragma once

// A task runner for tests: the tasks run on threads of their own, each thread taking
// the next index until none is left.

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

#include "common/TaskRunner.h"

namespace zorv::testing {

inline common::TaskRunner runnerOnThreads(int threadCount) {
  return [threadCount](size_t count, const std::function<void(size_t)>& task) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
      threads.emplace_back([&] {
        for (size_t i = next++; i < count; i = next++) task(i);
      });
    }
    for (std::thread& thread : threads) thread.join();
  };
}

}  // namespace zorv::testing
