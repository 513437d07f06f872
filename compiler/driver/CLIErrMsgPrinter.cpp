/*
 * Turns a compile's error log into console text, and sums it up in one closing line. The static
 * entry point builds a short-lived printer over the caller's log, stream and style, which it holds
 * by reference, so all three must outlive it. Both severities go through one formatting routine,
 * which consults the set of ambiguous paths gathered beforehand. The summary function stands apart
 * and reads only the log's two counts.
 */
#include "compiler/driver/CLIErrMsgPrinter.h"

#include <ostream>

#include "common/Filesystem.h"
#include "compiler/driver/ConsoleStyle.h"
#include "compiler/driver/ConsoleUtils.h"

namespace zorv::compiler {

using common::Filesystem;

void CLIErrMsgPrinter::print(const ErrorLog& log, std::ostream& out, ConsoleStyle& style,
                             const std::set<std::string>& inputFiles) {
  CLIErrMsgPrinter printer(log, out, style);
  // Must precede the printing: printErrMsg only looks paths up in this set, and with it empty no
  // full path would appear.
  printer.collectDuplicatedFileNames(inputFiles);
  printer.printWarnings();
  printer.printErrors();
}

CLIErrMsgPrinter::CLIErrMsgPrinter(const ErrorLog& log, std::ostream& out, ConsoleStyle& style)
    : log(log), out(out), style(style) {}

// Takes two passes because a clash shows only at the second path, when the first has already gone
// by. With a/x.js, b/x.js and c/y.js, the first pass finds x.js shared and the second records both
// of its paths.
void CLIErrMsgPrinter::collectDuplicatedFileNames(const std::set<std::string>& inputFiles) {
  std::unordered_set<std::string> seen;
  std::unordered_set<std::string> shared;
  for (const std::string& path : inputFiles) {
    std::string name = Filesystem::baseName(path);
    if (!seen.insert(name).second) shared.insert(std::move(name));
  }
  for (const std::string& path : inputFiles) {
    if (shared.count(Filesystem::baseName(path)) != 0) duplicatedFileNames.insert(path);
  }
}

void CLIErrMsgPrinter::printWarnings() {
  for (const ErrorLog::Err& entry : log.getWarnings()) printErrMsg(entry);
}

void CLIErrMsgPrinter::printErrors() {
  for (const ErrorLog::Err& entry : log.getErrors()) printErrMsg(entry);
}

void CLIErrMsgPrinter::printErrMsg(const ErrorLog::Err& entry) {
  if (entry.type == ErrorLog::ErrType::EMPTY) return;
  const bool isError = entry.type == ErrorLog::ErrType::ERROR;
  const std::string tag = isError ? "[  ERROR  ]" : "[ WARNING ]";
  const std::string head = (isError ? " ZORVE" : " ZORVW") + entry.errIdAsStr() + ": " + entry.message;
  // As wide as everything before the first location, so further locations line up below it: an
  // 11-character tag and a 30-character head give 41 spaces.
  const std::string indent(tag.size() + head.size(), ' ');

  style.fg(isError ? ConsoleStyle::RED : ConsoleStyle::YELLOW);
  out << tag;
  style.reset();
  out << head;
  bool first = true;
  for (const parser::SourceLocation& location : entry.locations) {
    if (!first) out << std::endl << indent;
    first = false;
    const std::string path = location.path ? *location.path : std::string();
    out << " at line " << location.start.line << " char " << location.start.column << " at "
        << Filesystem::baseName(path);
    // The match is on the exact string, so a location's path must be spelled as in the input set.
    if (duplicatedFileNames.count(path) != 0) out << " (" << path << ")";
  }
  out << std::endl;
}

namespace ConsoleUtils {

// Errors alone decide the verdict: 0 errors and 2 warnings still print OK, with the 2 in yellow.
void printErrorSummary(std::ostream& out, const ErrorLog& log, ConsoleStyle& style) {
  const size_t errors = log.getErrors().size();
  const size_t warnings = log.getWarnings().size();
  style.fg(ConsoleStyle::WHITE);
  if (errors == 0) {
    style.bg(ConsoleStyle::GREEN);
    out << " OK ";
  } else {
    style.bg(ConsoleStyle::RED);
    out << "  FAILED   ";
  }
  style.reset();
  out << " (";
  style.fg(errors == 0 ? ConsoleStyle::GREEN : ConsoleStyle::RED);
  out << errors;
  style.reset();
  out << ") errors and (";
  style.fg(warnings == 0 ? ConsoleStyle::GREEN : ConsoleStyle::YELLOW);
  out << warnings;
  style.reset();
  out << ") warnings" << std::endl;
}

}  // namespace ConsoleUtils
}  // namespace zorv::compiler
