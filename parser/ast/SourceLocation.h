#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace zorv::parser {

// A line and column in a source file; ordered by line, then column.
struct Position {
  uint32_t line = 0;
  uint32_t column = 0;

  bool operator<(Position other) const { return line < other.line || (line == other.line && column < other.column); }
  bool operator>(Position other) const { return other < *this; }
  bool operator<=(Position other) const { return !(other < *this); }
  bool operator>=(Position other) const { return !(*this < other); }
  bool operator==(Position other) const { return line == other.line && column == other.column; }
};

std::ostream& operator<<(std::ostream& os, Position position);

// The number of a file in the file table.
using SourceFileId = uint32_t;

// The file table of the current SourceTables (SourceTables.h): each entry holds a path
// object and whether the file belongs to the standard library, so a node keeps only the
// number. Entries are added under a lock and never move: a location is read from any
// thread while other threads add files. They are released with their tables.
class SourceFiles {
 public:
  // The files without a path, outside and inside the standard library; they need no entry.
  static constexpr SourceFileId NO_PATH = 0;
  static constexpr SourceFileId NO_PATH_STD_LIB = 1;

  // A new entry for one parse of one file; a null path gives one of the two above.
  static SourceFileId add(std::shared_ptr<std::string> path, bool isStdLib);
  // The path object of an entry (null for the pathless ones).
  static const std::shared_ptr<std::string>& sharedPath(SourceFileId file);
  static const std::string* path(SourceFileId file) { return sharedPath(file).get(); }
  static bool isStdLib(SourceFileId file);
};

// The extent of a node in its file, as a value. All locations of one file point at one
// path object, the one in the file table.
struct SourceLocation {
  static constexpr uint32_t FAKE = 0xFFFFFFFFu;
  // Stands in for the location of a node that has none.
  static const SourceLocation FAKE_LOCATION;

  Position start;
  Position end;
  const std::string* path = nullptr;
  bool isStdLib = false;

  bool isFake() const { return start.column == FAKE; }
  // Equal numbers and the same path object; isStdLib is not compared.
  bool operator==(const SourceLocation& other) const;
};

std::ostream& operator<<(std::ostream& os, const SourceLocation& location);

// The location held inside a node, in 16 bytes: the file number, the lines and the
// columns. A location whose columns or file number do not fit is kept whole in the
// current SourceTables and the node holds its number there instead. Empty by default.
class NodeLocation {
 public:
  NodeLocation() = default;
  // Inline: every node made takes one; only values too wide go to the side table.
  // Every field is written once, straight from the arguments; the side table is
  // reached through a call that takes the values alone, so that the common path needs
  // neither the object in memory nor the positions packed for the call.
  NodeLocation(Position start, Position end, SourceFileId file) {
    if (file < SIDE && (start.column | end.column) <= COLUMN_LIMIT) [[likely]] {
      ref = file;
      startLine = start.line;
      endLine = end.line;
      startColumn = static_cast<uint16_t>(start.column);
      endColumn = static_cast<uint16_t>(end.column);
    } else {
      ref = sideTableRef(start.line, start.column, end.line, end.column, file);
    }
  }

  explicit operator bool() const { return ref != NONE; }
  void reset() { *this = NodeLocation(); }

  // The location as a value, or FAKE_LOCATION when empty.
  SourceLocation get() const;
  // Only for a non-empty location.
  Position start() const;
  Position end() const;
  SourceFileId file() const;

 private:
  static constexpr uint32_t NONE = 0xFFFFFFFFu;
  static constexpr uint32_t SIDE = 0x80000000u;
  static constexpr uint32_t COLUMN_LIMIT = 0xFFFFu;

  bool inSideTable() const { return (ref & SIDE) != 0; }
  // Adds the location to the side table and gives the ref of its entry; the lines
  // and columns of the object then stay 0.
  [[gnu::noinline, gnu::cold]] static uint32_t sideTableRef(uint32_t startLine, uint32_t startColumn, uint32_t endLine,
                                                            uint32_t endColumn, SourceFileId file);

  // A file number below SIDE, or SIDE plus the number in the side table, or NONE.
  uint32_t ref = NONE;
  uint32_t startLine = 0;
  uint32_t endLine = 0;
  uint16_t startColumn = 0;
  uint16_t endColumn = 0;
};

static_assert(sizeof(NodeLocation) == 16);

}  // namespace zorv::parser
