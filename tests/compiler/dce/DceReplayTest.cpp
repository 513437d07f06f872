// The second marking run performs again what the first gathered from each body,
// except for the bodies that the lowering after elimination edited. Its result
// must equal that of a run that gathers every body afresh.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/TaskRunner.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/dce/Dce.h"
#include "compiler/driver/Compiler.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/TaskRunners.h"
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
    // With several threads the first run takes the lists gathered ahead, and the
    // second replays them, edited.
    for (const size_t threads : {1, 4}) {
      SCOPED_TRACE(threads);
      std::unique_ptr<ICompiler> compiler = ICompiler::create();
      compiler->setThreadCount(threads);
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
}

// A run that takes lists gathered ahead, by tasks in any order or at the same time,
// keeps what a run that walks every body itself keeps: the lists name the same
// declarations, operands and locals in the same order.
TEST(DceReplay, ListsGatheredAheadEqualTheWalk) {
  const char* const sources[] = {
      // Methods called through subclasses, overriders, statics, fields and locals.
      "class K { }|class L { public int n = 0; }|class A { public static int s = 1; public int a = 2; "
      "public virtual int f() { L l = new L(); return l.n + A.s; } }|"
      "class B : A { public K k = new K(); public B() { super(); int q = this.f(); } "
      "public override int f() { return 3; } }|A x = new B();|int r = x.f();",
      // Lambdas with locals, loops, blocks of overloaded constructors; the library's
      // modules hold the classes it uses.
      "import System;|class K { }|int h() { return 2; }|int apply(int(int) f) { return f(1); }|"
      "class N { public N() { } public int g() { return apply(int(int v) { int c = h(); "
      "return c + v; }); } }|class C { public C() { } public C(int n) { for (int i = 0; i < n; i++) { "
      "new K(); } } }|new C(2);|int t = new N().g();|string s = t.toString();",
      // A dictionary, a host name, a static constructor, casts between classes and interfaces.
      "import System;|external Error;|interface I { int m(); }|class P : I { public override int m() { return 1; } }|"
      "class S { public static int v; static S() { S.v = 4; } }|Dictionary<int> d = {};|"
      "class C { public C() { d[\"a\"] = S.v; } }|new C();|I i = new P();|"
      "for (string k in d) { if (k == \"b\" && i instanceof P) throw new Error(k); }",
      // What the first visit of a used class asks, found while its list is gathered
      // ahead: its own toString (one taking a parameter is not it), whether it is an
      // exception (through its base too) and then its own getMessage, here one that
      // overrides none.
      "import System;|class AppError : Exception { AppError(string m) { super(m); } "
      "public override string getMessage() { return \"a\"; } }|"
      "class Late : AppError { Late() { super(\"l\"); } public overwrite string getMessage() { return \"l\"; } }|"
      "class Label { public final string toString() { return \"label\"; } }|"
      "class Counted { public string toString(int x) { return \"c\"; } }|class Plain { }|"
      "Object o = new Label();|Object c = new Counted();|Object p = new Plain();|"
      "try { throw new Late(); } catch (AppError e) { Console.log(\"caught\"); }",
  };
  // Tasks run backwards one after the other, or on threads of their own.
  const auto backwards = [](size_t count, const std::function<void(size_t)>& task) {
    for (size_t i = count; i > 0; --i) task(i - 1);
  };
  const common::TaskRunner together = testing::runnerOnThreads(3);
  const std::pair<const char*, common::TaskRunner> runners[] = {{"backwards", backwards}, {"together", together}};
  for (const char* text : sources) {
    std::string source = text;
    for (char& ch : source) {
      if (ch == '|') ch = '\n';
    }
    SCOPED_TRACE(source);
    std::unique_ptr<ICompiler> compiler = ICompiler::create();
    ASSERT_TRUE(compiler->parseAndAnalyse({{"/t.zorv", source, false}})) << compiler->getErrorLog();
    ASSERT_TRUE(compiler->prepareTransform());
    const GlobalSymbolFinder& finder = *compiler->getGlobalSymbolFinder();
    NodeModifiersManager modifiers(finder);
    const std::vector<symbol_table::Symbol*> noStaticConstructors;
    parser::Program* main = compiler->getPrograms().front().get();
    Dce walking(finder, modifiers, noStaticConstructors, nullptr);
    DceResult walked;
    walking.markAllUsedFunctions(main, compiler->getPrograms(), &walked);
    ASSERT_GT(walked.usedNodes.size(), 10u);
    for (const auto& [name, runner] : runners) {
      SCOPED_TRACE(name);
      Dce ahead(finder, modifiers, noStaticConstructors, nullptr);
      ahead.setTaskRunner(runner, 4);
      DceResult taken;
      ahead.markAllUsedFunctions(main, compiler->getPrograms(), &taken);
      EXPECT_TRUE(taken.usedNodes == walked.usedNodes);
      EXPECT_EQ(differences(compiler->getPrograms(), taken, walked), std::vector<std::string>{});
      // The next run replays the lists it took.
      ahead.markAllUsedFunctions(main, compiler->getPrograms(), &taken);
      EXPECT_TRUE(taken.usedNodes == walked.usedNodes);
    }
  }
}

