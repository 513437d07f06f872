#include "compiler/typecheck/ScopeLookupMemo.h"

#include <string_view>

#include "symbol_table/NameIndex.h"

namespace zorv::compiler {

using symbol_table::Scope;
using symbol_table::Symbol;

namespace {

// What one scope of the walk up answers for an undotted name, as Scope::lookupSymbol
// reads it without options: the owner of its members when that is no module, else
// its own table. Null lets the walk go on to the parent.
std::shared_ptr<Symbol> answerOf(const Scope* scope, const symbol_table::NameKey& key) {
  const symbol_table::MemberedSymbol* owner = scope->memberedSymbol;
  if (owner != nullptr && owner->kind != Symbol::Kind::MODULE) return owner->lookupProperty(key);
  const std::shared_ptr<Symbol>* entry = scope->symbols->get(key);
  return entry != nullptr ? *entry : nullptr;
}

}  // namespace

// An undotted name is looked up scope by scope here, without the general lookup's
// handling of options and dotted names.
std::shared_ptr<Symbol> ScopeLookupMemo::lookUpAndRemember(Scope* scope, const common::Name& name, Slot& slot) {
  std::shared_ptr<Symbol> found;
  if (name.view().find('.') != std::string_view::npos) {
    found = scope->lookupSymbol(name, {});
  } else {
    const symbol_table::NameKey key(name);
    for (const Scope* current = scope; current != nullptr && !found; current = current->parent.get()) {
      found = answerOf(current, key);
    }
  }
  // A lookup that changed a table leaves the pairs as they were.
  if (changesAt == symbol_table::changesOnThisThread) {
    slot.scope = scope;
    slot.name = name.id();
    slot.epoch = epoch;
    slot.symbol = found;
  }
  return found;
}

}  // namespace zorv::compiler
