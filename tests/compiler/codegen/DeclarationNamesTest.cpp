// Names of classes, constructors, externals, variables, parameters and modules
// in compiled snippets.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "NamingFixture.h"
#include "compiler/services/GlobalAnnotations.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using testing::Naming;

// "Env" declares the environment's globals; the other modules and the main
// file declare names that collide with them.
const char* const LIBRARY =
    "module Env {\n"
    "  external Foo;\n"
    "  external Lib;\n"
    "  external bar;\n"
    "}\n"
    "module Lib {\n"
    "}\n"
    "module Outer {\n"
    "  module Lib {\n"
    "  }\n"
    "  class Foo {\n"
    "  }\n"
    "  external inModule = 1;\n"
    "}\n";

// Foo, bar and fresh are declared at file level here, and Env in the library has externals Foo and
// bar, so two of them collide and fresh shows the rule without a collision. P and Q hold a static
// constructor each, because it takes two to see that generated names differ. The word arguments
// appears once as a parameter and once as a local variable.
const char* const MAIN =
    "external plain;\n"
    "external bar = 1;\n"
    "external fresh = 2;\n"
    "class Foo {\n"
    "  Foo() { }\n"
    "}\n"
    "class P {\n"
    "  static P() { }\n"
    "}\n"
    "class Q {\n"
    "  static Q() { }\n"
    "}\n"
    "class Fields {\n"
    "  static int s = 1;\n"
    "  int i = 2;\n"
    "}\n"
    "void g(int arguments) { }\n"
    "void h() {\n"
    "  int arguments = 1;\n"
    "}\n";

// Angle brackets and a space cannot occur in an identifier, so this marker never equals a real
// expected name.
constexpr const char* SHORT = "<short name>";

