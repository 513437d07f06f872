#pragma once

// Marks the constructors, methods and fake constructors whose `this` is used
// inside nested functions or closures, for the main lowering pass.

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class GlobalSymbolFinder;
class IClosureGenerator;
class NodeModifiersManager;

class ITransformationMarker {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<ITransformationMarker> create(const GlobalSymbolFinder& finder,
                                                       const NodeModifiersManager& modifiers,
                                                       const IClosureGenerator& closures);
  virtual ~ITransformationMarker() = default;

  virtual void mark(Programs& programs) = 0;
};

}  // namespace zorv::compiler
