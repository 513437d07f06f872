#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/LinkedHashSet.h"
#include "symbol_table/Scope.h"

namespace zorv::symbol_table {

// The table of one file, shared by the file's Program: the file scope below an
// import scope, and the identifier names used in the file.
class SymbolTable {
 public:
  SymbolTable();
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;
  ~SymbolTable();

  // A new scope below parent (none when null), appended to its children.
  static std::shared_ptr<Scope> newScope(const std::shared_ptr<Scope>& parent, const std::string& name);

  void addUsedIdentifier(const std::string& name) { usedIdentifiers.insert_back(name); }
  void addNodeToRelocateList(NodeBase* node) { relocateList.push_back(node); }
  void clearRelocateList() { relocateList.clear(); }

  std::shared_ptr<Scope> fileScope;
  std::shared_ptr<Scope> importScope;
  std::vector<NodeBase*> relocateList;                 // kept for callers; no phase uses it
  common::LinkedHashSet<std::string> usedIdentifiers;  // in first-use order
};

}  // namespace zorv::symbol_table