// Each row asks for the name of one declaration twice: first to compare it with the rule, and
// again at the end, after more names have been marked as taken.
TEST(DeclarationNames, EachKindByItsRule) {
  Naming n({{"lib", LIBRARY}, {"main", MAIN}});
  auto* outerModule = n.node<ModuleDeclaration>("lib", "Outer");
  // Walks up the parent links starting above the declaration, so Outer does not count as nested in
  // itself. A declaration at file level runs out of parents and gives false.
  auto nested = [&](Node* declaration) {
    for (Node* p = declaration->parent; p != nullptr; p = p->parent) {
      if (p == outerModule) return true;
    }
    return false;
  };
  // Both files declare a class Foo, and the choice is made by place instead of by file: the one
  // inside Outer or the one outside it. If neither fits it throws, so a row cannot go on with a
  // wrong node.
  auto classIn = [&](bool inOuter) {
    for (auto* c : std::vector<ClassDeclaration*>{n.node<ClassDeclaration>("main", "Foo"),
                                                  n.node<ClassDeclaration>("lib", "Foo")}) {
      if (nested(c) == inOuter) return c;
    }
    throw std::out_of_range("no class Foo");
  };
  // The library file holds two modules named Lib, so file and name do not tell them apart. The
  // walk over the nodes adds the place: false gives the top-level module, true the one in Outer.
  auto moduleLib = [&](bool inOuter) {
    for (Node* node : testing::allNodes(n.front.program("lib"))) {
      if (isa<ModuleDeclaration>(node) && testing::nameOf(node) == "Lib" && nested(node) == inOuter) {
        return static_cast<ModuleDeclaration*>(node);
      }
    }
    throw std::out_of_range("no module Lib");
  };
  // Taking the first parameter is enough only because the main file has a single one, that of g.
  // Another parameter met earlier in the walk would change what the row checks.
  auto parameter = [&]() {
    for (Node* node : testing::allNodes(n.front.program("main"))) {
      if (isa<FormalParameter>(node)) return static_cast<FormalParameter*>(node);
    }
    throw std::out_of_range("no parameter");
  };

  // The name is kept as a function instead of a string so that the same question can be put again
  // later. The functions capture locals of the test by reference and must not outlive it.
  struct Row {
    const char* declaration;
    std::function<std::string()> name;
    std::string expected;  // SHORT: a generated short name
  };
  // At file level, a class or an initialised external whose name Env already uses gets a '$',
  // while inside a module the same name is left alone. The ordinary constructor of Foo answers
  // with the name of its class. A top-level module that collides does not become $Lib but gets a
  // generated name.
  const std::vector<Row> rows{
      {"file-level class named like an external", [&] { return n.ids.getAbiName(classIn(false)); }, "$Foo"},
      {"class of that name in a module", [&] { return n.ids.getAbiName(classIn(true)); }, "Foo"},
      {"its non-static constructor", [&] { return n.ids.getAbiName(n.constructor("main", "Foo")); }, "$Foo"},
      {"static constructor", [&] { return n.ids.getAbiName(n.constructor("main", "P")); }, SHORT},
      {"another static constructor", [&] { return n.ids.getAbiName(n.constructor("main", "Q")); }, SHORT},
      {"external without initialiser", [&] { return n.ids.getAbiName(n.node<ExternalDeclarator>("main", "plain")); },
       "plain"},
      {"external without initialiser in a module",
       [&] { return n.ids.getAbiName(n.node<ExternalDeclarator>("lib", "bar")); }, "bar"},
      {"initialised file-level external named like an external",
       [&] { return n.ids.getAbiName(n.node<ExternalDeclarator>("main", "bar")); }, "$bar"},
      {"initialised file-level external", [&] { return n.ids.getAbiName(n.node<ExternalDeclarator>("main", "fresh")); },
       "fresh"},
      {"initialised external in a module",
       [&] { return n.ids.getAbiName(n.node<ExternalDeclarator>("lib", "inModule")); }, "inModule"},
      {"parameter \"arguments\"", [&] { return n.ids.getAbiName(parameter()); }, SHORT},
      {"variable \"arguments\"", [&] { return n.ids.getAbiName(n.node<VariableDeclarator>("main", "arguments")); },
       SHORT},
      {"static field", [&] { return n.ids.getAbiName(n.node<VariableDeclarator>("main", "s")); }, SHORT},
      {"instance field", [&] { return n.ids.getAbiName(n.node<VariableDeclarator>("main", "i")); }, "i"},
      {"top-level module named like an external", [&] { return n.ids.getAbiName(moduleLib(false)); }, SHORT},
      {"nested module of that name", [&] { return n.ids.getAbiName(moduleLib(true)); }, "Lib"},
      {"top-level module", [&] { return n.ids.getAbiName(outerModule); }, "Outer"},
  };
  // Filled in row order, so first[i] belongs to rows[i] in the loops further down.
  std::vector<std::string> first;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.declaration);
    first.push_back(row.name());
    // The exact text of a generated name is left open, so its properties are checked instead: it
    // has the short form, it is reserved, and it is taken at file scope.
    if (row.expected == SHORT) {
      EXPECT_TRUE(n.isShortName(first.back())) << first.back();
      EXPECT_TRUE(n.ids.isReserved(first.back()));
      EXPECT_TRUE(n.ids.isTakenAtFileScope(first.back()));
    } else {
      EXPECT_EQ(first.back(), row.expected);
    }
  }
  // Short names are all different.
  std::unordered_set<std::string> shortNames;
  // The second member of insert's result is false when the name is already in the set, so a
  // repeated name fails here and the message gives the later row.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].expected == SHORT) {
      EXPECT_TRUE(shortNames.insert(first[i]).second) << rows[i].declaration;
    }
  }
  // File-scoped names are taken at file scope and reserved.
  for (const char* name : {"$Foo", "$bar", "fresh"}) {
    EXPECT_TRUE(n.fileScope.contains(name)) << name;
    EXPECT_TRUE(n.reserved.contains(name)) << name;
  }
  // A name once decided stays, however the sets change.
  n.fileScope.insert({"$Foo", "$$Foo", "Outer", "fresh", "$fresh"});
  // Outer now counts as taken although a top-level module bears it, and $$Foo and $fresh block the
  // names with one more '$'. Names worked out anew could differ, so equal answers show that the
  // first decision is kept.
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].name(), first[i]) << rows[i].declaration;
}

