#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "symbol_table/NameIndex.h"
#include "symbol_table/Scope.h"

namespace zorv::symbol_table {

// A set of names iterated in the order in which they were first entered. The
// names are held in a deque, whose elements never move, and indexed by hash.
class NameSet {
 public:
  using const_iterator = std::deque<common::Name>::const_iterator;

  NameSet() = default;
  NameSet(const NameSet&) = delete;
  NameSet& operator=(const NameSet&) = delete;

  // Enters the name unless present (a present name keeps its place).
  void insert(const NameKey& key) {
    if (index.find(key, nameAt) != nullptr) return;
    index.add(key.hash(), &names.emplace_back(key.toName()));
  }
  void insert(std::string_view name) { insert(NameKey(name)); }
  void insert(const common::Name& name) { insert(NameKey(name)); }
  bool contains(std::string_view name) const { return index.find(NameKey(name), nameAt) != nullptr; }

  std::size_t size() const { return names.size(); }
  bool empty() const { return names.empty(); }
  const_iterator begin() const { return names.begin(); }
  const_iterator end() const { return names.end(); }

 private:
  static const common::Name& nameAt(const common::Name* name) { return *name; }

  std::deque<common::Name> names;
  NameIndex<const common::Name*> index;
};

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
  // The same below a parent that is owned through shared pointers, with the child
  // held by the parent's children alone: no further owner is made.
  static Scope* newChildScope(Scope& parent, const std::string& name);

  void addUsedIdentifier(std::string_view name) { usedIdentifiers.insert(name); }
  void addUsedIdentifier(const NameKey& name) { usedIdentifiers.insert(name); }
  void addUsedIdentifier(const common::Name& name) { usedIdentifiers.insert(name); }
  void addNodeToRelocateList(NodeBase* node) { relocateList.push_back(node); }
  void clearRelocateList() { relocateList.clear(); }

  std::shared_ptr<Scope> fileScope;
  std::shared_ptr<Scope> importScope;
  std::vector<NodeBase*> relocateList;  // kept for callers; no phase uses it
  NameSet usedIdentifiers;              // in first-use order
};

}  // namespace zorv::symbol_table
