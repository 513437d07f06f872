#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorv::sourcemap {

// A place in a file: lines count from 1, columns from 0.
struct Position {
  static constexpr std::int32_t INVALID_LINE = 0;
  static constexpr std::int32_t INVALID_COLUMN = -1;
  // The end of a column span that runs to the end of its line.
  static constexpr std::int32_t LAST_COLUMN = 2147483647;

  Position() = default;
  Position(std::int32_t line, std::int32_t column) : line(line), column(column) {}

  // A real line; the column may still be INVALID_COLUMN.
  bool isValid() const { return line >= 1 && column >= INVALID_COLUMN; }

  std::int32_t line = INVALID_LINE;
  std::int32_t column = INVALID_COLUMN;
};

// A place in the generated file, with the last column its mapping covers.
struct GeneratedPosition : Position {
  GeneratedPosition() = default;
  GeneratedPosition(std::int32_t line, std::int32_t column, std::int32_t lastColumn)
      : Position(line, column), lastColumn(lastColumn) {}

  std::int32_t lastColumn = INVALID_COLUMN;
};

// A place in a source file, with the source path and the original name.
struct OriginalPosition {
  OriginalPosition() = default;
  OriginalPosition(std::int32_t line, std::int32_t column, const std::string& source, const std::string& name)
      : line(line), column(column), source(source), name(name) {}

  std::int32_t line = Position::INVALID_LINE;
  std::int32_t column = Position::INVALID_COLUMN;
  std::string source;
  std::string name;
};

// One place of the generated file, optionally tied to a place of a source file
// and to an original name. An empty source or name means none. The index fields
// belong to the reader; the generator neither sets nor reads them.
struct Mapping {
  Mapping() = default;
  explicit Mapping(const Position& generated) : generated(generated) {}
  Mapping(const Position& generated, const Position& original, const std::string& source, const std::string& name)
      : generated(generated), original(original), source(source), name(name) {}

  // Either a generated place alone (no original place, source or name), or a
  // generated place with an original place and a source, the name optional.
  bool isValid() const;

  // The orderings below return the first non-zero difference of their fields
  // (a minus b, saturated to the int range), or 0.

  // Source index, original line and column; then, unless `onlyCompareOriginal`,
  // generated column before generated line, and name index.
  static int compareByOriginalPositions(const std::shared_ptr<Mapping>& a, const std::shared_ptr<Mapping>& b,
                                        bool onlyCompareOriginal);
  // Generated line and column; then, unless `onlyCompareGenerated`, source
  // index, original line and column, and name index.
  static int compareByGeneratedPositionsDeflated(const std::shared_ptr<Mapping>& a, const std::shared_ptr<Mapping>& b,
                                                 bool onlyCompareGenerated);
  // Generated line and column, source text, original line and column, name
  // text. Texts compare as unsigned bytes, the shorter first on a common prefix.
  // The generator sorts and removes repeats by this ordering.
  static int compareByGeneratedPositionsInflated(const Mapping& a, const Mapping& b);

  Position generated;
  std::int32_t lastGeneratedColumn = Position::INVALID_COLUMN;
  Position original;
  std::string source;
  std::int32_t sourceIndex = -1;
  std::string name;
  std::int32_t nameIndex = -1;
};

// The generator's mappings. Appending only compares the generated position
// with that of the greatest mapping so far; the list is sorted (by
// compareByGeneratedPositionsInflated) only when something arrived out of order
// and only when the sorted list is asked for.
class MappingList {
 public:
  MappingList() = default;
  MappingList(MappingList&&) noexcept = default;
  MappingList& operator=(MappingList&&) noexcept = default;
  MappingList(const MappingList&) = delete;
  MappingList& operator=(const MappingList&) = delete;

  // An equal generated position counts as in order.
  void add(const Mapping& mapping);
  // Visits the mappings in their present order and may change them in place;
  // neither the order state nor the greatest mapping is updated.
  void unsortedForEach(const std::function<void(Mapping&)>& action);
  // The mappings in generated order, sorted here if needed.
  std::vector<Mapping>& toArray();

  bool isSorted() const { return sorted; }
  bool empty() const { return array.empty(); }

 private:
  std::vector<Mapping> array;
  bool sorted = true;
  Mapping last{Position(-1, 0)};
};

}  // namespace zorv::sourcemap
