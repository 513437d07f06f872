#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "symbol_table/NameIndex.h"

namespace zorv::symbol_table {

class Symbol;

// The name table of a scope: name to shared symbol, iterated in the order in
// which the names were first entered (declaration order), so that every walk
// over a scope's members is the same on every run. Most scopes hold a few names:
// below INDEX_FROM names they are found by comparing along the list, and only a
// larger table gets a hash index over the list's nodes.
class SymbolMap {
 public:
  using Entry = std::pair<const common::Name, std::shared_ptr<Symbol>>;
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
  std::shared_ptr<Symbol> find(std::string_view name) const { return find(NameKey(name)); }
  std::shared_ptr<Symbol> find(const common::Name& name) const { return find(NameKey(name)); }
  std::shared_ptr<Symbol> find(const NameKey& key) const {
    const std::shared_ptr<Symbol>* found = get(key);
    return found == nullptr ? nullptr : *found;
  }
  // The stored symbol under the name, without taking a reference; null when absent.
  const std::shared_ptr<Symbol>* get(const NameKey& key) const {
    const const_iterator found = locate(key);
    return found == entries.end() ? nullptr : &found->second;
  }
  bool contains(std::string_view name) const { return locate(NameKey(name)) != entries.end(); }
  bool contains(const common::Name& name) const { return locate(NameKey(name)) != entries.end(); }

  // Enters the symbol unless the name is taken; true when it was entered.
  bool insert(std::string_view name, const std::shared_ptr<Symbol>& symbol) {
    return insert(NameKey(name), symbol);
  }
  bool insert(const common::Name& name, const std::shared_ptr<Symbol>& symbol) {
    return insert(NameKey(name), symbol);
  }
  bool insert(const NameKey& key, const std::shared_ptr<Symbol>& symbol) {
    if (locate(key) != entries.end()) return false;
    append(key, symbol);
    return true;
  }
  // Stores the symbol under the name; a replaced entry keeps its place.
  void assign(std::string_view name, const std::shared_ptr<Symbol>& symbol) { assign(NameKey(name), symbol); }
  void assign(const common::Name& name, const std::shared_ptr<Symbol>& symbol) { assign(NameKey(name), symbol); }
  void assign(const NameKey& key, const std::shared_ptr<Symbol>& symbol) {
    const auto found = locate(key);
    if (found == entries.end()) {
      append(key, symbol);
    } else {
      found->second = symbol;
      ++changes;
    }
  }
  // Removes the entry of the name, if any.
  void erase(std::string_view name) { erase(NameKey(name)); }
  void erase(const common::Name& name) { erase(NameKey(name)); }
  void erase(const NameKey& key) {
    const auto found = locate(key);
    if (found == entries.end()) return;
    if (index) index->remove(key, nameAt);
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
  using Index = NameIndex<List::iterator>;

  static const common::Name& nameAt(const List::iterator& position) { return position->first; }

  // The entry of the name, or end().
  const_iterator locate(const NameKey& key) const {
    if (index) {
      const List::iterator* found = index->find(key, nameAt);
      return found == nullptr ? entries.end() : const_iterator(*found);
    }
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (key.matches(it->first)) return it;
    }
    return entries.end();
  }
  List::iterator locate(const NameKey& key) {
    const const_iterator found = std::as_const(*this).locate(key);
    return entries.erase(found, found);  // the same position, writable
  }
  void append(const NameKey& key, const std::shared_ptr<Symbol>& symbol) {
    const auto position = entries.emplace(entries.end(), std::piecewise_construct, std::forward_as_tuple(key.toName()),
                                          std::forward_as_tuple(symbol));
    if (index) {
      index->add(key.hash(), position);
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
    for (auto it = entries.begin(); it != entries.end(); ++it) index->add(it->first.hash(), it);
  }

  List entries;
  std::unique_ptr<Index> index;  // only from INDEX_FROM entries on
  std::uint64_t changes = 0;
};

}  // namespace zorv::symbol_table
