#pragma once

// The main lowering of the checked trees.

#include <memory>
#include <vector>

#include "common/TaskRunner.h"

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class AstTransformUtils;
class CastChecker;
class GlobalSymbolFinder;
class IClosureGenerator;
class IConversionGenerator;
class IInternalFuncGenerator;
class IRttiGeneratorHelper;
class ITypeUtils;
class NodeModifiersManager;
class WrapperManager;

class IMainAstTransformPhase {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<IMainAstTransformPhase> create(
      const GlobalSymbolFinder& finder, const WrapperManager& wrappers, const NodeModifiersManager& modifiers,
      const ITypeUtils& typeUtils, const CastChecker& castChecker, const AstTransformUtils& utils,
      AstModifyHelper& helper, IRttiGeneratorHelper& rtti, IClosureGenerator& closures,
      IInternalFuncGenerator& internalFuncs, IConversionGenerator& conversions);
  virtual ~IMainAstTransformPhase() = default;

  virtual void transform(Programs& programs) = 0;
  // The same, one program per task of runTasks, with the result of the walk above.
  // Meanwhile the modifiers cache, the wrappers' and the type utilities' caches are
  // shared (read-only or locked) and so are the modify helper's unsafe casts.
  virtual void transform(Programs& programs, const common::TaskRunner& runTasks) = 0;
};

}  // namespace zorv::compiler
