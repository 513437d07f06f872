// Statement order, module files, re-declaration and shadowing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SemanticFixture.h"

namespace zorv::testing {
namespace {

using Lines = std::vector<std::string>;

// Shared by the statement order, re-declaration and shadowing tests. Each of them filters the log
// by its own codes before comparing, so expected lists those codes alone.
struct OrderCase {
  const char* name;
  const char* source;
  Lines expected;
};

// Both prefixes stop after the file name, and a case adds the line:column of the misplaced
// statement.
const std::string E124 =
    "E0124 'import' statements should appear before all other statements except 'external' statements @ t ";
const std::string E3 =
    "E0003 'external' statements should appear before all other statements (except 'import' statements) or inside "
    "modules @ t ";

// Imports and externals share one leading section and may be mixed in it. An empty statement does
// not end the section, but a variable or a class does, with or without a modifier. After that,
// each late import or external gets an error of its own.
TEST(SemanticProgram, TopLevelStatementOrder) {
  const OrderCase cases[] = {
      {"imports and externals mixed first",
       "external a;\nimport System;\nexternal b;\nimport Externals;\nint v = 1;\n",
       {}},
      {"empty statements keep the import section", "import System;\n;\nimport Externals;\nint v = 1;\n", {}},
      {"import after a class", "class A {}\nimport System;\n", {E124 + "2:0"}},
      {"every late import and external reported",
       "int v = 1;\nimport System;\nexternal a;\nimport Externals;\n",
       {E124 + "2:0", E124 + "4:0", E3 + "3:0"}},
      {"external after an expression statement", "int v = 1;\nv;\nexternal a;\n", {E3 + "3:0"}},
      {"a modifier-wrapped statement ends the section", "public class A {}\nexternal a;\n", {E3 + "2:0"}},
      {"an external inside a module is not top level", "module M {\n  int f() { return 1; }\n  external a;\n}\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SemanticFixture f(c.source);
    f.analyze();
    Lines found = f.diagnostics(124);
    for (const auto& line : f.diagnostics(3)) found.push_back(line);
    EXPECT_EQ(found, c.expected);
  }
}

// Two statements of lib are not allowed, `int z = 2;' and `z;', yet they share a single E0106 that
// lists both positions.
TEST(SemanticProgram, ModuleFileWithOtherStatementsGetsOneErrorAtEveryStatement) {
  SemanticFixture f({{"main", "int a = 1;"}, {"lib", "module M {}\nint z = 2;\nz;\n"}});
  f.analyze();
  const Lines found = f.diagnostics(106);
  // Stops the test when the count is wrong, since found[0] on an empty list would be undefined
  // behaviour.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0],
            "E0106 Invalid module at path `lib.zorv'. Module program body can only contain external declarations, "
            "module declarations, and import statements @ lib 2:0, lib 3:0");
}

TEST(SemanticProgram, ModuleFileOfAllowedStatementsIsAccepted) {
  SemanticFixture f({{"main", "int a = 1;"}, {"lib", "import System;\nexternal e;\n;\nmodule M {}\n"}});
  f.analyze();
  EXPECT_EQ(f.diagnostics(106), Lines{});
}

TEST(SemanticRedeclaration, NamesDeclaredTwiceInOneScope) {
  const OrderCase cases[] = {
      {"third class paired with the first",
       "module M {\n  class A {}\n  class A {}\n  class A {}\n}\n",
       {"E0004 Re-declaration of `M.A' is not allowed @ t 2:8, t 3:8",
        "E0004 Re-declaration of `M.A' is not allowed @ t 2:8, t 4:8"}},
      {"reopened modules", "module M {}\nmodule M {}\nmodule M { class C {} }\n", {}},
      {"variable named like an overload set",
       "class A {\n  void f() {}\n  void f(int a) {}\n  int f = 1;\n}\n",
       {"E0004 Re-declaration of `A.f' is not allowed @ t 2:7, t 4:6"}},
      {"overloaded functions", "class A {\n  void f() {}\n  void f(int a) {}\n}\n", {}},
      {"two local variables",
       "void g() {\n  int x = 1;\n  int x = 2;\n}\n",
       {"E0004 Re-declaration of `x' is not allowed @ t 2:6, t 3:6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SemanticFixture f(c.source);
    f.analyze();
    EXPECT_EQ(f.diagnostics(4), c.expected);
  }
}

TEST(SemanticRedeclaration, SameClassNameInTwoFilesIsLeftToTheLinkStage) {
  SemanticFixture f({{"main", "int a = 1;"}, {"a", "module M { class A {} }"}, {"b", "module M { class B {} }"}});
  f.analyze();
  EXPECT_EQ(f.diagnostics(4), Lines{});
}

TEST(SemanticShadowing, MemberNamedLikeItsClass) {
  const OrderCase cases[] = {
      {"field of a module class",
       "module M {\n  class A {\n    int A = 1;\n  }\n}\n",
       {"E0207 Class member cannot have the same name as its containing class @ t 3:8"}},
      {"class in a class of a module",
       "module M {\n  class A {\n    class A {}\n  }\n}\n",
       {"E0207 Class member cannot have the same name as its containing class @ t 3:10"}},
      {"field of a class in a nested module",
       "module M {\n  module N {\n    class A {\n      int A = 1;\n    }\n  }\n}\n",
       {"E0207 Class member cannot have the same name as its containing class @ t 4:10"}},
      {"local variable in a block of a method, named like the class",
       "module M {\n  class A {\n    void g() {\n      if (true) {\n        int A = 1;\n      }\n    }\n  }\n}\n",
       {}},
      {"field of a class in a class of a module",
       "module M {\n  class A {\n    class B {\n      int B = 1;\n    }\n  }\n}\n",
       {"E0207 Class member cannot have the same name as its containing class @ t 4:10"}},
      {"field named like the class around its class",
       "module M {\n  class A {\n    class B {\n      int A = 1;\n    }\n  }\n}\n",
       {}},
      {"field of a class named like its module", "module A {\n  class B {\n    int A = 1;\n  }\n}\n", {}},
      {"local variable of a method, named like the class",
       "module M {\n  class A {\n    void g() {\n      int A = 1;\n    }\n  }\n}\n",
       {}},
      {"field of a class at a file root", "class A {\n  int A = 1;\n}\n", {}},
      {"class in a class at a file root", "class A {\n  class A {}\n}\n", {}},
      {"method of a module class", "module M {\n  class A {\n    void A() {}\n  }\n}\n", {}},
      {"constructor parameter named like a field",
       "module M {\n  class A {\n    int v = 1;\n    A(int v) {}\n  }\n}\n",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SemanticFixture f(c.source);
    f.analyze();
    EXPECT_EQ(f.diagnostics(207), c.expected);
  }
}

// The local v in g hides the field v of its class, and the log must stay silent about it.
TEST(SemanticShadowing, ShadowingWarningIsRaisedButNeverLogged) {
  SemanticFixture f("class A {\n  int v = 1;\n  void g() { int v = 2; }\n}\n");
  f.analyze();
  EXPECT_EQ(f.diagnostics(16), Lines{});
  // Wider than the check above: the log may hold no warning of any code.
  EXPECT_TRUE(f.front.log().getWarnings().empty());
}

}  // namespace
}  // namespace zorv::testing
