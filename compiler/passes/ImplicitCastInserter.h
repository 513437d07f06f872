#pragma once

// Inserts the implicit cast nodes that the type checker decided on.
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
class WrapperManager;

class ImplicitCastInserter {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static void insert(Programs& programs, const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                     AstModifyHelper& helper, const AstTransformUtils& utils);
};

}  // namespace zorv::compiler
