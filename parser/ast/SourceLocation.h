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

  bool operator<(Position other) const {
    return line < other.line || (line == other.line && column < other.column);
  }
  bool operator>(Position other) const { return other < *this; }
  bool operator<=(Position other) const { return !(other < *this); }
  bool operator>=(Position other) const { return !(*this < other); }
  bool operator==(Position other) const { return line == other.line && column == other.column; }
};

std::ostream& operator<<(std::ostream& os, Position position);

// The extent of a node in its file. All locations of one file share one path object.
struct SourceLocation {
  static constexpr uint32_t FAKE = 0xFFFFFFFFu;
  // Stands in for the location of a node that has none.
  static const SourceLocation FAKE_LOCATION;

  Position start;
  Position end;
  std::shared_ptr<std::string> path;
  bool isStdLib = false;

  bool isFake() const { return start.column == FAKE; }
  // Equal numbers and the same path object; isStdLib is not compared.
  bool operator==(const SourceLocation& other) const;
};

std::ostream& operator<<(std::ostream& os, const SourceLocation& location);

}  // namespace zorv::parser
