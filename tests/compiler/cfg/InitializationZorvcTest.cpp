// zorvc run on main.zorv: what the initialisation checks report as the user
// sees it, and that a clean program compiles to main.zorv.js.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/ZorvcProcess.h"

namespace zorv::testing {
namespace {

namespace fs = std::filesystem;

// Each test here is a table of small programs. A program is written to a fresh directory, compiled
// by running zorvc there, and judged by the exact text after the banner, the exit code and the
// main.zorv.js that is left. The first test expects either success or exactly one error; the
// second mixes warnings with errors and rebuilds the full report in printing order. Because whole
// reports are compared, a changed word, position, space or order of messages fails a case.
struct MainRun {
  ZorvcRun run;
  bool outputExists = false;
  // Stays 0 when there is no output file, so a size of 0 covers both a missing file and an empty
  // one. The checks on failed compilations rely on that.
  uintmax_t outputSize = 0;
};

MainRun compileMain(const std::string& source) {
  TempDir dir;
  // The stream is a temporary, destroyed at the end of this statement, so the text is flushed and
  // the file closed before zorvc starts. A named stream could still hold the source in its buffer.
  // Binary mode keeps each newline a single byte on every platform.
  std::ofstream(dir.path / "main.zorv", std::ios::binary) << source;
  // Only the first member is given here; the two output members keep their defaults until the file
  // has been looked at.
  MainRun result{runZorvc(dir.path, {"main.zorv"})};
  const fs::path output = dir.path / "main.zorv.js";
  result.outputExists = fs::exists(output);
  // This overload of file_size throws when the file does not exist, so it is asked only after the
  // check. Both questions are put while the directory object is still alive.
  if (result.outputExists) result.outputSize = fs::file_size(output);
  return result;
}

// Serves twice: as the expected report and, by comparison in the first test, as the mark of a case
// that must succeed.
const std::string OK = " OK  (0) errors and (0) warnings\n";

// Takes the code, message and position of the error and adds the file name and summary. The counts
// are fixed at one error and no warnings, so it does not fit a case with more.
std::string failedWith(const std::string& error) {
  return "[  ERROR  ] " + error + " at main.zorv\n  FAILED    (1) errors and (0) warnings\n";
}

const char* const SET_IN_ONE_BRANCH =
    "void f(bool c) {\n    int x;\n    if (c) {\n        x = 1;\n    }\n    int y = x;\n}\nf(true);\n";
const char* const SET_IN_BOTH_BRANCHES =
    "void f(bool c) {\n    int x;\n    if (c) { x = 1; } else { x = 2; }\n    int y = x;\n}\nf(true);\n";
// The import shares the first line, so that the lines are those of the code alone.
const char* const RECURSIVE_LOCAL_FUNCTION =
    "import System; void outer() {\n    int limit = 3;\n    void count(int n) {\n        if (n > limit) {\n"
    "            throw new System.Exception(\"stop\");\n        }\n        count(n + 1);\n    }\n"
    "    count(0);\n}\nouter();\n";
// Differs from the previous program only in where limit gets its value. Here count(0) runs first
// and its body reads limit, so the call counts as a read of a variable not yet set.
const char* const RECURSIVE_LOCAL_FUNCTION_LATE_LIMIT =
    "import System; void outer() {\n    int limit;\n    void count(int n) {\n        if (n > limit) {\n"
    "            throw new System.Exception(\"stop\");\n        }\n        count(n + 1);\n    }\n"
    "    count(0);\n    limit = 3;\n}\nouter();\n";

std::string enumSwitch(bool withGreen, const std::string& firstCase) {
  std::string text =
      "enum Color { RED, GREEN }\nint code(Color c) {\n    switch (c) {\n        case Color.RED:\n" + firstCase;
  if (withGreen) text += "        case Color.GREEN:\n            return 2;\n";
  return text + "    }\n}\ncode(Color.RED);\n";
}

// Field cases turn on order as well as on branches: Meter sets v only after calling the virtual
// describe(), and Config calls helper(), which reads b, while computing the value of b itself.
TEST(InitializationZorvc, ReportsAndCleanPrograms) {
  const std::string returnOne = "            return 1;\n";
  struct Case {
    std::string source;
    std::string expected;
  } cases[] = {
      {SET_IN_ONE_BRANCH, failedWith("ZORVE6000: Variable `x' is not initialized at line 2 char 8")},
      {SET_IN_BOTH_BRANCHES, OK},
      {"void g() {\n    int unused;\n}\ng();\n",
       failedWith("ZORVE6000: Variable `unused' is not initialized at line 2 char 8")},
      {"int sign(int n) {\n    if (n > 0) {\n        return 1;\n    }\n}\nsign(2);\n",
       failedWith("ZORVE6010: Not all paths return a value for function `sign' at line 1 char 0")},
      {"class Point {\n    int x;\n    int y;\n    Point(bool c) {\n        x = 1;\n        if (c) {\n"
       "            y = 2;\n        }\n    }\n}\nnew Point(true);\n",
       failedWith("ZORVE6001: Field `Point.y' is not initialized at line 3 char 8")},
      {"class Meter {\n    int v;\n    Meter() {\n        describe();\n        v = 1;\n    }\n"
       "    virtual void describe() {\n    }\n}\nnew Meter();\n",
       failedWith("ZORVE6001: Field `Meter.v' is not initialized at line 2 char 8")},
      {"class Counter {\n    static int count;\n}\n",
       failedWith("ZORVE6001: Field `Counter.count' is not initialized at line 2 char 15")},
      {"class Config {\n    static int a;\n    static int b;\n    static Config() {\n        a = 1;\n"
       "        b = a + helper();\n    }\n    static int helper() {\n        return b;\n    }\n}\n",
       failedWith("ZORVE6001: Field `Config.b' is not initialized at line 3 char 15")},
      {RECURSIVE_LOCAL_FUNCTION, OK},
      {RECURSIVE_LOCAL_FUNCTION_LATE_LIMIT,
       failedWith("ZORVE6000: Variable `limit' is not initialized at line 2 char 8")},
      {enumSwitch(true, returnOne), OK},
      {enumSwitch(false, returnOne),
       failedWith("ZORVE6010: Not all paths return a value for function `code' at line 2 char 0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const MainRun result = compileMain(c.source);
    EXPECT_EQ(afterBanner(result.run.out), c.expected);
    // Success is derived from the expected text, so a case cannot ask for a clean report together
    // with a failing exit code.
    const bool ok = c.expected == OK;
    EXPECT_EQ(result.run.code, ok ? 0 : 1);
    // A failed compilation leaves no output behind, or an empty file.
    if (ok) {
      EXPECT_TRUE(result.outputExists);
    } else {
      EXPECT_EQ(result.outputSize, 0u);
    }
  }
}

// Warning 13 ("&&" or "||" on an operand that is not bool) at "line L char C".
std::string boolWarning(const std::string& at) {
  return "[ WARNING ] ZORVW0013: Expected 'bool' expression. Implicit conversion inserted at " + at + " at main.zorv\n";
}

// Warnings do not keep the initialisation checks from running: their errors are
// reported after the warnings and the compilation fails; with warnings alone it
// succeeds.
TEST(InitializationZorvc, WarningsDoNotHideTheChecks) {
  // Returns on both ways through the if, so the implicit conversion of 1 is the only thing to
  // report in this case body. The operand stands at char 16: twelve spaces and then "if (".
  const std::string ifBoth =
      "            if (1 && true) {\n                return 1;\n            }\n            return 3;\n";
  struct Case {
    std::string source;
    std::vector<std::string> warnings;  // locations of warning 13
    std::vector<std::string> errors;    // as printed, without " at main.zorv"
  } cases[] = {
      {"import System;\nint f(int n) {\n    if (n > 0) return n;\n}\nint i = 1;\nbool b = true;\nbool r = i && b;\n"
       "int x;\nConsole.log((f(-1) + x).toString());\n",
       {"line 7 char 9"},
       {"ZORVE6000: Variable `x' is not initialized at line 8 char 4",
        "ZORVE6010: Not all paths return a value for function `f' at line 2 char 0"}},
      {enumSwitch(false, ifBoth),
       {"line 5 char 16"},
       {"ZORVE6010: Not all paths return a value for function `code' at line 2 char 0"}},
      // The variable is set only on the right of "&&".
      {"void g(int i) {\n    int q;\n    bool u = i && (q = 2) > 0;\n    int z = q;\n}\ng(1);\n",
       {"line 3 char 13"},
       {"ZORVE6000: Variable `q' is not initialized at line 2 char 8"}},
      {"class P {\n    int a;\n    int b;\n    P(int n) {\n        if (n || false) {\n            a = 1;\n        }\n"
       "        b = 2;\n    }\n}\nnew P(1);\n",
       {"line 5 char 12"},
       {"ZORVE6001: Field `P.a' is not initialized at line 2 char 8"}},
      {"class S {\n    static int a;\n    static bool on = 1 && true;\n    static S() {\n        if (on) {\n"
       "            a = 1;\n        }\n    }\n}\n",
       {"line 3 char 21"},
       {"ZORVE6001: Field `S.a' is not initialized at line 2 char 15"}},
      {enumSwitch(true, ifBoth), {"line 5 char 16"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const MainRun result = compileMain(c.source);
    std::string expected;
    // All warnings go before all errors, whatever their lines.
    for (const std::string& at : c.warnings) expected += boolWarning(at);
    for (const std::string& error : c.errors) expected += "[  ERROR  ] " + error + " at main.zorv\n";
    // The pieces join to the same spacing as the fixed texts above: one error and one warning give
    // "  FAILED    (1) errors and (1) warnings", and a lone warning gives " OK  (0) errors and (1)
    // warnings".
    expected += std::string(c.errors.empty() ? " OK " : "  FAILED   ") + " (" + std::to_string(c.errors.size()) +
                ") errors and (" + std::to_string(c.warnings.size()) + ") warnings\n";
    EXPECT_EQ(afterBanner(result.run.out), expected);
    EXPECT_EQ(result.run.code, c.errors.empty() ? 0 : 1);
    // Checks both directions at once: errors must leave no output or an empty file, and warnings
    // alone must still leave a file with content.
    EXPECT_EQ(result.outputSize == 0, !c.errors.empty());
  }
}

}  // namespace
}  // namespace zorv::testing