// A list gathered ahead that its run never needed is no list of that run: the next
// run gathers the body when it first needs it. Here the body of g, unused at first,
// loses its statement without a note (the lowering notes the bodies it edits among
// those walked), and a call of g moves into the used f, which is noted.
TEST(DceReplay, ListsGatheredAheadButNotNeededAreNotKept) {
  const std::string source = "class K { }\nvoid g() { new K(); }\nvoid h() { g(); }\nvoid f() { }\nf();";
  std::unique_ptr<ICompiler> compiler = ICompiler::create();
  ASSERT_TRUE(compiler->parseAndAnalyse({{"/t.zorv", source, false}})) << compiler->getErrorLog();
  ASSERT_TRUE(compiler->prepareTransform());
  const GlobalSymbolFinder& finder = *compiler->getGlobalSymbolFinder();
  NodeModifiersManager modifiers(finder);
  const std::vector<symbol_table::Symbol*> noStaticConstructors;
  parser::Program* main = compiler->getPrograms().front().get();
  const auto inOrder = [](size_t count, const std::function<void(size_t)>& task) {
    for (size_t i = 0; i < count; ++i) task(i);
  };
  Dce ahead(finder, modifiers, noStaticConstructors, nullptr);
  ahead.setTaskRunner(inOrder, 4);
  DceResult result;
  ahead.markAllUsedFunctions(main, compiler->getPrograms(), &result);
  auto* k = testing::firstNodeOf<parser::ClassDeclaration>(main, "K");
  auto* g = testing::firstNodeOf<parser::FunctionDeclaration>(main, "g");
  auto* h = testing::firstNodeOf<parser::FunctionDeclaration>(main, "h");
  auto* f = testing::firstNodeOf<parser::FunctionDeclaration>(main, "f");
  ASSERT_FALSE(result.isUsed(static_cast<parser::Node*>(g)));
  ASSERT_TRUE(result.isUsed(static_cast<parser::Node*>(f)));
  ASSERT_FALSE(result.isUsed(static_cast<parser::Node*>(k)));
  // Kept alive until the end: a stale list would point into it.
  std::unique_ptr<parser::Statement> removed = std::move(g->body->body.front());
  g->body->body.clear();
  std::unique_ptr<parser::Statement> call = std::move(h->body->body.front());
  h->body->body.clear();
  call->parent = f->body.get();
  f->body->body.push_back(std::move(call));
  result.noteEdited(f);
  ahead.markAllUsedFunctions(main, compiler->getPrograms(), &result);
  EXPECT_TRUE(result.isUsed(static_cast<parser::Node*>(g)));
  EXPECT_FALSE(result.isUsed(static_cast<parser::Node*>(k)));
  Dce walking(finder, modifiers, noStaticConstructors, nullptr);
  DceResult fresh;
  walking.markAllUsedFunctions(main, compiler->getPrograms(), &fresh);
  EXPECT_EQ(differences(compiler->getPrograms(), result, fresh), std::vector<std::string>{});
}

