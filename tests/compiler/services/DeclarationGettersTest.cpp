/*
 * Checks how a declaration leads to its name and how a name leads back to a symbol. The first
 * direction is tried on the nodes of one source text that mixes named and unnamed constructs. The
 * second depends on the identifier's parent, so it is tried on parsed names, on names in other
 * positions and on identifiers built by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "compiler/services/DeclarationIdGetter.h"
#include "support/Compilation.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using testing::Compilation;

TEST(DeclarationIdGetterTest, NameIdentifiers) {
  Compilation program(
      {"module M { } interface I { } enum E { A } external x; class C { C() {} }"
       " void f<T>(int p) { lbl: while (true) { {} } } var v, u = function named() {}, w = function () {};"},
      false);
  const uint32_t named[] = {ModuleDeclaration::ID,   InterfaceDeclaration::ID, EnumDeclaration::ID,
                            Enumerator::ID,          ExternalDeclarator::ID,   ClassDeclaration::ID,
                            FunctionDeclaration::ID, GenericParameter::ID,     FormalParameter::ID,
                            LabeledStatement::ID,    VariableDeclarator::ID};
  const uint32_t unnamed[] = {ConstructorDeclaration::ID, BlockStatement::ID, VariableDeclaration::ID,
                              VariableStatement::ID,      WhileStatement::ID, Program::ID};
  // A kind in neither list is passed over here; FunctionExpression is one, because its name is
  // optional, and it is checked separately below.
  for (Node* node : testing::allNodes(program.file())) {
    Identifier* id = DeclarationIdGetter::get(node);
    for (uint32_t kind : named) {
      if (node->kindId != kind) continue;
      ASSERT_NE(id, nullptr) << node->getAstNodeName();
      // The parent check rules out a name borrowed from a nested declaration, such as the
      // enumerator's A for enum E.
      EXPECT_EQ(id->parent, node) << node->getAstNodeName();
    }
    for (uint32_t kind : unnamed) {
      if (node->kindId == kind) {
        EXPECT_EQ(id, nullptr) << node->getAstNodeName();
      }
    }
  }
  EXPECT_EQ(DeclarationIdGetter::get(program.node<ClassDeclaration>("C")),
            program.node<ClassDeclaration>("C")->id.get());
  auto functions = program.nodes<FunctionExpression>();
  ASSERT_EQ(functions.size(), 2u);
  EXPECT_EQ(DeclarationIdGetter::get(functions[0])->name, "named");
  EXPECT_EQ(DeclarationIdGetter::get(functions[1]), nullptr);
  EXPECT_EQ(DeclarationIdGetter::get(nullptr), nullptr);
}

TEST(SymbolOfDeclIdGetterTest, SymbolsOfNames) {
  Compilation program({"class C { } void f(int p) { } var v = w; var o = { k: 1 }; a.b;"}, false);
  const SymbolOfDeclIdGetter getter;
  auto* c = program.node<ClassDeclaration>("C");
  auto* p = program.node<FormalParameter>("p");
  auto* v = program.node<VariableDeclarator>("v");
  ASSERT_NE(c->symbol, nullptr);
  EXPECT_EQ(getter.getSymbol(c->id.get()), c->symbol);
  EXPECT_EQ(getter.getSymbol(p->id.get()), p->symbol);
  // Any child identifier of a declaration gets its symbol: callers pass names only.
  EXPECT_EQ(getter.getSymbol(static_cast<Identifier*>(v->init.get())), v->symbol);

  EXPECT_EQ(getter.getSymbol(program.node<Identifier>("k")), nullptr);  // in a property
  EXPECT_EQ(getter.getSymbol(program.node<Identifier>("b")), nullptr);  // in a member access
  // Without a parent there is no declaration to ask, so the answer is null.
  Identifier orphan;
  EXPECT_EQ(getter.getSymbol(&orphan), nullptr);

  // A link answers with the linked function's symbol.
  FunctionDeclarationLink link;
  Identifier linked;
  // The parser did not build this pair, so the parent is set by hand and the lookup starts from
  // it. While target is unset the answer is null; once f is assigned it is f's symbol.
  linked.parent = &link;
  EXPECT_EQ(getter.getSymbol(&linked), nullptr);
  link.target = program.node<FunctionDeclaration>("f");
  EXPECT_EQ(getter.getSymbol(&linked), link.target->symbol);
}

}  // namespace
}  // namespace zorv::compiler
