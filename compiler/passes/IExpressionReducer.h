#pragma once

// Folds concatenations of string literals, drops a coercion applied twice in a
// row and simplifies repeated unary plus and logical negation.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "common/TaskRunner.h"

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;

class IExpressionReducer {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;
  using TaskRunner = common::TaskRunner;

  static std::unique_ptr<IExpressionReducer> create(const GlobalSymbolFinder& finder, AstModifyHelper& helper);
  virtual ~IExpressionReducer() = default;

  virtual void reduce(Programs& programs) = 0;
  // The same, each program a task of runTasks: a program's rules read and replace
  // only its own nodes. Without a runner: the walk above.
  virtual void reduce(Programs& programs, const TaskRunner& runTasks) = 0;
};

}  // namespace zorv::compiler