// The member lists of classes edited by hand between the runs, as the lowering after
// elimination edits them, with the finer notes it makes: members appended at the
// back, initialisers that leave their fields. The second run must still equal a
// fresh one: a member appended that a walk meets, or a conversion of an initialiser
// that left, would be missed or kept by a list taken as it was; a prototype field
// appended to a class whose list held none, as merging copies one, would be missed
// by a run that trusts the list to tell it has none.
TEST(DceReplay, EditedMemberListsEqualAFreshRun) {
  enum class Edit { APPEND_FIELD, MOVE_INITIALISER, BOTH, APPEND_PROTOTYPE_FIELD };
  struct Case {
    const char* what;
    Edit edit;
  };
  const Case cases[] = {
      {"a field that a walk meets appended to a used class", Edit::APPEND_FIELD},
      {"an initialiser converted to its field's type leaves", Edit::MOVE_INITIALISER},
      {"both on one class", Edit::BOTH},
      {"a prototype field named as a used variable appended to a used class", Edit::APPEND_PROTOTYPE_FIELD},
  };
  // X is never used: only its field, once appended to C, makes K used. The field a
  // of C is the only place where a B is converted to an A.
  const std::string source =
      "class K { }\nclass A { }\nclass B : A { }\nclass X { public K k = new K(); }\n"
      "class C { public A a = new B(); public int n = 1; public C() { } }\nnew C();\nint p = 2;";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ICompiler> compiler = ICompiler::create();
    ASSERT_TRUE(compiler->parseAndAnalyse({{"/t.zorv", source, false}})) << compiler->getErrorLog();
    ASSERT_TRUE(compiler->prepareTransform());
    compiler->runDce();
    parser::Program* program = compiler->getPrograms().front().get();
    auto* k = testing::firstNodeOf<parser::ClassDeclaration>(program, "K");
    auto* x = testing::firstNodeOf<parser::ClassDeclaration>(program, "X");
    auto* target = testing::firstNodeOf<parser::ClassDeclaration>(program, "C");
    auto* field = testing::firstNodeOf<parser::VariableDeclarator>(program, "a");
    DceResult& first = compiler->getDceResult();
    ASSERT_FALSE(first.isUsed(static_cast<parser::Node*>(k)));
    ASSERT_TRUE(first.isUsed(static_cast<parser::Node*>(field)));
    // Kept alive until the end: the lists of the first run point into it.
    std::unique_ptr<parser::Expression> moved;
    parser::VariableDeclarator* prototypeField = nullptr;
    if (c.edit == Edit::APPEND_PROTOTYPE_FIELD) {
      // A copy of the field of X with the prototype modifier and a symbol of its own,
      // named as the used variable p: kept once C and p are.
      parser::Node* holder = testing::firstNodeOf<parser::VariableDeclarator>(program, "k");
      while (holder->parent != x) holder = holder->parent;
      std::unique_ptr<parser::Node> copy = holder->clone();
      auto* wrapper = parser::dyn_cast<parser::StatementModifier>(copy.get());
      ASSERT_NE(wrapper, nullptr);
      wrapper->modifier = parser::Modifiers::PROTOTYPE;
      auto* statement = parser::dyn_cast<parser::VariableStatement>(wrapper->wrapped.get());
      ASSERT_NE(statement, nullptr);
      prototypeField = statement->declaration->declarators.front().get();
      prototypeField->setSymbol(
          std::make_shared<symbol_table::Symbol>(symbol_table::Symbol::Kind::TYPED, prototypeField));
      std::vector<parser::VariableDeclarator*> named;
      for (parser::Node* node : testing::allNodes(program)) {
        auto* declarator = parser::dyn_cast<parser::VariableDeclarator>(node);
        if (declarator != nullptr && testing::nameOf(declarator) == "p") named.push_back(declarator);
      }
      ASSERT_EQ(named.size(), 1u);
      ASSERT_TRUE(first.isUsed(static_cast<parser::Node*>(named.front())));
      global_annotation::setNameSameAs(
          prototypeField, astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>(named.front())));
      copy->parent = target;
      first.noteMembersAppended(target, static_cast<uint32_t>(target->body.size()));
      target->body.push_back(std::unique_ptr<parser::Statement>(static_cast<parser::Statement*>(copy.release())));
    } else if (c.edit != Edit::MOVE_INITIALISER) {
      // The member of X that holds its field.
      parser::Node* holder = testing::firstNodeOf<parser::VariableDeclarator>(program, "k");
      while (holder->parent != x) holder = holder->parent;
      auto at = std::find_if(x->body.begin(), x->body.end(), [holder](const auto& m) { return m.get() == holder; });
      ASSERT_NE(at, x->body.end());
      std::unique_ptr<parser::Statement> member = std::move(*at);
      x->body.erase(at);
      first.noteEdited(x);
      member->parent = target;
      first.noteMembersAppended(target, static_cast<uint32_t>(target->body.size()));
      target->body.push_back(std::move(member));
    }
    if (c.edit == Edit::MOVE_INITIALISER || c.edit == Edit::BOTH) {
      ASSERT_NE(field->init, nullptr);
      moved = std::move(field->init);
      first.noteEdited(field);
      first.noteInitialisersMoved(target);
    }
    compiler->runDce();
    const DceResult replayed = compiler->takeDceResult();
    if (prototypeField != nullptr) {
      EXPECT_TRUE(replayed.isUsed(static_cast<parser::Node*>(prototypeField)));
    } else {
      EXPECT_EQ(replayed.isUsed(static_cast<parser::Node*>(k)), c.edit != Edit::MOVE_INITIALISER);
    }
    compiler->runDce();
    const DceResult& fresh = compiler->getDceResult();
    ASSERT_NE(fresh.markedBy, 0u);
    EXPECT_EQ(differences(compiler->getPrograms(), replayed, fresh), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace zorv::compiler
