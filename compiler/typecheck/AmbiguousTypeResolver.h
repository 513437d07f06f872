#pragma once

// After type checking, replaces the multi-choice integral types still recorded
// on the programs' nodes by one type chosen from their context.

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class GlobalSymbolFinder;
class WrapperManager;

class AmbiguousTypeResolver {
 public:
  AmbiguousTypeResolver() = delete;

  // Walks the programs in list order.
  static void resolveAmbiguousTypes(const GlobalSymbolFinder& globalSymbolFinder, const WrapperManager& wrapperManager,
                                    const std::vector<std::unique_ptr<parser::Program>>& programs);
};

}  // namespace zorv::compiler
