/*
 * Numbers texts by their position in a list, with a hash map from each distinct text to its first
 * position. Both containers must grow together: an index handed out by the map has to point at the
 * same text in the list.
 */
#include "sourcemap/ArraySet.h"

#include "sourcemap/SourceMapException.h"

namespace zorv::sourcemap {

ArraySet::ArraySet() { set.max_load_factor(1.0f); }

ArraySet ArraySet::fromArray(const std::vector<std::string>& texts, bool allowDuplicates) {
  ArraySet result;
  for (const std::string& text : texts) result.add(text, allowDuplicates);
  return result;
}

void ArraySet::add(const std::string& text, bool allowDuplicates) {
  const bool isDuplicate = has(text);
  // Taken before the push, so it is the position the text is about to get. Adding "a", "a", "b"
  // with repeats allowed gives "b" index 2, although size() is then 2 as well.
  const auto index = static_cast<std::uint32_t>(array.size());
  if (!isDuplicate || allowDuplicates) array.push_back(text);
  if (!isDuplicate) set.emplace(text, index);
}

bool ArraySet::has(const std::string& text) const { return set.count(text) != 0; }

std::uint32_t ArraySet::indexOfAdded(const std::string& text) {
  const auto [it, added] = set.try_emplace(text, static_cast<std::uint32_t>(array.size()));
  if (added) array.push_back(text);
  return it->second;
}

std::uint32_t ArraySet::indexOf(const std::string& text) const {
  const auto it = set.find(text);
  if (it == set.end()) throw SourceMapException("\"" + text + "\" is not in the set.");
  return it->second;
}

const std::string& ArraySet::at(std::uint32_t index) const {
  if (index >= array.size()) throw SourceMapException("No element indexed by " + std::to_string(index));
  return array[index];
}

std::uint32_t ArraySet::size() const { return static_cast<std::uint32_t>(set.size()); }

std::vector<std::string> ArraySet::toArray() const { return array; }

}  // namespace zorv::sourcemap
