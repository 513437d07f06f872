// Names in use: use before declaration, class order, free-function hoisting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SemanticFixture.h"

namespace zorv::testing {
namespace {

using Lines = std::vector<std::string>;

// One program and the name errors it must give. A source passed to the fixture as a plain string
// is reported as file `t', which is why the positions start with that letter.
struct NameCase {
  const char* name;
  const char* source;
  Lines expected;  // errors 0, 1 and 142, in log order
};

// Keeps the lines of three codes and drops the rest, so an empty expectation means no name error,
// not a program without diagnostics. Lines stay in the order of the log, and the comparison
// depends on it.
Lines nameErrors(SemanticFixture& f) {
  Lines found;
  for (const auto& line : f.diagnostics()) {
    if (line.starts_with("E0000 ") || line.starts_with("E0001 ") || line.starts_with("E0142 ")) {
      found.push_back(line);
    }
  }
  return found;
}

// Ends just before the first position, so a case appends `1:0, t 2:0': the call, then the
// declaration, whose file has to be written out again.
const std::string HOISTING = "E0000 Free function hoisting is not supported yet @ t ";

// Order matters at a file root: functions, classes and variables must come before their use, even
// when the use is inside a function body. Functions and classes of a module, and fields named in a
// method body, may come later. Field initialisers run in two groups: a static one cannot name a
// later static field, nor an instance one a later instance field, but an instance initialiser may
// name a later static field. A static initialiser naming an instance member gives E0142, also from
// the second declarator of its statement.
TEST(SemanticNames, UseBeforeDeclaration) {
  const NameCase cases[] = {
      {"top-level function called before its declaration", "g();\nvoid g() {}\n", {HOISTING + "1:0, t 2:0"}},
      {"top-level function called after its declaration", "void g() {}\ng();\n", {}},
      {"module function called before its declaration", "module M {\n  void f() { g(); }\n  void g() {}\n}\n", {}},
      {"class named as a type before its declaration",
       "void f(B b) {}\nclass B {}\n",
       {"E0001 `B' has not been declared @ t 1:7"}},
      {"class named as a value before its declaration",
       "var x = B;\nclass B {}\n",
       {"E0001 `B' has not been declared @ t 1:8"}},
      {"module class named before its declaration", "module M {\n  void f(B b) {}\n  class B {}\n}\n", {}},
      {"local variable used before its declaration",
       "void f() {\n  int a = b;\n  int b = 1;\n}\n",
       {"E0001 `b' has not been declared @ t 2:10"}},
      {"function body naming a later top-level variable",
       "void f() { v; }\nint v = 1;\n",
       {"E0001 `v' has not been declared @ t 1:11"}},
      {"static field initialiser naming a later static field",
       "class A {\n  static int x = y;\n  static int y = 1;\n}\n",
       {"E0001 `y' has not been declared @ t 2:17"}},
      {"static field initialiser naming an earlier static field",
       "class A {\n  static int y = 1;\n  static int x = y;\n}\n",
       {}},
      {"instance field initialiser naming a later static field",
       "class A {\n  int x = y;\n  static int y = 1;\n}\n",
       {}},
      {"instance field initialiser naming a later instance field",
       "class A {\n  int x = y;\n  int y = 1;\n}\n",
       {"E0001 `y' has not been declared @ t 2:10"}},
      {"method body naming a later field", "class A {\n  int f() { return y; }\n  int y = 1;\n}\n", {}},
      {"external initialiser naming a later variable",
       "external e = v;\nint v = 1;\n",
       {"E0001 `v' has not been declared @ t 1:13"}},
      {"static field initialiser naming an instance field",
       "class A {\n  int i = 1;\n  static int s = i;\n}\n",
       {"E0142 Non-static member `A.i' can only be accessed through an instance of its containing class @ t 3:17"}},
      {"later declarator of a static field statement naming an instance field",
       "class A {\n  int i = 1;\n  static int s = 1, t = i;\n}\n",
       {"E0142 Non-static member `A.i' can only be accessed through an instance of its containing class @ t 3:24"}},
      {"static field initialiser calling an instance method",
       "class A {\n  int m() { return 1; }\n  static int s = m();\n}\n",
       {"E0142 Non-static member `A.m' can only be accessed through an instance of its containing class @ t 3:17"}},
      {"instance field initialiser naming an instance method",
       "class A {\n  int m() { return 1; }\n  int i = m();\n}\n",
       {}},
  };
  for (const auto& c : cases) {
    // The rows share one EXPECT_EQ, so the trace is what tells which of them failed.
    SCOPED_TRACE(c.name);
    SemanticFixture f(c.source);
    f.analyze();
    EXPECT_EQ(nameErrors(f), c.expected);
  }
}

// The same call and declaration within one file give E0000, as the first row above shows. Split
// over two files, no E0000 may appear; other codes are not looked at here.
TEST(SemanticNames, FunctionDeclaredLaterInAnotherFileIsNoHoisting) {
  SemanticFixture f({{"t", "g();\n"}, {"u", "void g() {}\n"}});
  f.analyze();
  EXPECT_EQ(f.diagnostics(0), Lines{});
}

// T is used four times and only the static field at 2:9 may be reported. The instance field, the
// return type and the local variable of a method are accepted, so the list must hold exactly one
// line.
TEST(SemanticNames, GenericParameterInStaticFieldOfItsClass) {
  SemanticFixture f("class A<T> {\n  static T s;\n  T i;\n  T m() { T local; return local; }\n}\n");
  f.analyze();
  EXPECT_EQ(f.diagnostics(5061),
            Lines{"E5061 Generic parameters cannot be used in static fields or inside static constructors of generic "
                  "classes @ t 2:9"});
}

}  // namespace
}  // namespace zorv::testing
