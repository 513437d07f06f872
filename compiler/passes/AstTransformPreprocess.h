#pragma once

// The first lowering pass: prepares the checked trees for the passes after it.

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;
class NodeModifiersManager;

class AstTransformPreprocess {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static void prepare(Programs& programs, const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers,
                      AstModifyHelper& helper);
};

}  // namespace zorv::compiler
