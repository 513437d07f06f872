#pragma once

// Merges base classes into their subclasses where dead-code elimination allows
// it. Merges nothing yet.

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class DceResult;
class GlobalSymbolFinder;
class ITypeUtils;
class NodeModifiersManager;

class PostDceAstTransformer {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  // Everything is held by reference; the helper is not touched on destruction.
  PostDceAstTransformer(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers,
                        const ITypeUtils& typeUtils, AstModifyHelper& helper, DceResult& dceResult);

  void transform(Programs& programs);
};

}  // namespace zorv::compiler
