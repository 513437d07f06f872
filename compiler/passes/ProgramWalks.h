#pragma once

// Walks of the programs, one program (or one run of a program's top-level
// statements) per task of a task runner, where each thread reuses one walk (and the
// caches it keeps) for every task it takes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/TaskRunner.h"
#include "parser/ast/NodeUtils.h"

namespace zorv::compiler {

// Runs visit(walk, order[task]) for each task of runTasks, which is set. A task takes
// an idle walk or has make() make one. Returns the walks made.
template <class Walk, class Make, class Visit>
std::vector<std::unique_ptr<Walk>> walkInOrderAsTasks(const std::vector<size_t>& order,
                                                      const common::TaskRunner& runTasks, Make& make, Visit& visit) {
  std::vector<std::unique_ptr<Walk>> walks;
  std::mutex lock;
  std::vector<Walk*> idle;
  runTasks(order.size(), [&](size_t task) {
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
  return walkInOrderAsTasks<Walk>(parser::nodeutils::longestProgramsFirst(programs, programs.size()), runTasks, make,
                                  visit);
}

// The walks of a long program on threads are cut into runs of its top-level
// statements of about this many lines: a long program is shared out on the threads,
// while a program shorter than this stays one run.
inline constexpr size_t LINES_PER_WALK_RUN = 2000;

using StatementRuns = std::vector<parser::nodeutils::StatementRange>;

// The runs of the programs' top-level statements (parser::nodeutils::statementRanges,
// of LINES_PER_WALK_RUN lines), in program order; a program without statements is one
// empty run, so that every program has a run that starts and one that ends it. The
// runs of the program at `whole`, if it is one of them, are joined into one run of
// its whole body.
StatementRuns statementRuns(const std::vector<std::unique_ptr<parser::Program>>& programs, size_t whole = SIZE_MAX);

// Runs visit(walk, index) for each run of runs, longest first, as tasks of runTasks,
// which is set. A task takes an idle walk or has make() make one. Returns the walks
// made, whose results the caller joins after.
template <class Walk, class Make, class Visit>
std::vector<std::unique_ptr<Walk>> walkRunsAsTasks(const StatementRuns& runs, const common::TaskRunner& runTasks,
                                                   Make make, Visit visit) {
  return walkInOrderAsTasks<Walk>(parser::nodeutils::longestRangesFirst(runs), runTasks, make, visit);
}

}  // namespace zorv::compiler
