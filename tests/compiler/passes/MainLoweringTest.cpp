// The main lowering pass on whole programs: the walk of statement lists and its
// pending statements, loops over containers, typed catch clauses, variadic
// constructors, regular-expression literals and the this of closures.

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "LoweringDump.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/driver/Compiler.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/SyntaxTreeDelegate.h"

namespace zorv::testing {
namespace {

using compiler::TypeCreator;
using compiler::Types;
using compiler::ZorvType;

// One row of a table test: the name labels a mismatch, and the lowered text is the complete
// expected dump, so a change anywhere in the output of the pass shows up.
struct Case {
  const char* name;
  const char* body;  // the body of `void test(...)`
  const char* lowered;
};

// Declarations every case can use, before the function "test".
const std::string PRELUDE =
    "import System;\n"
    "int[] f() { return [1, 2]; }\n"
    "class O { public string y = \"\"; public int[] list = [1]; }\n";

// Extra declarations go after the prelude and before the function, so they may use O and f, and
// the body may use them.
std::string program(const std::string& params, const std::string& body, const std::string& declarations = "") {
  return PRELUDE + declarations + "void test(" + params + ") { " + body + " }\n";
}

// Each parameter leads to another path of the lowering: c for branches, xs for typed arrays, d for
// dictionaries, x for values whose type is known only at run time and o for property reads.
// Renaming one means changing the expected texts too.
const std::string PARAMS = "bool c, int[] xs, Dictionary<int> d, external x, O o";

// Every row is compiled in its own harness and dumped alone, so its placeholders start again at t1
// and rows can be added or moved without renumbering the others.
void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(loweredTest(program(PARAMS, c.body)), c.lowered) << c.name;
  }
}

// The call f() must run once, so its result goes into a variable declared ahead of the loop. In a
// list that declaration is put directly before the loop; under an unbraced if, else, while or for,
// a block is made around both, as otherwise f() would run outside the branch or only once for all
// rounds. With a label, the declaration goes before the label, so that continue L still names a
// loop.
TEST(MainLoweringWalk, PendingStatementsGoBeforeTheirStatementOrIntoTheirBranch) {
  expectCases({
      {"third statement of a list, then the fourth is lowered too",
       "int a = 1; int b = 2; foreach (int v in f()) a += v; RegExp r = /x/;",
       "{ var a = 1 | 0: int; var b = 2 | 0: int; var t1 = f(): int[]; for (var t2 = 0: int; t2 < (t1.length | 0); "
       "++t2) { var t3 = t1[t2]: int; var v = t3: int; a = (a + v) | 0; } var r = new t4('x'): RegExp; }"},
      {"unbraced if branch", "int a = 0; if (c) foreach (int v in f()) a += v;",
       "{ var a = 0 | 0: int; if (c) { var t1 = f(): int[]; for (var t2 = 0: int; t2 < (t1.length | 0); ++t2) { var t3 "
       "= t1[t2]: int; var v = t3: int; a = (a + v) | 0; } } }"},
      {"unbraced else branch", "int a = 0; if (c) a = 1; else foreach (int v in f()) a += v;",
       "{ var a = 0 | 0: int; if (c) a = 1 | 0; else { var t1 = f(): int[]; for (var t2 = 0: int; t2 < (t1.length | "
       "0); ++t2) { var t3 = t1[t2]: int; var v = t3: int; a = (a + v) | 0; } } }"},
      {"unbraced while body", "int a = 0; while (c) foreach (int v in f()) a += v;",
       "{ var a = 0 | 0: int; while (c) { var t1 = f(): int[]; for (var t2 = 0: int; t2 < (t1.length | 0); ++t2) { var "
       "t3 = t1[t2]: int; var v = t3: int; a = (a + v) | 0; } } }"},
      {"unbraced for body", "int a = 0; for (int i = 0; i < 2; i++) foreach (int v in f()) a += v;",
       "{ var a = 0 | 0: int; for (var i = 0 | 0: int; i < 2; i = (i + 1) | 0) { var t1 = f(): int[]; for (var t2 = 0: "
       "int; t2 < (t1.length | 0); ++t2) { var t3 = t1[t2]: int; var v = t3: int; a = (a + v) | 0; } } }"},
      {"a label stays on its loop", "int a = 0; if (c) L: foreach (int v in f()) { a += v; continue L; }",
       "{ var a = 0 | 0: int; if (c) { var t1 = f(): int[]; L: for (var t2 = 0: int; t2 < (t1.length | 0); ++t2) { var "
       "t3 = t1[t2]: int; var v = t3: int; a = (a + v) | 0; continue L; } } }"},
      {"a plain local needs no temporary", "int a = 0; foreach (int v in xs) a += v;",
       "{ var a = 0 | 0: int; for (var t1 = 0: int; t1 < (xs.length | 0); ++t1) { var t2 = xs[t1]: int; var v = t2: "
       "int; a = (a + v) | 0; } }"},
      {"a property read gets a temporary", "int a = 0; foreach (int v in o.list) a += v;",
       "{ var a = 0 | 0: int; var t1 = o.list: int[]; for (var t2 = 0: int; t2 < (t1.length | 0); ++t2) { var t3 = "
       "t1[t2]: int; var v = t3: int; a = (a + v) | 0; } }"},
      {"nested lists keep their own pending statements",
       "int a = 0; if (c) { foreach (int v in f()) a += v; } foreach (int w in f()) a += w;",
       "{ var a = 0 | 0: int; if (c) { var t1 = f(): int[]; for (var t2 = 0: int; t2 < (t1.length | 0); ++t2) { var t3 "
       "= t1[t2]: int; var v = t3: int; a = (a + v) | 0; } } var t4 = f(): int[]; for (var t5 = 0: int; t5 < "
       "(t4.length | 0); ++t5) { var t6 = t4[t5]: int; var w = t6: int; a = (a + w) | 0; } }"},
  });
}

