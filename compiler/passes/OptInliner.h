#pragma once

// Inlines the eligible calls, then runs the tree edits it queued.
// Does nothing yet.

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;
class ITypeUtils;
class NodeModifiersManager;
class SystemDictionaryInfo;

class OptInliner {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static void doInline(Programs& programs, const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers,
                       const ITypeUtils& typeUtils, AstModifyHelper& helper, const SystemDictionaryInfo& dictionaries);
};

}  // namespace zorv::compiler
