// The second marking run performs again what the first gathered from each body,
// except for the bodies that the lowering after elimination edited. Its result
// must equal that of a run that gathers every body afresh.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/astedit/DceResult.h"
#include "compiler/driver/Compiler.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

// The differences between two results over the nodes of the programs.
std::vector<std::string> differences(const ICompiler::Programs& programs, const DceResult& replayed,
                                     const DceResult& fresh) {
  std::vector<std::string> found;
  std::vector<std::pair<symbol_table::Struct*, std::string>> classes;
  for (const auto& program : programs) {
    for (parser::Node* node : testing::allNodes(program.get())) {
      if (replayed.isUsed(node) != fresh.isUsed(node)) {
        found.push_back("used " + testing::nameOf(node) + " (kind " + std::to_string(node->kindId) + ")");
      }
      if (auto* declaration = parser::dyn_cast<parser::ClassDeclaration>(node)) {
        if (auto symbol = astutils::node_symbols::getSymbolOfNode(declaration))
          classes.emplace_back(symbol.get(), testing::nameOf(declaration));
      }
    }
  }
  for (const auto& [first, firstName] : classes) {
    for (const auto& [second, secondName] : classes) {
      if (replayed.hasCast(first, second) != fresh.hasCast(first, second)) {
        found.push_back("cast " + firstName + " " + secondName);
      }
    }
  }
  if (replayed.hostNamesRead != fresh.hostNamesRead) found.emplace_back("host names");
  if (replayed.inheritanceCount != fresh.inheritanceCount) found.emplace_back("inheritance count");
  if (replayed.hasOwnPropertyUsed != fresh.hasOwnPropertyUsed) found.emplace_back("own property");
  if (replayed.dictionaryMakerUsed != fresh.dictionaryMakerUsed) found.emplace_back("dictionary maker");
  return found;
}

// Each program has bodies that class merging, the conversion of overloaded
// constructors or the field initialisation edits between the two runs.
TEST(DceReplay, SecondRunEqualsAFreshRun) {
  struct Case {
    const char* what;
    const char* source;
  };
  const Case cases[] = {
      {"merging drops a call of an empty base constructor",
       "class K { }|class B { public B() { } public void f() { new K(); } }|"
       "class D : B { public D() { super(); } }|new D().f();"},
      {"merging drops a call of an empty base constructor before statements and field initialisers",
       "class K { }|class L { public int n = 0; }|class B { public B() { } }|"
       "class D : B { public K k = new K(); public D() { super(); L l = new L(); this.k = new K(); } }|new D();"},
      {"merging copies a leading call of the base constructor",
       "class K { }|class A { public int a = 0; public A() { new K(); } }|"
       "class B : A { public B() { super(); } }|class C : B { public C() { super(); } }|new C();"},
      {"merging stops at a tested class",
       "interface I { }|class A { }|class B : A, I { public B() { super(); } }|I i = new B();|"
       "bool t = i instanceof A;"},
      {"field initialisers move into a constructor that merging leaves alone",
       "import System;|class K { }|class L { public int n = 0; }|int apply(int(int) f) { return f(1); }|"
       "int g() { return 2; }|class C { public K k = new K(); public int q = g(); "
       "public int m = apply(int(int v) { L l = new L(); return l.n + v; }); public C() { } }|Object o = new C();"},
      {"field initialisers move into a merged constructor",
       "class K { }|class L { public int n = 0; }|int apply(int(int) f) { return f(1); }|"
       "class C { public K k = new K(); public int m = apply(int(int v) { L l = new L(); return l.n + v; }); "
       "public C() { } }|new C();"},
      {"fields of merged classes",
       "class K { }|class B { public K k = new K(); public B() { } }|"
       "class D : B { public int n = 1; public D() { super(); } }|new D();"},
      {"overloaded constructors become init functions",
       "class K { }|class P { public P() { } public P(int x) { new K(); } }|"
       "class Q : P { public Q() { super(1); } }|new P();|new Q();"},
      {"locals of functions, lambdas and constructors",
       "class K { }|class L { }|int h() { return 2; }|int apply(int(int) f) { return f(1); }|"
       "class B { public B() { } }|class C : B { public int m = apply(int(int v) { int b = h(); return b + v; }); "
       "public C() { super(); K k = new K(); } public C(int n) { super(); L l = new L(); } }|"
       "void f() { int a = apply(int(int v) { int c = h(); return c; }); for (int i = 0; i < a; i++) { new C(i); } }|"
       "new C();|f();"},
      {"a dictionary and a host name",
       "import System;|external Error;|Dictionary<int> d = {};|class C { public C() { d[\"a\"] = 1; } }|new C();|"
       "for (string k in d) { if (k == \"b\") throw new Error(k); }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string source = c.source;
    for (char& ch : source) {
      if (ch == '|') ch = '\n';
    }
    std::unique_ptr<ICompiler> compiler = ICompiler::create();
    ASSERT_TRUE(compiler->parseAndAnalyse({{"/t.zorv", source, false}})) << compiler->getErrorLog();
    ASSERT_TRUE(compiler->prepareTransform());
    compiler->runDce();
    ASSERT_TRUE(compiler->transformAfterDce());
    compiler->runDce();
    const DceResult replayed = compiler->takeDceResult();
    // A result that no run made: the next run gathers every body again.
    compiler->runDce();
    const DceResult& fresh = compiler->getDceResult();
    ASSERT_NE(fresh.markedBy, 0u);
    EXPECT_EQ(differences(compiler->getPrograms(), replayed, fresh), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace zorv::compiler
