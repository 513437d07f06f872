// The reachability walk over snippets compiled with the real front end.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/astedit/DceResult.h"
#include "compiler/dce/Dce.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/driver/Compiler.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

bool isDeclarationKind(uint32_t kind) {
  return kind == parser::FunctionDeclaration::ID || kind == parser::ClassDeclaration::ID ||
         kind == parser::VariableDeclarator::ID || kind == parser::ExternalDeclarator::ID;
}

// One compilation run up to dead-code elimination. With keepGoing the errors of
// the analysis are dropped so that the walk still runs over the checked trees.
struct Compiled {
  explicit Compiled(const std::string& source, bool keepGoing = false) : compiler(ICompiler::create()) {
    ok = compiler->parseAndAnalyse({{"/t.zorv", source, false}});
    if (!ok && keepGoing && !compiler->getPrograms().empty()) {
      compiler->clearErrorLog();
      ok = true;
    }
    if (ok) ok = compiler->prepareTransform();
    if (ok) compiler->runDce();
  }

  parser::Program* program() const { return compiler->getPrograms().front().get(); }

  // The first declaration of that name in the snippet.
  parser::Node* declaration(const std::string& name) const {
    for (parser::Node* node : testing::allNodes(program())) {
      if (isDeclarationKind(node->kindId) && testing::nameOf(node) == name) return node;
    }
    return nullptr;
  }

  template <class T>
  std::vector<T*> nodes() const {
    std::vector<T*> found;
    for (parser::Node* node : testing::allNodes(program())) {
      if (isa<T>(node)) found.push_back(static_cast<T*>(node));
    }
    return found;
  }

  bool used(const std::string& name) const {
    parser::Node* node = declaration(name);
    EXPECT_NE(node, nullptr) << name;
    return node != nullptr && compiler->getDceResult().usedNodes.contains(node);
  }

  std::unique_ptr<ICompiler> compiler;
  bool ok = false;
};

struct UseCase {
  const char* what;
  const char* source;
  const char* name;
  bool used;
};

void checkUses(const std::vector<UseCase>& cases) {
  for (const UseCase& c : cases) {
    Compiled compiled(c.source);
    ASSERT_TRUE(compiled.ok) << c.what;
    EXPECT_EQ(compiled.used(c.name), c.used) << c.what;
  }
}

// Rows that declarations and written types decide.
// Runs check on a fresh elimination of the compiled program twice: with the bodies'
// lists gathered when the walk needs them, and gathered ahead by tasks (run in order).
void forBothGatherings(Compiled& compiled, const std::function<void(Dce&)>& check) {
  const GlobalSymbolFinder& finder = *compiled.compiler->getGlobalSymbolFinder();
  const std::vector<symbol_table::Symbol*> noStaticConstructors;
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "lists gathered ahead" : "lists gathered when needed");
    NodeModifiersManager modifiers(finder);
    Dce dce(finder, modifiers, noStaticConstructors, &compiled.compiler->getErrorLog());
    if (ahead) {
      dce.setTaskRunner(
          [](size_t count, const std::function<void(size_t)>& task) {
            for (size_t i = 0; i < count; ++i) task(i);
          },
          4);
    }
    check(dce);
  }
}

TEST(DceWalk, UsesOfDeclarations) {
  checkUses({
      {"unused top-level function", "void f() { }", "f", false},
      {"function called only by an unused function", "void g() { }\nvoid f() { g(); }", "g", false},
      {"external without initialiser, referenced", "external e;\ne;", "e", false},
      {"initialised external at the top", "external e = 1;", "e", true},
      {"class never named", "class C { }", "C", false},
      {"class reached only through a type", "class C { }\nC? c = null;", "C", true},
      {"interface method", "interface I { void m(); }\nclass C : I { public override void m() { } }\nC? c = null;", "m",
       false},
  });
}

// Rows decided by the symbols recorded on identifiers and the functions chosen for calls.
TEST(DceWalk, UsesThroughReferences) {
  checkUses({
      {"called function", "void f() { }\nf();", "f", true},
      {"function called by a called function", "void g() { }\nvoid f() { g(); }\nf();", "g", true},
      {"class named by new", "class C { }\nC c = new C();", "C", true},
  });
}

