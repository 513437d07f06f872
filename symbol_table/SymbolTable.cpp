#include "symbol_table/SymbolTable.h"

#include "symbol_table/Pooled.h"

namespace zorv::symbol_table {

SymbolTable::SymbolTable() : fileScope(newScope(nullptr, "")), importScope(newScope(nullptr, "")) {
  // Linked by hand: the import scope does not list the file scope as a child.
  fileScope->parent = importScope;
  fileScope->isFileScope = true;
  importScope->isImportScope = true;
}

SymbolTable::~SymbolTable() = default;

std::shared_ptr<Scope> SymbolTable::newScope(const std::shared_ptr<Scope>& parent, const std::string& name) {
  static const std::string NO_FQN;
  // The parent's fqn is read in place: a conditional with a temporary would copy it.
  const std::string& parentFqn = parent ? parent->fqn : NO_FQN;
  auto scope = makePooled<Scope>(parent, composeFqn(parentFqn, name), !name.empty());
  if (parent) parent->addChild(scope);
  return scope;
}

Scope* SymbolTable::newChildScope(Scope& parent, const std::string& name) {
  // The child's fqn is written into it directly, with no temporary string.
  auto scope = makePooled<Scope>(parent.weak_from_this(), parent.fqn, name);
  Scope* child = scope.get();
  parent.children.push_back(std::move(scope));
  return child;
}

}  // namespace zorv::symbol_table
