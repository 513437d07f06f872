// Member access: static against instance use, chains that stop at a failed
// object, bracket accesses, use before declaration through a dotted name, and
// the verdict of a call that only wraps its last argument.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ErrorsOf.h"

namespace zorv::testing {
namespace {

using Case = SemanticCase;

// Builds the whole E0142 line a case expects. fqn is the member's qualified name, `B.i' for a
// class at the file root and `M.B.y' inside a module. at is the file name followed by line:column,
// with lines counted from one and columns from zero.
std::string nonStatic(const std::string& fqn, const std::string& at) {
  return "E0142 Non-static member `" + fqn + "' can only be accessed through an instance of its containing class @ " +
         at;
}
// E0153 is expected for access through a value: a variable, the result of a call, and also
// `super'. Access through `this' has its own message, built by throughThis.
std::string throughInstance(const std::string& fqn, const std::string& at) {
  return "E0153 Static member `" + fqn +
         "' cannot be accessed by a class instance reference. Try accessing the static member via a reference to "
         "the class directly @ " +
         at;
}
std::string throughThis(const std::string& fqn, const std::string& at) {
  return "E0156 Static member `" + fqn + "' cannot be accessed using the 'this' keyword @ " + at;
}

TEST(SemanticMemberAccess, StaticAndInstanceMembers) {
  const std::string base = "class B {\n  static int s = 1;\n  int i = 2;\n  static void sm() {}\n  void im() {}\n}\n";
  const std::vector<Case> cases = {
      {"instance field through the class", base + "void f() { B.i; }\n", {nonStatic("B.i", "t 7:11")}},
      {"instance method through the class", base + "void f() { B.im(); }\n", {nonStatic("B.im", "t 7:11")}},
      {"static field through the class", base + "void f() { B.s; B.sm(); }\n", {}},
      {"static field through an instance", base + "void f(B b) { b.s; }\n", {throughInstance("B.s", "t 7:14")}},
      {"static method through an instance", base + "void f(B b) { b.sm(); }\n", {throughInstance("B.sm", "t 7:14")}},
      {"static field through this",
       base + "class C : B {\n  void m() { this.s; }\n}\n",
       {throughThis("B.s", "t 8:13")}},
      {"static field through super",
       base + "class C : B {\n  void m() { super.s; }\n}\n",
       {throughInstance("B.s", "t 8:13")}},
      {"instance members through an instance", base + "void f(B b) { b.i; b.im(); }\n", {}},
      {"static initialiser reading an instance field",
       "class C { int x = 1; static int y = C.x; }\n",
       {nonStatic("C.x", "t 1:36")}},
  };
  expectErrors(cases, {142, 153, 156});
}

// Both accesses in `C.d.s' start at the same place, so either error shows 6:20. With d an instance
// field, C.d fails with E0142 and s is not judged. With d static, C.d holds and the static s read
// through it gives E0153. In a bracket access the object is resolved but the index is not: `a[b]'
// with a later b passes, `a[0]' with a later a gives E0001.
TEST(SemanticMemberAccess, ChainsAndBrackets) {
  // For a later class in a module, the kind of member decides the error. A static y read as B.y is
  // undeclared, under the name as written. An instance y, or a static y reached through B.make(),
  // gives E0141 with the qualified name and the places of use and declaration, then E0142 or
  // E0153.
  const std::vector<Case> cases = {
      {"failed inner access hides the outer member",
       "class D {\n  static int s = 1;\n}\nclass C {\n  D? d = null;\n  static void m() { C.d.s; }\n}\n",
       {nonStatic("C.d", "t 6:20")}},
      {"sound inner access, outer member checked",
       "class D {\n  static int s = 1;\n}\nclass C {\n  static D? d = null;\n  static void m() { C.d.s; }\n}\n",
       {throughInstance("D.s", "t 6:20")}},
      {"index expression not analysed", "void f(int[] a) {\n  a[b];\n}\nint b = 0;\n", {}},
      {"object of a bracket access analysed",
       "void f() {\n  a[0];\n}\nint[] a = [1];\n",
       {"E0001 `a' has not been declared @ t 2:2"}},
      {"module static field read through its class before its declaration",
       "module M {\n  class A { static int x = B.y; }\n  class B { static int y = 1; }\n}\n",
       {"E0001 `B.y' has not been declared @ t 2:27"}},
      {"module instance field named through its class before its declaration",
       "module M {\n  class A { static int x = B.y; }\n  class B { int y = 1; }\n}\n",
       {"E0141 `M.B.y' cannot be accessed due to its protection level @ t 2:27, t 3:16", nonStatic("M.B.y", "t 2:27")}},
      {"module static field read through a call result before its declaration",
       "module M {\n  class A { static int x = B.make().y; }\n  class B {\n    static B make() { return new B(); }\n"
       "    static int y = 1;\n  }\n}\n",
       {"E0141 `M.B.y' cannot be accessed due to its protection level @ t 2:27, t 5:15",
        throughInstance("M.B.y", "t 2:27")}},
      {"private field read from another class",
       "class A {\n  private int p = 1;\n}\nvoid f(A a) { a.p; }\n",
       {"E0141 `A.p' cannot be accessed due to its protection level @ t 4:14, t 2:14"}},
  };
  expectErrors(cases, {1, 141, 142, 153, 156});
}

TEST(SemanticMemberAccess, TransparentCallPassesOnItsArgumentsVerdict) {
  // The intrinsic exists in library code. The argument's failure stops the
  // access on the call's result, which would otherwise report 153.
  SemanticFixture f({{"main", "int a = 1;\n"},
                     {"lib",
                      "module L {\n  class D {\n    static int s = 1;\n  }\n  class C {\n    D? d = null;\n"
                      "    static void m() { allow_private(C.d).s; allow_private(D.s); }\n  }\n}\n",
                      true}});
  f.analyze();
  // Column 36 is the argument C.d; the call itself starts at column 22. Comparing the whole list
  // also shows that `.s' on the first call adds no E0153 and that allow_private(D.s), a static
  // field named through its class, reports neither code.
  EXPECT_EQ(errorsOf(f, {142, 153}), std::vector<std::string>{nonStatic("L.C.d", "lib 7:36")});
}

}  // namespace
}  // namespace zorv::testing
