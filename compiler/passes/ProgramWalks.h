#pragma once

// Walks of the programs, one program per task of a task runner, where each thread
// reuses one walk (and the caches it keeps) for every program it takes.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "common/TaskRunner.h"
#include "parser/ast/NodeUtils.h"

namespace zorv::compiler {

// Runs visit(walk, index) for each program, longest first, as tasks of runTasks. A
// task takes an idle walk or has make() make one. Returns the walks made, whose
// results the caller joins after. Without a runner one walk visits the programs in
// order on this thread.
template <class Walk, class Make, class Visit>
std::vector<std::unique_ptr<Walk>> walkProgramsAsTasks(const std::vector<std::unique_ptr<parser::Program>>& programs,
                                                       const common::TaskRunner& runTasks, Make make, Visit visit) {
  std::vector<std::unique_ptr<Walk>> walks;
  if (!runTasks) {
    if (programs.empty()) return walks;
    walks.push_back(make());
    for (size_t index = 0; index < programs.size(); ++index) visit(*walks.front(), index);
    return walks;
  }
  std::mutex lock;
  std::vector<Walk*> idle;
  const std::vector<size_t> order = parser::nodeutils::longestProgramsFirst(programs, programs.size());
  runTasks(programs.size(), [&](size_t task) {
    Walk* walk = nullptr;
    {
      const std::lock_guard<std::mutex> hold(lock);
      if (idle.empty()) {
        walks.push_back(make());
        idle.push_back(walks.back().get());
      }
      walk = idle.back();
      idle.pop_back();
    }
    visit(*walk, order[task]);
    const std::lock_guard<std::mutex> hold(lock);
    idle.push_back(walk);
  });
  return walks;
}

}  // namespace zorv::compiler
