#include "symbol_table/SymbolTable.h"

namespace zorv::symbol_table {

SymbolTable::SymbolTable() : fileScope(newScope(nullptr, "")), importScope(newScope(nullptr, "")) {
  // Linked by hand: the import scope does not list the file scope as a child.
  fileScope->parent = importScope;
  fileScope->isFileScope = true;
  importScope->isImportScope = true;
}

SymbolTable::~SymbolTable() = default;

std::shared_ptr<Scope> SymbolTable::newScope(const std::shared_ptr<Scope>& parent, const std::string& name) {
  auto scope = std::make_shared<Scope>(parent, composeFqn(parent ? parent->fqn : std::string(), name), !name.empty());
  if (parent) parent->addChild(scope);
  return scope;
}

}  // namespace zorv::symbol_table