// The type of the container picks the loop. An array is counted by index; a dictionary is walked
// by key, with a hasOwnProperty test that skips inherited keys. An external value is tested at run
// time and gets both loops, each with its own copy of the body and label. The type of the element
// matters as well: [1, "s"] holds external elements, so an int variable is set from t3 | 0, while
// an int[] element is assigned as it is.
TEST(MainLoweringLoops, ForeachAndForInShapes) {
  expectCases({
      {"typed array", "int a = 0; foreach (int v in xs) a += v;",
       "{ var a = 0 | 0: int; for (var t1 = 0: int; t1 < (xs.length | 0); ++t1) { var t2 = xs[t1]: int; var v = t2: "
       "int; a = (a + v) | 0; } }"},
      {"empty array", "int a = 0; foreach (int v in []) a += v;",
       "{ var a = 0 | 0: int; var t1 = []: []; for (var t2 = 0: int; t2 < (t1.length | 0); ++t2) { var t3 = t1[t2]: "
       "int; var v = t3: int; a = (a + v) | 0; } }"},
      {"mixed array", "int a = 0; foreach (int v in [1, \"s\"]) a += v;",
       "{ var a = 0 | 0: int; var t1 = [1, \"s\"]: external[]; for (var t2 = 0: int; t2 < (t1.length | 0); ++t2) { var "
       "t3 = t1[t2]: external; var v = t3 | 0: int; a = (a + v) | 0; } }"},
      {"dictionary with its filter", "int a = 0; foreach (int v in d) a += v;",
       "{ var a = 0 | 0: int; var t1 = d.valueOf(): external; for (var t2: external in t1) { if "
       "(!{}.hasOwnProperty.call(t1, t2)) { continue; } var t3 = t1[t2]: int; var v = t3: int; a = (a + v) | 0; } }"},
      {"labelled foreach over an external value", "int a = 0; L: foreach (var e in x) { if (e) continue L; a += 1; }",
       "{ var a = 0 | 0: int; if ({}.toString.call(x) === '[object Array]') { L: for (var t1 = 0: int; t1 < (x.length "
       "| 0); ++t1) { var t2 = x[t1]: external; var e = unsafe_cast<external>(t2): external; if (e) continue L; a = (a "
       "+ 1) | 0; } } else { L: for (var t3: external in x) { var t4 = x[t3]: external; var e = "
       "unsafe_cast<external>(t4): external; if (e) continue L; a = (a + 1) | 0; } } }"},
      {"for-in over an array", "int a = 0; for (int i in xs) a += i;",
       "{ var a = 0 | 0: int; for (var i = 0: int; i < (xs.length | 0); ++i) a = (a + i) | 0; }"},
      {"for-in over a dictionary", "int a = 0; for (string k in d) a += 1;",
       "{ var a = 0 | 0: int; for (var k: string in d.valueOf()) { if (!{}.hasOwnProperty.call(d.valueOf(), k)) { "
       "continue; } a = (a + 1) | 0; } }"},
      {"for-in over an external value", "int a = 0; for (var k in x) a += 1;",
       "{ var a = 0 | 0: int; for (var k: external in x) a = (a + 1) | 0; }"},
      {"for-in over an expression target", "int a = 0; for (o.y in x) a += 1;",
       "{ var a = 0 | 0: int; for (var t1: string in x) { o.y = t1 + ''; a = (a + 1) | 0; } }"},
      {"a RegExp variable over external values", "int a = 0; foreach (RegExp rr in x) a += 1;",
       "{ var a = 0 | 0: int; if ({}.toString.call(x) === '[object Array]') { for (var t1 = 0: int; t1 < (x.length | "
       "0); ++t1) { "
       "var t2 = x[t1]: external; var t3 = unsafe_cast<external>(t2): external; var rr = (System.RegExp)(new t4(t3)): "
       "RegExp; a = (a + 1) | 0; } } else { "
       "for (var t5: external in x) { var t6 = x[t5]: external; var t3 = unsafe_cast<external>(t6): external; "
       "var rr = (System.RegExp)(new t4(t3)): RegExp; a = (a + 1) | 0; } } }"},
      {"foreach over an expression target", "int a = 0; foreach (o.y in x) a += 1;",
       "{ var a = 0 | 0: int; if ({}.toString.call(x) === '[object Array]') { for (var t1 = 0: int; t1 < (x.length | "
       "0); ++t1) { var t2 = x[t1]: external; var t3 = t2 != null ? t2 + '' : '': string; o.y = t3 + ''; a = (a + 1) | "
       "0; } } else { for (var t4: external in x) { var t5 = x[t4]: external; var t3 = t5 != null ? t5 + '' : '': "
       "string; o.y = t3 + ''; a = (a + 1) | 0; } } }"},
  });
}

