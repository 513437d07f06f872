/*
 * Checks the walk that collects written types from a syntax tree: getAllTopTypes returns the
 * outermost annotations, and gather adds declarations and a flag for member names. Sources are
 * parsed through CheckerFixture and check() is not called, so names such as A or Base need no
 * declaration. Results are compared as ordered lists of text, which makes the walk order part of
 * what is tested.
 */
#include <gtest/gtest.h>

#include "CheckerFixture.h"
#include "compiler/typecheck/TypeAnnotationChecker.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {
namespace {

struct CollectorRow {
  const char* source;
  std::vector<std::string> topTypes;
};

// The order is not simply that of the source. A variable's initializer comes before its own type,
// so "int a = (long) 1, b = (byte) 2;" gives long, byte and then the one shared int. A class gives
// its members first, then its bases, then its type parameter constraints, while a function gives
// return type, parameters, constraints and body. Nested parts such as Arr[] inside Gen<...> are
// not listed separately.
TEST(TypeAnnotationCollector, GathersTheOutermostAnnotationsInWalkOrder) {
  const std::vector<CollectorRow> rows = {
      {"x = 1;", {}},
      {"int a = (long) 1, b = (byte) 2;", {"long", "byte", "int"}},
      {"int v = (A) !((B) 1);", {"A", "B", "int"}},
      {"class C<T : K> : B, I { D d; void m(P p) { } }", {"D", "void", "P", "B", "I", "K"}},
      {"R f<T : K>(P p) { L l; }", {"R", "P", "K", "L"}},
      {"Gen<Arr[], Map<int, N?>> g;", {"Gen<Arr[],Map<int,N?>>"}},
      {"module M { class Q : Base { } }", {"Base"}},
      // An assignment's value comes before its target; calls, members, conditionals,
      // new expressions, arrays, groups and operators keep their children's order.
      {"((A) o).f = (B) v;", {"B", "A"}},
      {"f((A) a, (B) b).g((C) c);", {"A", "B", "C"}},
      {"x = c ? (A) a : (B) b;", {"A", "B"}},
      {"new K((A) a, [(B) b], ((C) c), -((D) d), ((E) e).n++) || (F) f;", {"A", "B", "C", "D", "E", "F"}},
      {"R f() { return (A) x; }", {"R", "A"}},
  };
  for (const CollectorRow& row : rows) {
    SCOPED_TRACE(row.source);
    testing::CheckerFixture f(row.source, false);
    std::vector<std::string> texts;
    for (parser::Type* type : TypeAnnotationCollector::getAllTopTypes(f.program())) {
      texts.push_back(parser::nodeutils::annotationTypeToString(type));
    }
    EXPECT_EQ(texts, row.topTypes);
  }
}

struct GatherRow {
  const char* source;
  std::vector<std::string> declarations;  // classes and interfaces, then enumerations
  bool namesMembers;
};

// gather gives the top types of getAllTopTypes, the declarations of classes, interfaces
// and enumerations at any depth in walk order, and whether a written type names a
// member at any depth.
TEST(TypeAnnotationCollector, GatherFindsTheDeclarationsAndTheTypesThatNameMembers) {
  // The nested rows show the depth: M.K[] sets the flag from inside the arguments of Gen, and enum
  // L is found inside a method of class C.
  const std::vector<GatherRow> rows = {
      {"int x = 1;", {}, false},
      {"M.K x;", {}, true},
      {"Gen<int, M.K[]> g;", {}, true},
      {"Gen<Arr[], Map<int, N?>> g;", {}, false},
      {"void f(M.K? k) { }", {}, true},
      {"class C { class D { } void m() { enum L { A } } }\ninterface I { }\nenum E { X }",
       {"C", "D", "I", "L", "E"},
       false},
      {"module M { class Q : Base { } enum F : int { Y } }", {"Q", "F"}, false},
  };
  for (const GatherRow& row : rows) {
    SCOPED_TRACE(row.source);
    testing::CheckerFixture f(row.source, false);
    const TypeAnnotationCollector::ProgramTypes gathered = TypeAnnotationCollector::gather(f.program());
    EXPECT_EQ(gathered.types, TypeAnnotationCollector::getAllTopTypes(f.program()));
    std::vector<std::string> names;
    for (parser::Node* structure : gathered.structures) {
      if (auto* c = parser::dyn_cast<parser::ClassDeclaration>(structure)) names.push_back(c->id->name);
      if (auto* i = parser::dyn_cast<parser::InterfaceDeclaration>(structure)) names.push_back(i->id->name);
    }
    for (parser::EnumDeclaration* enumeration : gathered.enumerations) names.push_back(enumeration->id->name);
    EXPECT_EQ(names, row.declarations);
    EXPECT_EQ(gathered.namesMembers, row.namesMembers);
  }
}

TEST(TypeAnnotationCollector, TheModuleFormWalksTheModuleDeclaration) {
  // The int variables before and after M are there to be left out: a walk of the whole program
  // would add int at both ends.
  testing::CheckerFixture f("int before;\nmodule M { void f(A a) { } B g() { return null; } }\nint after;", false);
  const auto symbol = f.node<parser::ModuleDeclaration>("M")->symbol;
  // Stops the test here if the module has no symbol, since the loop below dereferences it.
  ASSERT_NE(symbol, nullptr);
  std::vector<std::string> texts;
  for (parser::Type* type : TypeAnnotationCollector::getAllTopTypes(symbol->asModule())) {
    texts.push_back(parser::nodeutils::annotationTypeToString(type));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"void", "A", "B"}));
}

}  // namespace
}  // namespace zorv::compiler
