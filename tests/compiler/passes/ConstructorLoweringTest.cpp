// Overloaded constructors, the rewriting of their calls and field initialisation,
// seen in the user program after the transformation that follows dead-code
// elimination.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "TreeEditFixture.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/driver/Compiler.h"
#include "compiler/passes/IFieldsInitializationInserter.h"
#include "compiler/passes/IOverloadConstructorsTransformer.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/transform/IAstTransformer.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/LoweringHarness.h"
#include "support/TreePrinter.h"

namespace zorv::testing {
namespace {

using namespace parser;

// A row pins just the parts of the dump its patterns name; the rest may change without failing it.
struct DumpRow {
  const char* what;
  std::string text;
  std::vector<std::string> present;  // regular expressions that match part of the dump
  std::vector<std::string> absent;   // regular expressions that match no part of it
};

// Patterns are searched for anywhere in the dump, each with an EXPECT of its own, so one failure
// does not hide the next. A mistyped pattern in absent passes unnoticed, so try it first on a dump
// that does contain the text.
void expectDump(const std::string& dump, const DumpRow& row) {
  for (const std::string& pattern : row.present) {
    EXPECT_TRUE(std::regex_search(dump, std::regex(pattern))) << row.what << ": no " << pattern << "\n" << dump;
  }
  for (const std::string& pattern : row.absent) {
    EXPECT_FALSE(std::regex_search(dump, std::regex(pattern))) << row.what << ": has " << pattern << "\n" << dump;
  }
}

// The main program and the holder program appended by the driver, after every step.
std::string dumpAfterAll(LoweringHarness& harness) {
  std::string text = harness.dump();
  auto& programs = harness.compiler().getPrograms();
  // If the driver appended nothing, the last program is the main one itself, and without the
  // comparison it would be printed twice.
  if (!programs.empty() && programs.back().get() != harness.program()) {
    text += "--- holders\n" + LoweringHarness::dump(programs.back().get());
  }
  return text;
}

// gtest finds this function through the namespace of DumpRow and shows the row's description in
// its messages; without it the struct would be printed as raw bytes.
void PrintTo(const DumpRow& row, std::ostream* out) { *out << row.what; }

class AfterDceDump : public ::testing::TestWithParam<DumpRow> {};

TEST_P(AfterDceDump, ShowsTheLowering) {
  const DumpRow& row = GetParam();
  LoweringHarness harness(row.text);
  harness.runAll();
  expectDump(dumpAfterAll(harness), row);
}

// Init function heads: the object under construction first.
#define INIT1(C) "static function t\\d+\\((t\\d+): " C "\\): " C " \\{ "
// The groups in these heads count for the back-references of the pattern that follows. After
// INIT1, \1 is the object; after INIT2, \1 is the object and \2 the parameter, so the first group
// a row adds itself is \2 or \3. Both macros work by joining adjacent string literals, so their
// arguments must be literals too.
#define INIT2(C, T) "static function t\\d+\\((t\\d+): " C ", (t\\d+): " T "\\): " C " \\{ "

// With one used constructor the class keeps its constructors. With two, C(int k) { n = k; }
// becomes t1(t2: C, t3: int) { t3 = t3 | 0; t2.n = t3 | 0; return t2; } and new C(3) becomes
// t1(new C(), 3). Field defaults stay in the constructor without parameters, so they are set
// before the init function runs. A bare return gives back the object as well, so the caller gets
// it on either path. The optional groups allow for a base constructor call that may or may not be
// printed there.
const DumpRow DUMP_ROWS[] = {
    {"one used constructor: unchanged, also its unused sibling",
     "import System;\nclass C { public int n; C(int k) { n = k; } C(string s) { n = 0; } }\nConsole.log(new C(3).n);\n",
     {R"(constructor\(k: int\) \{ this\.n = 0 \| 0; (?:super\(\); )?k = k \| 0; this\.n = k \| 0; \})",
      R"(constructor\(s: string\) \{ (?:super\(\); )?s = s \+ ''; this\.n = 0 \| 0; \})",
      R"(var t\d+ = new C\(3\): C;)"},
     // No init function of C; the holder may hold the free twins of library methods.
     {R"(new \w+\(\))", R"(static function t\d+\(t\d+: C[,)])"}},
    {"two used with parameters: an empty constructor without parameters is appended and used",
     "import System;\nclass C { public int n; C(int k) { n = k; } C(string s) { n = 1; } }\n"
     "Console.log(new C(3).n);\nConsole.log(new C(\"a\").n);\n",
     {R"(constructor\(k: int\) \{\} constructor\(s: string\) \{\}(?: link \w+;)* constructor\(\) \{ this\.n = 0 \| 0; \}(?: link \w+;)* \})",
      INIT2("C", "int") R"((?:\w+\.call\(\1\); )?\2 = \2 \| 0; \1\.n = \2 \| 0; return \1; \})",
      INIT2("C", "string") R"((?:\w+\.call\(\1\); )?\2 = \2 \+ ''; \1\.n = 1 \| 0; return \1; \})",
      R"(= t\d+\(new \w+\(\), 3\): C;)", R"(= t\d+\(new \w+\(\), .a.\): C;)"},
     {}},
    {"unused constructor without parameters: body dropped, used, no init function",
     "import System;\nclass C { public int n; C() { n = 5; } C(int k) { n = k; } C(string s) { n = 1; } }\n"
     "Console.log(new C(3).n);\nConsole.log(new C(\"a\").n);\n",
     {R"(class C \{ function t\d+\(\): void; public var n: int; constructor\(\) \{ this\.n = 0 \| 0; \} )"},
     {"= 5", INIT1("C")}},
    {"used constructor without parameters, this(), return; and the final return self;",
     "import System;\nclass C { public int n; C() { n = 1; } C(int k) { this(); if (k < 0) return; n = k; } }\n"
     "Console.log(new C().n);\nConsole.log(new C(2).n);\n",
     {INIT1("C") R"((?:\w+\.call\(\1\); )?\1\.n = 1 \| 0; return \1; \})",
      INIT2("C",
            "int") R"(t\d+\(\1\); \2 = \2 \| 0; if \(\2 < 0\) (\{ )?return \1;( \})? \1\.n = \2 \| 0; return \1; \})",
      R"(constructor\(\) \{ this\.n = 0 \| 0; \} constructor\(k: int\) \{\})", R"(= t\d+\(new \w+\(\)\): C;)",
      R"(= t\d+\(new \w+\(\), 2\): C;)"},
     {}},
    {"function expression: this and parameters become the init function's, its return stays",
     "import System;\nclass C { public int n; C() { n = 1; } C(int k) { n = 0; int() g = int () { n = k; return n; }; "
     "g(); } }\n"
     "Console.log(new C().n);\nConsole.log(new C(2).n);\n",
     // The closure reads the object through the variable that keeps this.
     {INIT2(
         "C",
         "int") R"((?:\w+\.call\(\1\); )?\2 = \2 \| 0; var (t\d+) = \1: C; \1\.n = 0 \| 0; var g = function\(\): int \{ \3\.n = \2 \| 0; return \3\.n \| 0; \}: int\(\); g\(\); return \1; \})"},
     {}},
    {"new C(new C(1)): the inner new is rewritten first",
     "import System;\nclass C { public int n; C(int k) { n = k; } C(C c) { n = c.n + 1; } }\n"
     "Console.log(new C(new C(1)).n);\n",
     {R"(var (t\d+) = t\d+\(new (\w+)\(\), 1\): C;\nvar t\d+ = t\d+\(new \2\(\), \1\): C;)"},
     {}},
    {"super(a) to a converted base constructor in an init function: Fbase(self, a) after the base's own constructor",
     "import System;\nclass B { public int v; B() { v = 1; } B(int k) { v = k; } }\n"
     "class D : B { D() { super(); } D(int k) { super(k); } }\nConsole.log(new D().v);\nConsole.log(new D(5).v);\n",
     {INIT2("D", "int") R"(\w+\.call\(\1\); t\d+\(\1, \2\); \2 = \2 \| 0; return \1; \})",
      INIT1("D") R"(\w+\.call\(\1\); t\d+\(\1\); return \1; \})"},
     {}},
    {"super(a) to a converted base constructor in an ordinary constructor: the object is this",
     "import System;\nclass B { public int w = 3; public int v; B() { v = 1; } B(int k) { v = k; } }\n"
     "class D : B { D() { super(7); } }\nConsole.log(new D().v);\nConsole.log(new B().v);\n",
     {R"(class D \{ function t\d+\(\): void; constructor\(\) \{ \w+\.call\(this\); t\d+\(this, 7\); \}(?: link \w+;)* \})",
      R"(constructor\(\) \{ this\.w = 3 \| 0; this\.v = 0 \| 0; \})"},
     // The object passed to the base's init function is this, never null.
     {R"(t\d+\(null)"}},
    {"super(a) to a base that kept its one constructor, in an init function: P.call(self, a)",
     "import System;\nclass P { public int v; P(int k) { v = k; } }\n"
     "class D : P { D() { super(1); } D(int k) { super(k); } }\nConsole.log(new D().v);\nConsole.log(new D(4).v);\n",
     {INIT2("D", "int") R"(\w+\.call\(\1, \2\); \2 = \2 \| 0; return \1; \})",
      INIT1("D") R"(\w+\.call\(\1, 1\); return \1; \})",
      R"(constructor\(k: int\) \{ this\.v = 0 \| 0; (?:super\(\); )?k = k \| 0; this\.v = k \| 0; \})"},
     {}},
    {"fields in declaration order before the body; static fields and unused classes left alone",
     "import System;\nint calls = 0;\nint count() { calls = calls + 1; return calls; }\n"
     "class F { public int a = 1; public int b, c = 3; static int s = 4; public int u = 7; public int d;\n"
     "  F() { a = 9; b = 2; d = 4; } static int get() { return s; } }\n"
     "class Unused { public int z = 5; }\n"
     "auto f = new F();\nConsole.log(f.a + f.b + f.c + f.d + F.get());\n",
     {R"(constructor\(\) \{ this\.a = 1 \| 0; this\.b = 0 \| 0; this\.c = 3 \| 0; this\.u = 7 \| 0; this\.d = 0 \| 0; (?:super\(\); )?this\.a = 9 \| 0; this\.b = 2 \| 0; this\.d = 4 \| 0; \})",
      R"(static var s = 4 \| 0: int;)", R"(class Unused \{ function t\d+\(\): void \{\} )"},
     {R"(this\.s)", R"(this\.z)"}},
};

// No name generator is given, so the tests are numbered by position, and a row inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Rows, AfterDceDump, ::testing::ValuesIn(DUMP_ROWS));

// A class in a module file gets its init functions in the program-wide holder,
// one of the main file in the main file's holder.
TEST(ConstructorLowering, InitFunctionsGoToTheHolderOfTheClassesFile) {
  // M.C and L are both created through two constructors, so both classes get init functions, and
  // the two dumps can show which holder received which.
  LoweringHarness harness(std::vector<FrontEnd::Snippet>{
      {"m", "module M {\n  class C { public int n; public C(int k) { n = k; } public C(string s) { n = 1; } }\n}\n"},
      {"main",
       "import System;\nimport M;\nclass L { public int n; L(int k) { n = k; } L(string s) { n = 1; } }\n"
       "Console.log(new M.C(3).n + new M.C(\"a\").n + new L(1).n + new L(\"b\").n);\n"}});
  harness.runAll();
  const std::string main = harness.dump("main");
  const std::string module = harness.dump("m");
  // The program-wide holder is the last program; the holder of the main file is printed within the
  // dump of main.
  const std::string holders = LoweringHarness::dump(harness.compiler().getPrograms().back().get());
  EXPECT_TRUE(std::regex_search(main, std::regex(INIT2("L", "int")))) << main;
  // The pattern needs a name right before the colon, as a parameter t1: M.C has. A variable whose
  // initialiser is a call ends in ")" before its type, so the rewritten uses of M.C in main do not
  // match.
  EXPECT_FALSE(std::regex_search(main, std::regex(R"(\w+: M\.C)"))) << main;
  EXPECT_TRUE(std::regex_search(holders, std::regex(R"(static function t\d+\(t\d+: (M\.)?C, t\d+: int\))"))) << holders;
  // The word boundary confines the check to the type L itself and spares longer names that begin
  // with L.
  EXPECT_FALSE(std::regex_search(holders, std::regex(R"(: L\b)"))) << holders;
  EXPECT_EQ(module.find("static function"), std::string::npos) << module;
}

// `(int () { count(); return value; })()` marked as an auxiliary fully inlined call.
std::unique_ptr<Expression> auxInlinedCall(TreeEdit& edit, std::unique_ptr<Expression> value) {
  auto& creator = edit.creator;
  // The scope is read first because value is moved into the return statement further down and is
  // null from then on.
  auto scope = value->scope.lock();
  auto count = compiler::astutils::node_symbols::getSymbolOfNode(edit.find<FunctionDeclaration>("count"));
  std::vector<std::unique_ptr<Statement>> statements;
  statements.push_back(
      creator.createExprStmt(creator.createCallExpressionOfSym(count, {}, scope, compiler::Types::NONE())));
  statements.push_back(creator.createReturnStmt(std::move(value), scope, compiler::Types::NONE()));
  auto type = compiler::TypeCreator::createFunctionTypeParamsByValue(compiler::Types::INT(), {}, {}, -1);
  // The tree is built from the inside out, since each node takes ownership of its children:
  // statements, block, function, then the call.
  auto function = creator.createAnonymousFuncExpr(type, creator.createBlockStmt(std::move(statements), scope), scope);
  auto call = creator.createCallExpression(std::move(function), {}, compiler::Types::NONE());
  compiler::global_annotation::markAsAuxFullInlineFuncCall(call.get());
  return call;
}

// return e; in a converted constructor gives back (e, self).
TEST(ConstructorLowering, ReturnWithValueGivesTheObjectBack) {
  // Two used constructors make C one that is converted. The return is written without a value; the
  // hook below supplies it.
  TreeEdit edit(
      "import System;\nclass C { public int n = 0; C() { } C(int k) { if (k < 0) return; n = k; } }\n"
      "Console.log(new C().n + new C(2).n);\n");
  // The hook runs right before the named step, so the step works on the edited tree. It holds edit
  // by reference, and edit lives until the end of the test.
  edit.harness.beforeStep("overloaded constructors", [&edit] {
    ConstructorDeclaration* constructor = edit.constructorOf("C", 1);
    ReturnStatement* exit = nullptr;
    for (Node* node : allNodes(edit.harness.program())) {
      // The last return found wins; this constructor has just one.
      if (isa<ReturnStatement>(node) && isInside(node, constructor)) exit = static_cast<ReturnStatement*>(node);
    }
    // A failed ASSERT leaves only the lambda. The compiler runs on, and the pattern at the end
    // then fails too.
    ASSERT_NE(exit, nullptr);
    auto k = compiler::astutils::node_symbols::getSymbolOfNode(constructor->params.at(0).get());
    exit->argument = edit.creator.createIdentifier(k, exit->scope.lock());
    // The argument is assigned by hand, so its parent must be set by hand as well; code that
    // climbs from a node to its ancestors depends on it.
    exit->argument->parent = exit;
  });
  edit.harness.runAll();
  const std::string after = edit.harness.dump();
  // The comma expression evaluates k, drops the result and yields the object, so the early exit
  // gives the caller the same object as the final return.
  EXPECT_TRUE(std::regex_search(
      after,
      std::regex(INIT2(
          "C",
          "int") R"((?:\w+\.call\(\1\); )?\2 = \2 \| 0; if \(\2 < 0\) (\{ )?return \(\2, \1\);( \})? \1\.n = \2 \| 0; return \1; \})")))
      << after;
}

// Statements of an auxiliary fully inlined argument of a rewritten chaining call
// go before the call's statement, the base's constructor without parameters
// after them; the returned value takes the argument's place.
TEST(ConstructorLowering, InlinedChainingArgumentsLeaveTheirStatementsBeforeTheCall) {
  // D has two used constructors, so its super(k) ends up in an init function. E has a single one
  // and keeps super(7) in an ordinary constructor. Both constructors of B are used, so both calls
  // must be rewritten. The source calls count() itself, since elimination has already settled what
  // is used when the hook adds more calls.
  TreeEdit edit(
      "import System;\nint calls = 0;\nint count() { calls = calls + 1; return calls; }\n"
      "class B { public int v = 0; B() { v = 1; } B(int k) { v = k; } }\n"
      "class D : B { D() { super(); } D(int k) { super(k); } }\n"
      "class E : B { E() { super(7); } }\n"
      "Console.log(new D().v + new D(5).v + new E().v + new B().v + count());\n");
  edit.harness.beforeStep("overloaded constructors", [&edit] {
    // Each pair holds a class and the parameter count that selects its constructor.
    for (auto [name, params] : {std::pair{"D", size_t{1}}, std::pair{"E", size_t{0}}}) {
      ConstructorDeclaration* constructor = edit.constructorOf(name, params);
      CallExpression* chaining = nullptr;
      for (Node* node : allNodes(edit.harness.program())) {
        // A chaining call to the base is a call whose callee is a SuperExpression. The walk covers
        // the whole program, so the test for the enclosing constructor keeps the calls of other
        // classes out.
        if (isa<CallExpression>(node) && isInside(node, constructor) &&
            isa<SuperExpression>(static_cast<CallExpression*>(node)->callee)) {
          chaining = static_cast<CallExpression*>(node);
        }
      }
      ASSERT_NE(chaining, nullptr) << name;
      // This is a reference to the slot in the argument list: the old argument is moved out into
      // the wrapper, and the wrapper is stored in the same place.
      auto& argument = chaining->arguments.at(0);
      argument = auxInlinedCall(edit, std::move(argument));
      argument->parent = chaining;
    }
  });
  edit.harness.runAll();
  const std::string after = edit.harness.dump();
  // The call of count() comes before the base's own constructor, so the effects of an argument
  // still precede the work of the base, as they do in a written super(k). What the wrapper
  // returned, k, is now the second argument of the init function.
  EXPECT_TRUE(std::regex_search(
      after,
      std::regex(INIT2("D", "int") R"(count\(\); \w+\.call\(\1\); t\d+\(\1, \2\); \2 = \2 \| 0; return \1; \})")))
      << after;
  // E was not converted, so the object is this, and the literal 7 has moved out of the wrapper.
  EXPECT_TRUE(std::regex_search(
      after,
      std::regex(
          R"(class E \{ function t\d+\(\): void; constructor\(\) \{ count\(\); \w+\.call\(this\); t\d+\(this, 7\); \}(?: link \w+;)* \})")))
      << after;
}

// The fake constructor's statements come first; compiler-made internal and
// placeholder fields and unused fields get no assignment, and the fake
// constructor loses its body and its record.
TEST(ConstructorLowering, FieldInitialisationOrderAndFieldsLeftAlone) {
  TreeEdit edit(
      "import System;\nint calls = 0;\nint count() { calls = calls + 1; return calls; }\n"
      "class F { public int a = count(); public int b = 2; F() { b = 3; } }\n"
      "Console.log(new F().a + new F().b);\n");
  FunctionDeclaration* fake = nullptr;
  // The pointer is kept outside the hook so that the fake constructor can be examined after the
  // run, when the class no longer leads to it.
  edit.harness.beforeStep("field initialisation", [&edit, &fake] {
    auto* declaration = edit.find<ClassDeclaration>("F");
    fake = compiler::annotation::getFakeConstructor(declaration);
    ASSERT_NE(fake, nullptr);
    auto scope = fake->body->scope.lock();
    auto count = compiler::astutils::node_symbols::getSymbolOfNode(edit.find<FunctionDeclaration>("count"));
    // The call is added to the fake constructor's body as a marker whose place in the final
    // constructor can be checked; its parent is set by hand below.
    fake->body->body.push_back(
        edit.creator.createExprStmt(edit.creator.createCallExpressionOfSym(count, {}, scope, compiler::Types::NONE())));
    fake->body->body.back()->parent = fake->body.get();
    using Opt = compiler::AstNodeCreator::FieldOpt;
    auto internal = edit.creator.createField(compiler::Types::INT(), declaration, {Opt::PROTOTYPE_FIELD});
    auto placeholder = edit.creator.createField(compiler::Types::INT(), declaration, {Opt::PLACEHOLDER_INIT});
    // Both made fields are marked as used. Their missing assignments are therefore due to the
    // options they were created with, not to being unused.
    edit.dce().markAsUsed(static_cast<Node*>(internal->node));
    edit.dce().markAsUsed(static_cast<Node*>(placeholder->node));
    // The program does read a, but taking its declarator out of the used set makes the step treat
    // the field as unused.
    edit.dce().usedNodes.erase(static_cast<Node*>(edit.find<VariableDeclarator>("a")));
  });
  edit.harness.runAll();
  auto* declaration = edit.find<ClassDeclaration>("F");
  // The ASSERT in the hook ends just the hook, so the pointer is checked again before it is
  // followed.
  ASSERT_NE(fake, nullptr);
  EXPECT_EQ(compiler::annotation::getFakeConstructor(declaration), nullptr);
  // The function node is still there to be read; only its block is gone.
  EXPECT_EQ(fake->body, nullptr);
  const std::string after = LoweringHarness::dump(declaration);
  // The order is the fake constructor's call, the initial value of b, then the written body, so b
  // ends up as 3. A store to a in between would break the match.
  EXPECT_TRUE(std::regex_search(
      after, std::regex(R"(constructor\(\) \{ count\(\); this\.b = 2 \| 0; (?:super\(\); )?this\.b = 3 \| 0; \})")))
      << after;
  // An unused field keeps its initialiser at the declaration instead of having it moved into the
  // constructor.
  EXPECT_NE(after.find("public var a = count() | 0: int;"), std::string::npos) << after;
  // a's initialiser, the placeholder's, b's two assignments.
  EXPECT_EQ(std::count(after.begin(), after.end(), '='), 4) << after;
}

// The field stores moved into a constructor read each field through `this` of the
// constructor's own class, typed as that class, and are typed as the field is,
// generic parameters and all; classes in a row do not share their types.
TEST(ConstructorLowering, FieldStoresAreTypedByTheirOwnClass) {
  // The fields cover a bare type parameter, an array of one, a nullable generic built from the
  // parameter of another class, and plain types.
  TreeEdit edit(
      "import System;\n"
      "class G<T> { public T item; public T[] items = []; public int n = 2; G(T t) { item = t; } }\n"
      "class H<U> { public U[] kept = []; public G<U>? inner = null; H() {} }\n"
      "class P { public double ratio = 0.5; P() {} }\n"
      "Console.log(new G<int>(1).n + new H<string>().kept.length + new P().ratio);\n");
  edit.harness.runAll();
  TreePrintOpts typed;
  // With types on, the printer writes the type of an expression in braces after it. In
  // this{G}.item{G.T}{G.T} the first is that of this; the two after the field name are both the
  // type of the field.
  typed.types = true;
  // H uses G<U> for inner, so its stores must name H.U and never G.T; a type carried over from the
  // class handled before would show here.
  const std::vector<std::pair<const char*, std::vector<std::string>>> rows = {
      {"G", {"this{G}.item{G.T}{G.T} = ", "this{G}.items{G.T[]}{G.T[]} = ", "this{G}.n{int}{int} = "}},
      {"H", {"this{H}.kept{H.U[]}{H.U[]} = ", "this{H}.inner{G<H.U>?}{G<H.U>?} = "}},
      {"P", {"this{P}.ratio{double}{double} = "}},
  };
  for (const auto& [name, stores] : rows) {
    // Each class has one constructor (a generic one gains a parameter).
    const ConstructorDeclaration* constructor = nullptr;
    for (auto& member : edit.find<ClassDeclaration>(name)->body) {
      // A member may be wrapped in its modifiers, so the declaration inside is taken before its
      // kind is tested.
      if (auto* found = dyn_cast<ConstructorDeclaration>(compiler::astutils::declarations::getModified(member.get()))) {
        constructor = found;
      }
    }
    ASSERT_NE(constructor, nullptr) << name;
    const std::string body = printTree(constructor->body.get(), typed);
    for (const std::string& store : stores) EXPECT_NE(body.find(store), std::string::npos) << store << "\n" << body;
  }
}

// What the field initialisation notes in the elimination result, in order, each
// node told by its kind, the names of its nearest named ancestors and, for a block,
// the statements it held: the nodes are described before the step, since a fake
// constructor's block is destroyed by it.
class FieldNotes {
 public:
  // Describes every node of the programs, the fake constructors and their blocks.
  void before(const compiler::ICompiler::Programs& programs, const compiler::DceResult& result) {
    for (const auto& program : programs) {
      for (Node* node : allNodes(program.get())) {
        describe(node);
        if (auto* declaration = dyn_cast<ClassDeclaration>(node)) {
          // Fake constructors are reached through the annotation of their class. Should the walk
          // have met one already, emplace keeps the first description.
          if (FunctionDeclaration* fake = compiler::annotation::getFakeConstructor(declaration)) {
            describe(fake);
            if (fake->body) describe(fake->body.get());
          }
        }
      }
    }
    // The lengths at this moment mark where the new entries begin, so after() reports what was
    // added from here on, by later steps too. This holds as long as the lists only grow.
    edited = result.editedBodies.size();
    moved = result.movedInitialisers.size();
    front = result.frontEdits.size();
  }

