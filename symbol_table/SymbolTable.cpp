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
  auto scope = makePooled<Scope>(std::weak_ptr<Scope>(parent), parent.get(), name);
  if (parent) parent->addChild(scope);
  return scope;
}

Scope* SymbolTable::newChildScope(Scope& parent, const std::string& name) {
  // The child's fqn is written into it directly, or shared with the parent, with no
  // temporary string.
  auto scope = makePooled<Scope>(parent.weak_from_this(), &parent, name);
  Scope* child = scope.get();
  parent.children.push_back(std::move(scope));
  return child;
}

}  // namespace zorv::symbol_table
