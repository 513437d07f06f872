// The order in which the type-information insertion hands places to the
// generator, and the context it gives with each, seen through a generator that
// only records its calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/driver/Compiler.h"
#include "compiler/generators/IRttiGeneratorHelper.h"
#include "compiler/passes/IRttiInserter.h"
#include "compiler/services/NodeModifiers.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/LoweringHarness.h"

namespace zorv::testing {
namespace {

using namespace parser;

// A generator that makes nothing: the tests' generators override what they record.
class QuietRtti : public compiler::IRttiGeneratorHelper {
 public:
  common::Guard startAstTraverse() override { return {}; }
  common::Guard startFunction(bool) override { return {}; }
  void registerRttiType(const compiler::ZorvType&) override {}
  void registerAnnotatedRttiType(const compiler::ZorvType&) override {}
  void addInterfaceFlags(symbol_table::Class*) override {}
  bool mayAddInterfaceFlags(const symbol_table::Class*) const override { return false; }
  void finish() override {}
  ExprPtr createInstanceofTest(ExprPtr&, compiler::ZorvType, Declaration*) override { return nullptr; }
  ExprPtr createRttiExpr(const compiler::ZorvType&, const WeakScope&, Declaration*) override { return nullptr; }
  ExprPtr createRttiMemberExpr(const compiler::ZorvType&, const WeakScope&, Declaration*) override { return nullptr; }
  ExprPtr createTypeInfoExpr(const compiler::ZorvType&, const WeakScope&, Declaration*) override { return nullptr; }
  bool markedOriginalInstanceof() const override { return false; }
  void addTypeInfoParamsToConstructor(ConstructorDeclaration*) override {}
  void addTypeInfoParamsToFunction(FunctionDeclaration*) override {}
  void addTypeInfoArgsToCall(CallExpression*, Declaration*) override {}
  void addTypeInfoArgsToNew(NewExpression*, Declaration*) override {}
  void transformInstanceof(BinaryExpression*, ExprPtr&, Declaration*) override {}
  void adaptGenericReceiverCall(CallExpression*, Declaration*) override {}
  void resolveRttiMemberExpr(MemberExpression*, Declaration*) override {}
};

// One line per call on a node inside the class or function named `focus`: the
// operation, the node as printed, and "@" the context (a method by name,
// "constructor", or "null"). Compiler-made functions are named "<made>".
class RecordingRtti final : public QuietRtti {
 public:
  explicit RecordingRtti(std::string focus) : focus(std::move(focus)) {}

  common::Guard startFunction(bool isNested) override {
    const bool previous = nested;
    nested = isNested;
    return common::Guard([this, previous] { nested = previous; });
  }

  void addTypeInfoParamsToConstructor(ConstructorDeclaration* constructor) override {
    record(constructor, "params constructor");
  }
  void addTypeInfoParamsToFunction(FunctionDeclaration* function) override {
    record(function, "params " + name(function));
  }
  void addTypeInfoArgsToCall(CallExpression* call, Declaration* context) override {
    record(call, "args " + LoweringHarness::dump(call) + " @" + name(context));
  }
  void addTypeInfoArgsToNew(NewExpression* expression, Declaration* context) override {
    record(expression, "new " + LoweringHarness::dump(expression) + " @" + name(context));
  }
  void transformInstanceof(BinaryExpression* expression, ExprPtr& slot, Declaration* context) override {
    record(expression, std::string(slot.get() == expression ? "instanceof " : "instanceof (not in its slot) ") +
                           LoweringHarness::dump(expression) + " @" + name(context));
  }
  void adaptGenericReceiverCall(CallExpression* call, Declaration* context) override {
    record(call, "adapt " + LoweringHarness::dump(call) + " @" + name(context));
  }
  void resolveRttiMemberExpr(MemberExpression* member, Declaration* context) override {
    record(member, "text " + LoweringHarness::dump(member) + " @" + name(context));
  }

  std::vector<std::string> log;
  // The lines of `log` recorded while the walk was in a nested function.
  std::vector<std::string> nestedLog;

 private:
  void record(Node* node, std::string line) {
    for (Node* n = node; n != nullptr; n = n->parent) {
      if ((isa<ClassDeclaration>(n) || isa<FunctionDeclaration>(n)) && nameOf(n) == focus) {
        if (nested) nestedLog.push_back(line);
        log.push_back(std::move(line));
        return;
      }
    }
  }

