/*
 * Checks the lookups that go from a syntax node to its enclosing class and to its symbol. Both
 * tests compile a small source, fetch nodes by type and name, and compare the answers with what
 * the tree itself holds. The second test also overwrites symbols in its tree, so those checks have
 * to follow the ones that read the original symbols.
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "compiler/services/AstUtilsNodeSymbols.h"
#include "support/Compilation.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using symbol_table::Symbol;
using testing::Compilation;

TEST(AstUtilsNodeSymbols, EnclosingClassOfMembers) {
  Compilation program({"class Outer { Outer() {} void method() { function inner() {} } class Nested { void m() {} } }\n"
                       "interface I { void declared(); }\n"
                       "void free() {}"},
                      false);
  auto* outer = program.node<ClassDeclaration>("Outer");
  auto* nested = program.node<ClassDeclaration>("Nested");

  const auto [constructorClass, constructorSymbol] =
      astutils::node_symbols::getParentClassNodeAndSymbol(program.node<ConstructorDeclaration>());
  EXPECT_EQ(constructorClass, outer);
  EXPECT_EQ(constructorSymbol, outer->symbol);
  // A function inside a method is enclosed by the method's class.
  EXPECT_EQ(
      std::get<0>(astutils::node_symbols::getParentClassNodeAndSymbol(program.node<FunctionDeclaration>("inner"))),
      outer);
  EXPECT_EQ(std::get<0>(astutils::node_symbols::getParentClassNodeAndSymbol(program.node<FunctionDeclaration>("m"))),
            nested);
  // One function sits in an interface and the other at the top level, so no class surrounds them
  // and both halves of the pair must be null.
  for (const char* name : {"declared", "free"}) {
    const auto [node, symbol] =
        astutils::node_symbols::getParentClassNodeAndSymbol(program.node<FunctionDeclaration>(name));
    EXPECT_EQ(node, nullptr) << name;
    EXPECT_EQ(symbol, nullptr) << name;
  }
}

TEST(AstUtilsNodeSymbols, SymbolsOfDeclarations) {
  Compilation program({"class C {} interface I {} enum E { A } void f(final int p, int q) {}"}, false);
  auto* c = program.node<ClassDeclaration>("C");
  auto* i = program.node<InterfaceDeclaration>("I");
  auto* e = program.node<EnumDeclaration>("E");
  auto* f = program.node<FunctionDeclaration>("f");

  EXPECT_EQ(astutils::node_symbols::getSymbolOfNode(c), c->symbol);
  EXPECT_EQ(astutils::node_symbols::getSymbolOfNode(i), i->symbol);
  EXPECT_EQ(astutils::node_symbols::getSymbolOfNode(e), e->symbol);
  // The cast makes the static type the Symboled base, so overload resolution does not see a
  // FunctionDeclaration.
  EXPECT_EQ(astutils::node_symbols::getSymbolOfNode(static_cast<const Symboled*>(f)), f->symbol);
  EXPECT_EQ(astutils::node_symbols::getSymbolOfNode(f->params[0].get()), program.node<FormalParameter>("p")->symbol);
  EXPECT_EQ(astutils::node_symbols::getSymbolOfNode(program.node<FormalParameter>("q")),
            program.node<FormalParameter>("q")->symbol);

  // A symbol of another kind is not handed out as a class, interface or enumeration.
  c->symbol = std::make_shared<Symbol>(Symbol::Kind::ERROR, c);
  EXPECT_EQ(astutils::node_symbols::getSymbolOfNode(c), nullptr);
  // With no symbol attached at all the answer is null too, just as for the ERROR symbol above,
  // which exists but has the wrong kind.
  i->symbol = nullptr;
  EXPECT_EQ(astutils::node_symbols::getSymbolOfNode(i), nullptr);
}

}  // namespace
}  // namespace zorv::compiler
