// zorvc on small programs: the diagnostics of this, super, new, catch clauses,
// member access and the generic validators as the user sees them, and programs
// that must compile silently.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/ZorvcProcess.h"

namespace zorv::testing {
namespace {

using File = SourceFile;
const auto& error = errorLines;
const auto& failed = failedSummary;
const auto& compile = runZorvcOn;

// The complete output after the banner of an accepted program. It states zero warnings too, so
// comparing with it proves that nothing else was printed.
const std::string OK = " OK  (0) errors and (0) warnings\n";

// The exit code is part of the case, so that accepted and rejected programs can go through the
// same function.
struct Case {
  std::vector<File> files;
  std::string expected;
  int exitCode;
};

// Runs each program in a directory of its own and compares the whole text after the banner, then
// the exit code. Both are EXPECT checks, so one failing case does not hide the later ones.
void expectRuns(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.back().text);
    TempDir dir;
    const ZorvcRun run = compile(dir, c.files);
    EXPECT_EQ(afterBanner(run.out), c.expected);
    EXPECT_EQ(run.code, c.exitCode);
  }
}

TEST(SemanticZorvcGenerics, ErrorsOfThisNewCatchAndMembers) {
  expectRuns({
      {{{"t.zorv", "interface I {}\nclass C {\n  static void m() { C c = this; }\n}\nvoid f() { I i = new I(); }\n"}},
       error("ZORVE0115: 'this' can only be used in external functions and class instance fields, methods, and "
             "constructors",
             {"line 3 char 26 at t.zorv"}) +
           error("ZORVE0220: Interface `I' cannot be instantiated", {"line 5 char 17 at t.zorv"}) + failed(2),
       1},
      {{{"t.zorv", "try {} catch (e) {} catch (f) {}\ntry {} catch (...) {} catch (g) {}\n"}},
       error("ZORVE0132: Duplicate 'catch' clause with type `external'",
             {"line 1 char 7 at t.zorv", "line 1 char 20 at t.zorv"}) +
           error("ZORVE0140: Catch-all clause (...) must be the last 'catch' clause. Try moving the catch-all clause "
                 "below all other catch clauses",
                 {"line 2 char 7 at t.zorv"}) +
           failed(2),
       1},
      {{{"t.zorv", "class C { int x = 1; static int y = C.x; }\n"}},
       error("ZORVE0142: Non-static member `C.x' can only be accessed through an instance of its containing class",
             {"line 1 char 36 at t.zorv"}) +
           failed(1),
       1},
      {{{"main.zorv", "int a = 1;\n"}, {"m.zorv", "module M {\n  class C {\n    static int x = C.x;\n  }\n}\n"}},
       error("ZORVE0198: Cyclic dependency involving `x'. Cyclic dependency is not allowed for external statements "
             "and static members",
             {"line 3 char 19 at m.zorv"}) +
           failed(1),
       1},
  });
}

TEST(SemanticZorvcGenerics, ErrorsOfTheGenericValidators) {
  expectRuns({
      {{{"t.zorv",
         "class Animal {}\nclass Plant {}\nclass Box<T : Animal> {}\nvoid f(Box<Plant> b) {}\n"
         "class G<U : Animal && Plant> {}\n"}},
       error("ZORVE0233: Cannot instantiate generic type `Box' because generic argument `Plant' does not satisfy "
             "constraint `Animal'",
             {"line 4 char 7 at t.zorv", "line 3 char 10 at t.zorv"}) +
           error("ZORVE0232: Cannot use more than one class in constraints for the same generic parameter in `G', try "
                 "to use interfaces instead",
                 {"line 5 char 8 at t.zorv"}) +
           failed(2),
       1},
      {{{"t.zorv",
         "class Box<T> {\n}\nclass Holder<T> {\n    void make() {\n        auto b = new Box<Box<T>>();\n    }\n}\n"}},
       error("ZORVE0000: Nested generic types with a generic parameter as an argument are not supported yes",
             {"line 5 char 17 at t.zorv"}) +
           failed(1),
       1},
  });
}

// The argument is written with descend, so put, which takes a T, must be refused even for an
// Animal. The call is placed at char 42, the b of b.put(a).
TEST(SemanticZorvcGenerics, CovariantArgumentRefusesAMethodTakingIt) {
  TempDir dir;
  const ZorvcRun run = compile(dir, {{"t.zorv",
                                      "class Animal {}\nclass Box<T> { void put(T v) {} }\n"
                                      "void f(Box<descend Animal> b, Animal a) { b.put(a); }\n"}});
  const std::string out = afterBanner(run.out);
  const std::string message =
      "ZORVE5102: Covariant generic argument `descend Animal' prohibits using method `Box.put' at line 3 char 42 at "
      "t.zorv\n";
  const size_t at = out.find(message);
  // This has to stop the test: adding the message length to npos would wrap round to a small
  // offset, and the next search would start at a meaningless place.
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_NE(out.find("at line 2 char 15 at t.zorv\n", at + message.size()), std::string::npos) << out;
  EXPECT_EQ(run.code, 1);
}

// An empty file is a valid program. Dog satisfies the constraint Animal by deriving from it.
// Box<T> inside a generic class is accepted, which marks the limit of the nested case above: only
// Box<Box<T>> is refused.
TEST(SemanticZorvcGenerics, ProgramsThatCompileSilently) {
  expectRuns({
      {{{"t.zorv", ""}}, OK, 0},
      {{{"t.zorv",
         "class Animal {}\nclass Dog : Animal {}\nclass Box<T : Animal> {}\nauto n = 1;\nBox<Dog> b = new "
         "Box<Dog>();\n"}},
       OK,
       0},
      {{{"t.zorv",
         "class Box<T> {\n}\nclass Holder<T> {\n    void make() {\n        auto b = new Box<T>();\n    }\n}\n"}},
       OK,
       0},
  });
}

}  // namespace
}  // namespace zorv::testing
