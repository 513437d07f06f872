#pragma once

// Replaces the null-safe operators by explicit tests against null: a?.b and
// a?.f(x), a[i] on an optional array, a ?? b, a ?= b, stores and updates through
// an optional object or into an optional target, and plain stores into typed
// array elements, which become bounds-checked. The operands that the tests repeat
// were put into temporaries by the split passes; statements made here for
// variable statements are split afterwards by the splitter's full mode.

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
