// The first lowering pass, seen in the user program right after it ran.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TreeEditFixture.h"
#include "compiler/driver/Compiler.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/LoweringHarness.h"

namespace zorv::testing {
namespace {

using namespace parser;

// One case of the dump suite: `text` is lowered through the step named "preprocess", and
// `expected` has to occur somewhere in the printed result. `what` only labels the case in
// messages.
struct DumpRow {
  const char* what;
  const char* text;
  const char* expected;  // a part of the dump
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DumpRow. Without it a failing case would be shown as the raw bytes of its three pointers.
void PrintTo(const DumpRow& row, std::ostream* out) { *out << row.what; }

class PreprocessDump : public ::testing::TestWithParam<DumpRow> {};

// A substring match ignores the rest of the dump, so each expected part carries enough context to
// tell the two outcomes apart: "return o.x;" does not occur in "return this.o.x;", and the brace
// in "{ t(); return s; }" rules out "this.t();".
TEST_P(PreprocessDump, ShowsTheRewrite) {
  const DumpRow& row = GetParam();
  const std::string dump = lowerThrough("preprocess", row.text);
  EXPECT_NE(dump.find(row.expected), std::string::npos) << row.what << "\n" << dump;
}

// Instance fields and methods gain `this.`, while statics, parameters, locals, enumeration values
// and members of other objects stay as written. The last four rows cover other rewrites: doubled
// parentheses go, a dictionary gets a `{}` argument, and `map` loses its type arguments where
// `id<int>` keeps them.
const DumpRow DUMP_ROWS[] = {
    {"field", "class A { int count = 0; int f() { return count + 1; } }", "return this.count + 1;"},
    {"computed index", "class A { int x = 0; int[] a = [1]; void g() { a[x] = 2; } }", "{ this.a[this.x] = 2; }"},
    {"method call", "class A { void r() {} void f() { r(); } }", "{ this.r(); }"},
    {"explicit this", "class A { int x = 0; int f() { return this.x; } }", "return this.x;"},
    {"operands of the unary, logical and conditional operators",
     "class A { int x = 0; bool b = true; int f() { return b && !b ? -x : x; } }",
     "return this.b && !this.b ? -this.x : this.x;"},
    {"both sides of an assignment and an update", "class A { int x = 0; int y = 0; void f() { y = x; x++; } }",
     "{ this.y = this.x; this.x++; }"},
    {"array elements, arguments and initialisers",
     "class B { B(int v) {} }\n"
     "class A { int x = 0; void g(int[] v) {} void f() { int l = x; g([x, l]); B o = new B(x); } }",
     "var l = this.x: int; this.g([this.x, l]); var o = new B(this.x): B;"},
    {"member of another object", "class A { int x = 0; int h(A o) { return o.x; } }", "return o.x;"},
    {"statics", "class A { static int s = 0; static void t() {} int f() { t(); return s; } }", "{ t(); return s; }"},
    {"nested enumeration", "class A { enum E { P, Q } E f() { return E.P; } }", "return E.P;"},
    {"constructor", "class A { A() {} A f() { return new A(); } }", "return new A();"},
    {"locals and parameters", "class A { int f(int p) { int l = p; return l; } }", "return l;"},
    {"nested parentheses", "int a = 1;\nint b = ((a)) * (a + 2);\n", "b = a * (a + 2)"},
    {"dictionary construction", "import System;\nauto d = new System.Dictionary<int>();\n",
     "new System.Dictionary<int>({})"},
    {"array method instantiation",
     "int[] xs = [1, 2];\nstring show(int v) { return \"x\"; }\nauto ys = xs.map<string>(show);\n", "xs.map(show)"},
    {"other generic call", "T id<T>(T v) { return v; }\nint n = id<int>(1);\n", "id<int>(1)"},
};

// Cases are numbered by their position in the array, so a row added at the end leaves the numbers
// of the others unchanged.
INSTANTIATE_TEST_SUITE_P(Rows, PreprocessDump, ::testing::ValuesIn(DUMP_ROWS));

// The matching row above sees only `return l;`. Searching the whole dump for the absence of the
// qualified names also covers the initialiser `int l = p`.
TEST(Preprocess, ParametersAndLocalsAreNotQualified) {
  const std::string dump = lowerThrough("preprocess", "class A { int f(int p) { int l = p; return l; } }");
  EXPECT_EQ(dump.find("this.p"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("this.l"), std::string::npos) << dump;
}

// Every class, with or without constructors of its own, gets one empty fake
// constructor, first in its body and recorded on the class.
TEST(Preprocess, EveryClassGetsOneFakeConstructorFirst) {
  // Z declares no constructor and T declares three, so both the class without any and the
  // overloaded one are covered.
  LoweringHarness harness("class Z { }\nclass T { T() {} T(int a) {} T(string s) {} }\n");
  harness.runThrough("preprocess");
  for (const char* name : {"Z", "T"}) {
    ClassDeclaration* declaration = nullptr;
    for (Node* node : allNodes(harness.program())) {
      if (isa<ClassDeclaration>(node) && nameOf(node) == name) declaration = static_cast<ClassDeclaration*>(node);
    }
    ASSERT_NE(declaration, nullptr) << name;
    ASSERT_FALSE(declaration->body.empty());
    // A member can be wrapped in modifiers, so its kind is tested on what getModified returns.
    Statement* first = compiler::astutils::declarations::getModified(declaration->body.front().get());
    // By kind the fake constructor is a plain function, not a ConstructorDeclaration. The check is
    // fatal because the cast below depends on it.
    ASSERT_EQ(first->kindId, FunctionDeclaration::ID) << name;
    auto* fake = static_cast<FunctionDeclaration*>(first);
    EXPECT_EQ(compiler::annotation::getFakeConstructor(declaration), fake) << name;
    EXPECT_TRUE(compiler::annotation::isMarkedAsFake(fake)) << name;
    ASSERT_NE(fake->body, nullptr);
    EXPECT_TRUE(fake->body->body.empty()) << name;
    EXPECT_TRUE(fake->params.empty()) << name;
    // Its body is a block of its own in the class's scope, like any method's.
    EXPECT_EQ(fake->body->parent, fake) << name;
    const auto classSymbol = compiler::astutils::node_symbols::getSymbolOfNode(declaration);
    ASSERT_NE(classSymbol, nullptr) << name;
    // Two null scopes would compare equal, so this check is what gives the next one its meaning.
    EXPECT_NE(fake->body->scope.get(), nullptr) << name;
    EXPECT_EQ(fake->body->scope.get(), classSymbol->scope.get()) << name;
    // Counting over the whole body catches a second fake further down, such as one made for each
    // of T's three constructors.
    size_t fakes = 0;
    for (auto& member : declaration->body) {
      Statement* statement = compiler::astutils::declarations::getModified(member.get());
      if (isa<FunctionDeclaration>(statement) && compiler::annotation::isMarkedAsFake(statement)) ++fakes;
    }
    EXPECT_EQ(fakes, 1u) << name;
  }
}

// The library's dictionary constructor takes the backing object as a new first
// parameter and stores it in place of a fresh {}.
TEST(Preprocess, DictionaryConstructorTakesTheBackingObject) {
  LoweringHarness harness("import System;\nauto d = new System.Dictionary<int>();\n");
  harness.runThrough("preprocess");
  ConstructorDeclaration* constructor = nullptr;
  // Dictionary is declared by the library and not in the test's text, so every program of the
  // compilation is searched, not just the user's.
  for (auto& program : harness.compiler().getPrograms()) {
    for (Node* node : allNodes(program.get())) {
      if (!isa<ClassDeclaration>(node) || nameOf(node) != "Dictionary") continue;
      for (auto& member : static_cast<ClassDeclaration*>(node)->body) {
        Statement* statement = compiler::astutils::declarations::getModified(member.get());
        if (isa<ConstructorDeclaration>(statement)) constructor = static_cast<ConstructorDeclaration*>(statement);
      }
    }
  }
  ASSERT_NE(constructor, nullptr);
  // The backing object is the sole parameter here, so first and only coincide.
  ASSERT_EQ(constructor->params.size(), 1u);
  auto param = compiler::astutils::node_symbols::getSymbolOfNode(constructor->params.front().get());
  // The store is read at index 1, which needs at least two statements.
  ASSERT_GE(constructor->body->body.size(), 2u);
  const std::string stored = LoweringHarness::dump(constructor->body->body[1].get());
  EXPECT_EQ(stored, "this.mData = t1;");
  auto* assignment = static_cast<AssignmentExpression*>(
      static_cast<ExpressionStatement*>(constructor->body->body[1].get())->expression.get());
  // The printed name t1 does not prove which symbol is meant, so the stored value is compared with
  // the parameter's own symbol.
  EXPECT_EQ(compiler::global_annotation::getSymbolOfDecl(assignment->right.get()), param);
  // The constructor's type has to count the added parameter too, or it would disagree with the
  // tree.
  EXPECT_EQ(compiler::global_annotation::getZorvType(constructor).getFormalParamsNumber(), 1u);
}

// A conversion rule has no bare reference in source text: one is put into a
// method by hand before the pass runs, and stays bare.
TEST(Preprocess, ConversionRuleReferenceStaysBare) {
  TreeEdit edit("class Ext { static import(external e) { return new Ext(); } int f() { return 1; } }\n");
  FunctionDeclaration* method = nullptr;
  // The hook fills `method` by reference for the checks after the run. A fatal assertion inside it
  // leaves only the lambda, so `method` then stays null and the check after the run stops the
  // test.
  edit.harness.beforeStep("preprocess", [&edit, &method] {
    ConversionRule* rule = nullptr;
    for (Node* node : allNodes(edit.harness.program())) {
      if (isa<ConversionRule>(node)) rule = static_cast<ConversionRule*>(node);
    }
    ASSERT_NE(rule, nullptr);
    method = edit.find<FunctionDeclaration>("f");
    auto reference = edit.creator.createIdentifier(compiler::astutils::node_symbols::getSymbolOfNode(rule),
                                                   method->body->scope.lock());
    auto statement = edit.creator.createExprStmt(std::move(reference));
    // Inserting into the body's vector does not set the parent link, so it is set by hand.
    statement->parent = method->body.get();
    // At the front the new statement is found again as `body.front()`, with `return 1;` moved to
    // index 1.
    method->body->body.insert(method->body->body.begin(), std::move(statement));
  });
  edit.harness.runThrough("preprocess");
  ASSERT_NE(method, nullptr);
  auto* statement = method->body->body.front().get();
  ASSERT_EQ(statement->kindId, ExpressionStatement::ID);
  // A reference qualified with `this.` would be a member expression, so the Identifier kind shows
  // that it stayed bare.
  EXPECT_EQ(static_cast<ExpressionStatement*>(statement)->expression->kindId, Identifier::ID)
      << LoweringHarness::dump(statement);
}

}  // namespace
}  // namespace zorv::testing
