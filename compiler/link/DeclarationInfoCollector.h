#pragma once

#include <memory>
#include <vector>

#include "common/TaskRunner.h"

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

// Records on every constructor, method and conversion rule the class or
// interface that declares it. Only programs, modules, modifiers, classes and
// interfaces are walked; declarations inside function bodies or expressions are
// not reached, and functions outside any class or interface get no record.
class DeclarationInfoCollector {
 public:
  // With runTasks, one task per program: a program's walk writes to its own nodes only.
  static void collect(const std::vector<std::unique_ptr<parser::Program>>& programs,
                      const common::TaskRunner& runTasks = {});
};

}  // namespace zorv::compiler
