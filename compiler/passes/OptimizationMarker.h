#pragma once

// Marks pure-setting constructors (those that only store their one parameter
// into a field) and the field each such parameter sets, for the inliner.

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

  static void mark(Programs& programs, const NodeModifiersManager& modifiers, const IConversionGenerator& conversions);
};

}  // namespace zorv::compiler
