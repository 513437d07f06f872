#pragma once

// Before the lowering: the library programs that nothing can reach. A library
// program is kept when a kept program names something it declares (any name in
// any body counts, reached or not, so the set covers every reference the lowering
// can add to code of a kept program), when it holds a root of dead-code elimination
// (an initialised external, a module-scoped static constructor, the main node of a
// module used elsewhere), or when it declares a library member the compiler
// itself calls. Every other library program holds nothing that dead-code
// elimination can keep, so the lowering need not see it.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::symbol_table {
class Symbol;
}

namespace zorv::compiler {

class GlobalSymbolFinder;

class LibraryProgramReach {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  // Moves the library programs (those from firstLibraryProgram on) that nothing
  // reaches out of *programs, keeping the order of the others, and returns them in
  // their former order. They must live as long as the trees, since symbols still
  // point into them.
  static Programs takeUnreachable(Programs* programs, size_t firstLibraryProgram, const GlobalSymbolFinder& finder,
                                  const std::vector<symbol_table::Symbol*>& moduleStaticConstructors);

  // The same after linking, before the type check: the names are those the linker
  // resolved and those the scopes give, and every library program that declares a
  // static constructor is a root. The programs taken out are neither checked nor
  // analysed. Given them as `unchecked`, takeUnreachable throws on a reference
  // into one of them rather than lower code that refers to a declaration never
  // checked.
  // Each library program is handed to beforeWalk (when given) before the walk reads
  // it, once, in the order of the programs as far as the walk allows: the linker
  // then resolves only the library programs that something reaches.
  static Programs takeUnreachableBeforeChecks(Programs* programs, size_t firstLibraryProgram,
                                              const GlobalSymbolFinder& finder,
                                              const std::function<void(parser::Program*)>& beforeWalk = {});
  static Programs takeUnreachable(Programs* programs, size_t firstLibraryProgram, const GlobalSymbolFinder& finder,
                                  const std::vector<symbol_table::Symbol*>& moduleStaticConstructors,
                                  const Programs& unchecked);
};

}  // namespace zorv::compiler
