// zorvc run on small programs in an empty directory: the diagnostics of the
// semantic analysis as the user sees them, without colour escapes.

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
// Short names for the shared helpers, bound as references so that no wrappers are needed. The
// expected texts below are put together in report order: one error(...) per diagnostic with its
// message and its places, then failed(n), where n is the number of those diagnostics.
const auto& error = errorLines;
const auto& failed = failedSummary;
const auto& compile = runZorvcOn;

namespace fs = std::filesystem;

// The order of the files matters. The output is looked for under the name of the first one, and
// the trace of a failing case shows the text of the last one, which in the two-file cases is the
// module under test.
struct Case {
  std::vector<File> files;
  // Compared as a whole with everything printed after the banner, so an additional diagnostic, a
  // different order or a shifted column fails the case.
  std::string expected;
};

// Taking the array by reference lets the compiler deduce N, so a test adds a case without passing
// a count. It suits programs that must be rejected, since exit code 1 is fixed here.
template <size_t N>
void expectFailures(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.back().text);
    // A new directory for each case keeps the sources and outputs of one program away from the
    // next.
    TempDir dir;
    const ZorvcRun run = compile(dir, c.files);
    EXPECT_EQ(afterBanner(run.out), c.expected);
    EXPECT_EQ(run.code, 1);
    // The output name is appended to the full source name, so t.zorv gives t.zorv.js and not t.js.
    const fs::path output = dir.path / (c.files.front().name + ".js");
    // A rejected program may leave no output at all or an empty file; both pass. Only an output
    // with content fails, as that would mean code was written despite the errors.
    if (fs::exists(output)) {
      EXPECT_EQ(fs::file_size(output), 0u);
    }
  }
}

// Lines in the places count from 1 and columns from 0: in "class A {}" the name A is at char 6. A
// re-declaration lists the earlier declaration first and the repeated one second, both under a
// single error, so the summary counts 1.
TEST(SemanticZorvc, ErrorsOfTheSemanticAnalysis) {
  const Case cases[] = {
      {{{"t.zorv", "class A {}\nclass A {}\n"}},
       error("ZORVE0004: Re-declaration of `A' is not allowed",
             {"line 1 char 6 at t.zorv", "line 2 char 6 at t.zorv"}) +
           failed(1)},
      {{{"t.zorv", "int a = 1;\nexternal b;\n"}},
       error("ZORVE0003: 'external' statements should appear before all other statements (except 'import' "
             "statements) or inside modules",
             {"line 2 char 0 at t.zorv"}) +
           failed(1)},
      {{{"t.zorv", "final int v = 1;\n"}},
       error("ZORVE0000: Final variables and fields are not supported yet", {"line 1 char 0 at t.zorv"}) + failed(1)},
  };
  expectFailures(cases);
}

TEST(SemanticZorvc, ErrorsOnNamesOfTheSemanticAnalysis) {
  const Case cases[] = {
      {{{"t.zorv", "void f(B b) {}\ng();\nvoid g() {}\nclass B {}\n"}},
       error("ZORVE0001: `B' has not been declared", {"line 1 char 7 at t.zorv"}) +
           error("ZORVE0000: Free function hoisting is not supported yet",
                 {"line 2 char 0 at t.zorv", "line 3 char 0 at t.zorv"}) +
           failed(2)},
      {{{"main.zorv", "int a = 1;\n"}, {"m.zorv", "module M {\n  class C {\n    static int x = x;\n  }\n}\n"}},
       error("ZORVE0198: Cyclic dependency involving `x'. Cyclic dependency is not allowed for external statements "
             "and static members",
             {"line 3 char 19 at m.zorv"}) +
           failed(1)},
  };
  expectFailures(cases);
}

TEST(SemanticZorvc, ModifiersConstructorsAndFunctions) {
  const Case cases[] = {
      {{{"t.zorv", "class A {\n    public public void f() {\n    }\n}\n"}},
       error("ZORVE0138: Duplicate access modifier `public'. Try removing the duplicate",
             {"line 2 char 4 at t.zorv", "line 2 char 11 at t.zorv"}) +
           failed(1)},
      {{{"t.zorv", "public void f() {\n}\nf();\n"}},
       error("ZORVE0126: Access modifier `public' can only be used on class or module members",
             {"line 1 char 0 at t.zorv"}) +
           failed(1)},
      {{{"t.zorv", "abstract class Shape {\n    abstract int area() {\n        return 0;\n    }\n}\n"}},
       error("ZORVE0217: Abstract method `Shape.area' cannot have an implementation", {"line 2 char 4 at t.zorv"}) +
           failed(1)},
      {{{"t.zorv", "class A {\n  A() { this(1); }\n  A(int x) { this(); }\n}\n"}},
       error("ZORVE0305: Recursive constructor call is not allowed",
             {"line 2 char 2 at t.zorv", "line 3 char 2 at t.zorv"}) +
           failed(1)},
      {{{"t.zorv", "class A {\n  A(int x) {}\n  A(int y) {}\n}\n"}},
       error(
           "ZORVE0109: The method signature `A(int y)' conflicts with `A(int x)'. Rename this method or use different "
           "parameter types",
           {"line 3 char 2 at t.zorv", "line 2 char 2 at t.zorv"}) +
           failed(1)},
      {{{"t.zorv", "void f() {\n  void f() {}\n}\n"}},
       error("ZORVE0196: Function overloading is not allowed for functions in different scopes",
             {"line 2 char 2 at t.zorv", "line 1 char 0 at t.zorv"}) +
           failed(1)},
      {{{"main.zorv", "int z = 1;\n"},
        {"lib.zorv",
         "module Lib {\n    class A {\n        public static int a;\n        public static int b = a;\n        static "
         "A() {\n"
         "            a = b;\n        }\n    }\n}\n"}},
       error("ZORVE0198: Cyclic dependency involving `static constructor of Lib.A'. Cyclic dependency is not allowed "
             "for external statements and static members",
             {"line 5 char 15 at lib.zorv"}) +
           failed(1)},
  };
  expectFailures(cases);
}

