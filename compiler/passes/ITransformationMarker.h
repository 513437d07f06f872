#pragma once

// Marks the constructors, methods and fake constructors whose `this` is used
// inside nested functions or closures, for the main lowering pass.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class BodySummary;
class GlobalSymbolFinder;
class MethodValueSummary;
class IClosureGenerator;
class NodeModifiersManager;

class ITransformationMarker {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;
  // Runs task(0) ... task(count - 1), possibly on several threads at once.
  using TaskRunner = std::function<void(size_t count, const std::function<void(size_t task)>& task)>;

  // The modifiers' cache takes no entry while mark runs.
  static std::unique_ptr<ITransformationMarker> create(const GlobalSymbolFinder& finder,
                                                       NodeModifiersManager& modifiers,
                                                       const IClosureGenerator& closures);
  virtual ~ITransformationMarker() = default;

  // A function that the summary shows to hold no `this`, `super` or nested function
  // is passed by where it is no nested function itself; so is a method or
  // constructor without nested functions that `methodValues` shows to take no
  // method as a value, and a function outside any method that declares no class.
  // Each program is walked as one task of runTasks (in order when it is empty); the
  // marks are set after every walk, in program order.
  virtual void mark(Programs& programs, const BodySummary& summary, const MethodValueSummary& methodValues,
                    const TaskRunner& runTasks = {}) = 0;
};

}  // namespace zorv::compiler