  // The order within each list is kept, so the result also differs when the same notes were taken
  // in another order.
  std::vector<std::string> after(const compiler::DceResult& result) const {
    std::vector<std::string> notes;
    for (size_t i = edited; i < result.editedBodies.size(); ++i)
      notes.push_back("edited " + of(result.editedBodies[i]));
    for (size_t i = moved; i < result.movedInitialisers.size(); ++i) {
      notes.push_back("moved " + of(result.movedInitialisers[i]));
    }
    for (size_t i = front; i < result.frontEdits.size(); ++i) {
      const auto& edit = result.frontEdits[i];
      notes.push_back("front " + of(edit.block) + " " + std::to_string(edit.count) + (edit.removed ? " removed" : ""));
    }
    return notes;
  }

 private:
  // The text holds no addresses, so the notes of two separate runs can be compared. A block of
  // three statements in a method f of a class C reads as its kind number followed by "f C of 3",
  // with the names from the inside out.
  void describe(const Node* node) {
    std::string text = std::to_string(node->kindId);
    for (const Node* at = node; at != nullptr; at = at->parent) {
      const std::string name = nameOf(at);
      if (!name.empty()) text += " " + name;
    }
    if (const auto* block = dyn_cast<BlockStatement>(node)) text += " of " + std::to_string(block->body.size());
    descriptions.emplace(node, text);
  }
  // The pointer serves as a key and is not followed, because the node may have been destroyed
  // since. A node that was not described beforehand gives "unknown".
  std::string of(const Node* node) const {
    const auto found = descriptions.find(node);
    return found != descriptions.end() ? found->second : "unknown";
  }