// An accepted program next to the rejected ones: a static method may create its own class without
// a declared constructor, and the private field is used from inside the class.
TEST(SemanticZorvc, ClassWithPrivateFieldAndStaticFactoryCompiles) {
  TempDir dir;
  const ZorvcRun run = compile(dir, {{"t.zorv",
                                      "class Counter {\n    private int count = 0;\n"
                                      "    public static Counter make() { return new Counter(); }\n"
                                      "    public int next() { count++; return count; }\n}\n"
                                      "Counter c = Counter.make();\n"}});
  // The text after the banner must be just this summary, so a warning would fail the test as well
  // as an error.
  EXPECT_EQ(afterBanner(run.out), " OK  (0) errors and (0) warnings\n");
  EXPECT_EQ(run.code, 0);
}

// This message holds the path of the temporary directory, which changes from run to run, so the
// output is searched for pieces instead of being compared as a whole.
TEST(SemanticZorvc, ModuleFileWithAStatementNamesItsAbsolutePath) {
  TempDir dir;
  const ZorvcRun run = compile(dir, {{"main.zorv", "int a = 1;\n"}, {"lib.zorv", "module M {}\nint z = 2;\n"}});
  const std::string out = withoutEscapes(run.out);
  // canonical needs an existing path, so it is asked only after the run has lib.zorv in the
  // directory. It also resolves symbolic links, which matters where the temporary directory is
  // reached through one.
  const std::string path = fs::canonical(dir.path / "lib.zorv").string();
  // The match stops at "can only contain", so the list of permitted statements that follows in the
  // message is not pinned here.
  EXPECT_NE(out.find("ZORVE0106: Invalid module at path `" + path + "'. Module program body can only contain"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("at line 2 char 0 at lib.zorv"), std::string::npos) << out;
  EXPECT_EQ(run.code, 1);
}

// The accepted counterpart of the cyclic cases: y reads x, but x depends on nothing, so the
// initialisers have an order.
TEST(SemanticZorvc, StaticFieldsInOrderCompile) {
  TempDir dir;
  const ZorvcRun run =
      compile(dir, {{"main.zorv", "int a = 1;\n"},
                    {"m.zorv", "module M {\n  class C {\n    static int x = 1;\n    static int y = x;\n  }\n}\n"}});
  EXPECT_EQ(afterBanner(run.out), " OK  (0) errors and (0) warnings\n");
  EXPECT_EQ(run.code, 0);
}

// Cyclic inheritance is placed at the base names, B at char 12 and A at char 12, not at the
// classes. In the second case K receives I<int> through J and I<string> directly, so the clash is
// found across inherited interfaces. The last two cases are opposites: redefining a virtual method
// without a modifier, and overriding one that is not virtual. Both list the method of the derived
// class first.
TEST(SemanticZorvc, ErrorsOfTheClassHierarchyChecks) {
  const Case cases[] = {
      {{{"main.zorv", "int a = 1;\n"}, {"lib.zorv", "module M {\n  class A : B {}\n  class B : A {}\n}\n"}},
       error("ZORVE0164: Cyclic inheritance is not allowed",
             {"line 2 char 12 at lib.zorv", "line 3 char 12 at lib.zorv"}) +
           failed(1)},
      {{{"t.zorv", "interface I<T> {}\ninterface J : I<int> {}\ninterface K : J, I<string> {}\n"}},
       error("ZORVE7003: Only classes can implement the same interface twice with different generic arguments",
             {"line 3 char 0 at t.zorv"}) +
           failed(1)},
      {{{"t.zorv", "abstract class Base {\n    abstract int size();\n}\nclass Impl : Base {\n}\n"}},
       error("ZORVE0174: `Impl' needs to implement method `int Base.size()'",
             {"line 4 char 0 at t.zorv", "line 2 char 13 at t.zorv"}) +
           failed(1)},
      {{{"t.zorv",
         "class A {\n    virtual int f() {\n        return 1;\n    }\n}\nclass B : A {\n    int f() {\n        return "
         "2;\n    }\n}\n"}},
       error("ZORVE0250: `int B.f()' conflicts with virtual `int A.f()'. Try to rename or apply the 'final', "
             "'override', or 'overwrite' modifier",
             {"line 7 char 4 at t.zorv", "line 2 char 4 at t.zorv"}) +
           failed(1)},
      {{{"t.zorv",
         "class A {\n    int f() {\n        return 1;\n    }\n}\nclass B : A {\n    override int f() {\n        "
         "return 2;\n    }\n}\n"}},
       error("ZORVE0212: Non-virtual method `A.f' cannot be overridden",
             {"line 7 char 4 at t.zorv", "line 2 char 4 at t.zorv"}) +
           failed(1)},
  };
  expectFailures(cases);
}

// The accepted form of the two override errors above: the base method is virtual and the derived
// one says override. The last statement also needs a Square to be assignable to a Shape.
TEST(SemanticZorvc, OverrideOfAVirtualMethodCompiles) {
  TempDir dir;
  const ZorvcRun run = compile(dir, {{"t.zorv",
                                      "class Shape {\npublic virtual int area() { return 0; }\n}\nclass Square : Shape "
                                      "{\npublic override int area() { return 4; }\n}\nShape s = new Square();\n"}});
  EXPECT_EQ(afterBanner(run.out), " OK  (0) errors and (0) warnings\n");
  EXPECT_EQ(run.code, 0);
}

}  // namespace
}  // namespace zorv::testing
