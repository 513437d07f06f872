#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "parser/ast/Nodes.h"
#include "support/FrontEnd.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler {
namespace {

using testing::FrontEnd;
using Strings = std::vector<std::string>;

// The fqns of the recorded bases of a struct declared at file level (dotted names
// are looked up through the file scope).
Strings basesOf(FrontEnd& front, const std::string& file, const std::string& name) {
  auto symbol = front.program(file)->symbolTable->fileScope->lookupSymbol(name, {});
  if (!symbol) return {"<missing " + name + ">"};
  Strings fqns;
  for (const symbol_table::Struct* base : symbol->asStruct()->bases) fqns.push_back(base->fqn);
  return fqns;
}

TEST(Bases, RecordedBaseLists) {
  struct Case {
    const char* name;
    std::vector<FrontEnd::Snippet> files;
    bool withStdLib;
    std::string file;
    std::string structName;
    Strings bases;
  } cases[] = {
      {"class without bases", {{"main", "class A { }"}}, true, "main", "A", {"System.Object"}},
      {"interface without bases", {{"main", "interface I { }"}}, true, "main", "I", {}},
      {"only interfaces",
       {{"main", "interface I { }\ninterface J { }\nclass A : I, J { }"}},
       true,
       "main",
       "A",
       {"System.Object", "I", "J"}},
      {"class then interface",
       {{"main", "interface I { }\nclass B { }\nclass A : I, B { }"}},
       true,
       "main",
       "A",
       {"B", "I"}},
      {"no library, no Object", {{"main", "class A { }"}}, false, "main", "A", {}},
      {"built-in base", {{"main", "class A : int { }"}}, true, "main", "A", {"System.Object"}},
      {"variable as base", {{"main", "int v = 1;\nclass A : v { }"}}, true, "main", "A", {"System.Object"}},
      {"base declared later", {{"main", "class A : B { }\nclass B : C { }\nclass C { }"}}, true, "main", "B", {"C"}},
      {"nested base in a later class",
       {{"main", "class A : O.N { }\nclass O {\nclass N { }\n}"}},
       true,
       "main",
       "A",
       {"O.N"}},
      {"cycle, first", {{"main", "class A : B { }\nclass B : A { }"}}, true, "main", "A", {"B"}},
      {"cycle, second", {{"main", "class A : B { }\nclass B : A { }"}}, true, "main", "B", {"A"}},
      {"imported base",
       {{"shapes", "module Shapes {\nclass Shape { }\n}"}, {"main", "import Shapes;\nclass Circle : Shape { }"}},
       true,
       "main",
       "Circle",
       {"Shapes.Shape"}},
      {"imported base's bases use its own imports",
       {{"p", "module P {\ninterface Drawable { }\n}"},
        {"shapes", "import P;\nmodule Shapes {\nclass Shape : Drawable { }\n}"},
        {"main", "import Shapes;\nclass Circle : Shape { }"}},
       true,
       "shapes",
       "Shapes.Shape",
       {"System.Object", "P.Drawable"}},
  };
  // On several threads the one-word base names are looked up ahead: the same bases.
  for (const size_t threads : {1, 2, 8}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      FrontEnd front(c.files, c.withStdLib, false, false, threads);
      EXPECT_EQ(front.diagnostics(), Strings{});
      EXPECT_EQ(basesOf(front, c.file, c.structName), c.bases);
    }
  }
}

// Bases looked up ahead on several threads give what one thread gives: the bases of
// every struct and the diagnostics, in order. Among them a base that only the import
// of another file gives, one that an earlier base's resolution entered into the import
// scope, one shadowed by a declaration of the file, a nested class's base looked up
// through its outer class, a base declared in another file of the same module, a second
// base whose name the first base's members take, and a missing one.
TEST(Bases, LookedUpAheadAsOnOneThread) {
  const std::vector<FrontEnd::Snippet> files = {
      {"shapes", "module Shapes {\npublic interface Drawable { }\npublic class Shape : Drawable { }\n}"},
      {"more", "module Shapes {\npublic class Square : Shape { }\n}"},
      {"main",
       "import Shapes;\nclass Circle : Shape { }\nclass Oval : Shape, Drawable { }\ninterface Drawable { }\n"
       "class Own : Drawable { }\nclass X { public class Y { } }\nclass Outer : X { class Inner : Y { } }\n"
       "class Lost : Nope { }\nclass Later : Own { }\ninterface Q { }\nclass P { public int Q = 1; }\n"
       "class Both : P, Q { }\n"},
  };
  const std::vector<std::pair<std::string, std::string>> structs = {
      {"main", "Circle"}, {"main", "Oval"},           {"main", "Own"},           {"main", "Outer"}, {"main", "Lost"},
      {"main", "Later"},  {"shapes", "Shapes.Shape"}, {"more", "Shapes.Square"}, {"main", "Both"},
  };
  const auto outcome = [&](size_t threads) {
    FrontEnd front(files, true, false, false, threads);
    Strings lines = front.diagnostics();
    for (const auto& [file, name] : structs) {
      for (const std::string& base : basesOf(front, file, name)) lines.push_back(name + " : " + base);
    }
    return lines;
  };
  const Strings one = outcome(1);
  EXPECT_NE(std::find(one.begin(), one.end(), "Circle : Shapes.Shape"), one.end());
  EXPECT_NE(std::find(one.begin(), one.end(), "Own : Drawable"), one.end());
  for (const size_t threads : {2, 8}) EXPECT_EQ(outcome(threads), one) << threads << " threads";
}

TEST(Bases, SystemObjectHasNoBase) {
  FrontEnd front({{"main", "class A { }"}}, true);
  auto object = front.program("main")->symbolTable->fileScope->lookupSymbol("A", {})->asStruct()->bases.at(0);
  EXPECT_EQ(object->fqn, "System.Object");
  EXPECT_TRUE(object->bases.empty());
}

TEST(Bases, UnknownBaseIsReportedOnce) {
  FrontEnd front({{"main", "class A : Nope1 { }\nclass B : Nope2 { }"}}, true);
  EXPECT_EQ(front.diagnostics(), (Strings{"E0001 `Nope1' has not been declared @ main 1:10",
                                          "E0001 `Nope2' has not been declared @ main 2:10"}));
  EXPECT_EQ(basesOf(front, "main", "A"), Strings{"System.Object"});
}

}  // namespace
}  // namespace zorv::compiler
