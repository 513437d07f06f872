#pragma once

// After type checking, replaces the multi-choice integral types still recorded
// on the programs' nodes by one type chosen from their context.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "common/TaskRunner.h"

namespace zorv::parser {
class Program;
namespace nodeutils {
struct StatementRange;
}
}  // namespace zorv::parser

namespace zorv::compiler {

class GlobalSymbolFinder;
class WrapperManager;

class AmbiguousTypeResolver {
 public:
  AmbiguousTypeResolver() = delete;

  using TaskRunner = common::TaskRunner;

  // Walks each program as a task of runTasks. A program's walk reads and writes the
  // records of its own nodes only, and the finder and the wrapper table are only
  // read meanwhile, so the result does not depend on how the tasks are spread.
  static void resolveAmbiguousTypes(const GlobalSymbolFinder& globalSymbolFinder, const WrapperManager& wrapperManager,
                                    const std::vector<std::unique_ptr<parser::Program>>& programs,
                                    const TaskRunner& runTasks);
  // The same over parts of programs, runs of their top-level statements, part i walked
  // by task i: the caller lists the longest first. The walk of a statement reads and
  // writes the records of its own nodes only.
  static void resolveAmbiguousTypes(const GlobalSymbolFinder& globalSymbolFinder, const WrapperManager& wrapperManager,
                                    const std::vector<parser::nodeutils::StatementRange>& parts,
                                    const TaskRunner& runTasks);
};

}  // namespace zorv::compiler