// Rows decided by the kind of declaration that a bare name stands for: a parameter
// or a local of the same name as a function names nothing, a static field, a
// method or a class read by its name are kept.
TEST(DceWalk, UsesThroughBareNames) {
  checkUses({
      {"parameter of the same name as a function", "void g() { }\nint f(int g) { return g + 1; }\nf(1);", "g", false},
      {"local of the same name as a function", "void g() { }\nint f() { int g = 2; return g; }\nf();", "g", false},
      {"static field read by its name in its class",
       "class C { public static int n = 1; public static int get() { return n; } }\nC.get();", "n", true},
      {"static field not read", "class C { public static int n = 1; public static int get() { return 2; } }\nC.get();",
       "n", false},
      {"method called by its name in its class",
       "class C { public int m() { return 1; } public int k() { return m(); } }\nnew C().k();", "m", true},
      {"function read by its name as a value", "void g() { }\nvoid() h = g;", "g", true},
  });
}

// Rows decided by member symbols and expression types.
TEST(DceWalk, UsesThroughTypedExpressions) {
  checkUses({
      {"static method through the class name is its global object: the class is not marked",
       "class C { public static void s() { } }\nC.s();", "C", false},
      {"static method through the class name", "class C { public static void s() { } }\nC.s();", "s", true},
      {"static method by bare name inside its class does not mark the class",
       "class C { public static void s() { }\npublic static void t() { s(); } }\nvoid f() { }\nf();", "C", false},
  });
}

// Locals are walked as part of the list of the body that holds them: each is kept,
// what its initialiser names is kept, and what follows it in the body is not passed by.
TEST(DceWalk, LocalsOfBodies) {
  const char* lambdaLocal =
      "class H { }\nclass K { public int n = 1; }\nclass M { }\nint apply(int(int) fn) { return fn(1); }\n"
      "void f() { int a = apply(int(int v) { H b = new H(); return v; }); int c = new K().n; new M(); }\nf();";
  const char* twoConstructors =
      "class K { public int n = 1; }\nclass L { }\nclass M { public int n = 2; }\n"
      "class C { public C() { int k = new K().n; int m = new M().n; } public C(int n) { L l = new L(); } }\n"
      "new C();\nnew C(1);";
  const char* fieldLambda =
      "class H { }\nint apply(int(int) fn) { return fn(1); }\n"
      "class C { public int m = apply(int(int v) { H b = new H(); return v; }); public C() { } }\nnew C();";
  checkUses({
      {"local of a called function", "class K { }\nvoid f() { K a = new K(); }\nf();", "a", true},
      {"class named by a local's initialiser", "class K { }\nvoid f() { K a = new K(); }\nf();", "K", true},
      {"local of an unused function", "class K { }\nvoid f() { K a = new K(); }", "a", false},
      {"class named only by a local of an unused function", "class K { }\nvoid f() { K a = new K(); }", "K", false},
      {"local holding a lambda", lambdaLocal, "a", true},
      {"local of a lambda in a local's initialiser", lambdaLocal, "b", true},
      {"class named by a local of a lambda", lambdaLocal, "H", true},
      {"local after a local holding a lambda", lambdaLocal, "c", true},
      {"class named by a local after a local holding a lambda", lambdaLocal, "K", true},
      {"class named after the locals", lambdaLocal, "M", true},
      {"loop variable", "void f() { for (int i = 0; i < 3; i++) { } }\nf();", "i", true},
      {"local of the first of two used constructors", twoConstructors, "k", true},
      {"local of the second of two used constructors", twoConstructors, "l", true},
      {"class named by a local of a constructor", twoConstructors, "L", true},
      {"local after a local of a constructor", twoConstructors, "m", true},
      {"class named by a local after a local of a constructor", twoConstructors, "M", true},
      {"local of a lambda in a field initialiser", fieldLambda, "b", true},
      {"class named by a local of a lambda in a field initialiser", fieldLambda, "H", true},
  });
}

// The analysis rejects an external after other statements (error 3); the walk
// must not take it as a root either.
TEST(DceWalk, ExternalAfterAFunctionIsNoRoot) {
  const UseCase cases[] = {
      {"unreferenced", "void f() { }\nexternal e = 1;", "e", false},
      {"referenced from the main program", "void f() { }\nexternal e = 1;\ne;", "e", true},
  };
  for (const UseCase& c : cases) {
    Compiled compiled(c.source, true);
    ASSERT_TRUE(compiled.ok) << c.what;
    EXPECT_EQ(compiled.used(c.name), c.used) << c.what;
    EXPECT_FALSE(compiled.compiler->hasWarnings()) << c.what;
  }
}

