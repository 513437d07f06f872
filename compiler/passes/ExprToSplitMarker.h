#pragma once

// Marks the expressions that must be moved out of their statements.
// Does nothing yet.

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class AstTransformUtils;
class GlobalSymbolFinder;
class IClosureGenerator;
class NodeModifiersManager;

class ExprToSplitMarker {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static void markAndCheck(Programs& programs, const NodeModifiersManager& modifiers, const GlobalSymbolFinder& finder,
                           const AstTransformUtils& utils, AstModifyHelper& helper, const IClosureGenerator& closures);
};

}  // namespace zorv::compiler
