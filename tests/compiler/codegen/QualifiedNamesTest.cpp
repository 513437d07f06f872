// Qualified output names of declarations in modules and classes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NamingFixture.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using testing::Naming;

// Glob appears twice, as an external without initialiser in Env and as a file-level module. The
// tests expect that module to get a short name, so names below it cannot be written as literals.
// Class C has a plain and a static constructor with the same source name, which is why a lookup by
// name cannot tell them apart.
const char* const MODULES =
    "module Env {\n"
    "  external Glob;\n"
    "}\n"
    "module A {\n"
    "  module B {\n"
    "    void f() { }\n"
    "  }\n"
    "}\n"
    "module Glob {\n"
    "  module In {\n"
    "    void g() { }\n"
    "  }\n"
    "}\n"
    "module M {\n"
    "  class C {\n"
    "    C() { }\n"
    "    static C() { }\n"
    "    static void sm() { }\n"
    "    void im() { }\n"
    "    int field;\n"
    "    static int shared;\n"
    "  }\n"
    "  external e = 1;\n"
    "  external raw;\n"
    "  enum Color { RED }\n"
    "}\n";

// The file-level counterpart: with no module around them, the class, the local variable and the
// inner function are expected to keep bare names without a prefix.
const char* const MAIN =
    "class Top {\n"
    "  void m() { }\n"
    "}\n"
    "void outer() {\n"
    "  int local = 1;\n"
    "  void inner() { }\n"
    "}\n";

class QualifiedNames : public ::testing::Test {
 protected:
  // Picks a constructor by its parent node, since a static one hangs below a StatementModifier.
  // The class is not checked: C is the sole class in MODULES, and a second class with constructors
  // placed before it would be found first.
  ConstructorDeclaration* constructorOfC(bool isStatic) {
    for (Node* node : testing::allNodes(n.front.program("lib"))) {
      if (isa<ConstructorDeclaration>(node) && (isa<StatementModifier>(node->parent)) == isStatic) {
        return static_cast<ConstructorDeclaration*>(node);
      }
    }
    // Throwing stops the test at the lookup instead of passing a null node on to the name
    // generator.
    throw std::out_of_range("no constructor");
  }

  // GoogleTest builds a new fixture object per test, so names recorded by one test do not reach
  // another. "lib" and "main" are the keys used by the lookups.
  Naming n{{{"lib", MODULES}, {"main", MAIN}}};
};

TEST_F(QualifiedNames, ByKindOfDeclaration) {
  auto* classC = n.node<ClassDeclaration>("lib", "C");
  auto* sm = n.method("lib", "C", "sm");
  auto* im = n.method("lib", "C", "im");
  auto* shared = n.node<VariableDeclarator>("lib", "shared");
  auto* glob = n.node<ModuleDeclaration>("lib", "Glob");
  // Real short names depend on how many were handed out before, so this turns a name into the
  // fixed text "<short>", or into a text that shows the offending name in the failure message. The
  // callable is captured by value because the returned lambda outlives the parameter.
  auto shortName = [&](std::function<std::string()> name) {
    return [&n = n, name] {
      const std::string text = name();
      return n.isShortName(text) ? std::string("<short>") : "not short: " + text;
    };
  };
  // Both sides are callables, so a row's names are requested when the loop reaches it and not
  // while the table is built.
  struct Row {
    const char* declaration;
    std::function<std::string()> fqn;
    std::function<std::string()> expected;
  };
  auto text = [](std::string value) { return [value] { return value; }; };
  // Rows whose expected side calls the generator again also check that repeated requests for one
  // declaration give the same text. Compare the two externals: with an initialiser the module
  // prefix appears, giving M.e, while without one the name stays raw.
  const std::vector<Row> rows{
      {"function in a nested module", [&] { return n.ids.getAbiFqn(n.node<FunctionDeclaration>("lib", "f")); },
       text("A.B.f")},
      {"nested module", [&] { return n.ids.getAbiFqn(n.node<ModuleDeclaration>("lib", "B")); }, text("A.B")},
      {"function under a short-named module", [&] { return n.ids.getAbiFqn(n.node<FunctionDeclaration>("lib", "g")); },
       [&] { return n.ids.getAbiName(glob) + ".In.g"; }},
      {"class in a module", [&] { return n.ids.getAbiFqn(classC); }, text("M.C")},
      {"its constructor", [&] { return n.ids.getAbiFqn(constructorOfC(false)); }, text("M.C")},
      {"its static constructor", shortName([&] { return n.ids.getAbiFqn(constructorOfC(true)); }), text("<short>")},
      {"static constructor by its own name", [&] { return n.ids.getAbiFqn(constructorOfC(true)); },
       [&] { return n.ids.getAbiName(constructorOfC(true)); }},
      {"static method", [&] { return n.ids.getAbiFqn(sm); }, [&] { return n.ids.getAbiName(sm); }},
      {"static method is short", shortName([&] { return n.ids.getAbiFqn(sm); }), text("<short>")},
      {"instance method body", shortName([&] { return n.ids.getAbiFqn(im); }), text("<short>")},
      {"instance method body with another receiver", [&] { return n.ids.getAbiFqn(im, Types::INT()); },
       [&] { return n.ids.getAbiFqn(im); }},
      {"instance field", [&] { return n.ids.getAbiFqn(n.node<VariableDeclarator>("lib", "field")); },
       text("M.C.field")},
      {"static field", [&] { return n.ids.getAbiFqn(shared); }, [&] { return n.ids.getAbiName(shared); }},
      {"local variable", [&] { return n.ids.getAbiFqn(n.node<VariableDeclarator>("main", "local")); }, text("local")},
      {"initialised external in a module", [&] { return n.ids.getAbiFqn(n.node<ExternalDeclarator>("lib", "e")); },
       text("M.e")},
      {"external without initialiser", [&] { return n.ids.getAbiFqn(n.node<ExternalDeclarator>("lib", "raw")); },
       text("raw")},
      {"enumeration symbol",
       [&] { return n.ids.getAbiFqn(n.node<EnumDeclaration>("lib", "Color")->symbol.get(), Types::NONE()); },
       text("M.Color")},
      {"function symbol",
       [&] { return n.ids.getAbiFqn(n.node<FunctionDeclaration>("lib", "f")->symbol.get(), Types::NONE()); },
       text("A.B.f")},
      {"class symbol", [&] { return n.ids.getAbiFqn(classC->symbol.get(), Types::NONE()); }, text("M.C")},
      {"file-level class", [&] { return n.ids.getAbiFqn(n.node<ClassDeclaration>("main", "Top")); }, text("Top")},
      {"function in a function", [&] { return n.ids.getAbiFqn(n.node<FunctionDeclaration>("main", "inner")); },
       text("inner")},
      {"scope of a method", [&] { return n.ids.getAbiNodeScopeFqn(im); }, text("M.C")},
      {"scope of a file-level class", [&] { return n.ids.getAbiNodeScopeFqn(n.node<ClassDeclaration>("main", "Top")); },
       text("")},
      {"scope of a local variable",
       [&] { return n.ids.getAbiNodeScopeFqn(n.node<VariableDeclarator>("main", "local")); }, text("")},
  };
  // C++ leaves open which of the two sides runs first, so a row must not rely on one call having
  // recorded a name before the other.
  for (const Row& row : rows) EXPECT_EQ(row.fqn(), row.expected()) << row.declaration;
  // The row for g compares against whatever name the module has; this line pins down that the name
  // is a short one.
  EXPECT_TRUE(n.isShortName(n.ids.getAbiName(glob)));
  // The short-name sequence can itself produce "im", so looking short does not prove that the
  // method was renamed.
  EXPECT_NE(n.ids.getAbiFqn(im), "im");
}

