#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

namespace zorv {

// Terminal colours and bold text as ANSI escape sequences. Every operation
// writes to the process's standard output, whichever stream the coloured text
// itself goes to, and whether or not that output is a terminal.
class ConsoleStyle {
 public:
  enum Color : uint8_t { BLACK = 0, GREEN = 1, YELLOW = 2, RED = 3, GRAY = 4, WHITE = 5 };

  static std::unique_ptr<ConsoleStyle> create();

  virtual ~ConsoleStyle() = default;
  virtual void bold() = 0;
  // A value outside BLACK..WHITE writes nothing.
  virtual void fg(Color color) = 0;
  virtual void bg(Color color) = 0;
  virtual void reset() = 0;
};

// Writes the colour's upper-case name; nothing for a value outside the enumeration.
std::ostream& operator<<(std::ostream& out, ConsoleStyle::Color color);

}  // namespace zorv
