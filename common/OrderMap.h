#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zorv::common {

// Each value mapped to its 1-based position in the vector; a repeated value
// keeps its first position.
template <typename T, typename Hash = std::hash<T>>
std::unordered_map<T, uint32_t, Hash> vectorToOrderMap(std::vector<T>&& values) {
  std::unordered_map<T, uint32_t, Hash> order(values.size());
  uint32_t position = 0;
  for (T& value : values) {
    ++position;
    order.emplace(std::move(value), position);
  }
  values.clear();
  return order;
}

}  // namespace zorv::common
