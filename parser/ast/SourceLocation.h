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

// The location held inside a node, in one 64-bit word: the file number, the start
// line, the number of lines to the end line and the two columns, each in a field of
// its own. A location whose numbers do not fit their fields is kept whole in the
// current SourceTables and the node holds its number there instead. Empty by default.
// Nearly every node lies within a few lines and columns of a file among the first
// thousands; the word keeps every node 8 bytes smaller than separate numbers would.
class NodeLocation {
 public:
  NodeLocation() = default;
  // Inline: every node made takes one; only values too wide go to the side table.
  // The side table is reached through a call that takes the values alone, so that the
  // common path needs neither the object in memory nor the positions packed for the call.
  NodeLocation(Position start, Position end, SourceFileId file) {
    const uint32_t lines = end.line - start.line;  // wraps when the end comes first
    if (file < FILE_LIMIT && start.line <= LINE_LIMIT && lines <= LINES_LIMIT && start.column <= COLUMN_LIMIT &&
        end.column <= COLUMN_LIMIT) [[likely]] {
      word = uint64_t{file} << FILE_SHIFT | uint64_t{start.line} << LINE_SHIFT | uint64_t{lines} << LINES_SHIFT |
             uint64_t{start.column} << START_COLUMN_SHIFT | end.column;
    } else {
      word = SIDE | sideTableRef(start.line, start.column, end.line, end.column, file);
    }
  }

  explicit operator bool() const { return word != NONE; }
  void reset() { *this = NodeLocation(); }

  // The location as a value, or FAKE_LOCATION when empty.
  SourceLocation get() const;
  // Only for a non-empty location.
  Position start() const;
  Position end() const;
  SourceFileId file() const;
  // start() < other.start() and file() == other.file(), for non-empty locations. Two
  // locations held in their words, the usual case, are compared inline: the start line
  // lies above the start column in the word, so the masked words order as the starts.
  bool startsBefore(const NodeLocation& other) const {
    if (!inSideTable() && !other.inSideTable()) [[likely]] {
      return (word & START_BITS) < (other.word & START_BITS);
    }
    return start() < other.start();
  }
  bool sameFileAs(const NodeLocation& other) const {
    if (!inSideTable() && !other.inSideTable()) [[likely]] {
      return (word >> FILE_SHIFT) == (other.word >> FILE_SHIFT);
    }
    return file() == other.file();
  }

 private:
  // The fields from the top: file 12 bits, start line 20, lines to the end 8, start
  // column 12, end column 12. A file field of all ones marks a word that holds the
  // number of a side-table entry in its low 32 bits, the bits between them clear;
  // with every bit set the location is empty.
  static constexpr unsigned FILE_SHIFT = 52;
  static constexpr unsigned LINE_SHIFT = 32;
  static constexpr unsigned LINES_SHIFT = 24;
  static constexpr unsigned START_COLUMN_SHIFT = 12;
  static constexpr uint32_t FILE_LIMIT = 0xFFF;  // the marker of a side-table word
  static constexpr uint32_t LINE_LIMIT = 0xFFFFF;
  static constexpr uint32_t LINES_LIMIT = 0xFF;
  static constexpr uint32_t COLUMN_LIMIT = 0xFFF;
  static constexpr uint64_t SIDE = uint64_t{FILE_LIMIT} << FILE_SHIFT;
  static constexpr uint64_t START_BITS = uint64_t{LINE_LIMIT} << LINE_SHIFT | uint64_t{COLUMN_LIMIT}
                                                                                  << START_COLUMN_SHIFT;
  static constexpr uint64_t NONE = ~uint64_t{0};

  bool inSideTable() const { return (word >> FILE_SHIFT) == FILE_LIMIT; }
  uint32_t sideIndex() const { return static_cast<uint32_t>(word); }
  uint32_t startLine() const { return static_cast<uint32_t>(word >> LINE_SHIFT) & LINE_LIMIT; }
  uint32_t endLine() const { return startLine() + (static_cast<uint32_t>(word >> LINES_SHIFT) & LINES_LIMIT); }
  uint32_t startColumn() const { return static_cast<uint32_t>(word >> START_COLUMN_SHIFT) & COLUMN_LIMIT; }
  uint32_t endColumn() const { return static_cast<uint32_t>(word) & COLUMN_LIMIT; }
  // Adds the location to the side table and gives the number of its entry.
  [[gnu::noinline, gnu::cold]] static uint32_t sideTableRef(uint32_t startLine, uint32_t startColumn, uint32_t endLine,
                                                            uint32_t endColumn, SourceFileId file);

  uint64_t word = NONE;
};

static_assert(sizeof(NodeLocation) == 8);

}  // namespace zorv::parser
