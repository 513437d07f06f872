/*
 * Defines when a mapping is well formed, the orderings that sort mappings, and the list that
 * collects them for the generator. Two orderings compare source and name by index, the third by
 * text; MappingList uses the third, and only once a mapping has arrived out of order.
 */
#include "sourcemap/Mapping.h"

#include <algorithm>
#include <limits>

namespace zorv::sourcemap {

namespace {

// a - b without overflow: fields may hold any 32-bit value read from a map.
int difference(std::int32_t a, std::int32_t b) {
  // Clamping keeps the sign and gives 0 for equal values only, so orderings stay consistent:
  // 2147483647 minus -1 yields 2147483647, not a wrapped negative number.
  const std::int64_t diff = static_cast<std::int64_t>(a) - b;
  return static_cast<int>(
      std::clamp<std::int64_t>(diff, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int compareTexts(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Whether plain char is signed depends on the platform; without the casts, bytes above 127
    // could sort differently from one to another.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x - y;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

bool Mapping::isValid() const {
  if (generated.line < 1 || generated.column < 0) return false;
  if (original.line < 1 && original.column < 0 && source.empty() && name.empty()) return true;
  // Half-filled mappings fail here, such as a name without a source or an original line without a
  // column.
  return original.line >= 1 && original.column >= 0 && !source.empty();
}

// For the same original place, generated (5, 2) comes before (1, 7), because the column is
// compared first. Mappings without a source have index -1 and precede those with one.
int Mapping::compareByOriginalPositions(const std::shared_ptr<Mapping>& a, const std::shared_ptr<Mapping>& b,
                                        bool onlyCompareOriginal) {
  if (int cmp = difference(a->sourceIndex, b->sourceIndex)) return cmp;
  if (int cmp = difference(a->original.line, b->original.line)) return cmp;
  if (int cmp = difference(a->original.column, b->original.column)) return cmp;
  if (onlyCompareOriginal) return 0;
  if (int cmp = difference(a->generated.column, b->generated.column)) return cmp;
  if (int cmp = difference(a->generated.line, b->generated.line)) return cmp;
  return difference(a->nameIndex, b->nameIndex);
}

// Indices are compared as numbers, so both mappings must draw on the same source and name sets.
int Mapping::compareByGeneratedPositionsDeflated(const std::shared_ptr<Mapping>& a, const std::shared_ptr<Mapping>& b,
                                                 bool onlyCompareGenerated) {
  if (int cmp = difference(a->generated.line, b->generated.line)) return cmp;
  if (int cmp = difference(a->generated.column, b->generated.column)) return cmp;
  if (onlyCompareGenerated) return 0;
  if (int cmp = difference(a->sourceIndex, b->sourceIndex)) return cmp;
  if (int cmp = difference(a->original.line, b->original.line)) return cmp;
  if (int cmp = difference(a->original.column, b->original.column)) return cmp;
  return difference(a->nameIndex, b->nameIndex);
}

int Mapping::compareByGeneratedPositionsInflated(const Mapping& a, const Mapping& b) {
  if (int cmp = difference(a.generated.line, b.generated.line)) return cmp;
  if (int cmp = difference(a.generated.column, b.generated.column)) return cmp;
  if (int cmp = compareTexts(a.source, b.source)) return cmp;
  if (int cmp = difference(a.original.line, b.original.line)) return cmp;
  if (int cmp = difference(a.original.column, b.original.column)) return cmp;
  return compareTexts(a.name, b.name);
}

// After (1, 0) and (2, 4), adding (1, 9) clears the sorted flag and leaves the greatest mapping at
// (2, 4). Later additions in order do not set the flag again; only toArray does.
void MappingList::add(const Mapping& mapping) {
  const bool inOrder =
      mapping.generated.line > last.generated.line ||
      (mapping.generated.line == last.generated.line && mapping.generated.column >= last.generated.column);
  if (inOrder) {
    last = mapping;
  } else {
    sorted = false;
  }
  array.push_back(mapping);
}

// The action must not add to this list, as growing the array would invalidate the loop's
// iterators.
void MappingList::unsortedForEach(const std::function<void(Mapping&)>& action) {
  for (Mapping& mapping : array) action(mapping);
}

// Sorting leaves the greatest position unchanged, so add can go on comparing with it afterwards.
// The reference is to the list's own array, and a later add may move its elements.
std::vector<Mapping>& MappingList::toArray() {
  if (!sorted) {
    std::sort(array.begin(), array.end(), [](const Mapping& a, const Mapping& b) {
      return Mapping::compareByGeneratedPositionsInflated(a, b) < 0;
    });
    sorted = true;
  }
  return array;
}

}  // namespace zorv::sourcemap