// A declaration bound in a scope of the output (a variable, a parameter, a
// function declared in a function, a named function expression) that is named
// like a global of the host that the output reads gets a '$' name, one per source
// name, free in every scope. Members are properties and keep their names.
TEST(DeclarationNames, NamesOfHostGlobalsThatTheOutputReadsStayTheHosts) {
  Naming n{{{"main",
             "int Math = 1;\n"
             "int JSON = 2;\n"
             "int $Error = 3;\n"
             "class C {\n  int String = 4;\n  void Array() { }\n}\n"
             "module M {\n  void Number() { }\n}\n"
             "void f(int Math, int Boolean) {\n  int Error = 5;\n  void RegExp() { }\n}\n"
             "var g = function Date() { };\n"
             "void Zed() { }\n"
             "int Mat = 6;\n"
             "int Maps = 7;\n"
             "int Zeds = 8;\n"}}};
  // The host names are added before any name is asked for, since a decided name is not worked out
  // again. JSON is not among them, and its row shows that being a known global is not enough.
  for (const char* name : {"Math", "String", "Array", "Number", "Boolean", "Error", "RegExp", "Date", "Zed"}) {
    n.ids.addHostName(name);
  }
  FunctionExpression* expression = nullptr;
  // The source has one function expression, so keeping the last match finds it.
  for (Node* node : testing::allNodes(n.front.program("main"))) {
    if (isa<FunctionExpression>(node)) expression = static_cast<FunctionExpression*>(node);
  }
  // The last check of this test reads the symbol through this pointer, so the test has to stop
  // here when it is null.
  ASSERT_NE(expression, nullptr);
  struct Row {
    const char* declaration;
    std::function<std::string()> name;
    const char* expected;
  };
  // Error is a host name and would become $Error, but the source declares a variable of that name,
  // so a second '$' gives $$Error. The row for $Error is asked later and still keeps its name, so
  // names in the source count before they are asked for.
  const std::vector<Row> rows{
      {"file-level variable", [&] { return n.ids.getAbiName(n.node<VariableDeclarator>("main", "Math")); }, "$Math"},
      {"parameter of the same name", [&] { return n.ids.getAbiName(n.node<FormalParameter>("main", "Math")); },
       "$Math"},
      {"parameter", [&] { return n.ids.getAbiName(n.node<FormalParameter>("main", "Boolean")); }, "$Boolean"},
      {"local variable whose '$' name the source declares",
       [&] { return n.ids.getAbiName(n.node<VariableDeclarator>("main", "Error")); }, "$$Error"},
      {"the source's own '$' name", [&] { return n.ids.getAbiName(n.node<VariableDeclarator>("main", "$Error")); },
       "$Error"},
      {"variable named like a global the output does not read",
       [&] { return n.ids.getAbiName(n.node<VariableDeclarator>("main", "JSON")); }, "JSON"},
      // Names that share a host global's first letter, its length, or both, but are none.
      {"variable named like a global's prefix",
       [&] { return n.ids.getAbiName(n.node<VariableDeclarator>("main", "Mat")); }, "Mat"},
      {"variable of a global's first letter and length",
       [&] { return n.ids.getAbiName(n.node<VariableDeclarator>("main", "Maps")); }, "Maps"},
      {"variable of a global's first letter and another's length",
       [&] { return n.ids.getAbiName(n.node<VariableDeclarator>("main", "Zeds")); }, "Zeds"},
      {"function declared in a function",
       [&] { return n.ids.getAbiName(n.node<FunctionDeclaration>("main", "RegExp")); }, "$RegExp"},
      {"named function expression", [&] { return n.ids.getAbiName(expression); }, "$Date"},
      {"file-level function named like a global that no external declares",
       [&] { return n.ids.getAbiName(n.node<FunctionDeclaration>("main", "Zed")); }, "$Zed"},
      {"instance field", [&] { return n.ids.getAbiName(n.node<VariableDeclarator>("main", "String")); }, "String"},
      {"instance method", [&] { return n.ids.getAbiName(n.method("main", "C", "Array")); }, "Array"},
      {"module function", [&] { return n.ids.getAbiName(n.node<FunctionDeclaration>("main", "Number")); }, "Number"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.name(), row.expected) << row.declaration;
  // A '$' name is taken everywhere: no later name takes it.
  for (const char* name : {"$Math", "$$Error", "$RegExp"}) {
    // $$Error and $RegExp belong to declarations inside f, yet both sets must hold them, the one
    // for file scope included.
    EXPECT_TRUE(n.reserved.contains(name)) << name;
    EXPECT_TRUE(n.fileScope.contains(name)) << name;
  }
  // References reach the declarations under the same names.
  EXPECT_EQ(n.ids.getAbiFqn(n.node<VariableDeclarator>("main", "Math")), "$Math");
  // RegExp is declared inside f, but its full name has no prefix for f.
  EXPECT_EQ(n.ids.getAbiFqn(n.node<FunctionDeclaration>("main", "RegExp")), "$RegExp");
  // Asking through the symbol has to give the same name as asking through the node did in the
  // rows.
  EXPECT_EQ(n.ids.getAbiFqn(expression->symbol.get(), ZorvType()), "$Date");
}

// The external in Env makes Split collide, so the module gets a generated name. That external
// stands in the first file only, while the name is asked through the second file first, so the
// collision has to be seen across files.
TEST(DeclarationNames, AModuleDeclaredInTwoFilesHasOneName) {
  Naming n{{{"one", "module Env {\n  external Split;\n}\nmodule Split {\n  class A { }\n}\n"},
            {"two", "module Split {\n  class B { }\n}\n"}}};
  const std::string name = n.ids.getAbiName(n.node<ModuleDeclaration>("two", "Split"));
  EXPECT_TRUE(n.isShortName(name)) << name;
  EXPECT_EQ(n.ids.getAbiName(n.node<ModuleDeclaration>("one", "Split")), name);
  // A sits in the module, so its full name is the generated module name, a dot and its own
  // unchanged name.
  EXPECT_EQ(n.ids.getAbiFqn(n.node<ClassDeclaration>("one", "A")), name + ".A");
}

// One class holds a static and an instance form of each kind of member, so the two rows of a pair
// show what the modifier changes. The question is put for the nodes directly, without asking for
// their names first.
TEST(DeclarationNames, OnlyShortNamedDeclarationsAreReachedWithoutPrefix) {
  Naming n{{{"main",
             "class C {\n  static int s = 1;\n  int i = 2;\n  static void sm() { }\n  void im() { }\n"
             "  static C() { }\n  C() { }\n}\nvoid f(int arguments, int x) { }\n"}}};
  // Collects the parameters in the order of the walk. Only f has parameters, so index 0 is
  // arguments and index 1 is x; the calls to at throw if fewer are found.
  auto parameters = [&] {
    std::vector<Node*> found;
    for (Node* node : testing::allNodes(n.front.program("main"))) {
      if (isa<FormalParameter>(node)) found.push_back(node);
    }
    return found;
  };
  ClassDeclaration* owner = n.node<ClassDeclaration>("main", "C");
  ConstructorDeclaration* staticConstructor = nullptr;
  ConstructorDeclaration* constructor = nullptr;
  // Both constructors are named C, so their place in the tree tells them apart: the static one has
  // a StatementModifier as its parent.
  for (Node* node : testing::allNodes(n.front.program("main"))) {
    if (!isa<ConstructorDeclaration>(node)) continue;
    (isa<StatementModifier>(node->parent) ? staticConstructor : constructor) =
        static_cast<ConstructorDeclaration*>(node);
  }
  // The rows pass these pointers on as nodes, so the test ends here if either constructor was not
  // found.
  ASSERT_NE(staticConstructor, nullptr);
  ASSERT_NE(constructor, nullptr);
  struct Row {
    const char* declaration;
    Node* node;
    bool shortName;
  };
  for (const Row& row : std::vector<Row>{
           {"class", owner, false},
           {"static field", n.node<VariableDeclarator>("main", "s"), true},
           {"instance field", n.node<VariableDeclarator>("main", "i"), false},
           {"static method", n.method("main", "C", "sm"), true},
           {"instance method", n.method("main", "C", "im"), false},
           {"static constructor", staticConstructor, true},
           {"constructor", constructor, false},
           {"parameter \"arguments\"", parameters().at(0), true},
           {"parameter", parameters().at(1), false},
           {"function", n.node<FunctionDeclaration>("main", "f"), false},
       }) {
    EXPECT_EQ(n.ids.shouldApplyFullyRandomizedMangling(row.node), row.shortName) << row.declaration;
  }
}

// The field first is static and gets a generated name, while the others are instance fields and
// would keep their own. The answer therefore shows whether a link to another declarator was
// followed.
TEST(DeclarationNames, SharedNamesFollowTheRecordedDeclarator) {
  Naming n{{{"main",
             "class K {\n  static int first = 1;\n  int second = 2;\n  int third = 3;\n  int loop = 4;\n"
             "  int other = 5;\n}\n"}}};
  auto* first = n.node<VariableDeclarator>("main", "first");
  auto* second = n.node<VariableDeclarator>("main", "second");
  auto* third = n.node<VariableDeclarator>("main", "third");
  auto* loop = n.node<VariableDeclarator>("main", "loop");
  // third shares second's name, second shares first's; asked from the end of the chain.
  global_annotation::setNameSameAs(third, second->symbol);
  global_annotation::setNameSameAs(second, first->symbol);
  // The link of third leads to second and that of second to first, so this one call has to follow
  // two steps to reach the generated name. The checks after it show that the fields in between and
  // at the end agree.
  const std::string name = n.ids.getAbiName(third);
  EXPECT_TRUE(n.isShortName(name)) << name;
  EXPECT_EQ(n.ids.getAbiName(second), name);
  EXPECT_EQ(n.ids.getAbiName(first), name);
  // A declarator that shares its own name is named by its own rule.
  global_annotation::setNameSameAs(loop, loop->symbol);
  // This link leads back to its own start, so the lookup must stop instead of going round, and the
  // instance field keeps its source name.
  EXPECT_EQ(n.ids.getAbiName(loop), "loop");
  // A recorded declaration that is no variable declarator does not count.
  auto* other = n.node<VariableDeclarator>("main", "other");
  // The link points at the symbol of the class; if it were followed, the answer would be the name
  // of K.
  global_annotation::setNameSameAs(other, n.node<ClassDeclaration>("main", "K")->symbol);
  EXPECT_EQ(n.ids.getAbiName(other), "other");
}

}  // namespace
}  // namespace zorv::compiler