  static std::string name(Declaration* context) {
    if (context == nullptr) return "null";
    if (isa<ConstructorDeclaration>(context)) return "constructor";
    const std::string text = nameOf(context);
    return text.rfind('<', 0) == 0 ? "<made>" : text;
  }

  std::string focus;
  bool nested = false;
};

// Runs the pass with the recording generator over the user's program only; the
// calls made in nested functions also go to `nested` when given.
std::vector<std::string> recordedCalls(const std::string& text, const std::string& focus,
                                       std::vector<std::string>* nested = nullptr) {
  LoweringHarness harness(text);
  harness.runThrough("conversion edits");
  auto& programs = harness.compiler().getPrograms();
  size_t index = 0;
  while (programs.at(index).get() != harness.program()) ++index;
  compiler::IRttiInserter::Programs own;
  own.push_back(std::move(programs[index]));
  RecordingRtti rtti(focus);
  compiler::NodeModifiersManager modifiers(*harness.compiler().getGlobalSymbolFinder());
  compiler::IRttiInserter::create(*harness.compiler().getGlobalSymbolFinder(), modifiers, rtti)->insert(own);
  programs[index] = std::move(own.front());
  if (nested != nullptr) *nested = rtti.nestedLog;
  return rtti.log;
}

// Runs tasks last first, so that the order of the handed-over places cannot come
// from the order in which the programs were walked.
void lastTaskFirst(size_t count, const std::function<void(size_t)>& task) {
  for (size_t k = count; k-- > 0;) task(k);
}

// The pass over every program, as the single walk and as the walk on tasks (the
// places found first, then handed over): the recording generator's logs of both,
// the nested calls after "|".
std::pair<std::vector<std::string>, std::vector<std::string>> recordedBothWays(const std::string& text,
                                                                               const std::string& focus) {
  std::vector<std::string> logs[2];
  for (int onTasks = 0; onTasks < 2; ++onTasks) {
    LoweringHarness harness(text);
    harness.runThrough("conversion edits");
    RecordingRtti rtti(focus);
    compiler::NodeModifiersManager modifiers(*harness.compiler().getGlobalSymbolFinder());
    auto inserter = compiler::IRttiInserter::create(*harness.compiler().getGlobalSymbolFinder(), modifiers, rtti);
    if (onTasks == 1) {
      inserter->insert(harness.compiler().getPrograms(), lastTaskFirst);
    } else {
      inserter->insert(harness.compiler().getPrograms());
    }
    logs[onTasks] = rtti.log;
    logs[onTasks].push_back("|");
    logs[onTasks].insert(logs[onTasks].end(), rtti.nestedLog.begin(), rtti.nestedLog.end());
  }
  return {logs[0], logs[1]};
}

using Log = std::vector<std::string>;

TEST(RttiInsertion, HandsAConstructorOverBeforeTheExpressionsOfItsBody) {
  EXPECT_EQ(recordedCalls("class D { }\nvoid f() { }\nclass C { C() { f(); D d = new D(); } }\n", "C"),
            (Log{"params <made>", "params constructor", "args super() @constructor", "args f() @constructor",
                 "new new D() @constructor"}));
}

TEST(RttiInsertion, RewritesAnInstanceofTestBeforeTheCallGetsItsArguments) {
  EXPECT_EQ(recordedCalls("import System;\nclass D { }\nvoid g(bool b) { }\n"
                          "void t(Object o) { g(o instanceof D); }\n",
                          "t"),
            (Log{"params t", "instanceof o instanceof D @null", "args g(o instanceof D) @null"}));
}

TEST(RttiInsertion, GivesNestedFreeFunctionsTheEnclosingMethodAndTopLevelOnesNone) {
  const std::string text =
      "void f() { }\nclass C { void m() { void inner() { f(); } inner(); } }\nvoid top() { f(); }\n";
  EXPECT_EQ(recordedCalls(text, "m"), (Log{"params m", "params inner", "args f() @m", "args inner() @m"}));
  EXPECT_EQ(recordedCalls(text, "top"), (Log{"params top", "args f() @null"}));
}

// The failure message of a down-cast to a generic parameter names the type
// through the parameter until this pass, which hands it over after the method
// got its parameters, with the method as context, also inside a function
// expression.
TEST(RttiInsertion, HandsTheRunTimeTextOfAGenericParameterOverAfterTheSignature) {
  const std::string text =
      "import System;\nclass A { }\nclass G { static U s<U>(A x) { U() f = U() { return (U) x; }; return f(); } }\n";
  const Log log = recordedCalls(text, "G");
  const auto params = std::find(log.begin(), log.end(), "params s");
  const auto handed = std::find(log.begin(), log.end(), "text t1.t2 @s");
  ASSERT_NE(handed, log.end()) << ::testing::PrintToString(log);
  EXPECT_LT(params, handed) << ::testing::PrintToString(log);
}

// Function expressions and free functions inside a method or constructor are
// walked as nested functions, where `this` is not the object; a function expression
// in a top-level function is not.
TEST(RttiInsertion, MarksTheWalkOfFunctionsNestedInMethodsAndConstructors) {
  const std::string text =
      "void f() { }\n"
      "class C {\n"
      "  C() { void() a = void() { f(); }; a(); }\n"
      "  void m() { void inner() { f(); } inner(); void() b = void() { f(); }; b(); f(); }\n"
      "}\n"
      "void top() { void() c = void() { f(); }; c(); }\n";
  Log nested;
  const Log all = recordedCalls(text, "C", &nested);
  EXPECT_EQ(nested, (Log{"args f() @constructor", "params inner", "args f() @m", "args f() @m"}))
      << ::testing::PrintToString(all);
  recordedCalls(text, "top", &nested);
  EXPECT_EQ(nested, Log{});
}

// Every operator is entered, its operands in their fixed order (the value of an
// assignment before its target), inner calls before the call around them.
TEST(RttiInsertion, ReachesCallsInsideEveryOperatorInOperandOrder) {
  struct Row {
    const char* statements;
    Log calls;
  };
  const Row rows[] = {
      {"int v = a(1) + b(2);", {"args a(1) @null", "args b(2) @null"}},
      {"bs[o instanceof D ? 0 : 1] = q instanceof D;",
       {"instanceof q instanceof D @null", "instanceof o instanceof D @null"}},
      {"bool v = p(1) && p(2) || !p(3);", {"args p(1) @null", "args p(2) @null", "args p(3) @null"}},
      {"int v = p(1) ? a(2) : b(3);", {"args p(1) @null", "args a(2) @null", "args b(3) @null"}},
      {"int v = (a(1) + b(2)) * a(3);",
       {"args a(1) @null", "args b(2) @null", "args a(3) @null", "args Math.imul(a(1) + b(2), a(3)) @null"}},
      {"int[] v = [a(1), b(2)];", {"args a(1) @null", "args b(2) @null"}},
      {"xs[a(b(1))] = 2;", {"args b(1) @null", "args a(t1) @null"}},
      {"xs[a(1)]++;", {"args a(1) @null"}},
      {"D d = new D(a(1));", {"args a(1) @null", "new new D(a(1)) @null"}},
      {"a(b(1));", {"args b(1) @null", "args a(b(1)) @null"}},
  };
  for (const Row& row : rows) {
    const std::string text = std::string(
                                 "import System;\nclass D { D(int x) { } }\nint a(int x) { return x; }\n"
                                 "int b(int x) { return x; }\nbool p(int x) { return x > 0; }\nint[] xs = [0, 1];\n"
                                 "bool[] bs = [true];\nvoid t(Object o, Object q) { ") +
                             row.statements + " }\n";
    Log expected = {"params t"};
    expected.insert(expected.end(), row.calls.begin(), row.calls.end());
    EXPECT_EQ(recordedCalls(text, "t"), expected) << row.statements;
  }
}

// Every statement kind is entered, its parts in their fixed order, also where a
// modifier wraps the statement.
TEST(RttiInsertion, ReachesCallsInEveryStatementKindInOrder) {
  struct Row {
    const char* statements;
    Log calls;
  };
  const Row rows[] = {
      {"if (p(1)) { a(2); } else if (p(3)) a(4); else { { b(5); } }",
       {"args p(1) @null", "args a(2) @null", "args p(3) @null", "args a(4) @null", "args b(5) @null"}},
      {"for (int i = a(1); i < a(2); i += a(3)) { b(4); }",
       {"args a(1) @null", "args a(2) @null", "args a(3) @null", "args b(4) @null"}},
      {"while (p(1)) b(2);", {"args p(1) @null", "args b(2) @null"}},
      {"do { b(1); } while (p(2));", {"args b(1) @null", "args p(2) @null"}},
      {"switch (a(1)) { case 1: b(2); break; default: b(3); }",
       {"args a(1) @null", "args b(2) @null", "args b(3) @null"}},
      {"try { a(1); } catch (Exception e) { a(2); } finally { a(3); }",
       {"args a(1) @null", "instanceof t1 instanceof System.Exception @null", "args a(2) @null", "args a(3) @null"}},
      {"outer: while (p(1)) { break outer; }", {"args p(1) @null"}},
      {"foreach (int v in xs) { a(v); }", {"args a(v) @null"}},
      {"{ int v = a(1); { D d = new D(a(v)); } }", {"args a(1) @null", "args a(v) @null", "new new D(a(v)) @null"}},
  };
  for (const Row& row : rows) {
    const std::string text = std::string(
                                 "import System;\nclass D { D(int x) { } }\nint a(int x) { return x; }\n"
                                 "int b(int x) { return x; }\nbool p(int x) { return x > 0; }\nint[] xs = [0, 1];\n"
                                 "void t() { ") +
                             row.statements + " }\n";
    Log expected = {"params t"};
    expected.insert(expected.end(), row.calls.begin(), row.calls.end());
    EXPECT_EQ(recordedCalls(text, "t"), expected) << row.statements;
  }
}

// Members are reached through the modifiers that wrap them: a static field's
// initialiser, and static and instance methods, in the order of the class body.
TEST(RttiInsertion, ReachesMembersWrappedInModifiersInBodyOrder) {
  const Log log = recordedCalls(
      "int a(int x) { return x; }\n"
      "class C { public static int s = a(1); private int m() { return a(2); } public static int n() { return a(3); } "
      "}\n",
      "C");
  const auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line); };
  ASSERT_NE(at("args a(1) @null"), log.end()) << ::testing::PrintToString(log);
  ASSERT_NE(at("args a(2) @m"), log.end()) << ::testing::PrintToString(log);
  ASSERT_NE(at("args a(3) @n"), log.end()) << ::testing::PrintToString(log);
  EXPECT_LT(at("params m"), at("args a(2) @m")) << ::testing::PrintToString(log);
  EXPECT_LT(at("args a(2) @m"), at("params n")) << ::testing::PrintToString(log);
  EXPECT_LT(at("params n"), at("args a(3) @n")) << ::testing::PrintToString(log);
}