// The same foreach over a plain external value yields an array test and two loops. A value known
// to be a function cannot be an array, so only the for-in remains, and without a hasOwnProperty
// filter.
TEST(MainLoweringLoops, ForeachOverAnExternalFunctionIsAPlainForIn) {
  const std::string lowered =
      loweredTest(program(PARAMS, "int a = 0; foreach (var e in x) a += 1;"), [](LoweringHarness& harness) {
        // The hook changes the tree after it was made and before the lowering reads it. The
        // assertion leaves only this lambda when no loop is found; the comparison after it still
        // runs.
        auto* loop = firstNodeOf<parser::ForEachStatement>(harness.program());
        ASSERT_NE(loop, nullptr);
        const ZorvType externalFunction =
            TypeCreator::createFunctionTypeParamsByValue(Types::EXTERNAL(), {Types::INT()}, {"n"}, -1);
        // Only the recorded type of the container expression is replaced, by a function from int
        // to external. The parameter x keeps its declared type, so this also shows that the loop
        // is chosen from the expression's own type.
        compiler::global_annotation::insertType(loop->right.get(), externalFunction);
      });
  EXPECT_EQ(lowered,
            "{ var a = 0 | 0: int; for (var t1: external in x) { var t2 = x[t1]: external; var e = "
            "unsafe_cast<external>(t2): external; a = (a + 1) | 0; } }");
}

