#pragma once

// The run-time type information helper that several passes share: records the
// types that need type-information objects and runs the tree edits it queued.
// Records and generates nothing yet.

#include <memory>
#include <vector>

#include "compiler/types/ZorvType.h"

namespace zorv::parser {
class Program;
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

  virtual void registerRttiType(const ZorvType& type) = 0;
  virtual void finish() = 0;
};

}  // namespace zorv::compiler