TEST(DceWalk, IndexOfKeepsPolyfill) {
  Compiled compiled("int[] a = [1];\na.indexOf(1);");
  ASSERT_TRUE(compiled.ok);
  const auto& finder = *compiled.compiler->getGlobalSymbolFinder();
  auto polyfill = finder.getPolyfill("Array.indexOf");
  ASSERT_NE(polyfill, nullptr);
  EXPECT_EQ(testing::nameOf(dynamic_cast<parser::Node*>(polyfill->node)), "_polyfillIndexOf");
  EXPECT_TRUE(compiled.compiler->getDceResult().usedNodes.contains(dynamic_cast<parser::Node*>(polyfill->node)));
}

// Needs the overriders that the virtual-method checker records on each method.
TEST(DceWalk, OverridersOfUsedClassesAreKept) {
  const std::string source =
      "class B { public virtual void m() { } }\n"
      "class D : B { public override void m() { } }\n"
      "class E : B { public override void m() { } }\n"
      "B b = new B();\n"
      "b.m();\n"
      "D d = new D();\n";
  Compiled compiled(source);
  ASSERT_TRUE(compiled.ok);
  // The methods named m, without the compiler-made fake constructors.
  std::vector<parser::FunctionDeclaration*> methods;
  for (auto* method : compiled.nodes<parser::FunctionDeclaration>()) {
    if (testing::nameOf(method) == "m") methods.push_back(method);
  }
  ASSERT_EQ(methods.size(), 3u);
  const auto& used = compiled.compiler->getDceResult().usedNodes;
  EXPECT_TRUE(used.contains(methods[0]));
  EXPECT_TRUE(used.contains(methods[1])) << "subclass made used after the call";
  EXPECT_FALSE(used.contains(methods[2])) << "subclass never used";
}

// Prototype fields are made by later passes; here the wrapper of a field is
// turned into the prototype modifier and the field takes the output name of the
// variable p. A walk with fresh modifier records then sees the prototype field,
// also when the member list of the class was gathered ahead and tells whether it
// holds one.
TEST(DceWalk, PrototypeFieldIsKeptWithItsSameNameVariable) {
  struct Case {
    const char* what;
    const char* source;
    bool kept;
  };
  const Case cases[] = {
      {"variable marked before the class", "class C { public int p = 1; }\nint p = 2;\nC? c = null;", true},
      {"variable marked after the class", "class C { public int p = 1; }\nC? c = null;\nint p = 2;", true},
      {"variable never marked", "class C { public int p = 1; }\nC? c = null;\nvoid f() { int p = 2; }", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Compiled compiled(c.source);
    ASSERT_TRUE(compiled.ok);
    std::vector<parser::VariableDeclarator*> named;
    for (auto* declarator : compiled.nodes<parser::VariableDeclarator>()) {
      if (testing::nameOf(declarator) == "p") named.push_back(declarator);
    }
    ASSERT_EQ(named.size(), 2u);
    parser::VariableDeclarator* field = named[0];
    auto* wrapper = dynamic_cast<parser::StatementModifier*>(field->parent->parent->parent);
    ASSERT_NE(wrapper, nullptr);
    wrapper->modifier = parser::Modifiers::PROTOTYPE;
    global_annotation::setNameSameAs(
        field, astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>(named[1])));

    forBothGatherings(compiled, [&](Dce& dce) {
      DceResult result;
      dce.markAllUsedFunctions(compiled.program(), compiled.compiler->getPrograms(), &result);
      EXPECT_TRUE(result.usedNodes.contains(compiled.declaration("C")));
      EXPECT_EQ(result.usedNodes.contains(field), c.kept);
      // The next run replays the member list it took.
      dce.markAllUsedFunctions(compiled.program(), compiled.compiler->getPrograms(), &result);
      EXPECT_EQ(result.usedNodes.contains(field), c.kept);
    });
  }
}

