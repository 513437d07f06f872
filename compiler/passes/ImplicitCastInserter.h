#pragma once

// Makes the implicit conversions between class, external and optional values
// explicit: the expression gets a cast node to the type its place expects, so
// that the later passes see a cast wherever such a conversion happens.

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
