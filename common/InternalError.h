#pragma once

// The one way the compiler reports a fault of its own: a broken invariant, a
// lookup that must not miss, a phase called out of order. Such a fault is never
// the compiled program's; the driver prints what() on the standard error and
// exits with 1 (compiler/driver/Driver.cpp, runReportingInternalErrors).

#include <stdexcept>
#include <string>
#include <version>

#if __has_include(<source_location>)
#include <source_location>
#endif

namespace zorv::common {

#if defined(__cpp_lib_source_location)
using CodeLocation = std::source_location;
#else
// The place in the compiler's own source that raised an error, for a standard
// library without std::source_location (libstdc++ 12 under clang 14). The
// builtins, used as default arguments, name the caller as std::source_location does.
class CodeLocation {
 public:
  static constexpr CodeLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                        const char* function = __builtin_FUNCTION()) noexcept {
    CodeLocation location;
    location.file = file;
    location.lineNumber = line;
    location.function = function;
    return location;
  }
  constexpr const char* file_name() const noexcept { return file; }
  constexpr unsigned line() const noexcept { return lineNumber; }
  constexpr const char* function_name() const noexcept { return function; }

 private:
  const char* file = "";
  unsigned lineNumber = 0;
  const char* function = "";
};
#endif

// An internal error. what() is the text the user sees; where() the line of the
// compiler that found the fault.
class InternalError : public std::logic_error {
 public:
  InternalError(const std::string& text, const CodeLocation& where) : std::logic_error(text), location(where) {}
  const CodeLocation& where() const noexcept { return location; }

 private:
  CodeLocation location;
};

// Throws InternalError with the text as given ("Internal Error: ..." by
// convention) and the caller's location.
[[noreturn]] void internalError(const std::string& text, CodeLocation where = CodeLocation::current());

}  // namespace zorv::common
