// Base lists of classes and interfaces, inheritance cycles, the base-to-derived
// edges of module classes, and interfaces reached under several types.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HierarchyCodes.h"
#include "support/SemanticFixture.h"

namespace zorv::testing {
namespace {

using Lines = std::vector<std::string>;

// A position such as `t 3:10` names the source, the row counted from 1 and the column counted from
// 0: in `class C : A, B {}` the base `A` stands at column 10.
struct Case {
  const char* name;
  const char* source;
  Lines expected;
};

// Each case gets its own fixture, so no class of one source is seen by the next. The whole list is
// compared, so an extra error, a missing one or a changed order fails. An empty `expected` rules
// out only the codes that `hierarchyDiagnostics` keeps; other diagnostics go unnoticed.
void expectHierarchy(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    SemanticFixture f(c->source);
    f.analyze();
    EXPECT_EQ(hierarchyDiagnostics(f), c->expected);
  }
}

// Ends after the ` @ ` separator so that a case only appends the positions of the bases.
const std::string E161 = "E0161 Cannot inherit from more than one class @ ";

TEST(SemanticInheritance, BaseLists) {
  // Some mistakes hide others. With `F, A`, where `F` is final, only E0163 comes and not E0161; an
  // interface naming a final class gets E0163 and not E0176. A repeated interface is reported at
  // both uses and then at its declaration. Repetition is judged on the type with its arguments, so
  // `I<int>, I<string>` passes.
  const Case cases[] = {
      {"one class and two interfaces", "interface I {}\ninterface J {}\nclass A {}\nclass C : I, A, J {}\n", {}},
      {"two classes", "class A {}\nclass B {}\nclass C : A, B {}\n", {E161 + "t 3:10, t 3:13"}},
      {"three classes, one error",
       "class A {}\nclass B {}\nclass D {}\nclass C : A, B, D {}\n",
       {E161 + "t 4:10, t 4:13, t 4:16"}},
      {"a final class, then a plain one",
       "final class F {}\nclass A {}\nclass C : F, A {}\n",
       {"E0163 Cannot inherit from final class `F' @ t 3:10, t 1:0"}},
      {"a class naming itself", "class A : A {}\n", {"E0162 Class `A' cannot inherit from itself @ t 1:10"}},
      {"an interface naming itself",
       "interface I : I {}\n",
       {"E0162 Interface `I' cannot inherit from itself @ t 1:14"}},
      {"an interface naming a class",
       "class A {}\ninterface I : A {}\n",
       {"E0176 Interface `I' cannot inherit from non-interface `A' @ t 2:14, t 1:0"}},
      {"an interface naming a final class",
       "final class A {}\ninterface I : A {}\n",
       {"E0163 Cannot inherit from final class `A' @ t 2:14, t 1:0"}},
      {"a class naming one interface type twice",
       "interface I<T> {}\nclass C : I<int>, I<int> {}\n",
       {"E0178 Class `C' cannot inherit from `I<int>' more than once @ t 2:10, t 2:18, t 1:0"}},
      {"an interface naming one interface type twice",
       "interface I<T> {}\ninterface J : I<int>, I<int> {}\n",
       {"E0178 Interface `J' cannot inherit from `I<int>' more than once @ t 2:14, t 2:22, t 1:0"}},
      {"two instances of one interface are no repetition", "interface I<T> {}\nclass C : I<int>, I<string> {}\n", {}},
  };
  expectHierarchy(std::begin(cases), std::end(cases));
}

TEST(SemanticInheritance, Cycles) {
  // One error stands for a whole cycle and lists the base names met while following it. From `A`
  // the bases lead to `C` and then `B`, hence 1:10, 3:10, 2:10. `D` derives from `B`, but no base
  // leads back to it, so 4:10 is absent.
  const Case cases[] = {
      {"three-cycle with an outsider, by member in graph order",
       "class A : C {}\nclass B : A {}\nclass C : B {}\nclass D : B {}\n",
       {"E0164 Cyclic inheritance is not allowed @ t 1:10, t 3:10, t 2:10"}},
      {"two independent pairs",
       "class A : B {}\nclass B : A {}\nclass C : D {}\nclass D : C {}\n",
       {"E0164 Cyclic inheritance is not allowed @ t 1:10, t 2:10",
        "E0164 Cyclic inheritance is not allowed @ t 3:10, t 4:10"}},
      {"interfaces",
       "interface I : J {}\ninterface J : I {}\n",
       {"E0164 Cyclic inheritance is not allowed @ t 1:14, t 2:14"}},
      {"no cycle", "class A {}\nclass B : A {}\nclass C : B {}\n", {}},
  };
  expectHierarchy(std::begin(cases), std::end(cases));
}

TEST(SemanticInheritance, RepeatedInterfaces) {
  // Implementing `I<string>` and `I<int>` needs `string get()` and `int get()`, which differ in
  // return type alone, hence E5080. With `same(T v)` the parameters tell the overloads apart, and
  // `plain()` does not use `T` at all. Classes that inherit the clash repeat the error: `D` at 4:0
  // and `E` at 5:0 besides `C` at 3:0. In the last case the bases of `A` and `B` lead round in a
  // circle, so the analysis must finish and give just the cycle error.
  const Case cases[] = {
      {"a return type missing from the parameters is ambiguous",
       "interface I<T> { T get(); }\n"
       "class B : I<string> { public override string get() { return \"\"; } }\n"
       "class C : B, I<int> {}\n",
       {"E5080 Interface `I' cannot be implemented more than once because `I.get' becomes ambiguous since only its "
        "return type is generic. Method overloads cannot have the same formal parameters with different return "
        "types @ t 3:0"}},
      {"parameters that hold the generic parameter",
       "interface I<T> { void put(T v); T same(T v); int plain(); }\n"
       "class B : I<string> { public override void put(string v) {} public override string same(string v) { "
       "return v; } public override int plain() { return 1; } }\n"
       "class C : B, I<int> { public override void put(int v) {} public override int same(int v) { return v; } }\n",
       {}},
      {"a derived class reaches the repetition through its base",
       "interface I<T> { T get(); }\n"
       "class B : I<string> { public override string get() { return \"\"; } }\n"
       "class C : B, I<int> {}\nclass D : C {}\nclass E : D {}\n",
       {"E5080 Interface `I' cannot be implemented more than once because `I.get' becomes ambiguous since only its "
        "return type is generic. Method overloads cannot have the same formal parameters with different return "
        "types @ t 3:0",
        "E5080 Interface `I' cannot be implemented more than once because `I.get' becomes ambiguous since only its "
        "return type is generic. Method overloads cannot have the same formal parameters with different return "
        "types @ t 4:0",
        "E5080 Interface `I' cannot be implemented more than once because `I.get' becomes ambiguous since only its "
        "return type is generic. Method overloads cannot have the same formal parameters with different return "
        "types @ t 5:0"}},
      {"an interface reaching one interface twice",
       "interface I<T> {}\ninterface J : I<int> {}\n"
       "interface K : J, I<string> {}\n",
       {"E7003 Only classes can implement the same interface twice with different generic arguments @ t 3:0"}},
      {"a generic parameter passed on",
       "interface I<T> {}\nclass A<T> : I<T> {}\nclass C : A<int>, I<int> {}\n",
       {"E7002 Passing generic parameters during inheritance is not supported yet @ t 3:0"}},
      {"mutual bases terminate",
       "interface I<T> {}\nclass A : B, I<int> {}\nclass B : A, I<string> {}\n",
       {"E0164 Cyclic inheritance is not allowed @ t 2:10, t 3:10"}},
  };
  expectHierarchy(std::begin(cases), std::end(cases));
}

TEST(SemanticInheritance, ModuleClassesDependOnTheirBaseClass) {
  SemanticFixture f(
      {{"main", "int a = 1;\n"}, {"m", "module M {\n  interface I {}\n  class B {}\n  class D : B, I {}\n}\n"}});
  f.analyze();
  EXPECT_EQ(hierarchyDiagnostics(f), Lines{});
  // The class gets the edge from its base class; the interface gives none.
  EXPECT_EQ(f.userEdges(), (Lines{"M -> M.B", "M -> M.D", "M.B -> M.D"}));
}

// `D` derives from `B` here too, but both stand at file level, and the edge list stays empty.
TEST(SemanticInheritance, ClassesOutsideModulesGetNoDependencyEdge) {
  SemanticFixture f("class B {}\nclass D : B {}\n");
  f.analyze();
  EXPECT_EQ(f.userEdges(), Lines{});
}

// `A` needs its base `A.N`, while `N` is itself nested in `A`, so the base-to-derived edge leads
// back into `A`. E0198 is placed at `class A`, 2:2 in source `m`. An error with code 7000 comes as
// well and is only counted.
TEST(SemanticInheritance, ModuleClassDerivedFromItsNestedClassClosesADependencyCycle) {
  SemanticFixture f({{"main", "int a = 1;\n"}, {"m", "module M {\n  class A : A.N {\n    class N {}\n  }\n}\n"}});
  f.analyze();
  EXPECT_EQ(f.diagnostics(7000).size(), 1u);
  EXPECT_EQ(f.diagnostics(198),
            Lines{"E0198 Cyclic dependency involving `M.A'. Cyclic dependency is not allowed for external statements "
                  "and static members @ m 2:2"});
}

// The first base-to-derived edge (bases in declaration order) that closes a cycle is
// the one reported, wherever it stands among edges that close none.
TEST(SemanticInheritance, FirstInheritanceEdgeClosingADependencyCycleIsReported) {
  // In the first module the edges `P` to `Q`, `Q` to `R` and `R` to `S` close nothing, then `A.N`
  // to `A` does; the later `B.N` to `B` would too but goes unreported. The second module declares
  // `B` before `A`, so the answer is `M.B`: declaration order decides, not the name.
  const struct {
    const char* module;
    const char* error;
  } cases[] = {
      {"module M {\n  class P {}\n  class Q : P {}\n  class R : Q {}\n  class S : R {}\n  class A : A.N {\n"
       "    class N {}\n  }\n  class T : S {}\n  class B : B.N {\n    class N {}\n  }\n}\n",
       "E0198 Cyclic dependency involving `M.A'. Cyclic dependency is not allowed for external statements and static "
       "members @ m 6:2"},
      {"module M {\n  class B : B.N {\n    class N {}\n  }\n  class P {}\n  class Q : P {}\n  class A : A.N {\n"
       "    class N {}\n  }\n}\n",
       "E0198 Cyclic dependency involving `M.B'. Cyclic dependency is not allowed for external statements and static "
       "members @ m 2:2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    SemanticFixture f({{"main", "int a = 1;\n"}, {"m", c.module}});
    f.analyze();
    EXPECT_EQ(f.diagnostics(198), Lines{c.error});
  }
}

TEST(SemanticInheritance, InheritanceCycleStopsTheDependencyCopy) {
  SemanticFixture f({{"main", "int a = 1;\n"}, {"m", "module M {\n  class A : B {}\n  class B : A {}\n}\n"}});
  f.analyze();
  EXPECT_EQ(f.diagnostics(164).size(), 1u);
  EXPECT_EQ(f.diagnostics(198), Lines{});
  EXPECT_EQ(f.userEdges(), (Lines{"M -> M.A", "M -> M.B"}));
}

}  // namespace
}  // namespace zorv::testing