TEST(RttiInsertion, GivesANewInAFieldInitialiserOutsideMethodsNoContext) {
  const Log log = recordedCalls("class D { }\nclass C { D d = new D(); }\n", "C");
  EXPECT_NE(std::find(log.begin(), log.end(), "new new D() @null"), log.end()) << ::testing::PrintToString(log);
}

// toString on a value of a generic parameter is adapted before anything inside the
// call is walked, only when the parameter may be any value: constrained by `*`, or
// not at all (its default constraint is `*`), but not by a class.
TEST(RttiInsertion, AdaptsToStringOnLooselyConstrainedGenericValuesFirst) {
  struct Row {
    const char* constraint;
    const char* call;
    Log calls;
  };
  const Row rows[] = {
      {"T : *",
       "id(v).toString()",
       {"adapt this.id(v).toString() @s", "args this.id(v) @s", "args this.id(v).toString() @s"}},
      {"T",
       "id(v).toString()",
       {"adapt this.id(v).toString() @s", "args this.id(v) @s", "args this.id(v).toString() @s"}},
      {"T : D", "id(v).toString()", {"args this.id(v) @s", "args this.id(v).toString() @s"}},
  };
  for (const Row& row : rows) {
    const std::string text = std::string("class D { }\nclass G<") + row.constraint +
                             "> { T id(T x) { return x; } string s(T v) { return " + row.call + "; } }\n";
    Log expected = {"params s"};
    expected.insert(expected.end(), row.calls.begin(), row.calls.end());
    EXPECT_EQ(recordedCalls(text, "s"), expected) << row.constraint << " " << row.call;
  }
}

