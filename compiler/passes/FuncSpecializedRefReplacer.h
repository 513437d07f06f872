#pragma once

// Redirects references to generic standard-library members to members
// specialised for the static type at hand: the System.Object overloads of
// Console.log and Console.error become their string-only variants with every
// argument converted at the call site; toString of arrays, dictionaries,
// enumerations and callbacks and join of typed arrays go to the generated
// functions of ToStringSpecializationGen; the parameterless Array.sort becomes a
// numeric or native sort chosen by element type; a function value's length
// becomes a constant-returning method per callable type. Without the standard
// library nothing changes.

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

  // All references are held, none owned.
  FuncSpecializedRefReplacer(const GlobalSymbolFinder& finder, const WrapperManager& wrappers, AstModifyHelper& helper,
                             ToStringSpecializationGen& toStringGen, IInternalFuncGenerator& internalFuncs);
  FuncSpecializedRefReplacer(const FuncSpecializedRefReplacer&) = delete;
  FuncSpecializedRefReplacer& operator=(const FuncSpecializedRefReplacer&) = delete;
  ~FuncSpecializedRefReplacer();

  void specializeMethodCalls(Programs& programs);

  class PImpl;

 private:
  std::unique_ptr<PImpl> impl;
};

}  // namespace zorv::compiler