// A file-level declaration's qualified name is its name, prefixed alike when the name
// is taken; the texts handed out early stay intact while later names are recorded.
TEST(QualifiedNamesAtFileLevel, EqualTheNamesPrefixedOrNot) {
  Naming n{{{"main", "class Top {\n  int a;\n  static int b;\n}\nclass Free { }\nexternal e = 1;\nexternal f = 2;\n"}}};
  // The names must be taken before the first request below, because a name is kept once it has
  // been given. Top and e then become $Top and $e, while Free and f stay as they are.
  n.fileScope.insert("Top");
  n.fileScope.insert("e");
  auto* top = n.node<ClassDeclaration>("main", "Top");
  auto* free = n.node<ClassDeclaration>("main", "Free");
  auto* e = n.node<ExternalDeclarator>("main", "e");
  auto* f = n.node<ExternalDeclarator>("main", "f");
  // fqn and name are references on purpose: the checks at the end read the generator's own strings
  // again, whereas copies would hide a string that had moved or changed.
  struct Row {
    const char* declaration;
    const std::string& fqn;
    const std::string& name;
    std::string expected;
  };
  // Here the names are requested while the table is built, row by row and the qualified name
  // first, so they are on record before the later names are added.
  const std::vector<Row> rows{
      {"class named like a taken name", n.ids.getAbiFqn(top), n.ids.getAbiName(top), "$Top"},
      {"class", n.ids.getAbiFqn(free), n.ids.getAbiName(free), "Free"},
      {"external named like a taken name", n.ids.getAbiFqn(e), n.ids.getAbiName(e), "$e"},
      {"external", n.ids.getAbiFqn(f), n.ids.getAbiName(f), "f"},
  };
  // Adds texts after the references were taken, three of them based on names from the table, so
  // that storage grows and collisions are handled while the references are held.
  for (const char* name : {"x", "y", "z", "Free", "Top", "e"}) n.ids.genUniqNameBased(name, nullptr);
  // The field's qualified name is recorded after the class's, from the class's text.
  EXPECT_EQ(n.ids.getAbiFqn(n.node<VariableDeclarator>("main", "a")), "$Top.a");
  // The result is dropped because the request is made for its effect on the record.
  n.ids.getAbiFqn(n.node<VariableDeclarator>("main", "b"));
  for (const Row& row : rows) {
    EXPECT_EQ(row.fqn, row.expected) << row.declaration;
    EXPECT_EQ(row.name, row.expected) << row.declaration;
  }
  // Handing out a file-level name is also expected to enter it in the caller's file-scope set, in
  // its prefixed form where there is one.
  for (const char* name : {"$Top", "Free", "$e"}) EXPECT_TRUE(n.fileScope.contains(name)) << name;
}

}  // namespace
}  // namespace zorv::compiler
