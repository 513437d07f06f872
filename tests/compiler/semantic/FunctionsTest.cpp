// Constructors and functions: static constructors and the list the driver
// hands to dead-code elimination, equal overloads, this(...) cycles, the base
// constructor's access, properties, conditionally inlined intrinsics and
// overloading across scopes.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/LocatedDiagnostics.h"
#include "support/SemanticFixture.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

using Lines = std::vector<std::string>;

struct Case {
  const char* name;
  const char* source;
  Lines expected;
};

// Takes the array by reference so that N is deduced and the loop knows its length. A fresh fixture
// per case keeps declarations of one source out of the next. The expected list is compared in
// order and holds just the given codes, so an empty list says that none of these codes was
// reported, not that the source has no errors at all.
template <size_t N>
void expectLocated(const Case (&cases)[N], const std::set<uint32_t>& codes) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SemanticFixture f(c.source);
    f.analyze();
    EXPECT_EQ(locatedErrors(f.front.log(), codes), c.expected);
  }
}

// Keeps the entries whose qualified name starts with "Lib." and drops others, such as those of
// other modules. A test that uses this must therefore put its classes into a module named Lib, and
// must call it after analyze().
std::vector<std::string> userStaticConstructors(const SemanticFixture& f) {
  std::vector<std::string> found;
  for (symbol_table::Symbol* symbol : f.staticConstructors) {
    if (symbol->fqn.starts_with("Lib.")) found.push_back(symbol->fqn);
  }
  return found;
}

// Serves as a probe. A body that declares q twice gives this error if it is analysed, so the
// absence of the error shows that the body was skipped.
const std::string E4 = "E0004 Re-declaration of `q' is not allowed";

// Locations here are ranges whose end column is exclusive: `public` fills columns 2 to 7 and is
// given as 2:2-2:8. The modifier is reported before the parameters, and E0004 from the body comes
// last.
TEST(StaticConstructors, AccessModifierAndParametersBothReportedAndTheBodyStillAnalysed) {
  SemanticFixture f("class A {\n  public static A(int x) { int q = 1; int q = 2; }\n}\n");
  f.analyze();
  EXPECT_EQ(locatedErrors(f.front.log(), {4, 187, 188}),
            (Lines{"E0188 Static constructor defined for class `A' cannot have an access modifier @ 2:2-2:8",
                   "E0187 Static constructor defined for class `A' cannot contain parameters @ 2:2-2:50",
                   E4 + " @ 2:31-2:32, 2:42-2:43"}));
}

TEST(StaticConstructors, AccessModifierLocatedAtTheOneWrittenLast) {
  // With `public` at column 2 and `private` at column 16, the expected range 2:16-2:23 belongs to
  // `private`.
  SemanticFixture f("class A {\n  public static private A() {}\n}\n");
  f.analyze();
  EXPECT_EQ(locatedErrors(f.front.log(), {188}),
            Lines{"E0188 Static constructor defined for class `A' cannot have an access modifier @ 2:16-2:23"});
}