// Records put on a local's declarator or on a call change the walk: the walk asks
// for them only of nodes that hold records, and these hold their type besides.
TEST(DceWalk, RecordsOnDeclaratorsAndCallsDecideTheWalk) {
  const char* source = "class K { }\nvoid g(K k) { }\nvoid f() { K a = new K(); g(new K()); }\nf();";
  struct Case {
    const char* what;
    std::function<void(parser::VariableDeclarator* local, parser::CallExpression* call)> mark;
    bool local;
    bool called;
  };
  const Case cases[] = {
      {"nothing marked", [](parser::VariableDeclarator*, parser::CallExpression*) {}, true, true},
      {"local inlined everywhere",
       [](parser::VariableDeclarator* local, parser::CallExpression*) { annotation::markAsForceInline(local); }, false,
       true},
      {"local targeted by elimination",
       [](parser::VariableDeclarator* local, parser::CallExpression*) { annotation::markAsTargetedByDce(local); },
       false, true},
      {"transparent call",
       [](parser::VariableDeclarator*, parser::CallExpression* call) {
         global_annotation::markAsTransparentCall(call);
       },
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Compiled compiled(source);
    ASSERT_TRUE(compiled.ok);
    auto* local = static_cast<parser::VariableDeclarator*>(compiled.declaration("a"));
    ASSERT_NE(local, nullptr);
    parser::CallExpression* call = nullptr;
    for (auto* each : compiled.nodes<parser::CallExpression>()) {
      if (testing::nameOf(each->callee.get()) == "g") call = each;
    }
    ASSERT_NE(call, nullptr);
    c.mark(local, call);

    forBothGatherings(compiled, [&](Dce& dce) {
      DceResult result;
      dce.markAllUsedFunctions(compiled.program(), compiled.compiler->getPrograms(), &result);
      EXPECT_TRUE(result.usedNodes.contains(compiled.declaration("f")));
      EXPECT_EQ(result.usedNodes.contains(local), c.local);
      EXPECT_EQ(result.usedNodes.contains(compiled.declaration("g")), c.called);
      // The argument of the call names the class in every case.
      EXPECT_TRUE(result.usedNodes.contains(compiled.declaration("K")));
    });
  }
}

TEST(DceWalk, DownCastKeepsCastExceptionConstructor) {
  Compiled compiled("class B { }\nclass D : B { }\nB b = new D();\nD d = (D) b;");
  ASSERT_TRUE(compiled.ok);
  auto constructor = compiled.compiler->getGlobalSymbolFinder()->getValidClassConstrWithParams(
      "System.Exceptions.CastException", {Types::STRING()});
  ASSERT_NE(constructor, nullptr);
  EXPECT_TRUE(compiled.compiler->getDceResult().usedNodes.contains(dynamic_cast<parser::Node*>(constructor->node)));
}

// A run-time test of a class from a value that no class types (an interface, a
// generic parameter, external) keeps the class in the prototype chain of every
// used subclass: their walks of merging stop at it. A value typed by a class
// relies on the casts recorded on its way (a type argument inferred for a generic
// call among them), and exception classes are never merged.
TEST(DceWalk, ClassTestsThroughNonClassTypesKeepTheClassInSubclasses) {
  const std::string hierarchy =
      "import System;\ninterface I { }\nclass A { }\nclass B : A { }\nclass C : B, I { }\nclass D : C { }\n"
      "class K { }\nclass E : Exception { }\nclass F : E { }\nD? d = null;\nF? f = null;\n";
  struct Case {
    const char* what;
    const char* test;
    const char* derived;
    const char* base;
    bool kept;
  };
  const Case cases[] = {
      {"through an interface", "I i = new C();\nbool t = i instanceof A;", "C", "A", true},
      {"through an interface, from a class further down", "I i = new C();\nbool t = i instanceof A;", "D", "A", true},
      {"through an interface, a class above the tested one", "I i = new C();\nbool t = i instanceof B;", "B", "A",
       false},
      {"two tested classes on one chain", "I i = new C();\nbool t = i instanceof A && i instanceof C;", "C", "A", true},
      {"through an interface, as a nullable value", "I? i = null;\nbool t = i instanceof B;", "D", "B", true},
      {"through a generic parameter", "bool g<T>(T x) { return x instanceof B; }\nbool t = g(1);", "D", "B", true},
      {"through external", "bool x(external e) { return e instanceof B; }\nbool t = x(1);", "D", "B", true},
      {"through an unrelated class", "K k = new K();\nbool t = k instanceof B;", "D", "B", false},
      {"through System.Object", "Object o = new K();\nbool t = o instanceof B;", "D", "B", false},
      {"an exception class through external", "bool x(external e) { return e instanceof E; }\nbool t = x(1);", "F", "E",
       false},
      {"through System.Object after an inferred generic call",
       "Object up<T : Object>(T x) { return x; }\nbool t = up(new D()) instanceof B;", "D", "B", true},
      {"through a base class after an inferred generic call",
       "A up<T : A>(T x) { return x; }\nbool t = up(new D()) instanceof B;", "D", "B", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Compiled compiled(hierarchy + c.test);
    ASSERT_TRUE(compiled.ok);
    const auto classOf = [&](const char* name) {
      auto symbol =
          astutils::node_symbols::getSymbolOfNode(dynamic_cast<parser::ClassDeclaration*>(compiled.declaration(name)));
      return symbol != nullptr ? symbol->asClass() : nullptr;
    };
    symbol_table::Class* derived = classOf(c.derived);
    symbol_table::Class* base = classOf(c.base);
    ASSERT_NE(derived, nullptr);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(compiled.compiler->getDceResult().hasCast(derived, base), c.kept);
  }
}

// A test that the lowering rewrites (of a generic class) no longer
// reads as an instanceof: the walk keeps the cast between the tested value's type and
// the tested type from the types noted on the rewritten expression.
TEST(DceWalk, RewrittenTypeTestsKeepTheirCasts) {
  const std::string hierarchy = "class G<T> { }\nclass H<T> : G<T> { }\nclass K { }\n";
  struct Case {
    const char* what;
    const char* test;
    const char* from;
    const char* to;
    bool kept;
  };
  const Case cases[] = {
      {"a generic class tested on its base", "G<int> g = new H<int>();\nbool t = g instanceof H<int>;", "G", "H", true},
      {"a nullable generic class tested on its base", "G<int>? g = null;\nbool t = g instanceof H<int>;", "G", "H",
       true},
      {"a generic class tested on an unrelated class", "K k = new K();\nbool t = k instanceof H<int>;", "K", "H",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Compiled compiled(hierarchy + c.test);
    ASSERT_TRUE(compiled.ok);
    const auto structOf = [&](const char* name) -> symbol_table::Struct* {
      for (parser::Node* node : testing::allNodes(compiled.program())) {
        if (testing::nameOf(node) != name) continue;
        if (auto* declaration = dyn_cast<parser::ClassDeclaration>(node)) {
          return astutils::node_symbols::getSymbolOfNode(declaration).get();
        }
        if (auto* declaration = dyn_cast<parser::InterfaceDeclaration>(node)) {
          return astutils::node_symbols::getSymbolOfNode(declaration).get();
        }
      }
      return nullptr;
    };
    symbol_table::Struct* from = structOf(c.from);
    symbol_table::Struct* to = structOf(c.to);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    const DceResult& result = compiled.compiler->getDceResult();
    EXPECT_EQ(result.hasCast(from, to) || result.hasCast(to, from), c.kept);
  }
}

// A conversion between classes keeps the cast while one class derives from the
// other in the run that meets it: a later run over changed base lists answers anew,
// in both directions.
TEST(DceWalk, EachRunRelatesClassesByTheBaseListsItSees) {
  Compiled compiled("class B { }\nclass D : B { }\nB b = new D();\nD d = (D) b;");
  ASSERT_TRUE(compiled.ok);
  auto* derived =
      astutils::node_symbols::getSymbolOfNode(dynamic_cast<parser::ClassDeclaration*>(compiled.declaration("D")))
          ->asClass();
  auto* base =
      astutils::node_symbols::getSymbolOfNode(dynamic_cast<parser::ClassDeclaration*>(compiled.declaration("B")))
          ->asClass();
  const GlobalSymbolFinder& finder = *compiled.compiler->getGlobalSymbolFinder();
  NodeModifiersManager modifiers(finder);
  const std::vector<symbol_table::Symbol*> noStaticConstructors;
  Dce dce(finder, modifiers, noStaticConstructors, &compiled.compiler->getErrorLog());
  const auto runKeepsCast = [&] {
    DceResult result;
    dce.markAllUsedFunctions(compiled.program(), compiled.compiler->getPrograms(), &result);
    return result.hasCast(derived, base);
  };
  EXPECT_TRUE(runKeepsCast());
  const std::vector<symbol_table::Struct*> bases = derived->bases;
  derived->bases.clear();
  derived->hasBaseClass = false;
  EXPECT_FALSE(runKeepsCast()) << "D no longer derives from B";
  derived->bases = bases;
  derived->hasBaseClass = true;
  EXPECT_TRUE(runKeepsCast());
}

// Conversions meet the same pairs of classes many times and in both directions: every
// related pair is joined whichever conversion meets it first, and an unrelated pair met
// again, a class with itself among them, stays apart.
TEST(DceWalk, ConversionsMeetingPairsAgainJoinEachRelatedPair) {
  const std::string hierarchy = "class B { }\nclass D : B { }\nclass E : D { }\nclass K { }\n";
  struct Case {
    const char* what;
    const char* conversions;
    std::vector<std::pair<const char*, const char*>> joined;
    std::vector<std::pair<const char*, const char*>> apart;
  };
  const std::vector<Case> cases = {
      {"down-cast met before the up-cast",
       "B b = new B();\nD d = (D) b;\nB c = d;\nD e = (D) c;",
       {{"D", "B"}, {"B", "D"}},
       {{"E", "B"}, {"K", "B"}}},
      {"two pairs through a shared base",
       "D d = new D();\nB b = d;\nB c = d;\nE e = new E();\nB f = e;\nB g = e;",
       {{"D", "B"}, {"E", "B"}, {"E", "D"}},
       {{"K", "B"}}},
      {"a class converted to itself twice",
       "K k = new K();\nK j = k;\nK m = k;\nB b = new B();",
       {},
       {{"K", "K"}, {"K", "B"}, {"D", "B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Compiled compiled(hierarchy + c.conversions);
    ASSERT_TRUE(compiled.ok);
    const auto classOf = [&](const char* name) {
      auto* declaration = dynamic_cast<parser::ClassDeclaration*>(compiled.declaration(name));
      return declaration != nullptr ? astutils::node_symbols::getSymbolOfNode(declaration)->asClass() : nullptr;
    };
    const DceResult& result = compiled.compiler->getDceResult();
    for (const auto& [first, second] : c.joined) {
      ASSERT_NE(classOf(first), nullptr);
      ASSERT_NE(classOf(second), nullptr);
      EXPECT_TRUE(result.hasCast(classOf(first), classOf(second))) << first << " " << second;
    }
    for (const auto& [first, second] : c.apart) {
      ASSERT_NE(classOf(first), nullptr);
      ASSERT_NE(classOf(second), nullptr);
      EXPECT_FALSE(result.hasCast(classOf(first), classOf(second))) << first << " " << second;
    }
  }
}

// A conversion is kept in the lists unless every pair of classes it reaches is a
// class with itself: one that reaches two classes through a nullable, an array, a
// type argument or a generic parameter still records their cast. A class takes part
// in the casts only once joined with another class or a generic parameter.
TEST(DceWalk, ConversionsReachingTwoClassesRecordTheirCast) {
  const std::string hierarchy =
      "class B { }\nclass D : B { }\nclass G<T> { public T item; public G(T item) { this.item = item; } }\n";
  struct Case {
    const char* what;
    const char* conversions;
    bool joinedWithBase;
    bool inCasts;
  };
  const Case cases[] = {
      {"a class with itself", "D d = new D();\nD e = d;\nD f = e;\nB b = new B();", false, false},
      {"a nullable class with itself", "D? d = new D();\nD? e = d;\nB b = new B();", false, false},
      {"a nullable derived class to a nullable base", "D? d = new D();\nB? b = d;", true, true},
      {"a derived class to a nullable base", "D d = new D();\nB? b = d;", true, true},
      {"a derived class in an array", "D d = new D();\nB[] all = [d];", true, true},
      {"a derived class as a type argument's value", "G<B> g = new G<B>(new D());", true, true},
      {"a generic class with itself", "G<D> g = new G<D>(new D());\nG<D> h = g;\nB b = new B();", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Compiled compiled(hierarchy + c.conversions);
    ASSERT_TRUE(compiled.ok);
    auto* derived = dynamic_cast<parser::ClassDeclaration*>(compiled.declaration("D"));
    auto* base = dynamic_cast<parser::ClassDeclaration*>(compiled.declaration("B"));
    ASSERT_NE(derived, nullptr);
    ASSERT_NE(base, nullptr);
    symbol_table::Class* derivedClass = astutils::node_symbols::getSymbolOfNode(derived)->asClass();
    symbol_table::Class* baseClass = astutils::node_symbols::getSymbolOfNode(base)->asClass();
    const DceResult& result = compiled.compiler->getDceResult();
    EXPECT_EQ(result.hasCast(derivedClass, baseClass), c.joinedWithBase);
    EXPECT_EQ(result.hasCast(derivedClass, derivedClass), c.inCasts);
  }
}

TEST(DceWalk, UsedClassKeepsItsConstructorWithFewestParameters) {
  Compiled compiled("class C { public C(int a, int b) { }\npublic C() { }\npublic C(int a) { } }\nC? c = null;");
  ASSERT_TRUE(compiled.ok);
  // C's constructors; the main file's compiler-made holder class has one too.
  std::vector<parser::ConstructorDeclaration*> constructors;
  for (auto* constructor : compiled.nodes<parser::ConstructorDeclaration>()) {
    if (!compiler::annotation::isMarkedAsFake(constructor)) constructors.push_back(constructor);
  }
  ASSERT_EQ(constructors.size(), 3u);
  const auto& used = compiled.compiler->getDceResult().usedNodes;
  EXPECT_FALSE(used.contains(constructors[0]));
  EXPECT_TRUE(used.contains(constructors[1]));
  EXPECT_FALSE(used.contains(constructors[2]));
  EXPECT_TRUE(compiled.used("C"));
}

// A class first met while the constructor of another used class is walked (here
// through a type) is queued then and keeps a constructor too, down a chain of such
// classes; each used class keeps one constructor however often it is met.
TEST(DceWalk, ClassesMetWhileConstructorsAreWalkedKeepAConstructor) {
  Compiled compiled(
      "class D { public D() { } }\n"
      "class C { public C() { } }\n"
      "class B { public B(int x) { } public B() { C? c = null; B? b = null; } }\n"
      "class A { public A() { B? b = null; } }\n"
      "A? a = null;");
  ASSERT_TRUE(compiled.ok);
  std::map<std::string, std::vector<bool>> kept;
  const auto& used = compiled.compiler->getDceResult().usedNodes;
  for (auto* constructor : compiled.nodes<parser::ConstructorDeclaration>()) {
    if (compiler::annotation::isMarkedAsFake(constructor)) continue;
    parser::Node* owner = constructor->parent;
    while (owner != nullptr && !isa<parser::ClassDeclaration>(owner)) owner = owner->parent;
    ASSERT_NE(owner, nullptr);
    kept[testing::nameOf(owner)].push_back(used.contains(constructor));
  }
  const std::map<std::string, std::vector<bool>> expected = {
      {"A", {true}}, {"B", {false, true}}, {"C", {true}}, {"D", {false}}};
  EXPECT_EQ(kept, expected);
}

TEST(DceWalk, BaseClassAndInheritanceCount) {
  Compiled compiled("class A { }\nclass B : A { }\nclass C : B { }\nC? c = null;");
  ASSERT_TRUE(compiled.ok);
  EXPECT_TRUE(compiled.used("A"));
  EXPECT_TRUE(compiled.used("B"));
  // A extends System.Object implicitly.
  EXPECT_EQ(compiled.compiler->getDceResult().inheritanceCount, 3u);
}

// A run hands its record over and takes back the one it replaces: nothing that
// record held may survive into the next run's result.
TEST(DceWalk, MarkingRunLeavesNothingOfTheReplacedRecord) {
  Compiled compiled("class A { }\nA? a = null;");
  ASSERT_TRUE(compiled.ok);
  const DceResult fresh = compiled.compiler->getDceResult();
  for (int run = 0; run < 2; ++run) {
    DceResult& result = compiled.compiler->getDceResult();
    result.hostNamesRead.insert("Stale");
    result.inheritanceCount = 99;
    result.dictionaryMakerUsed = true;
    result.hasOwnPropertyUsed = true;
    result.usedNodes.clear();
    compiled.compiler->runDce();
    const DceResult& after = compiled.compiler->getDceResult();
    EXPECT_EQ(after.usedNodes, fresh.usedNodes) << "run " << run;
    EXPECT_EQ(after.hostNamesRead, fresh.hostNamesRead) << "run " << run;
    EXPECT_EQ(after.inheritanceCount, fresh.inheritanceCount) << "run " << run;
    EXPECT_FALSE(after.dictionaryMakerUsed) << "run " << run;
    EXPECT_FALSE(after.hasOwnPropertyUsed) << "run " << run;
  }
}

TEST(DceWalk, TwoMarkingRunsGiveEqualResults) {
  Compiled compiled(
      "class A { }\nclass B : A { public B(int x) { }\npublic B() { } }\nvoid f() { }\nvoid g() { f(); }\n"
      "B? b = null;\ng();");
  ASSERT_TRUE(compiled.ok);
  DceResult first = compiled.compiler->getDceResult();
  compiled.compiler->runDce();
  const DceResult& second = compiled.compiler->getDceResult();
  EXPECT_EQ(first.usedNodes, second.usedNodes);
  EXPECT_EQ(first.inheritanceCount, second.inheritanceCount);
  EXPECT_EQ(first.hasOwnPropertyUsed, second.hasOwnPropertyUsed);
  EXPECT_TRUE(compiled.used("B"));
}

// The globals of the host that the kept code reads: the externals without
// initialiser that it uses, also through inlined library code, and the names the
// compiler writes without a symbol.
TEST(DceWalk, HostNamesReadByTheKeptCode) {
  Compiled own("external Read, Unread, OnlyDead;\nvoid dead() { OnlyDead.x(); }\nRead.x();");
  ASSERT_TRUE(own.ok);
  EXPECT_EQ(own.compiler->getDceResult().hostNamesRead, (std::unordered_set<std::string>{"Read"}));

  Compiled library("import System;\nConsole.log(System.Math.abs(-1.5).toString());");
  ASSERT_TRUE(library.ok);
  EXPECT_TRUE(library.compiler->getDceResult().hostNamesRead.contains("Math"));
  EXPECT_FALSE(library.compiler->getDceResult().hostNamesRead.contains("JSON"));

  // Without the standard library a failed down-cast throws the host's Error.
  auto compiler = ICompiler::create();
  compiler->disableStdLib();
  ASSERT_TRUE(
      compiler->parseAndAnalyse({{"/t.zorv", "class A { }\nclass B : A { }\nA a = new A();\nB b = (B) a;", false}}));
  ASSERT_TRUE(compiler->prepareTransform());
  compiler->runDce();
  EXPECT_TRUE(compiler->getDceResult().hostNamesRead.contains("Error"));
}

TEST(DceWalk, LongCallChainCompiles) {
  constexpr int count = 100000;
  std::string source;
  source.reserve(count * 40);
  source += "void f0() { }\n";
  for (int i = 1; i < count; ++i) {
    source += "void f" + std::to_string(i) + "() { f" + std::to_string(i - 1) + "(); }\n";
  }
  source += "f" + std::to_string(count - 1) + "();\n";
  Compiled compiled(source);
  ASSERT_TRUE(compiled.ok);
  EXPECT_TRUE(compiled.used("f0"));
  EXPECT_TRUE(compiled.used("f50000"));
}

// The names that the lowering reports only size the tables of the first marking
// run: an estimate far short (the tables grow while marking) or far beyond what the
// run keeps gives the same marks in both runs, the second one replaying the lists.
TEST(DceWalk, LoweringNamesSizeTablesOnly) {
  const std::string source =
      "class K { }\nclass A { public int n = 0; }\n"
      "class B : A { public B() { } public int f() { int k = this.n; K[] ks = [new K()]; return k + ks.length; } }\n"
      "void unused() { }\nint g() { B b = new B(); int r = b.f(); return r; }\ng();";
  std::vector<std::vector<std::string>> marked;
  for (const size_t names : {size_t{0}, size_t{1} << 16}) {
    std::unique_ptr<ICompiler> compiler = ICompiler::create();
    ASSERT_TRUE(compiler->parseAndAnalyse({{"/t.zorv", source, false}}));
    const GlobalSymbolFinder& finder = *compiler->getGlobalSymbolFinder();
    NodeModifiersManager modifiers(finder);
    const std::vector<symbol_table::Symbol*> noStaticConstructors;
    Dce dce(finder, modifiers, noStaticConstructors, nullptr);
    parser::Program* main = compiler->getPrograms().front().get();
    dce.collectCodeInfo(main, compiler->getPrograms());
    dce.noteLoweringNames(names);
    DceResult result;
    for (int run = 0; run < 2; ++run) {
      dce.markAllUsedFunctions(main, compiler->getPrograms(), &result);
      std::vector<std::string> used;
      for (parser::Node* node : testing::allNodes(main)) {
        if (result.usedNodes.contains(node)) used.push_back(std::to_string(node->kindId) + " " + testing::nameOf(node));
      }
      marked.push_back(std::move(used));
    }
  }
  ASSERT_EQ(marked.size(), 4u);
  EXPECT_NE(std::find(marked[0].begin(), marked[0].end(), std::to_string(parser::VariableDeclarator::ID) + " k"),
            marked[0].end());
  for (size_t i = 1; i < marked.size(); ++i) EXPECT_EQ(marked[i], marked[0]) << "run " << i;
}

TEST(DceWalk, NoMainProgramLeavesTheResultAlone) {
  auto compiler = ICompiler::create();
  compiler->requireMainFile();
  DceResult marked;
  marked.inheritanceCount = 3;
  compiler->setDceResult(std::move(marked));
  if (compiler->parseAndAnalyse({{"/t.zorv", "module M { void f() { } }", false}}) && compiler->prepareTransform()) {
    compiler->runDce();
  }
  EXPECT_EQ(compiler->getDceResult().inheritanceCount, 3u);
}

}  // namespace
}  // namespace zorv::compiler
