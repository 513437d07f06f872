#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/InternalError.h"
#include "parser/ast/ParserAnnotations.h"
#include "parser/ast/SyntaxTreeDelegate.h"
#include "support/SymbolTableFixtures.h"
#include "symbol_table/SymbolTableBuilder.h"

namespace zorv::symbol_table {
namespace {

using namespace testing;
using Names = std::vector<std::string>;

TEST(SymbolTableBuilderTest, UndeclaredNameIsRelocatedAndEveryRecordExists) {
  auto p = build("x = 1;");
  ASSERT_NE(p->symbolTable, nullptr);
  EXPECT_EQ(p->scope.lock(), p->symbolTable->fileScope);
  EXPECT_EQ(relocatedIds(p.get()), Names{"x"});
  EXPECT_NE(p->getAnnotation<annotation::NodeToCheckForConflict>(), nullptr);
  EXPECT_TRUE(conflictNames(p.get()).empty());
  ASSERT_NE(annotation::getClassesToLookupInheritance(p.get()), nullptr);
  EXPECT_TRUE(inheritanceList(p.get()).empty());
}

TEST(SymbolTableBuilderTest, SecondRunOnTheSameProgramThrows) {
  auto p = build("int x;");
  try {
    SymbolTableBuilder::buildFor(p.get());
    FAIL() << "no exception";
  } catch (const common::InternalError& e) {
    EXPECT_STREQ(e.what(), "Internal Error: AST annotation was already inserted.");
  }
}

// Which names stay open for the link stage depends on what the single pass has
// entered at the moment it meets the name.
TEST(SymbolTableBuilderTest, RelocatesExactlyTheNamesNotResolvableAtThatPoint) {
  struct Case {
    const char* source;
    Names ids;
    Names types;
  };
  const Case cases[] = {
      {"int x; x;", {}, {}},
      {"int x; x.y;", {"x"}, {}},
      {"int x; x[0];", {}, {}},
      {"{ x; int x; }", {"x"}, {}},
      {"int x = x;", {}, {}},
      {"import A.B; import C;", {}, {}},
      {"external e; e.a.b;", {}, {}},
      {"module M { void x() {} } M.x; M.y;", {"M"}, {}},
      {"module M.N { external x; } M.N.x;", {}, {}},
      {"class C { int s; } C.s; C.t;", {"C"}, {}},
      // A member path below a function or an overload set is never found in the file.
      {"void f() {} f.x; f;", {"f"}, {}},
      {"void f() {} void f(int a) {} f.x; f;", {"f"}, {}},
      {"enum E { a } E.a; E.b;", {"E"}, {}},
      {"int i; external e; auto a;", {}, {}},
      {"module A { class B {} } A.B v; module D {} D.B w;", {}, {"D"}},
      {"Same Same;", {}, {"Same"}},
      {"void g(P P) {}", {}, {"P"}},
      {"Later v; class Later {}", {}, {"Later"}},
      {"class C<T> { T f; }", {}, {"T"}},
      {"class C { C next; }", {}, {}},
      {"void g<T>(T p) { T l; }", {}, {"T"}},
      {"void f() { f(); }", {"f"}, {}},
      {"void f() {} f();", {}, {}},
      {"class C { int a; void m() { a; } }", {}, {}},
      {"class C { void m() { a; } int a; }", {"a"}, {}},
      {"L: { break L; }", {}, {}},
      {"enum E { a, b = b, c = E.a, d = e }", {"e"}, {}},
      {"auto f = function g(int g) { g; h; };", {"h"}, {}},
      {"class C : B, I {} class B {}", {}, {"B", "I"}},
      // Names of every open scope, the innermost first; a declaration made around a
      // new scope while it is open is found from inside it and after it.
      {"int a; { int b; { a; b; c; } b; }", {"c"}, {}},
      {"module A { module B { external x; } void f() { B.x; } } B;", {"B"}, {}},
      {"class O { enum E { e } void m() { { E.e; E.z; } } }", {"E"}, {}},
      {"void f(int p) { { int q; { p; q; r; } } }", {"r"}, {}},
  };
  for (const auto& c : cases) {
    auto p = build(c.source);
    EXPECT_EQ(relocatedIds(p.get()), c.ids) << c.source;
    EXPECT_EQ(relocatedTypes(p.get()), c.types) << c.source;
  }
}

// The same decisions in scopes large enough to be searched through their index.
TEST(SymbolTableBuilderTest, RelocatesTheSameNamesInLargeScopes) {
  std::string fields, functions;  // ten members: more than a table searches along its list
  for (int i = 0; i < 10; ++i) {
    fields += "int f" + std::to_string(i) + "; ";
    functions += "void f" + std::to_string(i) + "() {} ";
  }
  std::string many;  // more names than the builder tracks to skip lookups of undeclared ones
  for (int i = 0; i < 600; ++i) many += "int m" + std::to_string(i) + "; ";
  struct Case {
    std::string source;
    Names ids;
  };
  const Case cases[] = {
      // A member of the class, one of its base (bases are linked later), none.
      {"class B { int b; } class C : B { " + fields + "void m() { f9; f0; b; z; } }", {"b", "z"}},
      // A local shadows the member; a parameter shadows the file's variable.
      {"int v; class C { " + fields + "void m(int v) { int f3; f3; v; } }", {}},
      {"int v; class C { " + fields + "void m(int v) { v.q; f4.q; } }", {"v", "f4"}},
      // Declared after the use in the same large block, and before it.
      {"{ f0; " + fields + "f1; }", {"f0"}},
      // A module met again continues its scope; its members are found there only.
      {"module M { " + functions +
           "void k() { f2; g; } } module N { void g() {} } module M { void m() { f2; g; } } f2;",
       {"g", "g", "f2"}},
      // A name of the file scope found from deep inside, past large scopes.
      {fields + "class C { " + fields + "void m() { { f5; } } } int late; late;", {}},
      // Names declared early and late in a file of many declarations.
      {many + "m0; m599; nope; void g() { int inner; inner; m300; none; }", {"nope", "none"}},
  };
  for (const auto& c : cases) {
    auto p = build(c.source);
    EXPECT_EQ(relocatedIds(p.get()), c.ids) << c.source;
  }
}

TEST(SymbolTableBuilderTest, EveryReachedNodeLinksTheScopeItLiesIn) {
  auto p = build("void f(int p) { if (p) { int a; } } x = function() {};");
  const auto fileScope = p->symbolTable->fileScope;
  for (Node* node : allNodes(p.get())) EXPECT_FALSE(node->scope.expired()) << node->getAstNodeName();

  auto* f = nodesOf<FunctionDeclaration>(p.get())[0];
  auto* ifStmt = nodesOf<IfStatement>(p.get())[0];
  auto* body = f->body.get();
  auto* a = nodesOf<VariableDeclarator>(p.get(), "a")[0];
  auto* param = nodesOf<FormalParameter>(p.get(), "p")[0];
  EXPECT_EQ(f->scope.lock(), fileScope);  // a node that opens a scope lies in the enclosing one
  const auto functionScope = param->scope.lock();
  EXPECT_EQ(functionScope->parent.lock(), fileScope);
  EXPECT_EQ(body->scope.lock(), functionScope);
  const auto ifScope = ifStmt->scope.lock()->children.at(0);
  EXPECT_EQ(nodesOf<Identifier>(p.get(), "p")[1]->scope.lock(), ifScope);  // the test lies in the if's scope
  EXPECT_EQ(a->scope.lock()->parent.lock(), ifScope);
  EXPECT_EQ(fileScope->lookupLocally("f")->node, f);
  EXPECT_EQ(fileScope->lookupLocally("p"), nullptr);
  EXPECT_EQ(ifScope->lookupSymbol("p", {}), param->symbol);  // found outwards, in the function's scope
  EXPECT_EQ(a->scope.lock()->lookupSymbol("f", {})->node, f);
}

// The builder walks the tree on its own, by the node's kind: every node the generic
// walk reaches must be reached by it too and linked to a scope, whatever its kind.
TEST(SymbolTableBuilderTest, EveryNodeOfEveryParsedKindLinksAScope) {
  const char* sources[] = {
      "module M { class C : B { C() { super(); this.x = 1; } int x; static int y = -3; } }",
      "module N { interface I {} enum E { a, b = 2 } }",
      "void f(int a) { lab: while (a > 0) { a--; if (a == 3) break lab; continue; } do { a += 1; } while (a < 9); }",
      "var o = { k: 1, q: [1, 2, 3] }; var s = (1, 2); var t = o ? 'x' : \"y\"; var u = !t && t || null;",
      "foreach (int v in list) { switch (v) { case 1: break; default: throw new Error('e'); } } for (var k in o) {}",
      "try { f(); } catch (E e) { g(e); } finally { h(); } var cb = function(int x) { return x * 2; };",
      "int[] arr = [1]; Object? maybe = null; List<int> l = new List<int>(); int n = (int) 2.5; n = n + arr[0];",
  };
  std::set<std::string> kinds;
  for (const char* source : sources) {
    auto p = build(source);
    for (Node* node : allNodes(p.get())) {
      kinds.insert(node->getAstNodeName());
      EXPECT_FALSE(node->scope.expired()) << node->getAstNodeName() << " in " << source;
    }
  }
  // The rows reach these kinds (besides the common ones), so each has its dispatch tried.
  for (const char* kind :
       {"ModuleDeclaration",      "ClassDeclaration", "InterfaceDeclaration", "EnumDeclaration",  "Enumerator",
        "ConstructorDeclaration", "LabeledStatement", "DoWhileStatement",     "ObjectExpression", "Property",
        "ConditionalExpression",  "SwitchStatement",  "SwitchCase",           "ForEachStatement", "ForInStatement",
        "TryStatement",           "CatchClause",      "FunctionExpression",   "NewExpression",    "ArrayType",
        "NullableType",           "CastExpression"}) {
    EXPECT_TRUE(kinds.contains(kind)) << kind;
  }
}

// Links, raw and illegal expressions are made by later phases, never parsed:
// the tree is parsed and then extended the way those phases extend it.
TEST(SymbolTableBuilderTest, SkippedKindsGetNoScopeAndNothingBelowThemIsVisited) {
  auto p = parseOnly("void target() {}");
  auto* targetDecl = nodesOf<FunctionDeclaration>(p.get(), "target")[0];
  SyntaxTreeDelegate f({SyntaxTreeDelegate::Options::LINK_PARENTS});
  auto link = std::make_unique<FunctionDeclarationLink>();
  link->target = targetDecl;
  auto* linkNode = link.get();
  auto raw = f.createRawExpression("a.b");
  auto* rawNode = raw.get();
  auto illegal = f.createIllegalExpression();
  auto* illegalNode = illegal.get();
  p->body.push_back(std::move(link));
  p->body.push_back(f.createExpressionStatement(std::move(raw)));
  p->body.push_back(f.createExpressionStatement(std::move(illegal)));
  SymbolTableBuilder::buildFor(p.get());
  EXPECT_TRUE(linkNode->scope.expired());
  EXPECT_TRUE(rawNode->scope.expired());
  EXPECT_TRUE(illegalNode->scope.expired());
  EXPECT_EQ(targetDecl->scope.lock(), p->symbolTable->fileScope);
  EXPECT_EQ(conflictNames(p.get()), Names{"target"});  // the target was visited once
}

TEST(SymbolTableBuilderTest, StatementScopesHoldTheirOwnDeclarations) {
  auto p = build("if (c) int a; else int a;  for (int i;;) { int j; }  try {} catch (E e) { int k; }");
  auto as = nodesOf<VariableDeclarator>(p.get(), "a");
  ASSERT_EQ(as.size(), 2u);
  const auto ifScope = as[0]->scope.lock();
  EXPECT_EQ(as[1]->scope.lock(), ifScope);
  EXPECT_EQ(ifScope->lookupLocally("a"), as[0]->symbol);
  EXPECT_NE(as[1]->symbol, nullptr);
  EXPECT_NE(as[1]->symbol, as[0]->symbol);
  EXPECT_EQ(ifScope->parent.lock(), p->symbolTable->fileScope);

  auto* i = nodesOf<VariableDeclarator>(p.get(), "i")[0];
  auto* j = nodesOf<VariableDeclarator>(p.get(), "j")[0];
  EXPECT_EQ(j->scope.lock()->parent.lock(), i->scope.lock());
  EXPECT_EQ(i->scope.lock()->lookupLocally("i"), i->symbol);

  auto* e = nodesOf<FormalParameter>(p.get(), "e")[0];
  auto* k = nodesOf<VariableDeclarator>(p.get(), "k")[0];
  auto* clause = nodesOf<CatchClause>(p.get())[0];
  EXPECT_EQ(e->scope.lock()->parent.lock(), clause->scope.lock());
  EXPECT_EQ(clause->body->scope.lock(), e->scope.lock());
  EXPECT_EQ(k->scope.lock()->parent.lock(), e->scope.lock());
  EXPECT_EQ(conflictNames(p.get()), (Names{"a", "a", "i", "j", "e", "k"}));
  EXPECT_EQ(relocatedTypes(p.get()), Names{"E"});
  EXPECT_EQ(relocatedIds(p.get()), Names{"c"});
}

// "A<B> x;" reads first as a declaration, then as comparisons; both readings lie
// in the file scope, so the comparison's x finds the declared x. That variable goes
// if the link stage drops the declaration, so x is looked up again there.
TEST(SymbolTableBuilderTest, ForkReadingsShareTheScope) {
  auto p = build("A<B> x;");
  auto forks = nodesOf<GlrForkStatement>(p.get());
  ASSERT_EQ(forks.size(), 1u);
  ASSERT_EQ(forks[0]->readings.size(), 2u);
  EXPECT_EQ(forks[0]->readings[0]->kindId, VariableStatement::ID);
  EXPECT_EQ(forks[0]->readings[1]->kindId, ExpressionStatement::ID);
  auto xs = nodesOf<VariableDeclarator>(p.get(), "x");
  ASSERT_EQ(xs.size(), 1u);
  EXPECT_EQ(p->symbolTable->fileScope->lookupLocally("x"), xs[0]->symbol);
  EXPECT_EQ(xs[0]->scope.lock(), p->symbolTable->fileScope);
  EXPECT_EQ(conflictNames(p.get()), Names{"x"});
  EXPECT_EQ(relocatedTypes(p.get()), (Names{"A", "B"}));
  EXPECT_EQ(relocatedIds(p.get()), (Names{"A", "B", "x"}));
}

TEST(SymbolTableBuilderTest, RecordsEveryIdentifierNameButNoTypeName) {
  auto p = build("external ext; Type v = (void(int cbParam)) w; obj.prop;");
  const auto& used = p->symbolTable->usedIdentifiers;
  EXPECT_EQ(Names(used.begin(), used.end()), (Names{"ext", "v", "cbParam", "w", "obj", "prop"}));
  auto callbacks = nodesOf<CallbackType>(p.get());
  ASSERT_EQ(callbacks.size(), 1u);
  Identifier* cbParam = callbacks[0]->cbParamNames.at(0).get();
  ASSERT_NE(cbParam, nullptr);
  EXPECT_EQ(cbParam->name, "cbParam");
  EXPECT_EQ(cbParam->scope.lock(), p->symbolTable->fileScope);
  EXPECT_EQ(relocatedIds(p.get()), (Names{"w", "obj"}));
  EXPECT_EQ(relocatedTypes(p.get()), Names{"Type"});
}

}  // namespace
}  // namespace zorv::symbol_table
