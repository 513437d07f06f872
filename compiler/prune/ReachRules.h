#pragma once

#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

// Rules shared by the walks that find, before the lowering, the library programs and
// the user declarations that nothing reaches.

namespace zorv::compiler {

// Whether a scope of declarations with members (a module, a class, ...) or one
// nested in it declares a static constructor: a root of dead-code elimination.
bool declaresStaticConstructor(const symbol_table::Scope& scope);

// Calls visit on each symbol that a reference to `symbol` stands for besides the
// symbol itself: every function of an overload set, the getter and the setter of a
// property pair. A walk that keeps what code names keeps these too.
template <class Visit>
void forEachPartOf(const symbol_table::Symbol& symbol, Visit&& visit) {
  switch (symbol.kind) {
    case symbol_table::Symbol::Kind::OVERLOAD:
      for (const auto& function : symbol.getAllOverloadedFuncs()) visit(function.get());
      break;
    case symbol_table::Symbol::Kind::GETTER_AND_SETTER: {
      const auto* pair = symbol.asGetterAndSetter();
      visit(pair->getter.get());
      visit(pair->setter.get());
      break;
    }
    default:
      break;
  }
}

}  // namespace zorv::compiler
