// zorvc run on main.zorv: what the initialisation checks report as the user
// sees it, and that a clean program compiles to main.zorv.js.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <cstdint>
#include <string>

#include "support/ZorvcProcess.h"

namespace zorv::testing {
namespace {

namespace fs = std::filesystem;

struct MainRun {
  ZorvcRun run;
  bool outputExists = false;
  uintmax_t outputSize = 0;
};

MainRun compileMain(const std::string& source) {
  TempDir dir;
  std::ofstream(dir.path / "main.zorv", std::ios::binary) << source;
  MainRun result{runZorvc(dir.path, {"main.zorv"})};
  const fs::path output = dir.path / "main.zorv.js";
  result.outputExists = fs::exists(output);
  if (result.outputExists) result.outputSize = fs::file_size(output);
  return result;
}

const std::string OK = " OK  (0) errors and (0) warnings\n";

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
const char* const RECURSIVE_LOCAL_FUNCTION_LATE_LIMIT =
    "import System; void outer() {\n    int limit;\n    void count(int n) {\n        if (n > limit) {\n"
    "            throw new System.Exception(\"stop\");\n        }\n        count(n + 1);\n    }\n"
    "    count(0);\n    limit = 3;\n}\nouter();\n";

std::string enumSwitch(bool withGreen, const std::string& firstCase) {
  std::string text = "enum Color { RED, GREEN }\nint code(Color c) {\n    switch (c) {\n        case Color.RED:\n" +
                     firstCase;
  if (withGreen) text += "        case Color.GREEN:\n            return 2;\n";
  return text + "    }\n}\ncode(Color.RED);\n";
}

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

// A warning stops the compilation before the initialisation checks: the switch
// that misses a case is not reported.
TEST(InitializationZorvc, AWarningKeepsTheChecksFromRunning) {
  const MainRun result = compileMain(enumSwitch(false, "            if (1 && true) {\n                return 1;\n"
                                                   "            }\n            return 3;\n"));
  const std::string out = afterBanner(result.run.out);
  const std::string warning = "[ WARNING ] ZORVW0013: Expected 'bool' expression. Implicit conversion inserted";
  ASSERT_EQ(out.rfind(warning, 0), 0u) << out;
  EXPECT_EQ(out.find(warning, 1), std::string::npos) << out;
  EXPECT_NE(out.find("line 5 char 16 at main.zorv\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("ZORVE"), std::string::npos) << out;
  EXPECT_NE(out.find("\n OK  (0) errors and (1) warnings\n"), std::string::npos) << out;
  EXPECT_EQ(result.run.code, 0);
}

}  // namespace
}  // namespace zorv::testing