TEST(StaticConstructors, OnlyASingleOneInAModuleEntersTheList) {
  struct ListCase {
    const char* name;
    const char* library;
    Lines errors;
    Lines listed;
  };
  const std::string e186 =
      "E0186 More than one static constructor defined for class `Lib.A'. Only one static constructor is allowed @ ";
  // Too many static constructors take all of them off the list, while a forbidden access modifier
  // is an error that leaves the constructor listed. The three constructors share one diagnostic
  // with three ranges, not one for each repeat.
  const ListCase cases[] = {
      {"single", "module Lib {\n  class A {\n    static A() {}\n  }\n}\n", {}, {"Lib.A.<this-static>"}},
      {"three: one error by the first, none listed",
       "module Lib {\n  class A {\n    static A() {}\n    static A() {}\n    static A() {}\n  }\n}\n",
       {e186 + "lib 3:4-3:17, lib 4:4-4:17, lib 5:4-5:17"},
       {}},
      {"with an access modifier it is still listed",
       "module Lib {\n  class A {\n    public static A() {}\n  }\n}\n",
       {"E0188 Static constructor defined for class `Lib.A' cannot have an access modifier @ lib 3:4-3:10"},
       {"Lib.A.<this-static>"}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    SemanticFixture f({{"main", "int z = 1;\n"}, {"lib", c.library}});
    f.analyze();
    EXPECT_EQ(locatedErrors(f.front.log(), {186, 188}), c.errors);
    EXPECT_EQ(userStaticConstructors(f), c.listed);
  }
}

TEST(StaticConstructors, OutsideModulesNeitherListedNorInTheGraph) {
  SemanticFixture f("class A {\n  static int a = 1;\n  static A() { a = 2; }\n}\n");
  f.analyze();
  EXPECT_EQ(locatedErrors(f.front.log(), {}), Lines{});
  EXPECT_TRUE(f.staticConstructors.empty() || userStaticConstructors(f).empty());
  // Searches for the marker as a part of the name, so it would catch the static constructor of any
  // user class, and prints the node if it does.
  for (const std::string& node : f.userNodes()) EXPECT_EQ(node.find("<this-static>"), std::string::npos) << node;
}

TEST(StaticConstructors, SingleOneInAModuleDependsOnItsClassAndWhatItUses) {
  SemanticFixture f({{"main", "int z = 1;\n"},
                     {"lib",
                      "module Lib {\n  class B {\n    public static int b = 1;\n  }\n  class A {\n"
                      "    static int a = 0;\n    static A() { a = B.b; }\n  }\n}\n"}});
  f.analyze();
  EXPECT_EQ(locatedErrors(f.front.log(), {}), Lines{});
  const Lines edges = f.userEdges();
  // The first edge ties the constructor to its own class, and the second comes from its body,
  // where `a = B.b` reads a field of another class. Other edges may exist, since just these two
  // are looked up.
  for (const char* edge : {"Lib.A -> Lib.A.<this-static>", "Lib.B.b -> Lib.A.<this-static>"}) {
    EXPECT_NE(std::find(edges.begin(), edges.end(), edge), edges.end()) << edge;
  }
}

TEST(InstanceConstructors, EqualParameterTypesAndThisCycles) {
  const std::string e109 =
      "E0109 The method signature `@1' conflicts with `@2'. Rename this method or use different parameter types @ ";
  // Fills a copy of the text for each call. The first signature is that of the later constructor,
  // which gets the blame, and `at` lists the two ranges in the same order.
  const auto conflict = [&](const std::string& first, const std::string& second, const std::string& at) {
    std::string text = e109;
    text.replace(text.find("@1"), 2, first);
    text.replace(text.find("@2"), 2, second);
    return text + at;
  };
  // In the first case the missing E0004 shows that the body of the repeated constructor was
  // skipped; the case with different parameter types uses the same body and does report it. A
  // third equal constructor is matched against the first, A(int x), and not against its direct
  // predecessor. A cycle of this(...) calls gives one error that lists each constructor on it in
  // source order, and a chain that reaches a constructor without such a call is fine.
  const Case cases[] = {
      {"the later one reports and its body is skipped",
       "class A {\n  A(int x) {}\n  A(int y) { int q = 1; int q = 2; }\n}\n",
       {conflict("A(int y)", "A(int x)", "3:2-3:36, 2:2-2:13")}},
      {"a third one reports against one earlier",
       "class A {\n  A(int x) {}\n  A(int y) {}\n  A(int z) {}\n}\n",
       {conflict("A(int y)", "A(int x)", "3:2-3:13, 2:2-2:13"),
        conflict("A(int z)", "A(int x)", "4:2-4:13, 2:2-2:13")}},
      {"different parameter types",
       "class A {\n  A(int x) {}\n  A(string y) { int q = 1; int q = 2; }\n}\n",
       {E4 + " @ 3:20-3:21, 3:31-3:32"}},
      {"two constructors calling each other",
       "class A {\n  A() { this(1); }\n  A(int x) { this(); }\n}\n",
       {"E0305 Recursive constructor call is not allowed @ 2:2-2:18, 3:2-3:22"}},
      {"a chain of three",
       "class A {\n  A() { this(1); }\n  A(int x) { this(\"s\"); }\n  A(string s) { this(); }\n}\n",
       {"E0305 Recursive constructor call is not allowed @ 2:2-2:18, 3:2-3:25, 4:2-4:25"}},
      {"a chain that ends", "class A {\n  A() { this(1); }\n  A(int x) {}\n}\n", {}},
  };
  expectLocated(cases, {4, 109, 305});
}

TEST(InstanceConstructors, PrivateBaseConstructorCalledBySuper) {
  SemanticFixture f(
      "class A {\n  private A() {}\n}\nclass B : A {\n  B() { super(); }\n}\nclass C : A {\n  C() {}\n}\n");
  f.analyze();
  const std::string e208 = "E0208 Constructor `A()' of class `A' cannot be called due to its protection level @ ";
  // B calls the base constructor explicitly, so its error is at `super()`, 5:8-5:15. C contains no
  // such call, but its constructor still runs A(), and the error then goes to the base class name
  // in the class header, 7:10-7:11. Both add the range of the private constructor.
  EXPECT_EQ(locatedErrors(f.front.log(), {208}), (Lines{e208 + "5:8-5:15, 2:10-2:16", e208 + "7:10-7:11, 2:10-2:16"}));
}

TEST(Functions, OverloadsWithEqualParameters) {
  // Equality looks at the parameter types and at whether a parameter is variadic: `int[] a` and
  // `...int a` can stand side by side. Parameter names and the return type are ignored, though the
  // message prints both. In the first case the doubled q goes unreported, so the body of a
  // conflicting overload is skipped.
  const Case cases[] = {
      {"return types do not count",
       "class A {\n  void f(int a) {}\n  int f(int b) { int q = 1; int q = 2; return 1; }\n}\n",
       {"E0109 The method signature `int A.f(int b)' conflicts with `void A.f(int a)'. Rename this method or use "
        "different parameter types @ 3:2-3:50, 2:2-2:18"}},
      {"variadic differs", "class A {\n  void f(int[] a) {}\n  void f(...int a) {}\n}\n", {}},
      {"each repeat reports against the first of its signature, among others",
       "class A {\n  void f(int a) {}\n  void f(string s) {}\n  void f(int b) {}\n  void f(string t) {}\n"
       "  void f(int c) {}\n}\n",
       {"E0109 The method signature `void A.f(int b)' conflicts with `void A.f(int a)'. Rename this method or use "
        "different parameter types @ 4:2-4:18, 2:2-2:18",
        "E0109 The method signature `void A.f(string t)' conflicts with `void A.f(string s)'. Rename this method or "
        "use different parameter types @ 5:2-5:21, 3:2-3:21",
        "E0109 The method signature `void A.f(int c)' conflicts with `void A.f(int a)'. Rename this method or use "
        "different parameter types @ 6:2-6:18, 2:2-2:18"}},
      {"a method named like its class",
       "class A {\n  void A() {}\n}\n",
       {"E0209 Method cannot have the same name as class or interface @ 2:2-2:13"}},
  };
  expectLocated(cases, {4, 109, 209});
}

TEST(Functions, Properties) {
  // Where the range starts differs from rule to rule: the variadic setter is located from its
  // return type at column 11, while the other errors start at the word `property` or at the
  // method, column 2. A pair of accessors is listed in source order, but a method that overloads a
  // property comes before the property it clashes with, even though it is written later.
  const Case cases[] = {
      {"two parameters",
       "class A {\n  property int v(int a, int b) { return 1; }\n}\n",
       {"E0146 Too many parameters. 'property' expects either no parameters to define a getter or one parameter to "
        "define a setter @ 2:2-2:44"}},
      {"variadic setter",
       "class A {\n  property void v(...int a) {}\n}\n",
       {"E0154 Setters cannot have variadic parameters @ 2:11-2:30"}},
      {"setter returning a value",
       "class A {\n  property int v(int a) { return a; }\n}\n",
       {"E0210 Setter return type must be 'void' @ 2:2-2:37"}},
      {"getter and setter of one type",
       "class A {\n  property int v() { return 1; }\n  property void v(int a) {}\n}\n",
       {}},
      {"setter type differing from the getter's",
       "class A {\n  property int v() { return 1; }\n  property void v(string s) {}\n}\n",
       {"E0229 Getter return type must match setter parameter type for property `A.v' @ 2:2-2:32, 3:2-3:30"}},
      {"two setters without getter: one entry",
       "class A {\n  property void v(int a) {}\n  property void v(string s) {}\n}\n",
       {"E0000 Overloaded setters are not implemented yet @ 2:2-2:27, 3:2-3:30"}},
      {"a method overloading a property",
       "class A {\n  property int v() { return 1; }\n  void v(int a, int b) {}\n}\n",
       {"E0199 `A.v' defined as 'property' cannot be overloaded as a non-'property' method @ 3:2-3:25, 2:2-2:32"}},
  };
  expectLocated(cases, {0, 146, 154, 199, 210, 229});
}

TEST(Functions, OverloadingAcrossScopes) {
  const std::string e196 = "E0196 Function overloading is not allowed for functions in different scopes @ ";
  // Parameter types play no part here, as a nested function clashes by name alone. The search goes
  // outwards to the file and also finds functions declared further down: the f in the block is
  // reported once against the enclosing f at 1:0 and once against f(string s) at 6:0. Overloads in
  // one and the same scope are not concerned.
  const Case cases[] = {
      {"nested in a top-level function", "void f() {\n  void f() {}\n}\n", {e196 + "2:2-2:13, 1:0-3:1"}},
      {"nested in a block, compared up to the file",
       "void f() {\n  {\n    void f(int a) {}\n  }\n}\nvoid f(string s) {}\n",
       {e196 + "3:4-3:20, 1:0-5:1", e196 + "3:4-3:20, 6:0-6:19"}},
      {"nested in a method, compared with the class's methods",
       "class A {\n  void g() {\n    void g() {}\n  }\n}\n",
       {e196 + "3:4-3:15, 2:2-4:3"}},
      {"a variable of the name is not compared", "int f = 1;\nvoid g() {\n  void f() {}\n}\n", {}},
      {"functions of a module", "module M {\n  void f() {}\n  void f(int a) {}\n}\n", {}},
  };
  expectLocated(cases, {196});
}

TEST(Functions, ConditionallyInlinedShape) {
  // The marker calls at the top are skipped before the shape is judged. What follows must start
  // with an if and end in a return or an expression statement, and the function takes exactly one
  // parameter. A body made of markers alone counts as not beginning with an if and gets that one
  // error. All the messages share code 0, so the text is what tells them apart.
  const Case cases[] = {
      {"markers, then an if",
       "int a(int x) {\n  CONDITIONAL_INLINE;\n  SUPPRESS_WARNING(1);\n  if (x > 0) { return 1; }\n  return 0;\n}\n",
       {}},
      {"two parameters",
       "int a(int x, int y) {\n  CONDITIONAL_INLINE;\n  if (x > 0) { return 1; }\n  return 0;\n}\n",
       {"E0000 'CONDITIONAL_INLINE' function must have one and only one parameter @ lib 2:0-6:1"}},
      {"ends with an if",
       "void a(int x) {\n  CONDITIONAL_INLINE;\n  if (x > 0) { x = 1; }\n}\n",
       {"E0000 'CONDITIONAL_INLINE' function must end by either return statement or expression statement @ lib "
        "2:0-5:1"}},
      {"first after the markers is no if",
       "int a(int x) {\n  CONDITIONAL_INLINE;\n  x = 2;\n  return x;\n}\n",
       {"E0000 'CONDITIONAL_INLINE' function must begin with if statement @ lib 2:0-6:1"}},
      {"only markers",
       "void a(int x) {\n  CONDITIONAL_INLINE;\n  SUPPRESS_WARNING(1);\n}\n",
       {"E0000 'CONDITIONAL_INLINE' function must begin with if statement @ lib 2:0-5:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The module line put in front moves the function down by one, which is why a function on the
    // first line of a case is expected at lib 2:0.
    SemanticFixture f({{"main", "int z = 1;\n"}, {"lib", std::string("module L {\n") + c.source + "}\n", true}});
    f.analyze();
    EXPECT_EQ(locatedErrors(f.front.log(), {0}), c.expected);
  }
}

}  // namespace
}  // namespace zorv::testing
