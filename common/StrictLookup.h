#pragma once

#include "common/InternalError.h"

namespace zorv::common {

// The value stored under the key in a program-wide hash map. A missing key is a
// broken invariant of the caller: an internal error with the fixed text
// "unordered_map::at: key not found", whatever the standard library would say.
// A lookup that may miss uses find() and tests the result instead.
template <class Map, class Key>
auto& strictAt(Map& map, const Key& key, CodeLocation where = CodeLocation::current()) {
  auto it = map.find(key);
  if (it == map.end()) internalError("unordered_map::at: key not found", where);
  return it->second;
}

}  // namespace zorv::common