// The references that the loop lowerings make to the variables they declare (the
// index, the for-in key, the element) carry the types of those variables' symbols,
// which they are given without reading them back: over a typed array, an array of
// class values, a dictionary and an external value (both loops).
TEST(MainLoweringLoops, ReferencesToMadeVariablesCarryTheirSymbolsTypes) {
  const char* const bodies[] = {
      "int a = 0; foreach (int v in xs) a += v;",
      "int a = 0; foreach (O e in os) a += e.list.length;",
      "int a = 0; foreach (int v in d) a += v;",
      "int a = 0; foreach (var e in x) a += 1;",
  };
  for (const char* body : bodies) {
    // The extra parameter os is there for the second body, which needs an array of class values;
    // the other three bodies leave it unused.
    LoweringHarness harness(program(PARAMS + ", O[] os", body));
    harness.runThrough("main lowering");
    auto* function = firstNodeOf<parser::FunctionDeclaration>(harness.program(), "test");
    ASSERT_NE(function, nullptr) << body;
    // Counts the comparisons made, because the loop below would pass silently if its filters let
    // nothing through. For the first body the lowered text uses the index t1 three times after its
    // declaration (the bound, the increment and the element read) and the element t2 once.
    std::size_t checked = 0;
    for (auto* id : nodesBelow<parser::Identifier>(function->body.get())) {
      // The compiler's variables have placeholder names, which start with "<".
      if (!id->isReference() || !id->name.view().starts_with('<')) continue;
      const auto& symbol = compiler::global_annotation::getSymbolOfDecl(id);
      // Identifiers without a symbol, or whose symbol was not declared by a variable declarator,
      // are skipped: only variables have the pairing of symbol type and reference type that is
      // tested here.
      if (!symbol || !isa<parser::VariableDeclarator>(static_cast<parser::Node*>(symbol->node))) continue;
      // One type is derived anew from the symbol and the other is the one stored on the reference.
      // If the lowering stored a wrong type, the two would differ here even though the dumped text
      // could look right.
      const ZorvType expected = TypeCreator::createFromSymbol(symbol);
      const ZorvType& actual = compiler::global_annotation::getZorvType(id);
      EXPECT_TRUE(actual == expected) << body << ": " << id->name << " is " << actual.toString() << ", its symbol "
                                      << expected.toString();
      ++checked;
    }
    // The index or key, and the element.
    EXPECT_GE(checked, 3u) << body;
  }
}

// JavaScript has one catch clause for each try, so the typed clauses become a chain of instanceof
// tests on t1, in source order. With only A handled, a thrown C reaches the last else and is
// thrown again. A catch-all fills that last else, so nothing is rethrown. An external clause takes
// only values that are not a System.Exception. Even catch (Exception e) keeps the rethrow, because
// a script may throw a value of another kind.
TEST(MainLoweringCatch, TypedClausesBecomeOneClause) {
  // A and C both derive from Exception but not from each other, so no value can match both tests
  // and the order of the two branches shows only the order of the clauses.
  const std::string classes =
      "class A : Exception { A() { super(\"a\"); } }\nclass C : Exception { C() { super(\"c\"); } }\n";
  const std::vector<Case> cases = {
      {"one typed clause", "try { f(); } catch (A a) { f(); }",
       "{ try { f(); } catch (t1: external) { if (t1 instanceof A) { var a = t1: A; f(); } else { throw t1; } } }"},
      {"typed then external", "try { f(); } catch (A a) { f(); } catch (external e) { f(); }",
       "{ try { f(); } catch (t1: external) { if (t1 instanceof A) { var a = t1: A; f(); } else { if (!(t1 instanceof "
       "System.Exception)) { var e = t1: external; f(); } else { throw t1; } } } }"},
      {"two typed and a catch-all", "try { f(); } catch (A a) { f(); } catch (C b) { f(); } catch (...) { xs = []; }",
       "{ try { f(); } catch (t1: external) { if (t1 instanceof A) { var a = t1: A; f(); } else { if (t1 instanceof C) "
       "{ var b = t1: C; f(); } else { xs = []; } } } }"},
      {"only a catch-all", "try { f(); } catch (...) { xs = []; }",
       "{ try { f(); } catch (t1: external) { xs = []; } }"},
      {"System.Exception still rethrows", "try { f(); } catch (Exception e) { f(); }",
       "{ try { f(); } catch (t1: external) { if (t1 instanceof System.Exception) { var e = t1: System.Exception; f(); "
       "} else { throw t1; } } }"},
      {"a finaliser stays", "try { f(); } catch (A a) { f(); } finally { xs = []; }",
       "{ try { f(); } catch (t1: external) { if (t1 instanceof A) { var a = t1: A; f(); } else { throw t1; } } "
       "finally { xs = []; } }"},
      {"no catch clause", "try { f(); } finally { xs = []; }", "{ try { f(); } finally { xs = []; } }"},
  };
  for (const Case& c : cases) {
    // The bodies need just xs, to have a statement that differs from f(), so the usual parameter
    // list is replaced by a shorter one.
    EXPECT_EQ(loweredTest(program("int[] xs", c.body, classes)), c.lowered) << c.name;
  }
}

