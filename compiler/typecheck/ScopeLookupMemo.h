#pragma once

// What the names of identifiers denote from their scopes, remembered while no name
// table and no scope's place among the scopes changes on this thread: identifiers of
// one name in one region of a body take the symbol found for the first of them
// instead of walking the scopes again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/Name.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolMap.h"

namespace zorv::compiler {

class ScopeLookupMemo {
 public:
  // Scope::lookupSymbol(name, {}) from the scope. Scopes live as long as the
  // compilation, so an address names one scope throughout.
  std::shared_ptr<symbol_table::Symbol> lookup(symbol_table::Scope* scope, const common::Name& name) {
    if (changesAt != symbol_table::changesOnThisThread) forget();
    scope = answering(scope);
    Slot& slot = slots[slotOf(scope, name)];
    if (slot.epoch == epoch && slot.scope == scope && slot.name == name.id()) return slot.symbol;
    return lookUpAndRemember(scope, name, slot);
  }

  // Drops every pair: for a new unit, which may run on another thread.
  void forget() {
    ++epoch;
    changesAt = symbol_table::changesOnThisThread;
  }

 private:
  static constexpr std::size_t SLOTS = 512;

  struct Slot {
    const symbol_table::Scope* scope = nullptr;
    const common::Name::Entry* name = nullptr;
    std::uint64_t epoch = 0;  // valid when the memo's
    std::shared_ptr<symbol_table::Symbol> symbol;
  };

  // A scope without names of its own and without an owner of members answers as its
  // parent does: a pair is remembered under the first scope up that may not.
  static symbol_table::Scope* answering(symbol_table::Scope* scope) {
    for (symbol_table::Scope* parent;
         scope->symbols->empty() && scope->memberedSymbol == nullptr && (parent = scope->parent.get()) != nullptr;) {
      scope = parent;
    }
    return scope;
  }

  static std::size_t slotOf(const symbol_table::Scope* scope, const common::Name& name) {
    const auto address = reinterpret_cast<std::uintptr_t>(scope);
    return static_cast<std::size_t>((address >> 4) ^ (address >> 13) ^ name.hash()) & (SLOTS - 1);
  }

  // The lookup of a pair not remembered, which is then remembered in its slot.
  std::shared_ptr<symbol_table::Symbol> lookUpAndRemember(symbol_table::Scope* scope, const common::Name& name,
                                                          Slot& slot);

  // One pair per slot: a pair that meets another in its slot replaces it.
  std::array<Slot, SLOTS> slots;
  std::uint64_t epoch = 1;
  std::uint64_t changesAt = 0;
};

}  // namespace zorv::compiler
