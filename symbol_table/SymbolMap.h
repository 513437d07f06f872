#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zorv::symbol_table {

class Symbol;

// The name table of a scope: name to shared symbol, iterated in the order in
// which the names were first entered (declaration order), so that every walk
// over a scope's members is the same on every run. Most scopes hold a few names:
// up to INDEX_FROM names are found by comparing along the list, and only a larger
// table gets a hash index, whose keys view the names held by the list.
class SymbolMap {
 public:
  using Entry = std::pair<const std::string, std::shared_ptr<Symbol>>;
  using List = std::list<Entry>;
  using const_iterator = List::const_iterator;

  // The size from which a table keeps a hash index.
  static constexpr std::size_t INDEX_FROM = 9;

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
  // The list nodes move with the list, so the index's keys stay valid.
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
    const const_iterator found = locate(name);
    return found == entries.end() ? nullptr : found->second;
  }
  bool contains(const std::string& name) const { return locate(name) != entries.end(); }

  // Enters the symbol unless the name is taken; true when it was entered.
  bool insert(const std::string& name, const std::shared_ptr<Symbol>& symbol) {
    if (contains(name)) return false;
    append(name, symbol);
    return true;
  }
  // Stores the symbol under the name; a replaced entry keeps its place.
  void assign(const std::string& name, const std::shared_ptr<Symbol>& symbol) {
    const auto found = locate(name);
    if (found == entries.end()) {
      append(name, symbol);
    } else {
      found->second = symbol;
      ++changes;
    }
  }
  // Removes the entry of the name, if any.
  void erase(const std::string& name) {
    const auto found = locate(name);
    if (found == entries.end()) return;
    if (index) index->erase(std::string_view(found->first));
    entries.erase(found);
    ++changes;
  }
  void clear() {
    index.reset();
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
  using Index = std::unordered_map<std::string_view, List::iterator>;

  // The entry of the name, or end().
  const_iterator locate(const std::string& name) const {
    if (index) {
      const auto found = index->find(std::string_view(name));
      return found == index->end() ? entries.end() : const_iterator(found->second);
    }
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->first == name) return it;
    }
    return entries.end();
  }
  List::iterator locate(const std::string& name) {
    const const_iterator found = std::as_const(*this).locate(name);
    return entries.erase(found, found);  // the same position, writable
  }
  void append(const std::string& name, const std::shared_ptr<Symbol>& symbol) {
    const auto position = entries.emplace(entries.end(), name, symbol);
    if (index) {
      index->emplace(std::string_view(position->first), position);
    } else if (entries.size() >= INDEX_FROM) {
      rebuildIndex();
    }
    ++changes;
  }
  void rebuildIndex() {
    index.reset();
    if (entries.size() < INDEX_FROM) return;
    index = std::make_unique<Index>();
    index->reserve(entries.size());
    for (auto it = entries.begin(); it != entries.end(); ++it) index->emplace(std::string_view(it->first), it);
  }

  List entries;
  std::unique_ptr<Index> index;  // only from INDEX_FROM entries on
  std::uint64_t changes = 0;
};

}  // namespace zorv::symbol_table
