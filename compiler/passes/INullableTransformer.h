#pragma once

// Lowers nullable and existent types to explicit checks.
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
class IAstSplitter;
class NodeModifiersManager;

class INullableTransformer {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<INullableTransformer> create(const GlobalSymbolFinder& finder, AstModifyHelper& helper,
                                                      const NodeModifiersManager& modifiers,
                                                      const AstTransformUtils& utils, IAstSplitter& splitter);
  virtual ~INullableTransformer() = default;

  virtual void transform(Programs& programs) = 0;
};

}  // namespace zorv::compiler
