#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <set>
#include <string>

#include "common/Maybe.h"

namespace zorv::compiler {

// The settings of the command line: filled while the arguments are read, then only read.
struct CLI_Args {
  static std::set<std::string> inputFiles;  // resolved absolute paths, ascending
  static Maybe<std::string> output;         // resolved path given with -o / --output
  static bool execute;
  static bool debug;
  static size_t threads;  // given with -j / --threads; 0: the machine's hardware threads
};

// How a run parts with the compiler's trees once everything is written.
enum class Teardown {
  FULL,   // destroys everything, so that leak checkers see every allocation
  LEAVE,  // leaves the trees to the ending process: destroying them costs time and changes nothing
};

// The whole zorvc run on the process arguments; returns the exit code (0 or 1).
int runCommandLine(int argc, const char* const argv[], Teardown teardown = Teardown::FULL);

// Runs body and returns its result; an exception escaping it (an internal error, or
// memory running out) is written to err as one line and gives exit code 1.
int runReportingInternalErrors(const std::function<int()>& body, std::ostream& err);

}  // namespace zorv::compiler
