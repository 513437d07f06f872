/*
 * Walks the programs and their statement ranges in step, with one cursor that only moves forward,
 * to build the list of runs.
 */
#include "compiler/passes/ProgramWalks.h"

#include <algorithm>
#include <numeric>

#include "parser/ast/Nodes.h"

namespace zorv::compiler {

StatementRuns statementRuns(const std::vector<std::unique_ptr<parser::Program>>& programs, size_t whole) {
  const StatementRuns ranges = parser::nodeutils::statementRanges(programs, programs.size(), LINES_PER_WALK_RUN);
  StatementRuns runs;
  runs.reserve(ranges.size() + programs.size());
  size_t next = 0;
  for (size_t index = 0; index < programs.size(); ++index) {
    parser::Program* program = programs[index].get();
    if (program->body.empty()) {
      // The cursor stays put: an empty body is taken to have no range.
      runs.push_back({program, 0, 0});
      continue;
    }
    // The ranges of a program with statements cover its body, in order.
    const bool joined = index == whole;
    for (; next < ranges.size() && ranges[next].program == program; ++next) {
      if (joined && !runs.empty() && runs.back().program == program) {
        // Ranges 0 to 40 and 40 to 90 become 0 to 90: the first is pushed, the second only moves
        // its end.
        runs.back().end = ranges[next].end;
      } else {
        runs.push_back(ranges[next]);
      }
    }
  }
  return runs;
}

}  // namespace zorv::compiler