// The constructor of P has one fixed parameter before the variadic one, so packing starts at the
// second argument. Q reaches it through super, E is external and M has a variadic method, which
// makes the last two the counterexamples that must stay as written.
const char* const VARIADIC =
    "import System;\n"
    "external E;\n"
    "class P { public int s; P(int a, ...int rest) { s = a; } }\n"
    "class Q : P { Q() { super(1, 2); } }\n"
    "class M { void m(...int xs) { } void call() { m(1, 2); } }\n"
    "void test() { new P(1); new P(1, 2, 3); new E(1, 2); }\n";

// Searches the members of the class for the constructor, since other members may come before it.
// The result belongs to the tree in the harness. It throws when class or constructor is absent, so
// callers need no null check.
parser::ConstructorDeclaration* constructorOfP(LoweringHarness& harness) {
  auto* declaration = firstNodeOf<parser::ClassDeclaration>(harness.program(), "P");
  if (declaration == nullptr) throw std::out_of_range("no class P");
  for (auto& member : declaration->body) {
    if (parser::isa<parser::ConstructorDeclaration>(member))
      return static_cast<parser::ConstructorDeclaration*>(member.get());
  }
  throw std::out_of_range("no constructor of P");
}

// The calls and the declaration have to change together: once rest is an ordinary array parameter,
// bare trailing numbers would no longer fit it. For new P(1, 2, 3) the 1 stays in place and 2 and
// 3 become [2, 3].
TEST(MainLoweringVariadic, ConstructorCallsPackTheirTrailingArguments) {
  // new P(1) gets an empty array; an external callee and a method call stay.
  EXPECT_EQ(loweredTest(VARIADIC), "{ new P(1, []); new P(1, [2, 3]); new E(1, 2); }");
  // A super call is packed by the same rule: super(1, 2) keeps the 1 for a and wraps the 2, giving
  // [2].
  EXPECT_EQ(loweredClass(VARIADIC, "Q"), "class Q { function t1(): void {} constructor() { super(1, [2]); } }");
  // A variadic method keeps both its ...xs and the separate arguments of its calls; the only
  // change to the call is the explicit this.
  EXPECT_EQ(loweredClass(VARIADIC, "M"),
            "class M { function t1(): void {} function m(...xs: int): void {} function call(): void { this.m(1, 2); } "
            "constructor() { super(); } }");
}

// The change from int to int[] is recorded in several places that must agree: the type node, the
// parameter itself and the signature stored on the constructor. The variadic flag must be cleared
// on the parameter and be gone from the signature too.
TEST(MainLoweringVariadic, TheVariadicParameterBecomesAnArray) {
  LoweringHarness harness(VARIADIC);
  harness.runThrough("main lowering");
  parser::ConstructorDeclaration* constructor = constructorOfP(harness);
  auto* rest = static_cast<parser::FormalParameter*>(constructor->params.at(1).get());
  const ZorvType intArray = TypeCreator::createArrayType(Types::INT(), 1, parser::VarianceKind::NONE);
  EXPECT_FALSE(rest->isVariadic);
  EXPECT_EQ(compiler::global_annotation::getZorvType(rest->type.get()), intArray);
  EXPECT_EQ(compiler::global_annotation::getZorvType(rest), intArray);
  const ZorvType& type = compiler::global_annotation::getZorvType(constructor);
  EXPECT_FALSE(type.hasVariadicParam());
  EXPECT_EQ(type.getParamTypes(-1)->at(1), intArray);
}

