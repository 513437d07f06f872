/*
 * Checks which symbols the declarations of a source text receive, under which qualified names and
 * in which scopes. Each test builds a program from short sources, collects its syntax nodes and
 * compares the symbols on those nodes with the ones the scopes hold. Symbols are mostly compared
 * as pointers, so a match means the same object and not merely an equal name. Several tests also
 * compare the lists from conflictNames and inheritanceList, whose order is part of what is
 * expected.
 */
#include <gtest/gtest.h>

#include "support/SymbolTableFixtures.h"
#include "symbol_table/SymbolTableBuilder.h"

namespace zorv::symbol_table {
namespace {

using namespace testing;
using Kind = Symbol::Kind;
using Names = std::vector<std::string>;

// Copies the functions of a set into a vector, so that a test can compare them, order included,
// with a braced list. Callers first assert that the symbol is an OVERLOAD.
std::vector<std::shared_ptr<Symbol>> funcsOf(const std::shared_ptr<Symbol>& set) {
  const auto& funcs = set->getLocalOverloadedFuncs();
  return {funcs.begin(), funcs.end()};
}

TEST(DeclarationSymbolsTest, SymbolsTakeKindsClassesAndQualifiedNamesFromTheirScopes) {
  auto p = build("module M { class C { int x; void f(int p) { int local; } enum E { a } } interface I {} }");
  const auto& file = p->symbolTable->fileScope;

  struct Expect {
    const char* path;  // through member scopes from the file scope
    Kind kind;
    const char* fqn;
  };
  // A field, a single function and an enumerator share the kind TYPED, so the kind alone does not
  // tell them apart.
  const Expect expected[] = {
      {"M", Kind::MODULE, "M"},        {"M.C", Kind::CLASS, "M.C"},    {"M.C.x", Kind::TYPED, "M.C.x"},
      {"M.C.f", Kind::TYPED, "M.C.f"}, {"M.C.E", Kind::ENUM, "M.C.E"}, {"M.C.E.a", Kind::TYPED, "M.C.E.a"},
      {"M.I", Kind::INTERFACE, "M.I"},
  };
  for (const auto& e : expected) {
    auto symbol = entry(file, e.path);
    // An ASSERT rather than an EXPECT, because the next lines dereference the symbol.
    ASSERT_NE(symbol, nullptr) << e.path;
    EXPECT_EQ(symbol->kind, e.kind) << e.path;
    EXPECT_EQ(symbol->fqn, e.fqn) << e.path;
  }
  auto* c = nodesOf<ClassDeclaration>(p.get(), "C")[0];
  auto cls = entry(file, "M.C");
  EXPECT_EQ(cls->node, c);
  EXPECT_EQ(c->symbol, cls);
  EXPECT_NE(std::dynamic_pointer_cast<Class>(cls), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<Interface>(entry(file, "M.I")), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<Enum>(entry(file, "M.C.E")), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<Module>(entry(file, "M")), nullptr);
  // The link runs both ways: the class symbol holds its scope, and that scope points back to the
  // same symbol.
  EXPECT_EQ(cls->asClass()->scope->memberedSymbol, cls.get());
  EXPECT_EQ(cls->asClass()->scope->fqn, "M.C");

  // Parameters and locals lie in unnamed scopes: their fqn is the bare name.
  auto* param = nodesOf<FormalParameter>(p.get(), "p")[0];
  auto* local = nodesOf<VariableDeclarator>(p.get(), "local")[0];
  EXPECT_EQ(param->symbol->fqn, "p");
  EXPECT_EQ(param->symbol->kind, Kind::TYPED);
  EXPECT_EQ(param->symbol->node, param);
  EXPECT_EQ(local->symbol->fqn, "local");
  // Parameters and locals are listed as well as members, but the enumerator a is not. The
  // inheritance list takes the class and the interface and leaves out the module and the
  // enumeration.
  EXPECT_EQ(conflictNames(p.get()), (Names{"M", "C", "x", "f", "p", "local", "E", "I"}));
  EXPECT_EQ(inheritanceList(p.get()), (Names{"C", "I"}));
}

TEST(DeclarationSymbolsTest, FunctionsOfOneNameFormOneOverloadSetInDeclarationOrder) {
  const char* sources[] = {
      "module M { void f(int a0) {} }",
      "module M { void f(int a0) {} void f(int a1) {} }",
      "module M { void f(int a0) {} void f(int a1) {} void f(int a2) {} }",
  };
  for (int count = 1; count <= 3; ++count) {
    auto p = build(sources[count - 1]);
    auto decls = nodesOf<FunctionDeclaration>(p.get(), "f");
    auto f = entry(p->symbolTable->fileScope, "M.f");
    ASSERT_NE(f, nullptr);
    // A lone function is entered directly with its own symbol; a set appears only from the second
    // declaration on.
    if (count == 1) {
      EXPECT_EQ(f->kind, Kind::TYPED);
      EXPECT_EQ(f, decls[0]->symbol);
      continue;
    }
    ASSERT_EQ(f->kind, Kind::OVERLOAD) << count;
    EXPECT_EQ(f->fqn, "M.f");
    // The set stands for several declarations and so has no node of its own, while each function
    // in it keeps its node and the same qualified name as the set.
    EXPECT_EQ(f->node, nullptr);
    EXPECT_EQ(f->asOverloaded()->allFuncs, nullptr);
    const auto funcs = funcsOf(f);
    ASSERT_EQ(funcs.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(funcs[i], decls[i]->symbol);
      EXPECT_EQ(funcs[i]->kind, Kind::TYPED);
      EXPECT_EQ(funcs[i]->fqn, "M.f");
      EXPECT_EQ(funcs[i]->node, decls[i]);
    }
    // One name for M, then the function and its parameter for each declaration: three functions
    // give 1 + 2 * 3 = 7.
    EXPECT_EQ(conflictNames(p.get()).size(), static_cast<size_t>(1 + 2 * count));
  }
}

TEST(DeclarationSymbolsTest, ConstructorsAndConversionRulesUseFixedNames) {
  auto p = build(
      "class C { C() {} C(int a) {} static C() {} export(int v) {} export(int v) {} import(int v) {} }"
      "class D { D() {} }");
  const auto& file = p->symbolTable->fileScope;
  // The indices below follow source order: constructors 0 and 1 are the instance ones of C, 2 is
  // its static one and 3 belongs to D. Rules 0 and 1 are the exports and 2 is the import.
  auto ctors = nodesOf<ConstructorDeclaration>(p.get());
  auto rules = nodesOf<ConversionRule>(p.get());

  auto instance = entry(file, "C.<this>");
  ASSERT_EQ(instance->kind, Kind::OVERLOAD);
  EXPECT_EQ(funcsOf(instance), (std::vector<std::shared_ptr<Symbol>>{ctors[0]->symbol, ctors[1]->symbol}));
  EXPECT_EQ(instance->fqn, "C.<this>");
  // The static constructor has an entry of its own and does not join the instance set. Being alone
  // under that name, it is held directly, just as the single import rule is.
  auto statics = entry(file, "C.<this-static>");
  EXPECT_EQ(statics, ctors[2]->symbol);
  EXPECT_EQ(statics->kind, Kind::TYPED);

  auto exports = entry(file, "C.<export>");
  ASSERT_EQ(exports->kind, Kind::OVERLOAD);
  EXPECT_EQ(funcsOf(exports), (std::vector<std::shared_ptr<Symbol>>{rules[0]->symbol, rules[1]->symbol}));
  EXPECT_EQ(entry(file, "C.<import>"), rules[2]->symbol);

  EXPECT_EQ(entry(file, "D.<this>"), ctors[3]->symbol);
  EXPECT_EQ(ctors[3]->symbol->kind, Kind::TYPED);
  EXPECT_EQ(conflictNames(p.get()), (Names{"C", "a", "v", "v", "v", "D"}));  // constructors and rules add no name
}

TEST(DeclarationSymbolsTest, SecondDeclarationOfANameStaysOutOfTheScope) {
  struct Case {
    const char* source;
    uint32_t keptKind;  // kind ID of the node whose symbol the scope keeps
    uint32_t laterKind;
  };
  // Only functions merge under one name. The table mixes a function with a variable or a class in
  // both orders, and adds an external with an enumeration, to show that position decides which one
  // is kept, not kind.
  const Case cases[] = {
      {"int v; void v() {}", VariableDeclarator::ID, FunctionDeclaration::ID},
      {"void v() {} int v;", FunctionDeclaration::ID, VariableDeclarator::ID},
      {"class v {} void v() {}", ClassDeclaration::ID, FunctionDeclaration::ID},
      {"void v() {} class v {}", FunctionDeclaration::ID, ClassDeclaration::ID},
      {"external v; enum v {}", ExternalDeclarator::ID, EnumDeclaration::ID},
  };
  for (const auto& c : cases) {
    auto p = build(c.source);
    Node* kept = nullptr;
    Node* later = nullptr;
    for (Node* node : allNodes(p.get())) {
      // Identifier nodes are passed over because they can carry the same name without being the
      // declaration. The first match becomes kept and the next one later, so a non-null later
      // implies a non-null kept.
      if (nameOf(node) != "v" || isa<Identifier>(node)) continue;
      (kept == nullptr ? kept : later) = node;
    }
    ASSERT_NE(later, nullptr) << c.source;
    ASSERT_EQ(kept->kindId, c.keptKind) << c.source;
    ASSERT_EQ(later->kindId, c.laterKind) << c.source;
    auto held = p->symbolTable->fileScope->lookupLocally("v");
    EXPECT_EQ(held->node, kept) << c.source;
    // The declaration that lost its place still has a complete symbol with node and qualified
    // name; only the scope entry is missing. It also still appears in the conflict names, which is
    // why "v" is expected twice.
    auto* laterSymbol = dynamic_cast<Symboled*>(later)->symbol.get();
    ASSERT_NE(laterSymbol, nullptr) << c.source;
    EXPECT_NE(laterSymbol, held.get()) << c.source;
    EXPECT_EQ(laterSymbol->node, later) << c.source;
    EXPECT_EQ(laterSymbol->fqn, "v") << c.source;
    EXPECT_EQ(conflictNames(p.get()), (Names{"v", "v"})) << c.source;
  }
}

TEST(DeclarationSymbolsTest, TwoClassesOfOneNameGetTwoSymbolsAndTwoScopes) {
  auto p = build("class C {} class C {} class A { class B {} }");
  auto cs = nodesOf<ClassDeclaration>(p.get(), "C");
  // The file scope keeps the first class. The second is reachable through its node alone, yet has
  // its own scope with the same name and a correct link back to its symbol.
  EXPECT_EQ(p->symbolTable->fileScope->lookupLocally("C"), cs[0]->symbol);
  auto first = cs[0]->symbol->asClass();
  auto second = cs[1]->symbol->asClass();
  EXPECT_NE(first, second);
  EXPECT_NE(first->scope, second->scope);
  EXPECT_EQ(second->scope->fqn, "C");
  EXPECT_EQ(second->fqn, "C");
  EXPECT_EQ(second->scope->memberedSymbol, second);
  // The two lists order nested classes differently: the inheritance list has the inner B before A,
  // while the conflict names have A before B.
  EXPECT_EQ(inheritanceList(p.get()), (Names{"C", "C", "B", "A"}));
  EXPECT_EQ(conflictNames(p.get()), (Names{"C", "C", "A", "B"}));
}

TEST(DeclarationSymbolsTest, AModuleDeclaredTwiceInOneFileSharesOneScope) {
  auto p = build("module A { void g() {} } module A { void g(int x) {} } module A.B {} module A.C {}");
  auto modules = nodesOf<ModuleDeclaration>(p.get(), "A");
  // A dotted name yields a module node for each part, so A occurs four times: twice on its own and
  // once each in A.B and A.C.
  ASSERT_EQ(modules.size(), 4u);
  auto* first = modules[0]->symbol->asModule();
  for (auto* m : modules) {
    EXPECT_EQ(m->symbol->asModule()->scope, first->scope);
    EXPECT_EQ(m->symbol->kind, Kind::MODULE);
  }
  // The scope is shared by all four declarations, but the entry in the file scope and the link
  // back from the shared scope both belong to the first one.
  EXPECT_EQ(p->symbolTable->fileScope->lookupLocally("A"), modules[0]->symbol);
  EXPECT_EQ(first->scope->memberedSymbol, first);
  EXPECT_EQ(first->scope->fqn, "A");

  auto g = first->scope->lookupLocally("g");
  // The two functions stand in separate module bodies and still form one set, because both bodies
  // enter names into the same scope.
  ASSERT_EQ(g->kind, Kind::OVERLOAD);
  auto gs = nodesOf<FunctionDeclaration>(p.get(), "g");
  EXPECT_EQ(funcsOf(g), (std::vector<std::shared_ptr<Symbol>>{gs[0]->symbol, gs[1]->symbol}));

  std::vector<std::string> children;
  for (const auto& child : first->scope->children) {
    if (child->named) children.push_back(child->fqn);  // the others are the functions' scopes
  }
  EXPECT_EQ(children, (Names{"A.B", "A.C"}));
  // A second child here would mean that a repeated module had opened a scope of its own.
  EXPECT_EQ(p->symbolTable->fileScope->children.size(), 1u);
  EXPECT_EQ(entry(p->symbolTable->fileScope, "A.B")->fqn, "A.B");
  // A is listed again for each declaration that names it, dotted ones included, although the scope
  // has a single entry for it.
  EXPECT_EQ(conflictNames(p.get()), (Names{"A", "g", "A", "g", "x", "A", "B", "A", "C"}));
}

TEST(DeclarationSymbolsTest, FunctionExpressionSymbolsLiveInTheirOwnScope) {
  auto p = build("f = function() {};  h = function h(int h) {};  k = function k() {};");
  auto exprs = nodesOf<FunctionExpression>(p.get());
  ASSERT_EQ(exprs.size(), 3u);
  // The body's scope is where the expression's symbol is entered, so a function can refer to
  // itself by name while the code around it does not see that name.
  const auto anonymousScope = exprs[0]->body->scope.lock();
  EXPECT_EQ(exprs[0]->symbol->fqn, "<anonymous>");
  EXPECT_EQ(anonymousScope->lookupLocally("<anonymous>"), exprs[0]->symbol);
  EXPECT_EQ(p->symbolTable->fileScope->lookupLocally("<anonymous>"), nullptr);

  // The parameter has the same name as its function and takes the entry in their common scope. The
  // expression still gets a separate symbol that points to its node.
  auto* param = nodesOf<FormalParameter>(p.get(), "h")[0];
  EXPECT_EQ(param->scope.lock()->lookupLocally("h"), param->symbol);
  EXPECT_NE(exprs[1]->symbol, param->symbol);
  EXPECT_EQ(exprs[1]->symbol->node, exprs[1]);

  EXPECT_EQ(exprs[2]->body->scope.lock()->lookupLocally("k"), exprs[2]->symbol);
  EXPECT_EQ(p->symbolTable->fileScope->lookupLocally("k"), nullptr);
  // The assigned names f, h and k declare nothing, and the anonymous function adds no name, so
  // only the parameter h and the two named expressions remain.
  EXPECT_EQ(conflictNames(p.get()), (Names{"h", "h", "k"}));  // the parameter, then the expression
}

TEST(DeclarationSymbolsTest, GenericParametersAndLabelsGetPlainSymbols) {
  auto p = build("class C<T> {}  void f<U>() {}  L: ;");
  auto* t = nodesOf<GenericParameter>(p.get(), "T")[0];
  auto* u = nodesOf<GenericParameter>(p.get(), "U")[0];
  auto* label = nodesOf<LabeledStatement>(p.get())[0];
  EXPECT_EQ(t->symbol->kind, Kind::GENERIC_PARAM);
  // The class scope is named, which gives "C.T"; the function's scope is unnamed, so U stays bare.
  EXPECT_EQ(t->symbol->fqn, "C.T");
  EXPECT_EQ(entry(p->symbolTable->fileScope, "C.T"), t->symbol);
  EXPECT_EQ(u->symbol->fqn, "U");
  EXPECT_EQ(u->scope.lock()->lookupLocally("U"), u->symbol);
  EXPECT_EQ(label->symbol->kind, Kind::LABEL);
  EXPECT_EQ(label->symbol->node, label);
  // The label is looked up from the scope of the statement it marks. Like generic parameters,
  // labels are absent from the conflict names below.
  EXPECT_EQ(label->body->scope.lock()->lookupLocally("L"), label->symbol);
  EXPECT_EQ(conflictNames(p.get()), (Names{"C", "f"}));
}

// A scope that is given room for its names up front (a block for the variables its
// statements declare, an enumeration for its enumerators) holds the same entries as
// one grown name by name: in declaration order, the first declaration of a name
// kept, names declared below a nested statement or through a fork counted right.
TEST(DeclarationSymbolsTest, ScopesGivenRoomUpFrontHoldTheirNamesInDeclarationOrder) {
  struct Case {
    const char* source;
    const char* anchor;  // a name declared in the scope listed
    Names expected;      // the scope's names in entry order
  };
  // Some rows declare more than they keep: the third has five declarators for three names, and the
  // row with v0 has thirteen for twelve, as v3 comes twice. In the fourth, b, d and e lie in
  // nested scopes and must not show up beside a and c.
  const Case cases[] = {
      {"void f() { int a; }", "a", {"a"}},
      {"void f() { int a, b; int c; }", "a", {"a", "b", "c"}},
      {"void f() { int a; int b; int a; int c, b; }", "a", {"a", "b", "c"}},
      {"void f() { int a; { int b; } int c; if (x) int d; for (int e;;) {} }", "a", {"a", "c"}},
      {"void f() { A<B> x; int y; }", "y", {"x", "y"}},
      {"void f() { int v0, v1, v2, v3; int v4, v5, v6, v7; int v8, v9, v3, v10; int v11; }",
       "v0",
       {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11"}},
      {"void f() { x = 1; int a; g(); var b = a; }", "a", {"a", "b"}},
      {"enum E { p, q, r }", "p", {"p", "q", "r"}},
      {"enum E { e0, e1, e2, e3, e4, e5, e6, e7, e8, e9 }",
       "e0",
       {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9"}},
  };
  for (const auto& c : cases) {
    auto p = build(c.source);
    std::vector<Node*> declarations;
    for (Node* node : allNodes(p.get())) {
      // Identifiers are excluded so that a use of a name is not mistaken for its declaration when
      // the first one is searched for below.
      if (!isa<Identifier>(node) && dynamic_cast<Symboled*>(node) != nullptr) declarations.push_back(node);
    }
    // The anchor serves only to reach the scope under test. The function f is in the list too, but
    // its own declaration lies one scope further out.
    Node* anchor = nullptr;
    for (Node* node : declarations) {
      if (nameOf(node) == c.anchor) {
        anchor = node;
        break;
      }
    }
    ASSERT_NE(anchor, nullptr) << c.source;
    const auto scope = anchor->scope.lock();
    // Names are collected in the order the table iterates, so the comparison below checks entry
    // order as well as content.
    Names held;
    for (const auto& [name, symbol] : *scope->symbols) {
      held.push_back(name.str());
      // The entry is the symbol of the first declaration of the name in this scope.
      Node* first = nullptr;
      for (Node* node : declarations) {
        // The scope is compared along with the name, so a declaration of the same name in another
        // scope is not taken for the first one here.
        if (nameOf(node) == name.str() && node->scope.get() == scope.get()) {
          first = node;
          break;
        }
      }
      EXPECT_EQ(symbol->node, first) << c.source << " " << name.str();
      EXPECT_EQ(symbol, dynamic_cast<Symboled*>(first)->symbol) << c.source << " " << name.str();
    }
    EXPECT_EQ(held, c.expected) << c.source;
    // Room that was set aside but not filled must not count, so the size has to equal the number
    // of distinct names.
    EXPECT_EQ(scope->symbols->size(), c.expected.size()) << c.source;
  }
}

}  // namespace
}  // namespace zorv::symbol_table
