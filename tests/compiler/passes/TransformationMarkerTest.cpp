// The marks that the transformation marker leaves for the main lowering: which
// constructors, methods and fake constructors keep `this` in a variable for the
// closures and nested functions that use it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/LoweringHarness.h"

namespace zorv::testing {
namespace {

using namespace parser;
namespace ta = compiler::transformation_annotation;

// The marked declarations of the main program in walk order: methods by name,
// constructors as "constructor", fake constructors as "fake C" after their class.
std::string marked(LoweringHarness& harness) {
  // Stays empty when nothing is marked, which is what rows with an empty expectation compare
  // against.
  std::string text;
  // Puts a space before each name but the first, so the result has no space at either end.
  auto add = [&](const std::string& name) { text += (text.empty() ? "" : " ") + name; };
  Program* program = harness.program();
  std::vector<FunctionDeclaration*> fakes;
  // The fake constructors are collected first because they are function declarations themselves.
  // The walk below needs the list to leave them out, or a marked one that it meets would be listed
  // under its function name as well. A class without one adds a null, which matches no node.
  for (auto* declaration : nodesOf<ClassDeclaration>(program)) {
    fakes.push_back(compiler::annotation::getFakeConstructor(declaration));
  }
  for (Node* node : allNodes(program)) {
    if (isa<ConstructorDeclaration>(node)) {
      // The node is cast down to its concrete type and then up to Declaration, so that the
      // annotation is asked for with a Declaration pointer.
      if (ta::isVarKeepingThisForClosureRequired(static_cast<Declaration*>(static_cast<ConstructorDeclaration*>(node))))
        add("constructor");
    } else if (isa<FunctionDeclaration>(node)) {
      auto* function = static_cast<FunctionDeclaration*>(node);
      const bool fake = std::find(fakes.begin(), fakes.end(), function) != fakes.end();
      // This tests the function declarations the walk meets, not just methods. An expected "m" for
      // a method with a nested function `inner` therefore also says that `inner` itself carries no
      // mark.
      if (!fake && ta::isVarKeepingThisForClosureRequired(function)) add(nameOf(function));
    }
  }
  // A second pass over the classes puts the marked fake constructors behind all methods and
  // constructors, in class order. The null check is needed because a class may have none.
  for (auto* declaration : nodesOf<ClassDeclaration>(program)) {
    FunctionDeclaration* fake = compiler::annotation::getFakeConstructor(declaration);
    if (fake != nullptr && ta::isVarKeepingThisForClosureRequired(fake)) add("fake " + nameOf(declaration));
  }
  return text;
}

// One row of the table: a label in words, the whole source to compile, and the text that marked()
// has to return for it.
struct MarkRow {
  const char* what;
  const char* text;
  const char* marked;
};

// GoogleTest finds this function by argument lookup, so it has to stay in the namespace of
// MarkRow. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const MarkRow& row, std::ostream* out) { *out << row.what; }

// Adds no state. Each row builds its own harness in the test body.
class TransformationMarks : public ::testing::TestWithParam<MarkRow> {};

// Runs the lowering up to and including the marker step, then reads the marks from the same tree.
// The comparison is exact, so a mark too many fails a row just as a missing one does.
TEST_P(TransformationMarks, AreReadAfterThePass) {
  const MarkRow& row = GetParam();
  LoweringHarness harness(row.text);
  harness.runThrough("transformation marks");
  EXPECT_EQ(marked(harness), row.marked) << row.text;
}

// Many rows come in pairs that differ in one point. `return this.f;` marks m because the method
// reference leaves as a value, while `this.f();` marks nothing. In the same way `(T) o` in a
// function expression marks m when T belongs to the class, but not when the cast stands in the
// method itself, when the parameter is the method's own, or when the enclosing member is static, a
// constructor or a field initialiser. A use of `this` in a field initialiser's closure is reported
// as "fake C", since no method holds it. When adding a rule, add its unmarked partner too.
const MarkRow MARK_ROWS[] = {
    {"this used only directly", "class C { int n = 1; int get() { return this.n + n; } }", ""},
    {"function expression returning a field of this",
     "class C { int n = 1; int() m() { return int() { return this.n; }; } }", "m"},
    {"implicit this in a function expression",
     "class C { int n = 5; int(int) adder() { return int(int k) { return n + k; }; } }", "adder"},
    {"nested free function using this",
     "class C { int n = 1; int m() { int inner() { return this.n; } return inner(); } }", "m"},
    {"method reference on this used as a value", "class C { void f() {} void() m() { return this.f; } }", "m"},
    {"method reference called directly", "class C { void f() {} void m() { this.f(); } }", ""},
    {"method reference on a field of this used as a value",
     "class D { void f() {} } class C { D d = new D(); void() m() { return this.d.f; } }", "m"},
    {"method reference on a field of this called directly",
     "class D { void f() {} } class C { D d = new D(); void m() { this.d.f(); } }", ""},
    {"function expression in a constructor",
     "class C { int n; C() { this.n = 1; int() g = int() { return this.n; }; } }", "constructor"},
    {"only the method holding the closure",
     "class C { int n = 1; int a() { return this.n; } int() b() { return int() { return this.n; }; } }", "b"},
    {"instance field initialiser", "class C { int n = 1; int() h = int() { return this.n; }; }", "fake C"},
    {"function expression without this", "class C { int n = 1; int() m() { return int() { return 2; }; } }", ""},
    {"top-level function expression", "var f = function() { return this; };", ""},
    {"top-level free function holding a function expression", "void top() { var g = function() { return this; }; }",
     ""},
    {"down-cast to the class's parameter in a function expression",
     "import System;\nclass C<T> { T[] m(Object[] xs) { T[] out = []; xs.forEach(void(Object o) { out.push((T) o); }); "
     "return out; } }",
     "m"},
    {"instanceof the class's parameter in a function expression",
     "import System;\nclass C<T> { bool() m(Object o) { return bool() { return o instanceof T; }; } }", "m"},
    {"down-cast to the class's parameter in a nested free function",
     "import System;\nclass C<T> { T m(Object o) { T inner() { return (T) o; } return inner(); } }", "m"},
    {"down-cast to the class's parameter in the method itself",
     "import System;\nclass C<T> { T m(Object o) { return (T) o; } }", ""},
    {"down-cast to the method's own parameter in a function expression",
     "import System;\nclass C { U() m<U>(Object o) { return U() { return (U) o; }; } }", ""},
    {"down-cast to the class's parameter in a function expression of a constructor",
     "import System;\nclass C<T> { T() f; C(Object o) { f = T() { return (T) o; }; } }", ""},
    {"down-cast to the class's parameter in a function expression of a field initialiser",
     "import System;\nclass C<T> { T() f = T() { return (T) new Object(); }; }", ""},
    {"down-cast to the class's parameter in a function expression of a static method",
     "import System;\nclass C<T> { static T() s(Object o) { return T() { return (T) o; }; } }", ""},
    {"new of the class with its parameter in a function expression",
     "class C<T> { T v; C(T v) { this.v = v; } C<T>() m(T x) { return C<T>() { return new C<T>(x); }; } }", "m"},
    {"new of the class with a class argument in a function expression",
     "class D { }\nclass C<T> { C<D>() m() { return C<D>() { return new C<D>(); }; } }", ""},
    {"instanceof a generic instance with the class's parameter in a function expression",
     "import System;\nclass C<T> { bool() m(Object o) { return bool() { return o instanceof C<T>; }; } }", "m"},
    {"down-cast to a generic instance with the class's parameter in a function expression",
     "import System;\nclass C<T> { C<T>() m(Object o) { return C<T>() { return (C<T>) o; }; } }", "m"},
    {"generic call with the class's parameter as type argument in a function expression",
     "U pick<U>(U u) { return u; }\nclass C<T> { T() m(T x) { return T() { return pick<T>(x); }; } }", "m"},
    {"generic call with the class's parameter as type argument in a nested free function",
     "U pick<U>(U u) { return u; }\nclass C<T> { T m(T x) { T inner() { return pick<T>(x); } return inner(); } }", "m"},
    {"generic call with the class's parameter as type argument in the method itself",
     "U pick<U>(U u) { return u; }\nclass C<T> { T m(T x) { return pick<T>(x); } }", ""},
    {"generic call with an inferred class argument in a function expression",
     "class D { }\nU pick<U>(U u) { return u; }\nclass C<T> { D() m() { return D() { return pick(new D()); }; } }", ""},
    {"unqualified call of the class's static method in a function expression",
     "class C<T> { static int s() { return 1; } int() m() { return int() { return s(); }; } }", "m"},
    {"static method of the class called with the class's parameter in a function expression",
     "class C<T> { static int s() { return 1; } int() m() { return int() { return C<T>.s(); }; } }", "m"},
    {"toString of a value of an unconstrained parameter in a function expression",
     "class C<T> { string() m(T x) { return string() { return x.toString(); }; } }", "m"},
    {"toString of a value of a class-constrained parameter in a function expression",
     "import System;\nclass C<T : Object> { string() m(T x) { return string() { return x.toString(); }; } }", ""},
    {"method reference on this passed as an argument",
     "void take(void() g) { g(); }\nclass C { void f() {} void m() { take(this.f); } }", "m"},
    {"method reference on this deep in an expression of a constructor",
     "class C { int n = 0; void f() {} C(bool b) { void()? g = b ? this.f : null; this.n = 1; } }", "constructor"},
    {"method reference on this in an instance field initialiser", "class C { void f() {} void() h = this.f; }",
     "fake C"},
    {"method reference on another object only", "class D { void f() {} } class C { void() m(D d) { return d.f; } }",
     ""},
    {"called method references beside a method reference of another method",
     "class C { void f() {} void a() { this.f(); this.f(); } void() b() { return this.f; } }", "b"},
    {"static method reference", "class C { static void s() {} void() m() { return C.s; } }", ""},
};

// No name generator is given, so GoogleTest numbers the tests by row. The labels have spaces and
// apostrophes, which test names do not allow. Adding a row at the end keeps the numbers of the
// others.
INSTANTIATE_TEST_SUITE_P(Rows, TransformationMarks, ::testing::ValuesIn(MARK_ROWS));

// Only a `this` of the class's own type is rebound; one typed external is left to
// whatever the call supplies.
TEST(TransformationMarksExternalThis, NeverMarks) {
  // The closure's only statement reads `this`, and C declares no constructor or field closure, so
  // m is the only candidate for a mark.
  LoweringHarness harness("class C { int n = 1; void() m() { return void() { C t = this; }; } }");
  auto thisNodes = nodesOf<ThisExpression>(harness.program());
  // The callback below changes just the first node. A second `this` would keep its class type and
  // could mark m on its own.
  ASSERT_EQ(thisNodes.size(), 1u);
  // The type is set right before the marker step, after the earlier steps have run, so they cannot
  // replace it. The node was looked up before the run, so those steps have to keep that same node
  // in the tree for the change to reach the marker.
  harness.beforeStep("transformation marks",
                     [&] { compiler::global_annotation::insertType(thisNodes.front(), compiler::Types::EXTERNAL()); });
  harness.runThrough("transformation marks");
  EXPECT_EQ(marked(harness), "");
}

// The counterpart of the test above, with the same source and no change of type. It shows that the
// empty result there comes from the external type and not from a source that would never be
// marked. Keep the two sources equal, or the comparison loses its meaning.
TEST(TransformationMarksExternalThis, TheSameMethodIsMarkedWithItsClassType) {
  LoweringHarness harness("class C { int n = 1; void() m() { return void() { C t = this; }; } }");
  harness.runThrough("transformation marks");
  EXPECT_EQ(marked(harness), "m");
}

}  // namespace
}  // namespace zorv::testing