TEST(MainLoweringVariadic, AFinalVariadicParameterIsRetypedThroughItsWrapper) {
  LoweringHarness harness(VARIADIC);
  parser::ConstructorDeclaration* constructor = constructorOfP(harness);
  // The parser takes no modifier before "...", so the wrapper is made here.
  parser::SyntaxTreeDelegate delegate({});
  // This is a reference to the place in the parameter list, so the wrapper can later be put where
  // the parameter was. In between, after release, the place is empty, and nothing may walk the
  // list until it is filled again.
  auto& slot = constructor->params.at(1);
  auto wrapper = delegate.createModifier<parser::ParameterModifier>(parser::Modifiers::FINAL,
                                                                    std::unique_ptr<parser::Parameter>(slot.release()));
  // The wrapper is put into the tree by hand, so its link to the constructor is set by hand too.
  wrapper->parent = constructor;
  // Taken before the wrapper is moved into the list. Moving a unique_ptr does not move the node it
  // owns, so the pointer stays good for the checks after the lowering.
  auto* formal = static_cast<parser::FormalParameter*>(wrapper->wrapped.get());
  slot = std::move(wrapper);
  harness.runThrough("main lowering");
  const ZorvType intArray = TypeCreator::createArrayType(Types::INT(), 1, parser::VarianceKind::NONE);
  EXPECT_FALSE(formal->isVariadic);
  // The list now holds the wrapper, so this reads the type recorded on the wrapper; the next two
  // lines read the type of the parameter inside it and of its type node. A lowering that updated
  // only the outer or only the inner node would fail one of them.
  EXPECT_EQ(compiler::global_annotation::getZorvType(constructor->params.at(1).get()), intArray);
  EXPECT_EQ(compiler::global_annotation::getZorvType(formal), intArray);
  EXPECT_EQ(compiler::global_annotation::getZorvType(formal->type.get()), intArray);
}

// Pattern and flags become string arguments, and the second is left out when there are no flags.
// The pattern z\d has one backslash in the literal and two in the string, because in a JavaScript
// string '\d' is just 'd'.
TEST(MainLoweringRegExp, LiteralsBecomeConstructions) {
  expectCases({
      {"with flags", "RegExp r = /a+b/gi;", "{ var r = new t1('a+b', 'gi'): RegExp; }"},
      {"without flags", "RegExp r = /^z\\d/;", "{ var r = new t1('^z\\\\d'): RegExp; }"},
  });
}

