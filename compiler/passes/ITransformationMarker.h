#pragma once

// Marks the constructors, methods and fake constructors whose `this` is used
// inside nested functions or closures, for the main lowering pass.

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

  static std::unique_ptr<ITransformationMarker> create(const GlobalSymbolFinder& finder,
                                                       const NodeModifiersManager& modifiers,
                                                       const IClosureGenerator& closures);
  virtual ~ITransformationMarker() = default;

  // A function that the summary shows to hold no `this`, `super` or nested function
  // is passed by where it is no nested function itself; so is a method or
  // constructor without nested functions that `methodValues` shows to take no
  // method as a value, and a function outside any method that declares no class.
  virtual void mark(Programs& programs, const BodySummary& summary, const MethodValueSummary& methodValues) = 0;
};

}  // namespace zorv::compiler
