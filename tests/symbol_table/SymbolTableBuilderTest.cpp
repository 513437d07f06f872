#include <gtest/gtest.h>

#include <functional>

#include "TreeBuilder.h"
#include "parser/ast/ParserAnnotations.h"
#include "symbol_table/SymbolTableBuilder.h"

namespace zorv::symbol_table {
namespace {

using namespace testing;
using Kind = Symbol::Kind;
using Names = std::vector<std::string>;

std::unique_ptr<Program> build(TreeBuilder& b, Stmts body) {
  auto program = b.program(std::move(body));
  SymbolTableBuilder::buildFor(program.get());
  return program;
}

// x = 1;
TEST(SymbolTableBuilderTest, UndeclaredNameIsRelocatedAndEveryRecordExists) {
  TreeBuilder b;
  auto p = build(b, stmts(b.exprStmt(b.assign(b.ref("x"), b.num("1")))));
  ASSERT_NE(p->symbolTable, nullptr);
  EXPECT_EQ(p->scope.lock(), p->symbolTable->fileScope);
  EXPECT_EQ(relocatedIds(p.get()), Names{"x"});
  EXPECT_NE(p->getAnnotation<annotation::NodeToCheckForConflict>(), nullptr);
  EXPECT_TRUE(conflictNames(p.get()).empty());
  ASSERT_NE(annotation::getClassesToLookupInheritance(p.get()), nullptr);
  EXPECT_TRUE(inheritanceList(p.get()).empty());
}

TEST(SymbolTableBuilderTest, SecondRunOnTheSameProgramThrows) {
  TreeBuilder b;
  auto p = build(b, stmts(b.var("int", {"x"})));
  try {
    SymbolTableBuilder::buildFor(p.get());
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Internal Error: AST annotation was already inserted.");
  }
}

struct RelocationCase {
  const char* source;  // what the tree stands for
  std::function<Stmts(TreeBuilder&)> make;
  Names ids;
  Names types;
};

// Which names stay open for the link stage depends on what the single pass has
// entered at the moment it meets the name.
TEST(SymbolTableBuilderTest, RelocatesExactlyTheNamesNotResolvableAtThatPoint) {
  using E = std::pair<std::string, std::unique_ptr<Expression>>;
  const RelocationCase cases[] = {
      {"int x; x;", [](TreeBuilder& b) { return stmts(b.var("int", {"x"}), b.exprStmt(b.path("x"))); }, {}, {}},
      {"int x; x.y;", [](TreeBuilder& b) { return stmts(b.var("int", {"x"}), b.exprStmt(b.path("x.y"))); }, {"x"}, {}},
      {"int x; x[0];",
       [](TreeBuilder& b) { return stmts(b.var("int", {"x"}), b.exprStmt(b.index(b.path("x"), b.num("0")))); },
       {},
       {}},
      {"{ x; int x; }",
       [](TreeBuilder& b) { return stmts(b.block(stmts(b.exprStmt(b.path("x")), b.var("int", {"x"})))); },
       {"x"},
       {}},
      {"int x = x;", [](TreeBuilder& b) { return stmts(b.var("int", {"x"}, b.path("x"))); }, {}, {}},
      {"import A.B; import C;", [](TreeBuilder& b) { return stmts(b.import("A.B"), b.import("C")); }, {}, {}},
      {"external e; e.a.b;",
       [](TreeBuilder& b) { return stmts(b.external({"e"}), b.exprStmt(b.path("e.a.b"))); },
       {},
       {}},
      {"module M { int x; } M.x; M.y;",
       [](TreeBuilder& b) {
         return stmts(b.module("M", stmts(b.var("int", {"x"}))), b.exprStmt(b.path("M.x")), b.exprStmt(b.path("M.y")));
       },
       {"M"},
       {}},
      {"module M.N { int x; } M.N.x;",
       [](TreeBuilder& b) { return stmts(b.module("M.N", stmts(b.var("int", {"x"}))), b.exprStmt(b.path("M.N.x"))); },
       {},
       {}},
      {"class C { int s; } C.s; C.t;",
       [](TreeBuilder& b) {
         return stmts(b.cls("C", stmts(b.var("int", {"s"}))), b.exprStmt(b.path("C.s")), b.exprStmt(b.path("C.t")));
       },
       {"C"},
       {}},
      {"int i; external e; auto a;",
       [](TreeBuilder& b) { return stmts(b.var("int", {"i"}), b.var("external", {"e"}), b.var("auto", {"a"})); },
       {},
       {}},
      {"module A { class B {} } A.B v; module D {} D.B w;",
       [](TreeBuilder& b) {
         return stmts(b.module("A", stmts(b.cls("B"))), b.var("A.B", {"v"}), b.module("D", {}), b.var("D.B", {"w"}));
       },
       {},
       {"D"}},
      {"Same Same;", [](TreeBuilder& b) { return stmts(b.var("Same", {"Same"})); }, {}, {"Same"}},
      {"void g(P P) {}",
       [](TreeBuilder& b) { return stmts(b.func("void", "g", list<Parameter>(b.param("P", "P")))); },
       {},
       {"P"}},
      {"Later v; class Later {}",
       [](TreeBuilder& b) { return stmts(b.var("Later", {"v"}), b.cls("Later")); },
       {},
       {"Later"}},
      {"class C<T> { T f; }",
       [](TreeBuilder& b) { return stmts(b.cls("C", stmts(b.var("T", {"f"})), {}, b.generics({"T"}))); },
       {},
       {"T"}},
      {"class C { C next; }", [](TreeBuilder& b) { return stmts(b.cls("C", stmts(b.var("C", {"next"})))); }, {}, {}},
      {"void g<T>(T p) { T l; }",
       [](TreeBuilder& b) {
         return stmts(
             b.func("void", "g", list<Parameter>(b.param("T", "p")), stmts(b.var("T", {"l"})), b.generics({"T"})));
       },
       {},
       {"T"}},
      {"void f() { f(); }",
       [](TreeBuilder& b) { return stmts(b.func("void", "f", {}, stmts(b.exprStmt(b.call(b.path("f")))))); },
       {"f"},
       {}},
      {"void f() {} f();",
       [](TreeBuilder& b) { return stmts(b.func("void", "f"), b.exprStmt(b.call(b.path("f")))); },
       {},
       {}},
      {"class C { int a; void m() { a; } }",
       [](TreeBuilder& b) {
         return stmts(b.cls("C", stmts(b.var("int", {"a"}), b.func("void", "m", {}, stmts(b.exprStmt(b.path("a")))))));
       },
       {},
       {}},
      {"class C { void m() { a; } int a; }",
       [](TreeBuilder& b) {
         return stmts(b.cls("C", stmts(b.func("void", "m", {}, stmts(b.exprStmt(b.path("a")))), b.var("int", {"a"}))));
       },
       {"a"},
       {}},
      {"L: { break L; } { break M; }",
       [](TreeBuilder& b) {
         return stmts(b.labeled("L", b.block(stmts(b.breakTo("L")))), b.block(stmts(b.breakTo("M"))));
       },
       {"M"},
       {}},
      {"enum E { a, b = b, c = E.a, d = e }",
       [](TreeBuilder& b) {
         std::vector<E> enumerators;
         enumerators.emplace_back("a", nullptr);
         enumerators.emplace_back("b", b.path("b"));
         enumerators.emplace_back("c", b.path("E.a"));
         enumerators.emplace_back("d", b.path("e"));
         return stmts(b.enm("E", std::move(enumerators)));
       },
       {"e"},
       {}},
      {"auto f = function g(int g) { g; h; };",
       [](TreeBuilder& b) {
         auto body = stmts(b.exprStmt(b.path("g")), b.exprStmt(b.path("h")));
         return stmts(b.var("auto", {"f"}, b.funcExpr("g", list<Parameter>(b.param("int", "g")), std::move(body))));
       },
       {"h"},
       {}},
  };
  for (const auto& c : cases) {
    TreeBuilder b;
    auto p = build(b, c.make(b));
    EXPECT_EQ(relocatedIds(p.get()), c.ids) << c.source;
    EXPECT_EQ(relocatedTypes(p.get()), c.types) << c.source;
  }
}

TEST(SymbolTableBuilderTest, EveryReachedNodeLinksTheScopeItLiesIn) {
  // void f(int p) { if (p) { int a; } }  x = function() {};
  TreeBuilder b;
  auto p = build(b, stmts(b.func("void", "f", list<Parameter>(b.param("int", "p")),
                                 stmts(b.ifStmt(b.path("p"), b.block(stmts(b.var("int", {"a"})))))),
                          b.exprStmt(b.assign(b.ref("x"), b.funcExpr("", {}, {})))));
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
}

TEST(SymbolTableBuilderTest, SkippedKindsGetNoScopeAndNothingBelowThemIsVisited) {
  // void target() {}  <link to target>;  <raw>;  <illegal>;
  TreeBuilder b;
  auto target = b.func("void", "target");
  auto* targetDecl = static_cast<FunctionDeclaration*>(target.get());
  auto link = std::make_unique<FunctionDeclarationLink>();
  link->target = targetDecl;
  auto* linkNode = link.get();
  auto raw = b.f.createRawExpression("a.b");
  auto* rawNode = raw.get();
  auto illegal = b.f.createIllegalExpression();
  auto* illegalNode = illegal.get();
  auto p =
      build(b, stmts(std::move(target), std::move(link), b.exprStmt(std::move(raw)), b.exprStmt(std::move(illegal))));
  EXPECT_TRUE(linkNode->scope.expired());
  EXPECT_TRUE(rawNode->scope.expired());
  EXPECT_TRUE(illegalNode->scope.expired());
  EXPECT_EQ(targetDecl->scope.lock(), p->symbolTable->fileScope);
  EXPECT_EQ(conflictNames(p.get()), Names{"target"});  // the target was visited once
}

TEST(SymbolTableBuilderTest, StatementScopesHoldTheirOwnDeclarations) {
  // if (c) int a; else int a;   for (int i;;) { int j; }   try {} catch (E e) { int k; }
  TreeBuilder b;
  auto p = build(
      b,
      stmts(b.ifStmt(b.path("c"), b.var("int", {"a"}), b.var("int", {"a"})),
            b.forStmt(b.f.createVariableDeclaration(
                          list<VariableDeclarator>(b.f.createVariableDeclarator(b.name("i"), nullptr)), b.type("int")),
                      b.block(stmts(b.var("int", {"j"})))),
            b.tryCatch({}, "E", "e", stmts(b.var("int", {"k"})))));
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

TEST(SymbolTableBuilderTest, ForkReadingsShareTheScopeAndTheFirstReadingWins) {
  // A<B> x;  read as a declaration twice (two readings declaring x)
  TreeBuilder b;
  auto p = build(b, stmts(b.fork(b.var("A", {"x"}), b.var("B", {"x"}))));
  auto xs = nodesOf<VariableDeclarator>(p.get(), "x");
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_EQ(p->symbolTable->fileScope->lookupLocally("x"), xs[0]->symbol);
  EXPECT_NE(xs[1]->symbol, nullptr);
  EXPECT_EQ(conflictNames(p.get()), (Names{"x", "x"}));
  EXPECT_EQ(relocatedTypes(p.get()), (Names{"A", "B"}));
}

TEST(SymbolTableBuilderTest, RecordsEveryIdentifierNameButNoTypeName) {
  // external ext; Type v = (void(int cbParam)) w; obj.prop;
  TreeBuilder b;
  auto callback = b.f.createCallbackType(b.type("void"), list<Type>(b.type("int")), list<Identifier>(b.name("cbParam")),
                                         -1, nullptr);
  Identifier* cbParam = callback->cbParamNames[0].get();
  auto cast = b.f.createCastExpression(std::move(callback), b.path("w"));
  auto p = build(b, stmts(b.external({"ext"}), b.var("Type", {"v"}, std::move(cast)), b.exprStmt(b.path("obj.prop"))));
  const auto& used = p->symbolTable->usedIdentifiers;
  EXPECT_EQ(Names(used.begin(), used.end()), (Names{"ext", "v", "cbParam", "w", "obj", "prop"}));
  EXPECT_EQ(cbParam->scope.lock(), p->symbolTable->fileScope);
  EXPECT_EQ(relocatedIds(p.get()), (Names{"w", "obj"}));
  EXPECT_EQ(relocatedTypes(p.get()), Names{"Type"});
}

}  // namespace
}  // namespace zorv::symbol_table
