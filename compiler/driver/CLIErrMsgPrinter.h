#pragma once

#include <iosfwd>
#include <set>
#include <string>
#include <unordered_set>

#include "compiler/diagnostics/ErrorLog.h"

namespace zorv {
class ConsoleStyle;
}

namespace zorv::compiler {

// Prints the warnings and then the errors of a log, one entry at a time with
// its coloured tag, code, message and source positions. Entries of the empty
// type (parse errors, printed when they occurred) are skipped.
class CLIErrMsgPrinter {
 public:
  // inputFiles tells apart inputs that share a base name: their locations show the full path too.
  static void print(const ErrorLog& log, std::ostream& out, ConsoleStyle& style,
                    const std::set<std::string>& inputFiles);

  CLIErrMsgPrinter(const ErrorLog& log, std::ostream& out, ConsoleStyle& style);

  void collectDuplicatedFileNames(const std::set<std::string>& inputFiles);
  void printWarnings();
  void printErrors();
  void printErrMsg(const ErrorLog::Err& entry);

 private:
  const ErrorLog& log;
  std::ostream& out;
  ConsoleStyle& style;
  std::unordered_set<std::string> duplicatedFileNames;
};

}  // namespace zorv::compiler
