#pragma once

// The factory of every type value that is not a built-in singleton. Stateless:
// apart from the records it leaves on declarations, nothing is kept between calls.

#include <memory>

#include "compiler/types/ZorvType.h"

namespace zorv::symbol_table {
class Struct;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class GlobalSymbolFinder;

class TypeCreator {
 public:
  TypeCreator() = delete;

  // The class or interface type without generic arguments. Built once per
  // declaration and recorded on it, so every request shares one value.
  static ZorvType createStruct(const std::shared_ptr<symbol_table::Struct>& symbol);

  // The constraint of a generic parameter written without one: "*".
  static ZorvType getDefaultConstraint(const GlobalSymbolFinder& finder);
};

}  // namespace zorv::compiler
