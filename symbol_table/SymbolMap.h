#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace zorv::symbol_table {

class Symbol;

// The name table of a scope: name to shared symbol, iterated in the order in
// which the names were first entered (declaration order), so that every walk
// over a scope's members is the same on every run.
class SymbolMap {
 public:
  using Entry = std::pair<const std::string, std::shared_ptr<Symbol>>;
  using List = std::list<Entry>;
  using const_iterator = List::const_iterator;

  SymbolMap() = default;
  SymbolMap(const SymbolMap& other) : entries(other.entries) { rebuildIndex(); }
  SymbolMap& operator=(const SymbolMap& other) {
    if (this != &other) {
      List copy(other.entries);
      entries.swap(copy);
      rebuildIndex();
      ++changes;
    }
    return *this;
  }
  SymbolMap(SymbolMap&& other) noexcept : entries(std::move(other.entries)), index(std::move(other.index)) {
    ++other.changes;
  }
  SymbolMap& operator=(SymbolMap&& other) noexcept {
    if (this != &other) {
      entries = std::move(other.entries);
      index = std::move(other.index);
      ++changes;
      ++other.changes;
    }
    return *this;
  }

  // The symbol under the name, or null.
  std::shared_ptr<Symbol> find(const std::string& name) const {
    auto found = index.find(name);
    return found == index.end() ? nullptr : found->second->second;
  }
  bool contains(const std::string& name) const { return index.find(name) != index.end(); }

  // Enters the symbol unless the name is taken; true when it was entered.
  bool insert(const std::string& name, const std::shared_ptr<Symbol>& symbol) {
    if (contains(name)) return false;
    auto position = entries.emplace(entries.end(), name, symbol);
    index.emplace(name, position);
    ++changes;
    return true;
  }
  // Stores the symbol under the name; a replaced entry keeps its place.
  void assign(const std::string& name, const std::shared_ptr<Symbol>& symbol) {
    auto found = index.find(name);
    if (found == index.end()) {
      insert(name, symbol);
    } else {
      found->second->second = symbol;
      ++changes;
    }
  }
  // Removes the entry of the name, if any.
  void erase(const std::string& name) {
    auto found = index.find(name);
    if (found == index.end()) return;
    entries.erase(found->second);
    index.erase(found);
    ++changes;
  }
  void clear() {
    index.clear();
    entries.clear();
    ++changes;
  }

  std::size_t size() const { return entries.size(); }
  // Grows with every change of the contents: equal counts, same contents.
  std::uint64_t changeCount() const { return changes; }
  bool empty() const { return entries.empty(); }
  const_iterator begin() const { return entries.begin(); }
  const_iterator end() const { return entries.end(); }

 private:
  void rebuildIndex() {
    index.clear();
    for (auto it = entries.begin(); it != entries.end(); ++it) index.emplace(it->first, it);
  }

  List entries;
  std::unordered_map<std::string, List::iterator> index;
  std::uint64_t changes = 0;
};

}  // namespace zorv::symbol_table
