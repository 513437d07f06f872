/*
 * Checks the exact ANSI escape sequences ConsoleStyle sends to standard output and the names its
 * colours print as. CaptureStdout redirects std::cout into a string for as long as it lives, so
 * each check reads only what was written in its own scope.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "compiler/driver/ConsoleStyle.h"

namespace zorv {
namespace {

// Collects what the style writes to std::cout while it is alive.
class CaptureStdout {
 public:
  CaptureStdout() : saved(std::cout.rdbuf(buffer.rdbuf())) {}
  ~CaptureStdout() { std::cout.rdbuf(saved); }
  std::string text() const { return buffer.str(); }

 private:
  // Must stay declared before saved: members initialize in declaration order, and the initializer
  // of saved already hands this buffer to std::cout.
  std::ostringstream buffer;
  std::streambuf* saved;
};

TEST(ConsoleStyle, WritesAnsiCodesToStandardOutput) {
  struct Case {
    ConsoleStyle::Color color;
    const char* fg;
    const char* bg;
    const char* name;
  } cases[] = {
      {ConsoleStyle::BLACK, "\033[30m", "\033[40m", "BLACK"},   {ConsoleStyle::GREEN, "\033[32m", "\033[42m", "GREEN"},
      {ConsoleStyle::YELLOW, "\033[33m", "\033[43m", "YELLOW"}, {ConsoleStyle::RED, "\033[31m", "\033[41m", "RED"},
      {ConsoleStyle::GRAY, "\033[37m", "\033[47m", "GRAY"},     {ConsoleStyle::WHITE, "\033[37m", "\033[47m", "WHITE"},
      {static_cast<ConsoleStyle::Color>(6), "", "", ""},        {static_cast<ConsoleStyle::Color>(200), "", "", ""},
  };
  auto style = ConsoleStyle::create();
  for (const auto& c : cases) {
    CaptureStdout capture;
    style->fg(c.color);
    style->bg(c.color);
    // The cast prints the number; streaming the colour itself would print nothing for 6 and 200.
    EXPECT_EQ(capture.text(), std::string(c.fg) + c.bg) << int(c.color);
    std::ostringstream name;
    name << c.color;
    EXPECT_EQ(name.str(), c.name);
  }
  CaptureStdout capture;
  style->bold();
  style->reset();
  EXPECT_EQ(capture.text(), "\033[1m\033[0m");
}

}  // namespace
}  // namespace zorv