  std::unordered_map<const Node*, std::string> descriptions;
  size_t edited = 0;
  size_t moved = 0;
  size_t front = 0;
};

// Classes rewritten on several threads leave the trees, the notes of the result
// and the output as one thread leaves them: more classes than one task takes, of
// every shape the rewriting treats apart (empty constructors, which get a scope of
// their own, initialisers taken out of a function the splitting made, generic
// fields, fake constructors, merged and overloaded classes, unused classes).
TEST(ConstructorLowering, FieldsInitialisedOnThreadsAsOnOne) {
  std::string source = "import System;\nint seen = 0;\nint bump(int k) { seen = seen + k; return seen; }\n";
  std::string uses;
  // Six shapes take turns over 90 numbers, which makes 15 classes of each; the number in the name
  // keeps them apart.
  for (int i = 0; i < 90; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 6) {
      // Two fields have initialisers, one has none and one is static.
      case 0:
        source += "class A" + n + " { public int a = " + n + "; public string s = \"s" + n +
                  "\"; static int t = 2; public int u; A" + n + "(int k) { u = k + a; } }\n";
        uses += "Console.log(new A" + n + "(1).u);\n";
        break;
      // The constructor of a generic class, with an initialiser that calls a function.
      case 1:
        source += "class G" + n + "<T> { public T item; public T[] items = []; public int n = bump(" + n + "); G" + n +
                  "(T t) { item = t; } }\n";
        uses += "Console.log(new G" + n + "<string>(\"x\").items.length);\n";
        break;
      // The constructor's body is empty, and one field is nullable and of the class's own type.
      case 2:
        source += "class E" + n + " { public int e = bump(2); public E" + n + "? next = null; E" + n + "() {} }\n";
        uses += "Console.log(new E" + n + "().e);\n";
        break;
      // The initialisers of w and v call bump on one branch of a condition only.
      case 3:
        source += "class S" + n +
                  " { public int? m = null; public int w = seen > 3 ? bump(1) : 4; public int v = seen > 2 && bump(3) "
                  "> 0 ? 1 : 2; S" +
                  n + "() { m = w; } }\n";
        uses += "Console.log(new S" + n + "().w);\n";
        break;
      // D derives from B, and both have two used constructors: B() is reached through the super()
      // of D(), B(int) through new as well. Overloading and field initialisation thus meet in one
      // class.
      case 4:
        source += "class B" + n + " { public int b = 1; B" + n + "() { b = 2; } B" + n + "(int k) { b = k; } }\n" +
                  "class D" + n + " : B" + n + " { public int d = bump(4); D" + n + "() { super(); } D" + n +
                  "(int k) { super(k); d = k; } }\n";
        uses += "Console.log(new D" + n + "().d + new D" + n + "(3).b + new B" + n + "(1).b);\n";
        break;
      // Nothing is added to uses here, so these classes stay unused.
      default:
        source += "class U" + n + " { public int z = 5; U" + n + "() { z = 6; } }\n";
        break;
    }
  }
  source += uses;
  struct Run {
    std::string trees;
    std::vector<std::string> notes;
    std::string output;
  };
  // Each call builds a compiler of its own, so two runs share nothing but the source text.
  const auto run = [&source](size_t threads) {
    std::unique_ptr<compiler::ICompiler> compiler = compiler::ICompiler::create();
    compiler->setThreadCount(threads);
    Run result;
    if (!compiler->parseAndAnalyse({{"/t.zorv", source, false}})) {
      // ASSERT cannot be used here, since it returns without a value and this lambda returns a
      // Run; the failure is recorded and an empty result handed back.
      ADD_FAILURE() << compiler->getErrorLog();
      return result;
    }
    FieldNotes notes;
    compiler::ICompiler* at = compiler.get();
    // The nodes are described when the step is announced, while the blocks it will destroy still
    // exist.
    compiler->setTransformStepListener([&notes, at](std::string_view step) {
      if (step == "field initialisation") notes.before(at->getPrograms(), at->getDceResult());
    });
    EXPECT_TRUE(compiler->prepareTransform());
    compiler->runDce();
    EXPECT_TRUE(compiler->transformAfterDce());
    // Trees and notes are read before elimination runs a second time, so they show what the
    // transformation itself left behind.
    result.trees = LoweringHarness::dump(compiler->getPrograms().front().get());
    result.notes = notes.after(compiler->getDceResult());
    compiler->runDce();
    result.output = compiler->generateCode();
    return result;
  };
  const Run one = run(1);
  // Two empty results would also be equal, so the single-threaded run must first prove that it has
  // moved field stores and taken plenty of notes.
  ASSERT_NE(one.trees.find("this.item"), std::string::npos) << one.trees;
  ASSERT_GT(one.notes.size(), 200u);
  ASSERT_EQ(std::count(one.notes.begin(), one.notes.end(), "unknown"), 0);
  for (const size_t threads : {2, 4}) {
    SCOPED_TRACE(threads);
    const Run several = run(threads);
    EXPECT_EQ(several.trees, one.trees);
    EXPECT_EQ(several.notes, one.notes);
    EXPECT_EQ(several.output, one.output);
  }
}

}  // namespace
}  // namespace zorv::testing