// ---- The walk on tasks ----

// The walk on tasks hands over the places where the generator acts, in the single
// walk's order and with its context (method, nested function); it passes by the
// functions and calls that take no type information, which the single walk hands
// over for nothing: calls of instance methods of generic classes, and super(...)
// to a class without generic parameters.
TEST(RttiInsertionOnTasks, HandsOverWhereTheGeneratorActsInTheSingleWalksOrder) {
  struct Row {
    const char* focus;
    const char* text;
    // The single walk's lines that the walk on tasks leaves out.
    Log passedBy;
  };
  const std::string generic =
      "import System;\nclass D { }\ninterface I { }\nvoid f() { }\n"
      "class G<T> { T v; G(T v) { this.v = v; } T get() { return this.v; } static G<T> of(T v) { return new "
      "G<T>(v); } string s() { return this.v.toString(); } }\n"
      "class E : G<int> { E() { super(1); } }\n";
  const Row rows[] = {
      {"t",
       "void t(Object o, G<int> g) { f(); g.get(); G<string> h = new G<string>('a'); bool b = o instanceof D; "
       "bool c = o instanceof I; }\n",
       {"params t", "args f() @null", "args g.get() @null"}},
      {"C",
       "class C { C() { f(); } void m(G<int> g) { void inner() { g.get(); f(); G<int>.of(1); } inner(); void() e = "
       "void() { g.get(); }; e(); } }\n",
       {"params <made>", "params constructor", "args super() @constructor", "args f() @constructor", "params m",
        "params inner", "args g.get() @m", "args f() @m", "args inner() @m", "args e() @m"}},
      {"G", "", {"args super() @constructor"}},
      {"E", "", {"params <made>", "params constructor"}},
      {"K", "class K<S> : G<S> { K(S v) { super(v); } }\n", {}},
      {"F",
       "class F : D { F() { super(); G<string>.of('a'); } }\n",
       {"params <made>", "params constructor", "args super() @constructor"}},
      {"t", "int t<U>(U u) { f(); return 1; }\n", {"args f() @null"}},
  };
  for (const Row& row : rows) {
    const auto [single, onTasks] = recordedBothWays(generic + row.text, row.focus);
    Log expected;
    for (const std::string& line : single) {
      const auto left = std::find(row.passedBy.begin(), row.passedBy.end(), line);
      if (left == row.passedBy.end() || line == "|") expected.push_back(line);
    }
    EXPECT_EQ(onTasks, expected) << row.focus << "\n" << ::testing::PrintToString(single);
    EXPECT_GT(onTasks.size(), 1u) << row.focus;
  }
}

