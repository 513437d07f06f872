#pragma once

#include <stdexcept>

namespace zorv::common {

// The value stored under the key in a program-wide hash map. A missing key is a
// broken invariant of the caller: it throws std::out_of_range with the fixed text
// "unordered_map::at: key not found", whatever the standard library would say.
template <class Map, class Key>
auto& strictAt(Map& map, const Key& key) {
  auto it = map.find(key);
  if (it == map.end()) throw std::out_of_range("unordered_map::at: key not found");
  return it->second;
}

}  // namespace zorv::common
