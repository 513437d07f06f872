/*
 * Checks the text a compile's diagnostics take on the console: the list of messages, then the
 * closing line with the counts. Each test fills an ErrorLog by hand, with messages made from a
 * small template table, and renders it through helpers that write to a string stream. MarkingStyle
 * spells colours as tags such as <RED>, so the expected strings fix both wording and colouring.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/driver/CLIErrMsgPrinter.h"
#include "compiler/driver/ConsoleStyle.h"
#include "compiler/driver/ConsoleUtils.h"
#include "tests/compiler/driver/MarkingStyle.h"

namespace zorv::compiler {
namespace {

// Keyed by error code. The codes differ in length so that zero padding shows: 0 prints as 0000, 42
// as 0042, and 7003 fills the width.
const MessageTable TEMPLATES = {
    {0, "zero"}, {13, "unused @name"}, {7003, "big"}, {42, "three places"}, {5, "no place"}};

// The location keeps only the raw pointer, so the caller's shared_ptr must outlive every log that
// holds the location.
parser::SourceLocation at(const std::shared_ptr<std::string>& path, uint32_t line, uint32_t column) {
  parser::SourceLocation location;
  location.start = {line, column};
  location.end = {line, column + 1};
  location.path = path.get();
  return location;
}

std::string printed(const ErrorLog& log, const std::set<std::string>& inputs) {
  std::ostringstream out;
  // The style gets the same stream as the printer, so its tags land in order between the pieces of
  // text.
  MarkingStyle style(out);
  CLIErrMsgPrinter::print(log, out, style, inputs);
  return out.str();
}

std::string summary(const ErrorLog& log) {
  std::ostringstream out;
  MarkingStyle style(out);
  ConsoleUtils::printErrorSummary(out, log, style);
  return out.str();
}

TEST(CLIErrMsgPrinter, PrintsWarningsBeforeErrorsWithCodesAndLocations) {
  const auto mainA = std::make_shared<std::string>("/src/a/main.zorv");
  const auto mainB = std::make_shared<std::string>("/src/b/main.zorv");
  const auto util = std::make_shared<std::string>("/src/util.zorv");
  const auto lib = std::make_shared<std::string>("/lib/main.zorv");
  ErrorLog log;
  log.raise(ErrorLog::ErrType::ERROR, TEMPLATES, 42, {at(mainA, 1, 2), at(util, 30, 4), at(mainB, 5, 6)}, {});
  // Expected nowhere in the printed list below, though the summary counts such entries as errors.
  log.addEmptyError("Parse Error: Line 1: Unexpected token ) (/src/x.zorv)");
  log.raise(ErrorLog::ErrType::WARNING, TEMPLATES, 13, {at(util, 4, 9)}, {{"name", "x"}});
  log.raise(ErrorLog::ErrType::ERROR, TEMPLATES, 7003, {at(lib, 7, 1)}, {});
  log.raise(ErrorLog::ErrType::ERROR, TEMPLATES, 5, {}, {});
  log.raise(ErrorLog::ErrType::ERROR, TEMPLATES, 0, {at(util, 1, 1)}, {});

  // Further locations line up under the first, past the visible text only: 35 spaces, with the
  // colour tags left out of the width.
  const std::string indent(std::string("[  ERROR  ] ZORVE0042: three places").size(), ' ');
  EXPECT_EQ(printed(log, {"/src/a/main.zorv", "/src/b/main.zorv", "/src/util.zorv"}),
            "<YELLOW>[ WARNING ]</> ZORVW0013: unused x at line 4 char 9 at util.zorv\n"
            "<RED>[  ERROR  ]</> ZORVE0042: three places at line 1 char 2 at main.zorv (/src/a/main.zorv)\n" +
                indent + " at line 30 char 4 at util.zorv\n" + indent +
                " at line 5 char 6 at main.zorv (/src/b/main.zorv)\n"
                "<RED>[  ERROR  ]</> ZORVE7003: big at line 7 char 1 at main.zorv\n"
                "<RED>[  ERROR  ]</> ZORVE0005: no place\n"
                "<RED>[  ERROR  ]</> ZORVE0000: zero at line 1 char 1 at util.zorv\n");

  // Without a second input named main.zorv only base names are shown.
  const std::string single = printed(log, {"/src/a/main.zorv", "/src/util.zorv"});
  // The logged parse error also contains "(/src/", so this would catch it being printed too.
  EXPECT_EQ(single.find("(/src/"), std::string::npos) << single;
}

TEST(CLIErrMsgPrinter, SummaryCountsParseErrorsAndColoursByCount) {
  ErrorLog empty;
  EXPECT_EQ(summary(empty), "<WHITE><bg GREEN> OK </> (<GREEN>0</>) errors and (<GREEN>0</>) warnings\n");

  const auto path = std::make_shared<std::string>("/a.zorv");
  ErrorLog warnings;
  warnings.raise(ErrorLog::ErrType::WARNING, TEMPLATES, 13, {at(path, 1, 1)}, {{"name", "a"}});
  warnings.raise(ErrorLog::ErrType::WARNING, TEMPLATES, 13, {at(path, 2, 1)}, {{"name", "b"}});
  // Warnings alone keep the OK label; only their count turns yellow.
  EXPECT_EQ(summary(warnings), "<WHITE><bg GREEN> OK </> (<GREEN>0</>) errors and (<YELLOW>2</>) warnings\n");

  ErrorLog parseErrors;
  parseErrors.addEmptyError("Parse Error: one");
  parseErrors.addEmptyError("Parse Error: two");
  // The list stays empty for parse errors, while the summary still counts both and reports
  // failure.
  EXPECT_EQ(printed(parseErrors, {"/a.zorv"}), "");
  EXPECT_EQ(summary(parseErrors), "<WHITE><bg RED>  FAILED   </> (<RED>2</>) errors and (<GREEN>0</>) warnings\n");
}

}  // namespace
}  // namespace zorv::compiler
