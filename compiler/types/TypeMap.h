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

  // Adds the entry unless the key is present, whose entry then stays; true when
  // added. Iterators are not kept valid across insertions.
  std::pair<const_iterator, bool> emplace(const ZorvType& key, V value) {
    if (const auto found = index.find(key); found != index.end())
      return {entries.begin() + static_cast<std::ptrdiff_t>(found->second), false};
    entries.emplace_back(key, std::move(value));
    try {
      index.emplace(key, entries.size() - 1);
    } catch (...) {
      entries.pop_back();
      throw;
    }
    return {entries.end() - 1, true};
  }

  const_iterator find(const ZorvType& key) const {
    const auto found = index.find(key);
    return found == index.end() ? entries.end() : entries.begin() + static_cast<std::ptrdiff_t>(found->second);
  }
  std::size_t count(const ZorvType& key) const { return index.count(key); }

  std::size_t size() const noexcept { return entries.size(); }
  bool empty() const noexcept { return entries.empty(); }
  const_iterator begin() const noexcept { return entries.begin(); }
  const_iterator end() const noexcept { return entries.end(); }

 private:
  std::vector<Entry> entries;
  std::unordered_map<ZorvType, std::size_t> index;
};

}  // namespace zorv::compiler