// What the generator adds to a declaration list that the walk has not yet entered
// is walked after the list's own statements, with the list's context, as the single
// walk reads a list's length when it enters it; what it adds to a list already
// entered is not walked.
class GrowingRtti final : public QuietRtti {
 public:
  explicit GrowingRtti(Program* program) : program(program) {}

  // At the first call in A's method, a copy of S's method joins B (not yet entered)
  // and A (being walked). Calls in the methods of the program are logged (static
  // calls of a generic class, which take type information).
  void addTypeInfoArgsToCall(CallExpression* call, Declaration* context) override {
    Node* root = call;
    while (root->parent != nullptr) root = root->parent;
    if (root != program || isa<SuperExpression>(call->callee)) return;
    const std::string where = context != nullptr ? nameOf(context) : "null";
    log.push_back(LoweringHarness::dump(call) + " @" + where);
    if (where != "a" || grown) return;
    grown = true;
    // The member of S that holds its method s.
    Node* member = firstNodeOf<FunctionDeclaration>(program, "s");
    while (member->parent != nullptr && !isa<ClassDeclaration>(member->parent)) member = member->parent;
    for (const char* target : {"B", "A"}) {
      auto* into = firstNodeOf<ClassDeclaration>(program, target);
      std::unique_ptr<Node> copy = member->clone();
      copy->parent = into;
      into->body.emplace_back(static_cast<Statement*>(copy.release()));
    }
  }

  Log log;

 private:
  Program* program;
  bool grown = false;
};

TEST(RttiInsertionOnTasks, WalksWhatTheGeneratorAddsToAListNotYetEntered) {
  const std::string text =
      "class G<T> { T v; G(T v) { this.v = v; } static T id(T v) { return v; } }\n"
      "class A { void a() { G<int>.id(1); } }\n"
      "class B { void b() { G<int>.id(2); } }\n"
      "class S { void s() { G<int>.id(3); } }\n";
  const Log expected = {"t1(1) @a", "t1(2) @b", "t1(3) @s", "t1(3) @s"};
  for (int onTasks = 0; onTasks < 2; ++onTasks) {
    LoweringHarness harness(text);
    harness.runThrough("conversion edits");
    GrowingRtti rtti(harness.program());
    compiler::NodeModifiersManager modifiers(*harness.compiler().getGlobalSymbolFinder());
    auto inserter = compiler::IRttiInserter::create(*harness.compiler().getGlobalSymbolFinder(), modifiers, rtti);
    if (onTasks == 1) {
      inserter->insert(harness.compiler().getPrograms(), lastTaskFirst);
    } else {
      inserter->insert(harness.compiler().getPrograms());
    }
    EXPECT_EQ(rtti.log, expected) << (onTasks == 1 ? "on tasks" : "single walk");
  }
}

}  // namespace
}  // namespace zorv::testing
