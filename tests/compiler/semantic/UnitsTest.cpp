// The pass with the top-level statements of the user programs cut into runs, each a
// unit of its own on the threads: the log, the dependency graph and the static
// constructors come out as from one walk in program order.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/SemanticFixture.h"
#include "support/TaskRunners.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

using Lines = std::vector<std::string>;

// The main file: faults spread over its top-level statements. An overload of f that
// conflicts with an earlier one comes before a long class, so that the run that holds
// both is taken before the run of the earlier f, whose body holds a fault of its own.
const std::string MAIN =
    "import Shapes;\n"
    "int f(int a) {\n  int x = 1;\n  int x = 2;\n  return a;\n}\n"
    "int k = 1;\n"
    "class Dup {}\n"
    "int u = later;\n"
    "int later = 2;\n"
    "int f(int b) {\n  return b;\n}\n"
    "class Long {\n  int a = 1;\n  int b = 2;\n  int c = 3;\n  int d = 4;\n  int e = 5;\n  int g = 6;\n"
    "  int h = 7;\n  int i = 8;\n  int j = 9;\n}\n"
    "class Dup {}\n"
    "int k = 2;\n"
    "class Impl : Shapes.Shape {}\n"
    "void g(int a, int a) {}\n";

// A module file of modules whose classes have static constructors and static fields
// that read each other's across modules, and close a cycle between the first and
// the last module.
const std::string MODULES =
    "import Shapes;\n"
    "module M1 {\n  public class X {\n    public static int x = M4.Y.y;\n    public static int s;\n"
    "    static X() { s = 1; }\n  }\n}\n"
    "module M2 {\n  public class P {\n    public static int p = M1.X.s + 1;\n    public static int t;\n"
    "    static P() { t = M1.X.s; }\n  }\n}\n"
    "module M3 {\n  public class Q {\n    public static int q = M2.P.p + M2.P.t;\n    static Q(int a) {}\n  }\n}\n"
    "module M4 {\n  public class Y {\n    public static int y = M1.X.x;\n    public static int r;\n"
    "    static Y() { r = M3.Q.q; }\n  }\n}\n"
    "module Shapes {\n  public abstract class Shape {\n    public abstract int area();\n  }\n}\n";

struct Outcome {
  Lines diagnostics;
  Lines nodes;  // of the graph, in id order
  Lines edges;
  Lines staticConstructors;  // in list order
};

// Analyses the files main and m; linesPerUnit 0 is the walk of one analysis in program
// order.
Outcome analyse(const std::string& main, const std::string& modules, size_t linesPerUnit, int threads) {
  SemanticFixture f({{"main", main}, {"m", modules}});
  if (linesPerUnit == 0) {
    f.analyze();
  } else {
    f.analyze(runnerOnThreads(threads), linesPerUnit);
  }
  Outcome outcome{f.diagnostics(), f.userNodes(), f.userEdges(), {}};
  for (symbol_table::Symbol* constructor : f.staticConstructors) {
    if (constructor != nullptr) outcome.staticConstructors.push_back(constructor->fqn);
  }
  return outcome;
}

// Analyses the files in units of each size on each thread count and expects the
// outcome of one walk, `whole`.
void expectOutcomeOfOneWalk(const std::string& main, const std::string& modules, const Outcome& whole,
                            std::initializer_list<size_t> unitSizes, std::initializer_list<int> threadCounts) {
  for (const size_t linesPerUnit : unitSizes) {
    for (const int threads : threadCounts) {
      SCOPED_TRACE(std::to_string(linesPerUnit) + " lines per unit, " + std::to_string(threads) + " threads");
      const Outcome units = analyse(main, modules, linesPerUnit, threads);
      EXPECT_EQ(units.diagnostics, whole.diagnostics);
      EXPECT_EQ(units.nodes, whole.nodes);
      EXPECT_EQ(units.edges, whole.edges);
      EXPECT_EQ(units.staticConstructors, whole.staticConstructors);
    }
  }
}

TEST(SemanticUnits, RunsOfStatementsGiveTheOutcomeOfOneWalk) {
  const Outcome whole = analyse(MAIN, MODULES, 0, 1);
  // The faults of every run are found: without them the comparison below shows nothing.
  for (const char* expected :
       {"E0004 Re-declaration of `x'", "E0001 `later'", "E0109", "`Dup'", "`k'", "E0174", "`a'", "E0187", "E0198"}) {
    bool found = false;
    for (const std::string& line : whole.diagnostics) found = found || line.find(expected) != std::string::npos;
    EXPECT_TRUE(found) << expected;
  }
  EXPECT_FALSE(whole.nodes.empty());
  EXPECT_EQ(whole.staticConstructors.size(), 4u);
  expectOutcomeOfOneWalk(MAIN, MODULES, whole, {1, 3, 8, 40}, {1, 2, 8});
}

// Hundreds of classes and interfaces, so that the method checks find their bases on
// several tasks: chains of classes over interfaces, a method that overrides one that
// is not virtual, interface methods left out, an interface named again below a base
// that implements it, and module classes whose static fields read their base's.
// The messages, the graph and its order are those of one walk.
TEST(SemanticUnits, ManyClassesGiveTheOutcomeOfOneWalk) {
  std::string main = "interface I { void q(); }\ninterface J : I { void r(); }\n";
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    const std::string base = i % 10 == 0 ? "" : " : C" + std::to_string(i - 1);
    const std::string faces = i % 7 == 0 ? (base.empty() ? " : J" : ", J") : "";
    main += "class C" + n + base + faces + " {\n  public void m" + n + "() { }\n";
    if (i % 7 == 0 && i % 3 != 0) main += "  public void q() { }\n  public void r() { }\n";
    if (i % 10 == 3) main += "  public void m" + std::to_string(i - 1) + "() { }\n";
    main += "}\n";
  }
  std::string modules;
  for (int i = 0; i < 150; ++i) {
    const std::string n = std::to_string(i);
    const std::string reads = i == 0 ? "1" : "N" + std::to_string(i - 1) + ".D" + std::to_string(i - 1) + ".v + 1";
    modules += "module N" + n + " {\n  public class D" + n +
               (i > 0 ? " : N" + std::to_string(i - 1) + ".D" + std::to_string(i - 1) : "") +
               " {\n    public static int v = " + reads + ";\n  }\n}\n";
  }
  const Outcome whole = analyse(main, modules, 0, 1);
  // Each kind of fault is there: without them the comparison below shows nothing.
  for (const char* expected : {"E0174", "E0250"}) {
    bool found = false;
    for (const std::string& line : whole.diagnostics) found = found || line.find(expected) != std::string::npos;
    EXPECT_TRUE(found) << expected;
  }
  EXPECT_GE(whole.nodes.size(), 300u);
  expectOutcomeOfOneWalk(main, modules, whole, {2, 50}, {1, 3, 8});
}

}  // namespace
}  // namespace zorv::testing
