#pragma once

// Marks pure-setting constructors (those that only store their one parameter
// into a field) and the field each such parameter sets, for the inliner.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class IConversionGenerator;
class NodeModifiersManager;

class OptimizationMarker {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;
  // Runs task(0) ... task(count - 1), possibly on several threads at once.
  using TaskRunner = std::function<void(size_t count, const std::function<void(size_t task)>& task)>;

  // Each program is examined as one task of runTasks (in order when it is empty); the
  // marks are set after every program is examined, in program order.
  static void mark(Programs& programs, const NodeModifiersManager& modifiers, const IConversionGenerator& conversions,
                   const TaskRunner& runTasks = {});
};

}  // namespace zorv::compiler
