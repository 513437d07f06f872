/*
 * Writes ANSI escape codes and colour names by looking the colour up in parallel tables. Nothing
 * is remembered between calls, so a style stays on in the terminal until reset is called.
 */
#include "compiler/driver/ConsoleStyle.h"

#include <iostream>

namespace zorv {
namespace {

// Indexed by ConsoleStyle::Color. GRAY and WHITE share the plain white codes.
constexpr const char* COLOR_NAMES[] = {"BLACK", "GREEN", "YELLOW", "RED", "GRAY", "WHITE"};
constexpr const char* FG_CODES[] = {"\033[30m", "\033[32m", "\033[33m", "\033[31m", "\033[37m", "\033[37m"};
constexpr const char* BG_CODES[] = {"\033[40m", "\033[42m", "\033[43m", "\033[41m", "\033[47m", "\033[47m"};
// Counts the names but also bounds the two code tables, so the three must grow together and keep
// the enum's order. An enum can hold a value such as 9, which the checks below turn into no
// output.
constexpr unsigned COLOR_COUNT = sizeof(COLOR_NAMES) / sizeof(COLOR_NAMES[0]);

class ConsoleStyleImpl final : public ConsoleStyle {
 public:
  void bold() override { std::cout << "\033[1m"; }
  void fg(Color color) override {
    if (color < COLOR_COUNT) std::cout << FG_CODES[color];
  }
  void bg(Color color) override {
    if (color < COLOR_COUNT) std::cout << BG_CODES[color];
  }
  void reset() override { std::cout << "\033[0m"; }
};

}  // namespace

std::unique_ptr<ConsoleStyle> ConsoleStyle::create() { return std::make_unique<ConsoleStyleImpl>(); }

std::ostream& operator<<(std::ostream& out, ConsoleStyle::Color color) {
  if (color < COLOR_COUNT) out << COLOR_NAMES[color];
  return out;
}

}  // namespace zorv
