#pragma once

// The first lowering pass: prepares the checked trees for the passes after it.

#include <memory>
#include <vector>

#include "common/TaskRunner.h"
#include "compiler/dce/Dce.h"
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

  // Also gathers, in the same walk, the places that FuncSpecializedRefReplacer may
  // rewrite and, when hints are asked for, what the information run of dead-code
  // elimination can find in the prepared trees.
  static FuncSpecializedRefReplacer::Sites prepare(Programs& programs, const GlobalSymbolFinder& finder,
                                                   const NodeModifiersManager& modifiers, AstModifyHelper& helper,
                                                   Dce::CodeInfoHints* hints = nullptr);
  // The same, each program a task of runTasks, with the same results. The modifiers'
  // cache must take no new entries meanwhile (NodeModifiersManager::ReadOnlyScope).
  // Without a runner: the walk above.
  static FuncSpecializedRefReplacer::Sites prepare(Programs& programs, const GlobalSymbolFinder& finder,
                                                   const NodeModifiersManager& modifiers, AstModifyHelper& helper,
                                                   Dce::CodeInfoHints* hints, const common::TaskRunner& runTasks);
};

}  // namespace zorv::compiler
