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
      runs.push_back({program, 0, 0});
      continue;
    }
    // The ranges of a program with statements cover its body, in order.
    const bool joined = index == whole;
    for (; next < ranges.size() && ranges[next].program == program; ++next) {
      if (joined && !runs.empty() && runs.back().program == program) {
        runs.back().end = ranges[next].end;
      } else {
        runs.push_back(ranges[next]);
      }
    }
  }
  return runs;
}

uint32_t runLines(const parser::nodeutils::StatementRange& run) {
  if (run.begin >= run.end) return 0;
  const parser::SourceLocation first = run.program->body[run.begin]->getLoc();
  const parser::SourceLocation last = run.program->body[run.end - 1]->getLoc();
  if (first.isFake() || last.isFake() || last.end.line < first.start.line) return 0;
  return last.end.line - first.start.line;
}

std::vector<size_t> longestRunsFirst(const StatementRuns& runs) {
  std::vector<size_t> order(runs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::vector<uint32_t> lines(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) lines[i] = runLines(runs[i]);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lines[a] > lines[b]; });
  return order;
}

}  // namespace zorv::compiler
