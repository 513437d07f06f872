#pragma once

// Hands every place that needs run-time type information (signatures, `new`,
// calls, `instanceof`, `toString` on generic values) to the generator.

#include <memory>
#include <vector>

#include "common/TaskRunner.h"

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class GlobalSymbolFinder;
class IRttiGeneratorHelper;
class NodeModifiersManager;

class IRttiInserter {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  // The walks on tasks read the modifiers with their cache made read-only meanwhile.
  static std::unique_ptr<IRttiInserter> create(const GlobalSymbolFinder& finder, NodeModifiersManager& modifiers,
                                               IRttiGeneratorHelper& rtti);
  virtual ~IRttiInserter() = default;

  virtual void insert(Programs& programs) = 0;
  // The same edits, in the same order: the places are found one program per task of
  // the runner, by walks that only read, and handed to the generator on this thread
  // in program order. Without a runner: the walk above.
  virtual void insert(Programs& programs, const common::TaskRunner& runTasks) = 0;
};

}  // namespace zorv::compiler
