// Warning 17 through zorvc: initialised externals at the top of a file that
// nothing references.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "support/ZorvcProcess.h"

namespace zorv::compiler {
namespace {

// The column is fixed at 9, the zero-based place of a name after "external ", so the sources must
// start the declaration at the beginning of its line.
std::string warning(const std::string& name, int line) {
  return "[ WARNING ] ZORVW0017: External `" + name +
         "' is initialized but never used. Code will not be automatically removed in case of external side effects "
         "at line " +
         std::to_string(line) + " char 9 at w17.zorv\n";
}

struct Case {
  const char* what;
  const char* source;
  std::string warnings;
  const char* summary;
};

// The stream is a temporary that closes at the end of its statement, so the source is fully
// written before the compiler starts. The file name must stay the one that warning() and check()
// spell out.
testing::ZorvcRun compile(const testing::TempDir& dir, const std::string& source) {
  std::ofstream(dir.path / "w17.zorv") << source;
  return testing::runZorvc(dir.path, {"w17.zorv"});
}

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    testing::TempDir dir;
    testing::ZorvcRun run = compile(dir, c.source);
    const std::string out = testing::withoutEscapes(run.out);
    // The directory differs from case to case, so the two path lines printed before the
    // diagnostics are built at run time.
    const std::string head = "Compiling: " + (dir.path / "w17.zorv").string() + "\n           -> " +
                             (dir.path / "w17.zorv.js").string() + "\n";
    // Comparing the whole output also catches a surplus warning, a repeated one or a changed
    // order, and the summary line confirms the count.
    EXPECT_EQ(out, head + c.warnings + c.summary) << c.what;
    // Warnings alone leave the exit code at 0.
    EXPECT_EQ(run.code, 0) << c.what;
  }
}

TEST(UnusedExternalWarning, OncePerDeclaratorInSourceOrder) {
  check({
      {"one unused", "external console;\nexternal unused = 5;\nconsole.log(1);\n", warning("unused", 2),
       " OK  (0) errors and (1) warnings\n"},
      {"two unused", "external console;\nexternal a = 5;\nexternal b = 6;\nconsole.log(1);\n",
       warning("a", 2) + warning("b", 3), " OK  (0) errors and (2) warnings\n"},
  });
}

TEST(UnusedExternalWarning, ReferencedFromTheMainProgram) {
  check({
      {"referenced", "external console;\nexternal a = 5;\nconsole.log(a);\n", "", " OK  (0) errors and (0) warnings\n"},
  });
}

// The static constructor of a class in a module is a root scanned after the
// externals: a reference from there does not count.
TEST(UnusedExternalWarning, ReferencedOnlyFromAModuleStaticConstructor) {
  // This test does not use check(), since it compiles two files and its warning points into
  // m.zorv. Only the end of the output is compared, which leaves out the lines that name the
  // compiled paths.
  testing::TempDir dir;
  std::ofstream(dir.path / "w17.zorv") << "external console;\nconsole.log(1);\n";
  std::ofstream(dir.path / "m.zorv") << "external console;\nexternal unused = 5;\nmodule M {\n  class C {\n"
                                        "    static C() { console.log(unused); }\n  }\n}\n";
  testing::ZorvcRun run = testing::runZorvc(dir.path, {"w17.zorv", "m.zorv"});
  const std::string out = testing::withoutEscapes(run.out);
  const std::string expected =
      "[ WARNING ] ZORVW0017: External `unused' is initialized but never used. Code will not be automatically "
      "removed in case of external side effects at line 2 char 9 at m.zorv\n OK  (0) errors and (1) warnings\n";
  // Guards the subtraction below, which would wrap around if the output were shorter than the
  // expected ending.
  ASSERT_GE(out.size(), expected.size()) << out;
  EXPECT_EQ(out.substr(out.size() - expected.size()), expected) << out;
  EXPECT_EQ(run.code, 0);
}

}  // namespace
}  // namespace zorv::compiler
