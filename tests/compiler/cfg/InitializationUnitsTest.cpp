// The initialisation checks with the top-level statements of the user programs cut
// into runs, each a unit of its own on the threads: the log is that of the checks of
// each program whole, in program order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/cfg/IInitializationValidator.h"
#include "support/SemanticFixture.h"
#include "support/TaskRunners.h"

namespace zorv::testing {
namespace {

using Lines = std::vector<std::string>;

// The diagnostics after the checks of the analysed files; linesPerUnit 0 checks each
// program whole, one after the other.
Lines reportsOf(const std::vector<FrontEnd::Snippet>& files, size_t linesPerUnit, int threads) {
  SemanticFixture f(files);
  f.analyze();
  auto validator = compiler::IInitializationValidator::create(*f.services, f.front.compiler().getErrorLog());
  auto& programs = f.front.compiler().getPrograms();
  if (linesPerUnit == 0) {
    std::vector<parser::Program*> all;
    for (const auto& program : programs) all.push_back(program.get());
    validator->validate(all);
  } else {
    validator->validate(programs, runnerOnThreads(threads), linesPerUnit);
  }
  return f.diagnostics();
}

// A class with an instance field and a static field that nothing sets, and a
// function whose end is reachable though it returns a value.
std::string faultyClass(const std::string& name) {
  return "class " + name + " {\n  int x" + name + ";\n  static int s" + name + ";\n  " + name + "() {}\n  int f" +
         name + "(bool c) {\n    if (c) {\n      return 1;\n    }\n  }\n}\n";
}

// A module of the same faults, with a local read before it is set.
std::string faultyModule(const std::string& name) {
  return "module " + name + " {\n  public int g(bool c) {\n    int v" + name + ";\n    if (c) {\n      return v" +
         name + ";\n    }\n    return 0;\n  }\n" + faultyClass("K" + name) + "}\n";
}

TEST(InitializationUnits, RunsOfStatementsGiveTheLogOfWholePrograms) {
  struct Case {
    const char* name;
    std::vector<FrontEnd::Snippet> files;
    Lines expected;  // a part of each report, in log order
  } cases[] = {
      {"faults in several runs of the main file and of a module file",
       {{"main", faultyClass("A") + "int a = 1;\n" + faultyClass("B") + "int b = a;\n" + faultyClass("C")},
        {"m", faultyModule("M1") + faultyModule("M2") + faultyModule("M3")}},
       {"`C.fC'",        "`B.fB'",        "`A.fA'",        "`A.xA'",        "`B.xB'",        "`C.xC'",
        "`A.sA'",        "`B.sB'",        "`C.sC'",        "`vM1'",         "`M1.KM1.fKM1'", "`vM2'",
        "`M2.KM2.fKM2'", "`vM3'",         "`M3.KM3.fKM3'", "`M1.KM1.xKM1'", "`M2.KM2.xKM2'", "`M3.KM3.xKM3'",
        "`M1.KM1.sKM1'", "`M2.KM2.sKM2'", "`M3.KM3.sKM3'"}},
      // The top level of the main file is one body: a variable of one run read in a
      // later one before it is set.
      {"a variable set in a later run than a read",
       {{"main", "int unset;\n" + faultyClass("A") + "int b = unset;\n" + faultyClass("B") + "unset = 2;\n"}},
       {"`unset'", "`B.fB'", "`A.fA'", "`A.xA'", "`B.xB'", "`A.sA'", "`B.sB'"}},
      // What no run sees alone: a function called in a run before the one that declares
      // it reads a variable declared between. Each run alone is quiet.
      {"a call into a later run",
       {{"main", "int early = late();\nint a = 1;\nint b = a;\nint v = 1;\nint late() {\n  return v;\n}\n"}},
       {"hoisting", "`v'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Lines whole = reportsOf(c.files, 0, 1);
    ASSERT_EQ(whole.size(), c.expected.size()) << ::testing::PrintToString(whole);
    for (size_t i = 0; i < whole.size(); ++i) {
      EXPECT_NE(whole[i].find(c.expected[i]), std::string::npos) << whole[i];
    }
    for (const size_t linesPerUnit : {1, 5, 12, 1000}) {
      for (const int threads : {1, 2, 8}) {
        SCOPED_TRACE(std::to_string(linesPerUnit) + " lines per unit, " + std::to_string(threads) + " threads");
        EXPECT_EQ(reportsOf(c.files, linesPerUnit, threads), whole);
      }
    }
  }
}

}  // namespace
}  // namespace zorv::testing
