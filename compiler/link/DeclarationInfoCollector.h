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
// not reached, and functions outside any class or interface get no record. With a
// task runner, runs of top-level statements are walked as tasks: each writes the
// records of its own declarations only.
class DeclarationInfoCollector {
 public:
  static void collect(const std::vector<std::unique_ptr<parser::Program>>& programs,
                      const common::TaskRunner& runTasks = {});
};

}  // namespace zorv::compiler
