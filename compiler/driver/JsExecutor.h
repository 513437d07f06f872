#pragma once

#include <iosfwd>
#include <string>

namespace zorv {
class ConsoleStyle;
}

namespace zorv::compiler {

// Outcome of one run of a JavaScript program in the embedded engine.
struct JsRunResult {
  enum class Status { SUCCEEDED, FAILED, NO_HEAP };
  Status status = Status::SUCCEEDED;
  std::string errorText;  // the engine's text of the thrown value when FAILED
  int outputError = 0;    // errno of the first line that could not be written to out; 0 when none
};

// Evaluates the program once in a fresh Duktape heap. Besides the engine's
// own built-ins the heap has `print` (its arguments as strings joined by one
// space, then a newline, to out) and `alert` (the same to err); each line is
// flushed at once. The heap is destroyed before returning.
JsRunResult runJavaScript(const std::string& code, std::ostream& out, std::ostream& err);

// Runs the program as `zorvc -e` does. A failing script gives the line
// "Execution Error:" (white on red through the style) followed by one space
// and the engine's text on err. A heap that cannot be made, and a line that
// could not be written to out (with the cause), are reported on err. Returns
// false only in those last cases.
bool executeProgram(const std::string& code, ConsoleStyle& style, std::ostream& out, std::ostream& err);

}  // namespace zorv::compiler
