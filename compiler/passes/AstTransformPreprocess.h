#pragma once

// The first lowering pass: prepares the checked trees for the passes after it.

#include <memory>
#include <vector>

#include "compiler/passes/FuncSpecializedRefReplacer.h"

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

  // Also gathers, in the same walk, the places that FuncSpecializedRefReplacer may rewrite.
  static FuncSpecializedRefReplacer::Sites prepare(Programs& programs, const GlobalSymbolFinder& finder,
                                                   const NodeModifiersManager& modifiers, AstModifyHelper& helper);
};

}  // namespace zorv::compiler
