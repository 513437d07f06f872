#pragma once

// A hash map keyed by type values that iterates in insertion order, so that what
// is built from its entries never depends on addresses (the hash of a generic
// parameter is that of its symbol's address).

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/types/ZorvType.h"

namespace zorv::compiler {

template <class V>
class TypeMap {
 public:
  using Entry = std::pair<ZorvType, V>;
  using const_iterator = typename std::vector<Entry>::const_iterator;

  void reserve(std::size_t count) {
    entries.reserve(count);
    index.reserve(count);
  }

  // Adds the entry unless the key is present, whose entry then stays; true when added.
  bool insert(const ZorvType& key, V value) {
    if (index.find(key) != index.end()) return false;
    entries.emplace_back(key, std::move(value));
    try {
      index.emplace(key, entries.size() - 1);
    } catch (...) {
      entries.pop_back();
      throw;
    }
    return true;
  }

  // The value of the key; null when absent. Valid until the next insertion.
  const V* find(const ZorvType& key) const {
    const auto found = index.find(key);
    return found == index.end() ? nullptr : &entries[found->second].second;
  }
  bool contains(const ZorvType& key) const { return index.find(key) != index.end(); }

  std::size_t size() const noexcept { return entries.size(); }
  bool empty() const noexcept { return entries.empty(); }
  const_iterator begin() const noexcept { return entries.begin(); }
  const_iterator end() const noexcept { return entries.end(); }

 private:
  std::vector<Entry> entries;
  std::unordered_map<ZorvType, std::size_t> index;
};

}  // namespace zorv::compiler