// The literal is reached wherever it stands among the leaves the walk passes by.
TEST(MainLoweringRegExp, LiteralsBecomeConstructionsInEveryPlace) {
  const std::string declarations = "void take(RegExp r, int n, string s) {}\n";
  // Both literals of a row show the same t1, since the number belongs to the constructor's name
  // and not to a single literal. The fourth row also shows that the literals 1 and "s" beside the
  // pattern are left alone.
  const std::vector<Case> cases = {
      {"assigned", "RegExp r = /z/; r = /a/;", "{ var r = new t1('z'): RegExp; r = new t1('a'); }"},
      {"array elements", "RegExp[] rs = [/a/, /b/];", "{ var rs = [new t1('a'), new t1('b')]: System.RegExp[]; }"},
      {"conditional branches", "RegExp r = c ? /a/ : /b/;", "{ var r = c ? new t1('a') : new t1('b'): RegExp; }"},
      {"call argument among literals", "take(/a/, 1, \"s\");", "{ take(new t1('a'), 1, \"s\"); }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loweredTest(program(PARAMS, c.body, declarations)), c.lowered) << c.name;
  }
}

// A literal that directly initialises an external variable stays native. The exception does not
// reach into a function in the same statement: there /c/ is given to a RegExp variable and is
// constructed, and since the function returns an external value, r is unwrapped with valueOf() on
// return.
TEST(MainLoweringRegExp, AnExternalInitialiserKeepsTheNativeLiteral) {
  LoweringHarness harness(
      "import System;\n"
      "external f;\n"
      "external pattern = /a+b/g, later = function() { RegExp r = /c/; return r; };\n");
  harness.runThrough("main lowering");
  const auto externals = nodesOf<parser::ExternalStatement>(harness.program());
  // The first statement is "external f;" and the second holds the two initialisers; the stop keeps
  // the index 1 below within the list.
  ASSERT_EQ(externals.size(), 2u);
  EXPECT_EQ(LoweringHarness::dump(externals[1]),
            "external pattern = (external)(/a+b/g), later = function(): external { var r = new t1('c'): RegExp; "
            "return (external)(r.valueOf()); };");
}

// Goes through the whole compiler and not just the main lowering, so it also covers the steps
// after it, up to the written text.
TEST(MainLoweringRegExp, TheWrittenProgramHasNoLiteral) {
  // The variable can have the name of the namespace, because a name before :: is looked up among
  // namespaces and types only.
  auto compiler = compiler::ICompiler::create();
  std::string out;
  const std::string source = "import System;\nRegExp r = /a+b/g;\nConsole.log(r.test(\"ab\"));\n";
  auto result = compiler->compile({{"/virtual/main.zorv", source, false}}, out, false);
  ASSERT_FALSE(result.first.hasErrors());
  EXPECT_EQ(out.find("/a+b/"), std::string::npos);
  // The absence of the literal alone would also hold for an empty output, so the pattern must be
  // found in its string form as well.
  EXPECT_NE(out.find("'a+b'"), std::string::npos);
}

// Method m uses this both in a closure and directly, plain uses it only in a closure, and the
// field h uses it in a closure outside any method. Each of these reads the field n, which is how
// accessOfN finds the place to check. In m the order of the statements matters, as one is later
// picked by its index.
const char* const CLOSURES =
    "import System;\n"
    "class K {\n"
    "  int n = 5;\n"
    "  int(int) m() { int(int) g = int(int k) { return this.n + k; }; int own = this.n; return g; }\n"
    "  int(int) plain() { return int(int k) { return this.n + k; }; }\n"
    // After "m", which stands for the fake constructor placed first in the class.
    "  int(int) h = int(int k) { return this.n + k; };\n"
    "}\n"
    "int(int) top = int(int k) { return k; };\n";

// The member access whose property is "n" inside the node.
parser::MemberExpression* accessOfN(parser::Node* root) {
  // Returns the first match in walk order, or null if there is none. Callers therefore pass a node
  // that holds a single access to n, such as one closure, and not the whole method m.
  for (parser::Node* node : allNodes(root)) {
    if (!parser::isa<parser::MemberExpression>(node)) continue;
    auto* member = static_cast<parser::MemberExpression*>(node);
    if (member->property && parser::isa<parser::Identifier>(member->property) &&
        static_cast<parser::Identifier*>(member->property.get())->name == "n") {
      return member;
    }
  }
  return nullptr;
}

// A closure called later has its own this, so a marked method keeps its this in a variable and the
// closure reads that variable. The test checks that link by symbol, since the name is a
// placeholder.
TEST(MainLoweringClosures, ThisInClosuresOfMarkedMethodsUsesTheKeptVariable) {
  LoweringHarness harness(CLOSURES);
  auto* marked = firstNodeOf<parser::FunctionDeclaration>(harness.program(), "m");
  auto* unmarked = firstNodeOf<parser::FunctionDeclaration>(harness.program(), "plain");
  ASSERT_NE(marked, nullptr);
  ASSERT_NE(unmarked, nullptr);
  compiler::transformation_annotation::markAsVarKeepingThisForClosureRequired(marked);
  // The transformation marker flags "plain" as well; without its mark the main
  // lowering must leave its closure alone.
  harness.beforeStep("main lowering", [&] {
    unmarked->setAnnotationFieldTo(&compiler::transformation_annotation::FunctionInfo::varKeepingThisForClosureRequired,
                                   false);
  });
  harness.runThrough("main lowering");

  // The kept variable is declared first in the marked method.
  ASSERT_FALSE(marked->body->body.empty());
  // The cast gives null when the first statement is of another kind, which the next line turns
  // into a failure. The variable has to come first, so that it is set before any closure that
  // reads it can run.
  auto* kept = dynamic_cast<parser::VariableStatement*>(marked->body->body.front().get());
  ASSERT_NE(kept, nullptr);
  const auto keptSymbol = kept->declaration->declarators.front()->symbol;

  // this inside the closure refers to it; this directly in the method stays.
  auto closures = nodesBelow<parser::FunctionExpression>(marked);
  ASSERT_EQ(closures.size(), 1u);
  parser::MemberExpression* inClosure = accessOfN(closures.front());
  ASSERT_NE(inClosure, nullptr);
  ASSERT_EQ(inClosure->object->kindId, parser::Identifier::ID);
  EXPECT_EQ(compiler::global_annotation::getSymbolOfDecl(inClosure->object.get()), keptSymbol);
  // The identifier replaced the this expression inside the access, so its parent link must lead to
  // that access; code that climbs the tree relies on it.
  EXPECT_EQ(inClosure->object->parent, inClosure);
  // With the kept variable inserted at index 0, g moves to 1 and own to 2. Its initialiser stands
  // directly in the method, where this is still right.
  const std::string own = LoweringHarness::dump(marked->body->body.at(2).get());
  EXPECT_EQ(own, "var own = this.n | 0: int;");

  // A method the marker did not flag keeps this in its closure.
  auto plainClosures = nodesBelow<parser::FunctionExpression>(unmarked);
  ASSERT_EQ(plainClosures.size(), 1u);
  parser::MemberExpression* inPlain = accessOfN(plainClosures.front());
  ASSERT_NE(inPlain, nullptr);
  EXPECT_EQ(inPlain->object->kindId, parser::ThisExpression::ID);
}

// A field initialiser has no method around it that could hold the kept variable, so the variable
// is declared in the fake constructor while the closure that reads it stays at the field.
TEST(MainLoweringClosures, AnInstanceFieldInitialiserBindsThisThroughTheFakeConstructor) {
  LoweringHarness harness(CLOSURES);
  auto* declaration = firstNodeOf<parser::ClassDeclaration>(harness.program(), "K");
  ASSERT_NE(declaration, nullptr);
  // The preprocessing pass made the fake constructor; the mark stands in for the
  // transformation marker's.
  parser::FunctionDeclaration* fakeConstructor = nullptr;
  // The hook runs inside runThrough and fills the variable above, which it captures by reference.
  // The null test lets the run finish without a fake constructor, and the assertion after it then
  // reports that.
  harness.beforeStep("main lowering", [&] {
    fakeConstructor = compiler::annotation::getFakeConstructor(declaration);
    if (fakeConstructor != nullptr)
      compiler::transformation_annotation::markAsVarKeepingThisForClosureRequired(fakeConstructor);
  });
  harness.runThrough("main lowering");
  ASSERT_NE(fakeConstructor, nullptr);

  auto* kept = dynamic_cast<parser::VariableStatement*>(fakeConstructor->body->body.front().get());
  ASSERT_NE(kept, nullptr);
  auto* field = firstNodeOf<parser::VariableDeclarator>(harness.program(), "h");
  ASSERT_NE(field, nullptr);
  parser::MemberExpression* access = accessOfN(field);
  ASSERT_NE(access, nullptr);
  ASSERT_EQ(access->object->kindId, parser::Identifier::ID);
  // Equal symbols show that the closure at the field and the declaration in the fake constructor
  // mean the same variable; equal names alone would not.
  EXPECT_EQ(compiler::global_annotation::getSymbolOfDecl(access->object.get()),
            kept->declaration->declarators.front()->symbol);
}

}  // namespace
}  // namespace zorv::testing
