#pragma once

// Chooses among same-named functions or constructors from the static types of
// a call's arguments, and finds property getters and setters in overload sets.
// The chooser reports nothing: an ambiguous call comes back as several best
// candidates, a call that no candidate accepts as one candidate (the first of
// fitting arity) for the caller to check the arguments against.

#include <functional>
#include <memory>
#include <vector>

#include "common/Maybe.h"
#include "compiler/types/ZorvType.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

class GlobalSymbolFinder;
class WrapperManager;
class CastChecker;

class IOverloadChooser {
 public:
  // Candidates are taken in the set's order (declaration order); every order
  // in a result follows it.
  using Candidates = symbol_table::Symbol::FuncSet;
  using SymbolList = std::vector<std::shared_ptr<symbol_table::Symbol>>;
  // Empty when no choice can be made (no candidate, or a candidate that is not
  // a function); otherwise the best candidates, one or more.
  using Result = Maybe<SymbolList>;
  // Called once per candidate whose arity fits the call, before the choice, with
  // its function type (which it may replace by one of the same arity, e.g. to
  // substitute generic arguments) and its symbol.
  using Callback = std::function<void(ZorvType*, symbol_table::Symbol*)>;

  virtual ~IOverloadChooser();

  // argTypes: the call's argument types in order. When one best candidate is
  // left, a multi-choice argument type is narrowed to that candidate's
  // parameter type. The callback must be set.
  virtual Result chooseFunctionOverloads(std::vector<ZorvType>* argTypes, const Candidates& candidates,
                                         const Callback& callback) const = 0;
  virtual Result chooseConstructorOverloads(std::vector<ZorvType>* argTypes, const Candidates& candidates,
                                            const Callback& callback) const = 0;
  // The function of a typed symbol or overload set declared with one parameter
  // (setter) or none (getter); null when there is none.
  virtual std::shared_ptr<symbol_table::Symbol> getSetter(
      const std::shared_ptr<symbol_table::Symbol>& symbol) const = 0;
  virtual std::shared_ptr<symbol_table::Symbol> getGetter(
      const std::shared_ptr<symbol_table::Symbol>& symbol) const = 0;

  // Only the cast checker is kept; it must outlive the chooser.
  static std::unique_ptr<IOverloadChooser> create(const GlobalSymbolFinder& globalSymbolFinder,
                                                  const WrapperManager& wrapperManager, const CastChecker& castChecker);
};

}  // namespace zorv::compiler
