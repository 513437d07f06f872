// The static dependency graph: what the pass and its validator add, in which
// direction (an edge A -> B: B depends on A), and the one cyclic-dependency error.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/SemanticFixture.h"

namespace zorv::testing {
namespace {

using Lines = std::vector<std::string>;

struct GraphCase {
  const char* name;
  const char* module;  // the text of the module file "m"
  // Compared element by element, so order counts. The lists stand in character order: uppercase
  // sorts before lowercase, which puts M.K in front of M.e. A new edge has to go into its sorted
  // place.
  Lines edges;
};

// A plain variable outside modules adds neither a node nor an edge, so the expected lists can
// ignore this source.
const std::string MAIN = "int a = 1;\n";

// Reading a static field without initialiser, as in `y = s`, depends on the static constructor as
// well as on the field, because the constructor is what gives s its value. This holds for a single
// static constructor: with two of them, `M.B.s -> M.B.y` is the only edge that the read leaves.
TEST(SemanticDependencyGraph, EdgesBetweenUserSymbols) {
  // Functions appear in no edge. Their bodies are followed, and what they use leads to the static
  // field whose initialiser calls them. `v = f(2)` goes from f to g, finds e there and ends on
  // meeting f again, which gives `M.e -> M.C.v`. Calling a function of the module also gives `M ->
  // M.C.v`. Casts work likewise through the body of the import or export rule, which is how K.k
  // reaches the field.
  const GraphCase cases[] = {
      {"module, class and static fields",
       "module M {\n  class C {\n    static int x = 1;\n    static int y = x;\n  }\n}\n",
       {"M -> M.C", "M.C -> M.C.x", "M.C -> M.C.y", "M.C.x -> M.C.y"}},
      {"nested and dotted modules", "module A {\n  module B {}\n}\nmodule P.Q {}\n", {"A -> A.B", "P -> P.Q"}},
      {"instance members stay out", "module M {\n  class C {\n    int i = 1;\n    void f() {}\n  }\n}\n", {"M -> M.C"}},
      {"field without initialiser brings the field and the single static constructor",
       "module M {\n  class B {\n    static int s;\n    static B() { s = 1; }\n    static int y = s;\n  }\n}\n",
       {"M -> M.B", "M.B -> M.B.<this-static>", "M.B -> M.B.s", "M.B -> M.B.y", "M.B.<this-static> -> M.B.y",
        "M.B.s -> M.B.<this-static>", "M.B.s -> M.B.y"}},
      {"two static constructors: only the field",
       "module M {\n  class B {\n    static int s;\n    static B() { s = 1; }\n    static B(int a) { s = a; }\n"
       "    static int y = s;\n  }\n}\n",
       {"M -> M.B", "M.B -> M.B.s", "M.B -> M.B.y", "M.B.s -> M.B.y"}},
      {"mutually recursive functions end",
       "module M {\n  external e = 1;\n  int f(int n) { return n > 0 ? g(n - 1) : n; }\n  int g(int n) { return f(n) + "
       "e; }\n"
       "  class C {\n    static int v = f(2);\n  }\n}\n",
       {"M -> M.C", "M -> M.C.v", "M -> M.e", "M.C -> M.C.v", "M.e -> M.C.v"}},
      {"an initialised external in a module hangs off its module", "module M {\n  external e = 1;\n}\n", {"M -> M.e"}},
      {"a cast in an initialiser runs the import rule's body",
       "module M {\n  external e = 1;\n  class K {\n    public static int k = 3;\n  }\n"
       "  class A {\n    static import(external x) { K.k; return new A(); }\n  }\n"
       "  class C {\n    static A c = (A) e;\n  }\n}\n",
       {"M -> M.A", "M -> M.C", "M -> M.K", "M -> M.e", "M.A -> M.C.c", "M.C -> M.C.c", "M.K -> M.C.c", "M.K -> M.K.k",
        "M.K.k -> M.C.c", "M.e -> M.C.c"}},
      {"a called function's cast runs the export rule's body",
       "module M {\n  class K {\n    public static int k = 3;\n  }\n"
       "  class A {\n    static export(A a) { return (external) K.k; }\n  }\n"
       "  int f(A a) { return (int) ((external) a); }\n  A make() { return new A(); }\n"
       "  class C {\n    static int w = f(make());\n  }\n}\n",
       {"M -> M.A", "M -> M.C", "M -> M.C.w", "M -> M.K", "M.A -> M.C.w", "M.C -> M.C.w", "M.K -> M.C.w",
        "M.K -> M.K.k", "M.K.k -> M.C.w"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SemanticFixture f({{"main", MAIN}, {"m", c.module}});
    f.analyze();
    // Checked before the edges because a cycle stops the graph from growing; without this line
    // such a failure would show up merely as missing edges.
    EXPECT_EQ(f.diagnostics(198), Lines{});
    EXPECT_EQ(f.userEdges(), c.edges);
  }
}

// Of the three declarations only `a` gets a node: `b` has no initialiser and `v` is not an
// external. With no module around it, `a` has nothing to hang from and so no edge.
TEST(SemanticDependencyGraph, ExternalsOutsideModulesAreLoneNodes) {
  SemanticFixture f("external a = 1;\nexternal b;\nint v = 1;\n");
  f.analyze();
  EXPECT_EQ(f.userNodes(), Lines{"a"});
  EXPECT_EQ(f.userEdges(), Lines{});
}

// The same two fields inside a module give the edge from x to y, as in the first case of
// EdgesBetweenUserSymbols. Here not even the class becomes a node.
TEST(SemanticDependencyGraph, ClassesOutsideModulesStayOut) {
  SemanticFixture f("class C {\n  static int x = 1;\n  static int y = x;\n}\n");
  f.analyze();
  EXPECT_EQ(f.userNodes(), Lines{});
}

// Edges from the symbols that the typing rules of calls, new and member access record.
TEST(SemanticDependencyGraph, NewExpressionFollowsConstructorAndInstanceFieldInitialisers) {
  // `b = make()` leads through the function to `new B()` and from there to the initialiser `i =
  // s`, hence `M.B.s -> M.C.b`. The instance field i is itself in no edge.
  SemanticFixture f({{"main", MAIN},
                     {"m",
                      "module M {\n  class B {\n    static int s = 1;\n    int i = s;\n  }\n"
                      "  B make() { return new B(); }\n  class C {\n    static B b = make();\n  }\n}\n"}});
  f.analyze();
  EXPECT_EQ(f.userEdges(), (Lines{"M -> M.B", "M -> M.C", "M -> M.C.b", "M.B -> M.B.s", "M.B -> M.C.b",
                                  "M.B.s -> M.C.b", "M.C -> M.C.b"}));
}

TEST(SemanticDependencyGraph, MethodCallRecordsTheObjectItIsCalledOn) {
  // f reaches B.inst.m(): B.inst is initialised before C.v.
  SemanticFixture f({{"main", MAIN},
                     {"m",
                      "module M {\n  class B {\n    static B inst = new B();\n    int m() { return 1; }\n  }\n"
                      "  int f() { return B.inst.m(); }\n  class C {\n    static int v = f();\n  }\n}\n"}});
  f.analyze();
  // Just one edge is looked up, so the test does not fix the rest of the graph. The edge comes
  // from the object expression B.inst in front of the call, not from the body of m, which uses
  // nothing.
  const Lines edges = f.userEdges();
  EXPECT_NE(std::find(edges.begin(), edges.end(), "M.B.inst -> M.C.v"), edges.end());
}

struct CycleCase {
  const char* name;
  const char* module;
  Lines errors;
};

TEST(SemanticDependencyGraph, CyclesAreReportedOnce) {
  // The error names, without its qualifiers, the field whose initialiser closes the cycle, and it
  // points at the read inside that initialiser. With `x = y; y = x` the first field merely adds
  // the edge from y to x. The second adds the one from x to y, so the error names y and locates
  // the x at 4:19.
  const CycleCase cases[] = {
      {"field reading itself",
       "module M {\n  class C {\n    static int x = x;\n  }\n}\n",
       {"E0198 Cyclic dependency involving `x'. Cyclic dependency is not allowed for external statements and static "
        "members @ m 3:19"}},
      {"two fields reading each other: the second closes it",
       "module M {\n  class C {\n    static int x = y;\n    static int y = x;\n  }\n}\n",
       {"E0198 Cyclic dependency involving `y'. Cyclic dependency is not allowed for external statements and static "
        "members @ m 4:19"}},
      {"nothing after the first",
       "module M {\n  class C {\n    static int x = x;\n    static int y = y;\n  }\n}\n",
       {"E0198 Cyclic dependency involving `x'. Cyclic dependency is not allowed for external statements and static "
        "members @ m 3:19"}},
      {"in a nested module, after the edge from the enclosing one",
       "module A {\n  module B {\n    class C {\n      static int x = 1;\n    }\n  }\n  module D {\n    class E {\n    "
       "  "
       "static int x = x;\n    }\n  }\n}\n",
       {"E0198 Cyclic dependency involving `x'. Cyclic dependency is not allowed for external statements and static "
        "members @ m 9:21"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SemanticFixture f({{"main", MAIN}, {"m", c.module}});
    f.analyze();
    // The whole list is compared, so a second report of the same code would fail the case.
    EXPECT_EQ(f.diagnostics(198), c.errors);
  }
}

TEST(SemanticDependencyGraph, GraphStopsGrowingAfterTheCycle) {
  // D has to stand behind C in the module: the cycle in C.x is found first, and what follows it
  // must not enter the graph any more.
  SemanticFixture f(
      {{"main", MAIN},
       {"m", "module M {\n  class C {\n    static int x = x;\n  }\n  class D {\n    static int z = 1;\n  }\n}\n"}});
  f.analyze();
  // Looks at nodes and not at edges, so a class that was added without any edge would be noticed
  // too.
  const Lines nodes = f.userNodes();
  EXPECT_EQ(std::find(nodes.begin(), nodes.end(), "M.D"), nodes.end());
  EXPECT_EQ(std::find(nodes.begin(), nodes.end(), "M.D.z"), nodes.end());
}

TEST(SemanticDependencyGraph, NestedModuleInAnotherFileGetsItsEdgeFromTheMainPart) {
  // Module A is split over two sources and B is declared in the second one. Both parts must share
  // the single node A, so the edge to A.B is expected once.
  SemanticFixture f({{"main", MAIN}, {"a", "module A {}\n"}, {"b", "module A {\n  module B {}\n}\n"}});
  f.analyze();
  EXPECT_EQ(f.userEdges(), Lines{"A -> A.B"});
  EXPECT_EQ(f.userNodes(), (Lines{"A", "A.B"}));
}

}  // namespace
}  // namespace zorv::testing
