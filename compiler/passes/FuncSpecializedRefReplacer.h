#pragma once

// Replaces calls of generic standard-library methods by type-specialised ones.
// Replaces nothing yet.

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;
class IInternalFuncGenerator;
class ToStringSpecializationGen;
class WrapperManager;

class FuncSpecializedRefReplacer {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  FuncSpecializedRefReplacer(const GlobalSymbolFinder& finder, const WrapperManager& wrappers, AstModifyHelper& helper,
                             ToStringSpecializationGen& toStringGen, IInternalFuncGenerator& internalFuncs);

  void specializeMethodCalls(Programs& programs);
};

}  // namespace zorv::compiler
