#pragma once

#include <ostream>

#include "compiler/driver/ConsoleStyle.h"

namespace zorv::compiler {

// A console style that writes readable markers into the same stream as the
// text, so that the place of every colour change shows in expected strings.
class MarkingStyle : public ConsoleStyle {
 public:
  explicit MarkingStyle(std::ostream& sink) : sink(sink) {}
  void bold() override { sink << "<b>"; }
  void fg(Color color) override { sink << "<" << color << ">"; }
  void bg(Color color) override { sink << "<bg " << color << ">"; }
  void reset() override { sink << "</>"; }

 private:
  std::ostream& sink;
};

}  // namespace zorv::compiler
