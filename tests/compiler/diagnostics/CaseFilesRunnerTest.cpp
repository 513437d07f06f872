// The runner of case files: an expectation concerns the line it stands on, or the
// nearest line above when it stands alone, and a diagnostic missing, extra, at
// another place or printed in another order fails the case.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/CaseFiles.h"
#include "support/ZorvcProcess.h"

namespace zorv::testing {
namespace {

struct RunnerCase {
  const char* what;
  const char* source;
  bool fails;
};

// Whether checking the source as a case file reports a failure.
bool caseFails(const std::string& source) {
  TempDir dir;
  const auto file = dir.path / "case.zorv";
  std::ofstream(file, std::ios::binary) << source;
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    checkCaseFile(file);
  }
  for (int i = 0; i < results.size(); ++i) {
    if (results.GetTestPartResult(i).failed()) return true;
  }
  return false;
}

TEST(CaseFilesRunner, ExpectationsStandAtTheLinesTheyConcern) {
  const RunnerCase cases[] = {
      {"after the code of its line", "int h = nowhere;  // expect: 0001 @8 {nowhere}\n", false},
      {"alone below its line", "int h = nowhere;\n// expect: 0001 @8 {nowhere}\n", false},
      {"two of one line, the second alone",
       "int h = first + second;  // expect: 0001 @8 {first}\n// expect: 0001 @16 {second}\n", false},
      {"two of one line in the other order",
       "int h = first + second;  // expect: 0001 @16 {second}\n// expect: 0001 @8 {first}\n", false},
      {"a warning", "int i = 1;\nbool b = true;\nbool r = i && b;  // expect: W0013 @9\n", false},
      {"no diagnostic and no expectation", "int k = 1;\n", false},
      {"missing", "int h = nowhere;\n", true},
      {"extra", "int h = nowhere;  // expect: 0001 @8 {nowhere}\nint k = 1;  // expect: 0001 @8 {k}\n", true},
      {"on the line below", "int h = nowhere;\nint k = 1;  // expect: 0001 @8 {nowhere}\n", true},
      {"alone below another line", "int h = nowhere;\nint k = 1;\n// expect: 0001 @8 {nowhere}\n", true},
      {"at another column", "int h = nowhere;  // expect: 0001 @9 {nowhere}\n", true},
      {"with another value", "int h = nowhere;  // expect: 0001 @8 {elsewhere}\n", true},
      {"a warning expected as an error", "int i = 1;\nbool b = true;\nbool r = i && b;  // expect: 0013 @9\n", true},
      {"with a line number of its own", "int h = nowhere;  // expect: 0001 @1:8 {nowhere}\n", true},
      {"above every line", "// expect: 0001 @8 {nowhere}\nint h = nowhere;\n", true},
  };
  for (const RunnerCase& c : cases) {
    EXPECT_EQ(caseFails(c.source), c.fails) << c.what;
  }
}

// Names used as values are resolved before names used as types: the error of line 2
// prints before that of line 1.
TEST(CaseFilesRunner, PrintedOrderIsThatOfThePlacesUnlessNumbered) {
  const std::string type = "System.Exception e = null;  // expect: 0001 @0 {System}";
  const std::string value = "int h = nowhere;  // expect: 0001 @8 {nowhere}";
  const struct {
    const char* what;
    std::string source;
    bool fails;
  } cases[] = {
      {"numbered as printed", type + " #2\n" + value + " #1\n", false},
      {"one numbered, the other in the place left", type + " #2\n" + value + "\n", false},
      {"not numbered", type + "\n" + value + "\n", true},
      {"numbered the other way", type + " #1\n" + value + " #2\n", true},
      {"a number past the count", type + " #3\n" + value + "\n", true},
      {"one number twice", type + " #1\n" + value + " #1\n", true},
      {"number zero", type + " #0\n" + value + " #1\n", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(caseFails(c.source), c.fails) << c.what;
  }
}

}  // namespace
}  // namespace zorv::testing
