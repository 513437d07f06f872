#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zorv::sourcemap {

// An insertion-ordered set of texts that numbers each distinct text by its first
// position; this is how sources and names become indexes of the mappings.
// With `allowDuplicates` the list also keeps repeats, but a text's index stays
// that of its first occurrence.
class ArraySet {
 public:
  ArraySet();

  static ArraySet fromArray(const std::vector<std::string>& texts, bool allowDuplicates);

  void add(const std::string& text, bool allowDuplicates);
  bool has(const std::string& text) const;
  // The index of the text, added (without repeat) when it is not in the set.
  std::uint32_t indexOfAdded(const std::string& text);
  // Throws SourceMapException for a text that is not in the set.
  std::uint32_t indexOf(const std::string& text) const;
  // Throws SourceMapException for an index past the list.
  const std::string& at(std::uint32_t index) const;
  // The number of distinct texts (repeats not counted).
  std::uint32_t size() const;
  // The list, repeats included.
  std::vector<std::string> toArray() const;

 private:
  std::vector<std::string> array;
  std::unordered_map<std::string, std::uint32_t> set;
};

}  // namespace zorv::sourcemap
