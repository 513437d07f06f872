// The initialisation checks run by the compiler on main files: each case lists
// the reports as "code line:char name", in the order of the log.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/driver/Compiler.h"

namespace zorv::compiler {
namespace {

using Reports = std::vector<std::string>;

// The warnings, then the errors, of compiling the files (the first one is the
// main file).
Reports reportsOf(const std::vector<std::string>& sources) {
  // Runs the compiler on small programs and compares what it logs with short report lines. Each
  // test is a table of cases that expectReports passes one by one to reportsOf, which compiles the
  // text with a fresh compiler and flattens its log. Because the entire log is compared, an extra
  // warning, a repeated report or a changed order fails a case just as a missing report does. The
  // codes seen here are 6000 for local variables, 6001 for fields and 6010 for functions whose end
  // can be reached without a value.
  auto compiler = ICompiler::create();
  std::vector<ZorvInputFile> inputs;
  // The position in the list decides the path, so the main file must come first; the others become
  // /file1.zorv, /file2.zorv and so on.
  for (size_t i = 0; i < sources.size(); ++i) {
    inputs.push_back({i == 0 ? "/main.zorv" : "/file" + std::to_string(i) + ".zorv", sources[i], false});
  }
  compiler->parseAndAnalyse(inputs);
  const ErrorLog& log = compiler->getErrorLog();
  Reports reports;
  // Warnings are kept as full text. A case that expects an empty list thus also demands that the
  // program compiles without warnings.
  for (const auto& warning : log.getWarnings()) reports.push_back("warning: " + warning.message);
  for (const auto& error : log.getErrors()) {
    std::ostringstream line;
    line << error.errIdAsStr();
    // Lines count from 1 and columns from 0: in "int a;" on the first line, a is at 1:4. An error
    // with several locations lists each start.
    for (const auto& location : error.locations) line << ' ' << location.start.line << ':' << location.start.column;
    // The name is the first part of the message between a backquote and the next apostrophe, so
    // "6000 2:6 a" does not depend on the wording around it.
    const size_t open = error.message.find('`');
    const size_t close = error.message.find('\'', open);
    if (open != std::string::npos && close != std::string::npos) {
      line << ' ' << error.message.substr(open + 1, close - open - 1);
    } else {
      // A message without a quoted name, such as one from a syntax error in a case, is shown
      // whole, so the mismatch explains itself.
      line << ' ' << error.message;
    }
    reports.push_back(line.str());
  }
  return reports;
}

// An empty expected list means that the source must compile with nothing logged.
struct Case {
  const char* name;
  std::string source;
  Reports expected;
};

// Taking the array by reference lets the compiler deduce N, so a table can grow without a count to
// keep in step.
template <size_t N>
void expectReports(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    // Exceptions come from the library module; the import shares the first line.
    const bool usesExceptions = c.source.find("System.") != std::string::npos;
    // The import goes in front without a line break, so line numbers in the expectations stay
    // those of the case. Columns on the first line shift by 15, so a case that uses System. should
    // place its reports on later lines.
    const std::string source = usesExceptions ? "import System; " + c.source : c.source;
    // Does not stop at a failure, so one run shows each case that differs, with its name and the
    // source as compiled.
    EXPECT_EQ(reportsOf({source}), c.expected) << c.name << "\n" << source;
  }
}

// A report points at the declaration of the variable and not at the read. Leaving the scope of a
// variable that may be unset counts as well: in the case with the break, a is not read at all and
// is still reported.
TEST(LocalVariablesValidator, ReadsAndScopeEnds) {
  // Equal reports that follow each other are logged once. So a + a gives one line, while a + b + a
  // gives a, b, a, and the scope end adds just b, since a was the last one reported. Loops differ
  // by whether the body must run: an assignment in a while body may be skipped, one in a do body
  // may not. A try block can be left before its assignment, so what it sets is not certain after
  // the catch.
  const Case cases[] = {
      {"initialised and read", "void f() {\n  int a = 1;\n  int b = a;\n}\nf();\n", {}},
      {"read before the assignment", "void f() {\n  int a;\n  int b = a;\n  a = 2;\n}\nf();\n", {"6000 2:6 a"}},
      {"the other branch returns",
       "void f(bool c) {\n  int a;\n  if (c) {\n    a = 1;\n  } else {\n    return;\n  }\n  int b = a;\n}\nf(true);\n",
       {"6000 2:6 a"}},
      {"declared in the branch that returns in the other",
       "void f(bool c) {\n  if (c) {\n    int a;\n    a = 1;\n  } else {\n    return;\n  }\n}\nf(true);\n",
       {}},
      {"alternating reads",
       "void f() {\n  int a;\n  int b;\n  int c = a + b + a;\n}\nf();\n",
       {"6000 2:6 a", "6000 3:6 b", "6000 2:6 a", "6000 3:6 b"}},
      {"repeated reads", "void f() {\n  int a;\n  int c = a + a;\n  a = 1;\n}\nf();\n", {"6000 2:6 a"}},
      {"assigned in a while body",
       "void f(bool c) {\n  int a;\n  while (c) {\n    a = 1;\n  }\n  int b = a;\n}\nf(true);\n",
       {"6000 2:6 a"}},
      {"assigned in a do body",
       "void f(bool c) {\n  int a;\n  do {\n    a = 1;\n  } while (c);\n  int b = a;\n}\nf(true);\n",
       {}},
      {"assigned in the try block only",
       "void f() {\n  int a;\n  try {\n    a = 1;\n  } catch (System.Exception e) {\n  }\n  int b = a;\n}\nf();\n",
       {"6000 2:6 a"}},
      {"a break leaves the scope",
       "void f(bool c) {\n  while (c) {\n    int a;\n    if (c) {\n      break;\n    }\n    a = 1;\n  }\n}\nf(true);\n",
       {"6000 3:8 a"}},
      {"top level of the main file", "int a;\nint b = a;\n", {"6000 1:4 a"}},
      {"parameters are not tracked", "void f(int p) {\n  int b = p;\n}\nf(1);\n", {}},
      {"read by a closure in its own initialiser",
       "void f() {\n  int() g = int() { return g(); };\n}\nf();\n",
       {"6000 2:8 g"}},
      {"declared in a case that falls through",
       "void f(int n) {\n  switch (n) {\n    case 1:\n      int a = 1;\n    case 2:\n      n = 2;\n  }\n}\nf(1);\n",
       {"6000 4:10 a"}},
      {"initialised where declared, read after a break in the loop",
       "void f(bool c) {\n  while (c) {\n    int a = 1;\n    if (c) {\n      break;\n    }\n    int b = a;\n  }\n}\n"
       "f(true);\n",
       {}},
      {"a local function called in a deeper scope after a later variable",
       "void f(bool c) {\n  int a = 1;\n  void g() {\n    int b = a;\n  }\n  if (c) {\n    int d = 2;\n    g();\n  "
       "}\n}\n"
       "f(true);\n",
       {}},
      {"a throwing local function called after a later variable",
       "void outer() {\n  void f() {\n    throw new System.Exception(\"x\");\n  }\n  int x = 1;\n  f();\n}\nouter();\n",
       {}},
  };
  // The last two cases call a local function while more variables are in scope than where it was
  // declared: d in one, x in the other. The state of the older variables must survive the way into
  // the function and back, and the newer ones must not be reported.
  expectReports(cases);
}

// A function with a return type is reported if some path reaches its end. A throw ends a path
// without reaching the end, and void functions and constructors are exempt, so their early returns
// need no value.
TEST(LocalVariablesValidator, ReturnValues) {
  // The position is where the function starts, which is 2:12 for the closure after "int() g = ".
  // Functions without a plain name appear as <anonymous> or, for a conversion rule, as C.<export>.
  // Of the two rules in class C, import returns on its one path and stays quiet.
  const Case cases[] = {
      {"both branches return",
       "int f(bool c) {\n  if (c) {\n    return 1;\n  } else {\n    return 2;\n  }\n}\nf(true);\n",
       {}},
      {"void end reachable", "void f(bool c) {\n  if (c) {\n    return;\n  }\n}\nf(true);\n", {}},
      {"every path throws", "int f() {\n  throw new System.Exception(\"x\");\n}\nf();\n", {}},
      {"a while loop may not run", "int f(bool c) {\n  while (c) {\n    return 1;\n  }\n}\nf(true);\n", {"6010 1:0 f"}},
      {"a default case completes the switch",
       "int f(int n) {\n  switch (n) {\n    case 1:\n      return 1;\n    default:\n      return 2;\n  }\n}\nf(1);\n",
       {}},
      {"a method", "class A {\n  int m(bool c) {\n    if (c) {\n      return 1;\n    }\n  }\n}\n", {"6010 2:2 A.m"}},
      {"a conversion rule whose end is reachable",
       "class C {\n  int v = 0;\n  static import(external e) {\n    return new C();\n  }\n  static export(C c) {\n    "
       "if (c.v > 0) {\n"
       "      return 1;\n    }\n  }\n}\n",
       {"6010 6:9 C.<export>"}},
      {"a break leaves the switch",
       "int f(int n) {\n  switch (n) {\n    case 1:\n      break;\n    default:\n      return 2;\n  }\n}\nf(1);\n",
       {"6010 1:0 f"}},
      {"a closure whose end is reachable",
       "int f(bool c) {\n  int() g = int() {\n    if (c) {\n      return 1;\n    }\n  };\n  return g();\n}\nf(true);\n",
       {"6010 2:12 <anonymous>"}},
      {"a declaration after the last return",
       "int f(bool c) {\n  if (c) {\n    return 1;\n  }\n  int() g = int() {\n    return 2;\n  };\n}\nf(true);\n",
       {"6010 1:0 f"}},
      {"a constructor never",
       "class A {\n  A(bool c) {\n    if (c) {\n      return;\n    }\n  }\n}\nnew A(true);\n",
       {}},
  };
  // In the case with the declaration after the last return, the return inside the closure belongs
  // to the closure. It does not complete f, whose end is still reached when c is false.
  expectReports(cases);
}

// A local function that calls itself reads the enclosing variables with what
// holds where it is declared and at each call.
TEST(LocalVariablesValidator, RecursiveLocalFunctions) {
  // In the third case limit is unset where down is declared and is set just before the outer call.
  // The state at the declaration is enough for the report, and the read inside the recursion does
  // not add a second one. The first two cases also need the check to come to an end although the
  // calls form a cycle, once within one function and once across two.
  const Case cases[] = {
      {"self call",
       "void outer() {\n  int limit = 3;\n  void down(int n) {\n    if (n > limit) {\n      return;\n    }\n"
       "    down(n + 1);\n  }\n  down(0);\n}\nouter();\n",
       {}},
      {"a function and the function nested in it calling each other",
       "void outer() {\n  int limit = 3;\n  void down(int n) {\n    void again() {\n      down(n - limit);\n    }\n"
       "    if (n > limit) {\n      throw new System.Exception(\"x\");\n    }\n    again();\n  }\n  "
       "down(0);\n}\nouter();\n",
       {}},
      {"assigned only before a later call",
       "void outer() {\n  int limit;\n  void down(int n) {\n    int m = n + limit;\n    down(m);\n  }\n  limit = 1;\n"
       "  down(0);\n}\nouter();\n",
       {"6000 2:6 limit"}},
  };
  expectReports(cases);
}

// Each constructor is checked by itself, after the field initialisers in the order of declaration.
// An instance field must be set on every path that ends the constructor normally, and must not be
// read before it is set. The name in the report includes the class, as in A.x.
TEST(FieldsValidator, Constructors) {
  // Two constructors that both leave x and y unset give four reports, constructor by constructor.
  // A path that throws needs no fields set, but a read before the throw still counts, and x += 1
  // is such a read. Passing this on as a value counts as a read of the fields not yet set. After
  // this(...) the fields count as set, after super(...) they do not.
  const Case cases[] = {
      {"initialiser in the declaration", "class A {\n  int x = 1;\n  A() {}\n}\nnew A();\n", {}},
      {"initialiser reads a field the constructor assigns",
       "class A {\n  int x;\n  int y = x;\n  A() {\n    x = 1;\n  }\n}\nnew A();\n",
       {"6001 2:6 A.x"}},
      {"no constructor", "class A {\n  int x;\n  int y = 2;\n}\nnew A();\n", {"6001 2:6 A.x"}},
      {"static fields are not instance fields", "class A {\n  static int s = 1;\n}\nnew A();\n", {}},
      {"two constructors, two fields",
       "class A {\n  int x;\n  int y;\n  A() {}\n  A(int v) {}\n}\nnew A();\n",
       {"6001 2:6 A.x", "6001 3:6 A.y", "6001 2:6 A.x", "6001 3:6 A.y"}},
      {"assigned in a while body",
       "class A {\n  int x;\n  A(bool c) {\n    while (c) {\n      x = 1;\n    }\n  }\n}\nnew A(true);\n",
       {"6001 2:6 A.x"}},
      {"assigned after an early return",
       "class A {\n  int x;\n  A(bool c) {\n    if (c) {\n      return;\n    }\n    x = 1;\n  }\n}\nnew A(true);\n",
       {"6001 2:6 A.x"}},
      {"every path throws", "class A {\n  int x;\n  A() {\n    throw new System.Exception(\"no\");\n  }\n}\n", {}},
      {"every path throws after a read",
       "class A {\n  int x;\n  A() {\n    x += 1;\n    throw new System.Exception(\"no\");\n  }\n}\n",
       {"6001 2:6 A.x"}},
      {"assignments of parameters only",
       "class A {\n  int x;\n  int y;\n  A(int v) {\n    this.x = v;\n    y = v * 2;\n  }\n}\nnew A(1);\n",
       {}},
      {"assignments of parameters leave a field out",
       "class A {\n  int x;\n  int y;\n  A(int v) {\n    this.x = v;\n  }\n}\nnew A(1);\n",
       {"6001 3:6 A.y"}},
      {"an assignment reads a field assigned after it",
       "class A {\n  int x;\n  int y;\n  A(int v) {\n    this.y = this.x;\n    this.x = v;\n  }\n}\nnew A(1);\n",
       {"6001 2:6 A.x"}},
      {"plain assignments through this",
       "class A {\n  int x;\n  int y;\n  A() {\n    this.x = 1;\n    y = x;\n  }\n}\nnew A();\n",
       {}},
      {"compound assignment reads",
       "class A {\n  int x;\n  A() {\n    this.x += 1;\n    x = 1;\n  }\n}\nnew A();\n",
       {"6001 2:6 A.x"}},
      {"this(...) initialises every field",
       "class A {\n  int x;\n  A(int v) {\n    x = v;\n  }\n  A() {\n    this(1);\n  }\n}\nnew A();\n",
       {}},
      {"super(...) initialises nothing",
       "class B {\n  B() {}\n}\nclass A : B {\n  int x;\n  A() {\n    super();\n  }\n}\nnew A();\n",
       {"6001 5:6 A.x"}},
      {"this escapes before the assignment",
       "class A {\n  int x;\n  A() {\n    take(this);\n    x = 1;\n  }\n  static void take(A a) {}\n}\nnew A();\n",
       {"6001 2:6 A.x"}},
      {"a method assigns",
       "class A {\n  int x;\n  A() {\n    fill();\n  }\n  void fill() {\n    x = 1;\n  }\n}\nnew A();\n",
       {}},
      {"a method reads before the assignment",
       "class A {\n  int x;\n  int y;\n  A() {\n    y = peek();\n    x = 1;\n  }\n  int peek() {\n    return x;\n  "
       "}\n}\nnew A();\n",
       {"6001 2:6 A.x"}},
      {"a static method has no effect",
       "class A {\n  int x;\n  A() {\n    fill();\n  }\n  static void fill() {}\n}\nnew A();\n",
       {"6001 2:6 A.x"}},
      {"a local initialiser read is not seen",
       "class A {\n  int x;\n  A() {\n    int t = x;\n    x = 1;\n  }\n}\nnew A();\n",
       {}},
      {"every field has an initialiser, one lets this escape",
       "class A {\n  A self = this;\n  int x = 1;\n  A() {}\n}\nnew A();\n",
       {"6001 2:4 A.self", "6001 3:6 A.x"}},
      {"every field has an initialiser, an array element calls a method reading a later field",
       "class A {\n  int[] v = [1, peek()];\n  int x = 1;\n  A() {}\n  int peek() {\n    return x;\n  }\n}\nnew A();\n",
       {"6001 3:6 A.x"}},
      {"every field has an initialiser, one calls a method reading a later field",
       "class A {\n  int y = peek();\n  int x = 1;\n  A() {}\n  int peek() {\n    return x;\n  }\n}\nnew A();\n",
       {"6001 3:6 A.x"}},
      {"classes between functions and statements of the main file",
       "void f() {\n  int z = 1;\n}\nint g = 2;\nclass A {\n  int x;\n  A() {}\n}\nf();\nclass B {\n  int y;\n}\nnew "
       "A();\nnew B();\n",
       {"6001 6:6 A.x", "6001 11:6 B.y"}},
  };
  // Field initialisers follow the same rules. In "A self = this" neither self nor x is set when
  // this is read, so both are reported. A call to peek() in an initialiser is followed into the
  // method, which reads x before its turn has come. The last case checks that statements and
  // functions around the classes do not hide them from the check.
  expectReports(cases);
}

// Calls to methods of the object are followed, so a method that calls itself must neither trap the
// check nor lose what it sets.
TEST(FieldsValidator, RecursiveCalls) {
  // In the first case the innermost call, with n at 0, skips the inner call and sets x, so x is
  // set on return from fill(2). The second differs in one line, x = x + 1: that same innermost
  // call reads x while nothing has set it, and one report follows.
  const Case cases[] = {
      {"a method calling itself",
       "class A {\n  int x;\n  A() {\n    fill(2);\n  }\n  void fill(int n) {\n    if (n > 0) {\n      fill(n - 1);\n  "
       "  }\n"
       "    x = 1;\n  }\n}\nnew A();\n",
       {}},
      {"a method calling itself reads first",
       "class A {\n  int x;\n  A() {\n    fill(2);\n  }\n  void fill(int n) {\n    if (n > 0) {\n      fill(n - 1);\n  "
       "  }\n"
       "    x = x + 1;\n  }\n}\nnew A();\n",
       {"6001 2:6 A.x"}},
      {"a local function calling itself",
       "class A {\n  int x;\n  int y;\n  A() {\n    x = 1;\n    void walk(int n) {\n      if (n > 0) {\n        walk(n "
       "- 1);\n"
       "      }\n      y = x;\n    }\n    walk(3);\n    y = 2;\n  }\n}\nnew A();\n",
       {}},
  };
  // The local function of the last case runs after x = 1, so its read of x through the recursion
  // is fine, and it may assign y before the constructor does.
  expectReports(cases);
}

// Applies the check to static fields, with the static constructor as the body that has to set
// them. Without one, the initialisers in the declarations are what counts. The column 13 is where
// the name stands after "  static int ".
TEST(GlobalVariablesValidator, StaticConstructors) {
  // Unlike an instance field set by a called method, a static field set in a called function is
  // still reported. Reads in called functions do count: get() is called before and after s = 1,
  // and the first call gives the one report. With the early return, t is set on both ways out but
  // s on one, so s alone is reported.
  const Case cases[] = {
      {"initialisers only", "class A {\n  static int s = 1;\n  static int t = 2;\n}\n", {}},
      {"no static constructor", "class A {\n  static int s;\n  static int t;\n}\n", {"6001 2:13 A.s", "6001 3:13 A.t"}},
      {"every field assigned", "class A {\n  static int s;\n  static A() {\n    s = 1;\n  }\n}\n", {}},
      {"assigned in one branch",
       "class A {\n  static int s;\n  static A() {\n    if (A.flag()) {\n      s = 1;\n    }\n  }\n"
       "  static bool flag() {\n    return true;\n  }\n}\n",
       {"6001 2:13 A.s"}},
      {"assigned after an early return",
       "class A {\n  static int s;\n  static int t;\n  static A() {\n    t = 1;\n    if (t > 0) {\n      return;\n    "
       "}\n"
       "    s = 1;\n  }\n}\n",
       {"6001 2:13 A.s"}},
      {"two reads in a row",
       "class A {\n  static int s;\n  static int t;\n  static A() {\n    t = s + s;\n    s = 1;\n  }\n}\n",
       {"6001 2:13 A.s"}},
      {"assigned in a called function",
       "class A {\n  static int s;\n  static A() {\n    setup();\n  }\n  static void setup() {\n    s = 1;\n  }\n}\n",
       {"6001 2:13 A.s"}},
      {"read in a function called from two places",
       "class A {\n  static int s;\n  static int t;\n  static A() {\n    t = get();\n    s = 1;\n    t = get();\n  }\n"
       "  static int get() {\n    return s;\n  }\n}\n",
       {"6001 2:13 A.s"}},
      {"a throw is no exit",
       "class A {\n  static int s;\n  static A() {\n    throw new System.Exception(\"x\");\n  }\n}\n",
       {}},
      {"a local initialiser read is not seen",
       "class A {\n  static int s;\n  static A() {\n    int t = s;\n    s = t;\n  }\n}\n",
       {}},
      {"fields of other classes are not tracked",
       "class B {\n  public static int u = 1;\n}\nclass A {\n  static int s;\n  static A() {\n    s = B.u;\n  }\n}\n",
       {}},
  };
  // In the last case s is assigned from B.u. The report list of A concerns the static fields of A,
  // so reading u there adds nothing.
  expectReports(cases);
}

// The two cases have the same recursive function and differ in whether s = 1 comes before or after
// the call to it.
TEST(GlobalVariablesValidator, RecursiveFunctions) {
  // down(3) reads s at the bottom of the recursion. With s set first, that state must reach the
  // read through the inner calls; with s set afterwards, the read gives a single report, however
  // many calls lead to it.
  const Case cases[] = {
      {"a function calling itself reads an assigned field",
       "class A {\n  static int s;\n  static int t;\n  static A() {\n    s = 1;\n    t = down(3);\n  }\n"
       "  static int down(int n) {\n    if (n > 0) {\n      return down(n - 1);\n    }\n    return s;\n  }\n}\n",
       {}},
      {"a function calling itself reads a field assigned later",
       "class A {\n  static int s;\n  static int t;\n  static A() {\n    t = down(3);\n    s = 1;\n  }\n"
       "  static int down(int n) {\n    if (n > 0) {\n      return down(n - 1);\n    }\n    return s;\n  }\n}\n",
       {"6001 2:13 A.s"}},
  };
  expectReports(cases);
}

// Disabled until semantic analysis records the overriding methods on virtual
// methods: the virtual call in measure() must lead into Square.area, whose body
// is in the graph because of the later direct call, and read count there.
TEST(GlobalVariablesValidator, VirtualCallsLeadIntoOverridersInTheGraph) {
  // The order in the static constructor carries this case. measure() is called before count = 1
  // and the direct call to area() comes after it, so the direct call finds count set and the
  // report can come just from the path through measure().
  const Case cases[] = {
      {"an overrider read through a virtual call",
       "class Shape {\n  virtual int area() {\n    return 0;\n  }\n}\nclass Square : Shape {\n  static int count;\n"
       "  static Square() {\n    Square.measure(new Square());\n    count = 1;\n    (new Square()).area();\n  }\n"
       "  static void measure(Shape s) {\n    s.area();\n  }\n  override int area() {\n    return Square.count;\n  "
       "}\n}\n",
       {"6001 7:13 Square.count"}},
  };
  expectReports(cases);
}

// Calls reportsOf directly, because a Case holds one source and a module file has to come second,
// after a main file. Nothing calls f, yet its body is checked. Its variable v is neither set nor
// read, so the report comes from the end of its scope. Names of fields carry the module as well,
// as in M.A.x.
TEST(InitializationValidator, ModuleFilesAreCheckedFunctionByFunction) {
  // A module file is checked function by function.
  EXPECT_EQ(reportsOf({"int a = 1;\n", "module M {\n  void f() {\n    int v;\n  }\n}\n"}), Reports({"6000 3:8 v"}));
  // Its classes follow module functions and are checked too.
  EXPECT_EQ(
      reportsOf({"int a = 1;\n", "module M {\n  void f() {\n    int z = 1;\n  }\n  class A {\n    int x;\n  }\n}\n"}),
      Reports({"6001 6:8 M.A.x"}));
}

}  // namespace
}  // namespace zorv::compiler
