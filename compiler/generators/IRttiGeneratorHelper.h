#pragma once

// The run-time type information helper that several passes share: records the
// types that need type-information objects and runs the tree edits it queued.
// Records and generates nothing yet.

#include <memory>
#include <vector>

#include "common/Guard.h"
#include "compiler/types/ZorvType.h"

namespace zorv::parser {
class Program;
}

namespace zorv::symbol_table {
class Class;
}

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;
class ITypeUtils;
class NodeModifiersManager;
class ToStringSpecializationGen;
class WrapperManager;

class IRttiGeneratorHelper {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<IRttiGeneratorHelper> create(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                                                      const NodeModifiersManager& modifiers,
                                                      const ITypeUtils& typeUtils, AstModifyHelper& helper,
                                                      ToStringSpecializationGen& toStringGen);
  virtual ~IRttiGeneratorHelper() = default;

  // Marks one program's walk by the main lowering; the guard ends it.
  virtual common::Guard startAstTraverse() = 0;
  virtual void registerRttiType(const ZorvType& type) = 0;
  // The interface flag fields and interface type-information fields of a class.
  virtual void addInterfaceFlags(symbol_table::Class* classSymbol) = 0;
  virtual void finish() = 0;
};

}  // namespace zorv::compiler
