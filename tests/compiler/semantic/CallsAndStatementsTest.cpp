// this, super, new and constructor calls; catch-clause order; assignment
// targets; function expressions inside constructors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ErrorsOf.h"

namespace zorv::testing {
namespace {

using Case = SemanticCase;

// Each case appends " @ t line:column" to these texts, with lines counted from 1 and columns from
// 0. In "  static void m() { C c = this; }" the word `this` starts at column 26, hence 2:26.
const std::string THIS_OUT_OF_PLACE =
    "E0115 'this' can only be used in external functions and class instance fields, methods, and constructors";
const std::string SUPER_OUT_OF_PLACE =
    "E0120 'super' can only be used inside a subclass instance field, method, or constructor";

// The keyword stands between a backquote and an apostrophe, unlike the plain apostrophes around
// 'this' and 'super' in the two constants above.
std::string onlyInConstructor(const std::string& keyword, const std::string& at) {
  return "E0303 Invocation of another constructor via `" + keyword + "' can be used only in constructor @ " + at;
}
// Stands for a call that is in a constructor but comes too late, while onlyInConstructor stands
// for one that has no constructor directly around it.
std::string notFirst(const std::string& keyword, const std::string& at) {
  return "E0304 Invocation of another constructor via `" + keyword +
         "' must be the first statement in the calling constructor's body @ " + at;
}

// The rejected uses in static methods have twins in instance methods that expect no error, so a
// rule that rejects too much fails here just like one that rejects too little.
TEST(SemanticCalls, ThisAndSuper) {
  const std::vector<Case> cases = {
      {"this in a static method",
       "class C {\n  static void m() { C c = this; }\n}\n",
       {THIS_OUT_OF_PLACE + " @ t 2:26"}},
      {"this in an instance method", "class C {\n  void m() { C c = this; }\n}\n", {}},
      {"this in a static field initialiser", "class C {\n  static C c = this;\n}\n", {THIS_OUT_OF_PLACE + " @ t 2:15"}},
      {"super in a static method",
       "class B {}\nclass C : B {\n  static void m() { B b = super; }\n}\n",
       {SUPER_OUT_OF_PLACE + " @ t 3:26"}},
      {"super in an instance method", "class B {}\nclass C : B {\n  void m() { B b = super; }\n}\n", {}},
  };
  expectErrors(cases, {115, 120});
}

// The location is that of `new` and not of the class name: in `void f() { M.A a = new M.A(); }`
// column 19 is the keyword. The message gives the class with its module, as M.A.
TEST(SemanticCalls, NewExpressions) {
  const std::vector<Case> cases = {
      {"interface",
       "interface I {}\nvoid f() { I i = new I(); }\n",
       {"E0220 Interface `I' cannot be instantiated @ t 2:17"}},
      {"abstract class",
       "abstract class A {}\nvoid f() { A a = new A(); }\n",
       {"E0219 Abstract class `A' cannot be instantiated @ t 2:17"}},
      {"concrete class", "class A {}\nvoid f() { A a = new A(); }\n", {}},
      {"module class named through the module",
       "module M { abstract class A {} }\nvoid f() { M.A a = new M.A(); }\n",
       {"E0219 Abstract class `M.A' cannot be instantiated @ t 2:19"}},
  };
  expectErrors(cases, {219, 220});
}

TEST(SemanticCalls, ConstructorCalls) {
  const std::string base = "class B {\n  B() {}\n  B(int a) {}\n}\n";
  // The two function expression cases check that the constructor context is set aside for the
  // inner body and comes back behind it. Inside f, super(2) gives 303 although a constructor
  // encloses it. Behind f, super(1) gives 304 and not 303, which shows that the pass again knows
  // it is in a constructor.
  const std::vector<Case> cases = {
      {"super first in a constructor", base + "class C : B {\n  C() { super(1); }\n}\n", {}},
      {"this first in a constructor", base + "class C : B {\n  C() { this(1); }\n  C(int a) {}\n}\n", {}},
      {"super second in a constructor",
       base + "class C : B {\n  C() { int a = 1; super(a); }\n}\n",
       {notFirst("super", "t 6:19")}},
      {"this second in a constructor",
       base + "class C : B {\n  C() { int a = 1; this(a); }\n  C(int a) {}\n}\n",
       {notFirst("this", "t 6:19")}},
      {"super in a method",
       base + "class C : B {\n  void m() { super(1); }\n}\n",
       {onlyInConstructor("super", "t 6:13")}},
      {"super in a function expression inside a constructor",
       base + "class C : B {\n  C() {\n    super(1);\n    var f = void () { super(2); };\n  }\n}\n",
       {onlyInConstructor("super", "t 8:22")}},
      {"constructor context back after a function expression",
       base + "class C : B {\n  C() {\n    var f = void () {};\n    super(1);\n  }\n}\n",
       {notFirst("super", "t 8:4")}},
  };
  expectErrors(cases, {303, 304});
}

TEST(SemanticCalls, ArgumentsOfARejectedConstructorCallAreNotAnalysed) {
  // The misplaced call reports, and the name used too early inside it does not.
  SemanticFixture f("class B {\n  B(int a) {}\n}\nclass C : B {\n  void m() { super(later); }\n}\nint later = 1;\n");
  f.analyze();
  // Code 1 is asked for so that its absence counts. `later` is declared after the class, and
  // analysing the argument would add an undeclared-name error, as `g = v` does in
  // AssignmentTargets.
  EXPECT_EQ(errorsOf(f, {1, 303}), std::vector<std::string>{onlyInConstructor("super", "t 5:13")});
}

std::string hidden(const std::string& parent, const std::string& child, const std::string& at) {
  return "E0131 Catch clause will not be executed because it is hidden by the catch clause for `" + parent +
         "'. Try moving the catch clause for `" + parent + "' below the catch clause for `" + child + "' to ensure `" +
         child + "' gets caught @ " + at;
}
// One diagnostic carries the locations of all clauses of the type in source order, so three
// clauses for external give one error with three locations.
std::string duplicate(const std::string& type, const std::string& at) {
  return "E0132 Duplicate 'catch' clause with type `" + type + "' @ " + at;
}
// Ends in "@ " so that a case appends just the location, which is that of the misplaced catch-all
// clause.
const std::string CATCH_ALL_NOT_LAST =
    "E0140 Catch-all clause (...) must be the last 'catch' clause. Try moving the catch-all clause below all other "
    "catch clauses @ ";

TEST(SemanticStatements, CatchClauseOrder) {
  const std::string sub = "import System;\nclass Sub : System.Exception {}\n";
  // Hiding needs both the inheritance and the order: System.Exception in front of Sub is an error,
  // the reverse is not. A type parameter bound by System.Exception does not count as its subclass
  // in either order, yet two clauses for the same T are duplicates, reported as G.T. Two catch-all
  // clauses give one error, for the first, and no duplicate.
  const std::vector<Case> cases = {
      {"base class before its subclass",
       sub + "try {} catch (System.Exception e) {} catch (Sub s) {}\n",
       {hidden("System.Exception", "Sub", "t 3:37, t 3:7")}},
      {"subclass before its base class", sub + "try {} catch (Sub s) {} catch (System.Exception e) {}\n", {}},
      {"one class twice", sub + "try {} catch (Sub a) {} catch (Sub b) {}\n", {duplicate("Sub", "t 3:7, t 3:24")}},
      {"external three times",
       "try {} catch (a) {} catch (b) {} catch (c) {}\n",
       {duplicate("external", "t 1:7, t 1:20, t 1:33")}},
      {"catch-all before a typed clause", "try {} catch (...) {} catch (g) {}\n", {CATCH_ALL_NOT_LAST + "t 1:7"}},
      {"two catch-all clauses", "try {} catch (...) {} catch (...) {}\n", {CATCH_ALL_NOT_LAST + "t 1:7"}},
      {"catch-all last", "try {} catch (e) {} catch (...) {}\n", {}},
      {"only finally", "try {} finally {}\n", {}},
      {"rejected catch type neither hides nor repeats", "try {} catch (int a) {} catch (int b) {}\n", {}},
      {"nested try reported first",
       "try {} catch (a) {\n  try {} catch (...) {} catch (c) {}\n} catch (b) {}\n",
       {CATCH_ALL_NOT_LAST + "t 2:9", duplicate("external", "t 1:7, t 3:2")}},
      {"generic parameter bound by an exception class neither hides nor is hidden",
       "import System;\nclass G<T : System.Exception> {\n  void m() {\n    try {} catch (System.Exception e) {} catch "
       "(T t) {}\n"
       "    try {} catch (T t) {} catch (System.Exception e) {}\n  }\n}\n",
       {}},
      {"generic parameter caught twice",
       "import System;\nclass G<T : System.Exception> {\n  void m() { try {} catch (T a) {} catch (T b) {} }\n}\n",
       {duplicate("G.T", "t 3:20, t 3:35")}},
  };
  // The order of the expected errors matters in the nested case: the inner error at 2:9 comes
  // before the outer duplicate at 1:7, so the outer clauses have to be reported after their
  // bodies.
  expectErrors(cases, {131, 132, 140});
}

// Names clash within one parameter list, and the error then locates both of them, here columns 11
// and 18. A function expression has a scope of its own, so its parameter `a` may repeat the name
// of the enclosing function's parameter.
TEST(SemanticStatements, FormalParameters) {
  const std::vector<Case> cases = {
      {"name declared twice in one list",
       "void f(int a, int a) {}\n",
       {"E0004 Re-declaration of `a' is not allowed @ t 1:11, t 1:18"}},
      {"catch parameter beside a local of another name", "void f() {\n  try {} catch (e) { int a = 1; }\n}\n", {}},
      {"function expression parameter named like the outer one",
       "void f(int a) {\n  var g = void (int a) {};\n}\n",
       {}},
  };
  expectErrors(cases, {4});
}

// `fqn` is the qualified name of the target, such as E.A for an enumerator, and `at` is where the
// target expression starts, not the operator.
std::string illegalAssignment(const std::string& fqn, const std::string& at) {
  return "E0119 Illegal assignment to `" + fqn + "'. Only variables, fields, and setters support assignment @ " + at;
}

TEST(SemanticExpressions, AssignmentTargets) {
  // With a single g the assignment `g = null` is illegal, while with two overloads of g the same
  // statement gives neither of the codes asked for. The last case fixes the order of reports: the
  // target at column 11 is judged before the undeclared v at column 15.
  const std::vector<Case> cases = {
      {"parameter, local, field",
       "class C {\n  int x = 0;\n  void m(int p) { int l = 0; p = 1; l = 2; x = 3; }\n}\n",
       {}},
      {"function", "void g() {}\nvoid f() { g = null; }\n", {illegalAssignment("g", "t 2:11")}},
      {"class", "class C {}\nvoid f() { C = null; }\n", {illegalAssignment("C", "t 2:11")}},
      {"compound assignment to a class", "class C {}\nvoid f() { C += 1; }\n", {illegalAssignment("C", "t 2:11")}},
      {"enumerator", "enum E { A }\nvoid f() { E.A = E.A; }\n", {illegalAssignment("E.A", "t 2:11")}},
      {"external", "external x;\nvoid f() { x = 1; }\n", {illegalAssignment("x", "t 2:11")}},
      {"overloaded function", "void g() {}\nvoid g(int a) {}\nvoid f() { g = null; }\n", {}},
      {"before the operands' errors",
       "void g() {}\nvoid f() { g = v; }\nint v = 1;\n",
       {illegalAssignment("g", "t 2:11"), "E0001 `v' has not been declared @ t 2:15"}},
  };
  expectErrors(cases, {1, 119});
}

}  // namespace
}  // namespace zorv::testing
