/*
 * Checks how the parser reads declarations, from variables and imports to classes, modules,
 * enumerations and conversion rules. The tables of sources go through expectAll, which compares
 * what parsed returns, a printed tree or an error text, with the expected string. Checks on
 * character ranges and on single nodes use parseText instead. It stores its source in the shared
 * lastText, where rangeOf looks up indices, so ranges of one program have to be read before the
 * next parseText call.
 */
#include <gtest/gtest.h>

#include "ParserTestUtil.h"
#include "StatementPrinter.h"

namespace zorv::parser {
namespace {

using testing::parsed;

// Both fields point at string literals in the tables below, so a row owns nothing and can be
// copied freely.
struct Case {
  const char* source;
  const char* expected;  // the printed program, or "line:column: text" of the error
};

// EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed source tells which row
// failed.
void expectAll(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(parsed(c.source), c.expected) << c.source;
  }
}

// The text parseText read last, which rangeOf finds the indices in.
std::string lastText;

// The caller owns the returned tree and has to keep it in a variable while it uses raw pointers
// taken from it. NO_SYMBOL_TABLE is enough here, as these tests look only at nodes and their
// ranges.
std::unique_ptr<Program> parseText(const std::string& source) {
  lastText = source;
  return parse(source, "test.zorv", ParserOptions{ParserOpt::NO_SYMBOL_TABLE});
}

// "start:end" of a node's character range in the text parseText read last.
std::string rangeOf(const Node* node) {
  // The end index is one past the last character: a node that covers all of the 11 characters of
  // "int a = 1 ;" gives "0:11".
  const testing::Span span = testing::spanIn(lastText, node);
  return std::to_string(span.first) + ":" + std::to_string(span.second);
}

// Columns count from 1. A missing semicolon is reported just behind the last token read, not at
// the token that follows: "int a = 1" has 9 characters, so the error is at column 10, also when
// the next token is on another line. In "int a b;" it is column 6, right after a, while b starts
// at column 7. An unexpected token is reported at its own start, as the semicolon of "int a = ;"
// at column 9.
TEST(DeclarationTest, VariableStatements) {
  expectAll({
      {"int a;", "Var(#int;a)"},
      {"int a, b = 2, c;", "Var(#int;a,b=2,c)"},
      {"var x = 5;", "Var(#external;x=5)"},
      {"List<int> xs = null;", "Var(Gen(List;#int);xs=null)"},
      {"int a = 1", "1:10: Line 1: Expected semicolon (;)"},
      {"int a = 1\nint b;", "1:10: Line 1: Expected semicolon (;)"},
      {"int a = ;", "1:9: Line 1: Unexpected token ;"},
      {"int a, ;", "1:8: Line 1: Unexpected token ;"},
      {"int a b;", "1:6: Line 1: Expected semicolon (;)"},
      {"function f;", "1:1: Line 1: `function` can be used only as return type"},
  });
}

// The initialiser reads either as a call of a generic instantiation or as two comparisons, and the
// fork node holds both. The second row shows where the fork stops: the comma still continues the
// same declaration with y, and z is a statement of its own.
TEST(DeclarationTest, AnInitialiserForksOnItsOwn) {
  // Both readings of the initialiser parse: the statement itself is not forked.
  expectAll({
      {"int x = a < b > (c);", "Var(#int;x=Fork[Inst(a;b)(c) | ((a<b)>G(c))])"},
      {"int x = a < b > (c), y = 1; z;", "Var(#int;x=Fork[Inst(a;b)(c) | ((a<b)>G(c))],y=1) Expr(z)"},
  });
}

// The text has a space before the semicolon so that the two ends differ. The declarator "a = 1"
// covers 4 to 9 and the declaration ends with it, while the statement takes in the space at 9 and
// the semicolon at 10 and ends at 11.
TEST(DeclarationTest, TheDeclarationEndsBeforeTheSemicolonAndTheStatementAfterIt) {
  auto program = parseText("int a = 1 ;");
  // The static_cast is unchecked and relies on the source above being a single variable statement.
  const auto* statement = static_cast<const VariableStatement*>(program->body[0].get());
  EXPECT_EQ(rangeOf(statement), "0:11");
  EXPECT_EQ(rangeOf(statement->declaration.get()), "0:9");
  EXPECT_EQ(rangeOf(statement->declaration->declarators[0].get()), "4:9");
  EXPECT_FALSE(statement->declaration->declarators[0]->id->isReference());
}

// Built-in type words print with a leading # and named types without one. A name such as Foo could
// also begin an expression, so both kinds of type are tried with one and with several declarators.
// After a comma or an array type a declarator has to follow, hence the errors at the number
// itself.
TEST(DeclarationTest, TypeWordsAndDeclaratorListsOfEachShape) {
  expectAll({
      {"Foo x = y;", "Var(Foo;x=y)"},
      {"Foo x, y = z;", "Var(Foo;x,y=z)"},
      {"int a = 1, b = c, d;", "Var(#int;a=1,b=c,d)"},
      {"int[] a = [], b;", "Var(Arr(#int,1);a=[],b)"},
      {"int a, b", "1:9: Line 1: Expected semicolon (;)"},
      {"int x, 1;", "1:8: Line 1: Unexpected number"},
      {"int[] 1;", "1:7: Line 1: Unexpected number"},
  });
}

// Pins where each part of a declaration starts and ends, both as a statement and in the head of a
// loop, with uneven spaces and a line break among the sources.
TEST(DeclarationTest, DeclarationSpansOfEachShape) {
  struct SpanCase {
    const char* source;
    const char* statement;  // of the statement, or of the for head's declaration
    const char* declaration;
    const char* type;
    const char* first;  // declarator
    const char* last;
  };
  // In "  int  a ;" the two leading spaces belong to no node: the type is 2:5, the only declarator
  // 7:8, the declaration 2:8, and the statement runs on over the semicolon to 10. Rows with one
  // declarator repeat its range, since it is both first and last. In the foreach row the
  // declaration stops at 14, before the word in.
  const SpanCase cases[] = {
      {"int a = 1, b;", "0:13", "0:12", "0:3", "4:9", "11:12"},
      {"Foo x = y.z();", "0:14", "0:13", "0:3", "4:13", "4:13"},
      {"  int  a ;", "2:10", "2:8", "2:5", "7:8", "7:8"},
      {"int a\n;", "0:7", "0:5", "0:3", "4:5", "4:5"},
      {"int[] a = [], b;", "0:16", "0:15", "0:5", "6:12", "14:15"},
      {"for (int k = 0, j; k; ) ;", "", "5:17", "5:8", "9:14", "16:17"},
      {"foreach (Foo v in xs) ;", "", "9:14", "9:12", "13:14", "13:14"},
  };
  for (const SpanCase& c : cases) {
    // This also replaces lastText, so the ranges below refer to the source of this row.
    auto program = parseText(c.source);
    const Statement* first = program->body[0].get();
    const VariableDeclaration* declaration = nullptr;
    // Only a variable statement has its own range compared. The loops merely supply the
    // declaration from their head, which is why their rows leave the statement field empty.
    if (const auto* statement = dynamic_cast<const VariableStatement*>(first)) {
      EXPECT_EQ(rangeOf(statement), c.statement) << c.source;
      declaration = statement->declaration.get();
    } else if (const auto* loop = dynamic_cast<const ForStatement*>(first)) {
      declaration = dynamic_cast<const VariableDeclaration*>(loop->init.get());
    } else if (const auto* loop = dynamic_cast<const ForEachStatement*>(first)) {
      declaration = dynamic_cast<const VariableDeclaration*>(loop->left.get());
    }
    // Has to be an ASSERT, since the lines below dereference the pointer. It stays null if the
    // first statement is of another kind or the loop head holds no declaration.
    ASSERT_NE(declaration, nullptr) << c.source;
    EXPECT_EQ(rangeOf(declaration), c.declaration) << c.source;
    EXPECT_EQ(rangeOf(declaration->type.get()), c.type) << c.source;
    EXPECT_EQ(rangeOf(declaration->declarators.front().get()), c.first) << c.source;
    EXPECT_EQ(rangeOf(declaration->declarators.back().get()), c.last) << c.source;
  }
}

// Here a stray token on the same line is reported as itself: in "external a b;" the error is at b,
// column 12. At the end of the text or before a line break, the missing semicolon is reported
// behind a, at column 11.
TEST(DeclarationTest, ExternalStatements) {
  expectAll({
      {"external a;", "Ext(a)"},
      {"external a, b = 1, c;", "Ext(a,b=1,c)"},
      {"module M { external a; }", "Module(M{Ext(a)})"},
      {"external a", "1:11: Line 1: Expected semicolon (;)"},
      {"external a\nb;", "1:11: Line 1: Expected semicolon (;)"},
      {"external a b;", "1:12: Line 1: Unexpected identifier"},
      {"external a = ;", "1:14: Line 1: Unexpected token ;"},
      {"external ;", "1:10: Line 1: Unexpected token ;"},
  });
}

// The operand is a dotted name and not a general expression, so an index, a number or the keyword
// module is refused at its first character, the keyword also after a dot.
TEST(DeclarationTest, ImportAndExportStatements) {
  expectAll({
      {"import a;", "Import(a)"},
      {"import a.b.c;", "Import(a.b.c)"},
      {"export a.b;", "Export(a.b)"},
      {"import a.b", "1:11: Line 1: Expected semicolon (;)"},
      {"import a.b\nimport c;", "1:11: Line 1: Expected semicolon (;)"},
      {"import a.;", "1:10: Line 1: Unexpected token ;"},
      {"import a b;", "1:10: Line 1: Unexpected identifier"},
      {"import a[0];", "1:9: Line 1: Unexpected token ["},
      {"import 5;", "1:8: Line 1: Unexpected number"},
      {"import module;", "1:8: Line 1: Unexpected token module"},
      {"import a.module;", "1:10: Line 1: Unexpected token module"},
  });

  auto program = parseText("import a.b.c;");
  // A dotted name nests to the left: the outer member expression is a.b.c with range 7:12, and its
  // object is a.b with range 7:10.
  const auto* name = static_cast<const MemberExpression*>(
      static_cast<const ImportStatement*>(program->body[0].get())->expression.get());
  EXPECT_EQ(rangeOf(name), "7:12");
  EXPECT_EQ(rangeOf(name->object.get()), "7:10");
  // Two steps down the object side lead from a.b.c over a.b to the identifier a.
  const auto* first =
      static_cast<const Identifier*>(static_cast<const MemberExpression*>(name->object.get())->object.get());
  // The leftmost name counts as a reference, while the property c is only a member name.
  EXPECT_TRUE(first->isReference());
  EXPECT_FALSE(static_cast<const Identifier*>(name->property.get())->isReference());
}

// A where clause is folded into the parameter it names, so a constraint prints alike whether it
// stood in the angle brackets or in the clause. One parameter may be constrained once: a second
// mention is an error at the name in the later clause, even if that clause gives no constraint.
// For a class the named parameter has to exist, and the list of base types comes before where.
TEST(DeclarationTest, GenericParametersAndWhereConstraints) {
  expectAll({
      {"class A<T> {}", "Class(A<T>{})"},
      {"class A<T, U : Base && function> {}", "Class(A<T,U:Base&#function>{})"},
      {"interface I<T : *, U : enum> {}", "Interface(I<T:#*,U:#enum>{})"},
      {"class A<T : List<int>> {}", "Class(A<T:Gen(List;#int)>{})"},
      {"class A<T> where T : B {}", "Class(A<T:B>{})"},
      {"class A<T> : B where T : C && D {}", "Class(A<T:C&D>:B{})"},
      {"class A<T> where T {}", "Class(A<T>{})"},
      {"class A<> {}", "1:9: Line 1: Unexpected token >"},
      {"class A<T,> {}", "1:11: Line 1: Unexpected token >"},
      {"class A<T> where : B {}", "1:18: Line 1: Unexpected token :"},
      {"class A<T : B> where T : C {}", "1:22: Line 1: Duplicated constraint for generic parameter `T'"},
      {"class A<T> where T : B where T : C {}", "1:30: Line 1: Duplicated constraint for generic parameter `T'"},
      {"class A<T : B> where T {}", "1:22: Line 1: Duplicated constraint for generic parameter `T'"},
      {"class A where T : B {}", "1:15: Line 1: Generic parameter `T' doesn't exist"},
      {"class A<T> where U : B {}", "1:18: Line 1: Generic parameter `U' doesn't exist"},
      {"class A<T> where T : B : C {}", "1:24: Line 1: Unexpected token :"},
      // A function keeps the clauses of parameters it does not declare, in order.
      {"void f<T>() where T : A where U : B where V : C {}", "Fn(#void f<T:A>() where[U:B,V:C]{})"},
      {"void f() where U : B {}", "Fn(#void f() where[U:B]{})"},
  });
}

// A constructor is recognised by the name of the class directly around it. After the nested class
// B has closed, A() is a constructor of A again, whereas B(int a) inside A is taken for an
// expression statement and refused. Constructors and ordinary functions need a body, so their
// error is at the semicolon, while abstract and interface methods may end there.
TEST(DeclarationTest, ClassesInterfacesAndConstructors) {
  expectAll({
      {"interface I : J, K {}", "Interface(I:J,K{})"},
      {"class A : B<int>, I {}", "Class(A:Gen(B;#int),I{})"},
      {"class A : {}", "1:11: Line 1: Unexpected token {"},
      {"class A : B, {}", "1:14: Line 1: Unexpected token {"},
      {"class A<T> where T : B : C {}", "1:24: Line 1: Unexpected token :"},
      {"class {}", "1:7: Line 1: Unexpected token {"},
      {"class A {", "1:10: Line 1: Unexpected end of input"},
      {"class A { A(int a) {} }", "Class(A{Ctor((#int a){})})"},
      {"class A { A() { return; } }", "Class(A{Ctor((){Return})})"},
      {"class A { public A(x) {} }", "Class(A{public(Ctor((#external x){}))})"},
      // Only the class's own name makes a constructor.
      {"class A { B(int a) {} }", "1:11: Line 1: expression statement is not allowed here"},
      {"class A { A(int a); }", "1:19: Line 1: Unexpected token ;"},
      {"class A { class B { B() {} } A() {} }", "Class(A{Class(B{Ctor((){})}) Ctor((){})})"},
      {"class A { int x; void f() {} abstract void g(); }",
       "Class(A{Var(#int;x) Fn(#void f(){}) abstract(Fn(#void g()))})"},
      {"class A { public static int x = 1; }", "Class(A{public(static(Var(#int;x=1)))})"},
      {"interface I { void f(); int g(int a); Foo h(); Foo k() {} }",
       "Interface(I{Fn(#void f()) Fn(#int g(#int a)) Fn(Foo h()) Fn(Foo k(){})})"},
      {"interface I { void f() {} }", "1:23: Line 1: Expected semicolon (;)"},
      {"interface I { A(); }", "1:15: Line 1: expression statement is not allowed here"},
      {"void f();", "1:9: Line 1: Unexpected token ;"},
      {"void f() { void g(); }", "1:20: Line 1: Unexpected token ;"},
      {"function f<T>(T a, ...int rest) where T : B { return a; }",
       "Fn(#external f<T:B>(T a,...#int rest){Return(a)})"},
  });

  // Without angle brackets genericParams is a null pointer, not an empty list, so code that reads
  // it has to test it first. The list of base types is simply empty.
  auto program = parseText("class A {}");
  const auto* declaration = static_cast<const ClassDeclaration*>(program->body[0].get());
  EXPECT_EQ(declaration->genericParams, nullptr);
  EXPECT_TRUE(declaration->inherits.empty());
  EXPECT_EQ(rangeOf(declaration), "0:10");
}

// A dotted name becomes one nested module per part. The outer parts print as Module+ and only the
// last holds the written body, so "module A.B" gives a Module+ for A with B as its content.
TEST(DeclarationTest, ModuleDeclarations) {
  expectAll({
      {"module M {}", "Module(M{})"},
      {"module A.B.C { class X {} ; }", "Module+(A{Module+(B{Module(C{Class(X{}) ;})})})"},
      // The modifiers of a dotted module move to its innermost part.
      {"public module A.B { }", "Module+(A{public(Module(B{}))})"},
      {"public static module M { }", "public(static(Module(M{})))"},
      {"module A. {}", "1:11: Line 1: Unexpected token {"},
      {"module .A {}", "1:8: Line 1: Unexpected token ."},
      {"module M { class C { int x; } }", "Module(M{Class(C{Var(#int;x)})})"},
      // Names declared inside a dotted module are qualified by every part.
      {"module A.B { module C { class X {} } } A.B.C.X < b > c;",
       "Module+(A{Module(B{Module(C{Class(X{})})})}) Var(Gen(Mem(Mem(Mem(A,.B),.C),.X);b);c)"},
  });

  // Both nested modules cover the whole text of 14 characters, so ranges cannot tell them apart;
  // the parent link shows which one is outside.
  auto program = parseText("module A.B { }");
  const auto* outer = static_cast<const ModuleDeclaration*>(program->body[0].get());
  const auto* inner = static_cast<const ModuleDeclaration*>(outer->body[0].get());
  EXPECT_EQ(rangeOf(outer), "0:14");
  EXPECT_EQ(rangeOf(inner), "0:14");
  EXPECT_EQ(inner->parent, outer);
}

// Without a written type the enumeration gets int. A redundant sign word disappears in the printed
// type, as signed int gives int and unsigned byte gives byte. Other types are refused at the type
// word, or at the word after unsigned, and a trailing comma is refused at the closing brace.
TEST(DeclarationTest, Enumerations) {
  expectAll({
      {"enum E {}", "Enum(E:#int;)"},
      {"enum E : long { a, b = 1 + c * 2, d }", "Enum(E:#long;a,b=(1+(c*2)),d)"},
      {"enum E : signed int {}", "Enum(E:#int;)"},
      {"enum E : unsigned int {}", "Enum(E:#unsigned int;)"},
      {"enum E : unsigned byte {}", "Enum(E:#byte;)"},
      {"enum E : string {}", "1:10: Line 1: `string' is not allowed as enum type"},
      {"enum E : Foo {}", "1:10: Line 1: `Foo' is not allowed as enum type"},
      {"enum E : 5 {}", "1:10: Line 1: Unexpected number"},
      {"enum E : unsigned float {}",
       "1:19: Line 1: Illegal type. `float' cannot be used on `unsigned'. Expected `byte`, `short`, `int`, or `long`"},
      {"enum E { a, }", "1:13: Line 1: Unexpected token }"},
      {"enum E { a b }", "1:12: Line 1: Unexpected identifier"},
  });

  // The two spaces before the brace keep the end of the name, 6, apart from the brace at 8, so the
  // range 8:8 shows which of them the empty type node takes. The second line starts at index 14,
  // which puts byte at 23:27.
  auto program = parseText("enum E  { a }\nenum F : byte { }");
  const auto* plain = static_cast<const EnumDeclaration*>(program->body[0].get());
  const auto* typed = static_cast<const EnumDeclaration*>(program->body[1].get());
  EXPECT_EQ(rangeOf(plain->underlyingType.get()), "8:8");  // empty, at the "{"
  EXPECT_EQ(rangeOf(typed->underlyingType.get()), "23:27");
  EXPECT_EQ(rangeOf(plain), "0:13");
  // An enumerator written without a value has a null value; no number is filled in by the parser.
  EXPECT_EQ(plain->enumerators[0]->value, nullptr);
}

// Inside a class, import and export followed by parameters declare conversion rules instead of
// naming a module. The wording of the error for a function parameter tells which type case was
// active: the special one ends with the rule's closing parenthesis, so both a later method and a
// function nested in the rule's body get the ordinary message.
TEST(DeclarationTest, ConversionRules) {
  expectAll({
      {"class A { export() {} import(int a) { return a; } }",
       "Class(A{Conv(export;(){}) Conv(import;(#int a){Return(a)})})"},
      {"class A { public static export(A a, int b) {} }", "Class(A{public(static(Conv(export;(A a,#int b){})))})"},
      {"class A { import {} }", "1:18: Line 1: Unexpected token {"},
      {"class A { export(int a); }", "1:24: Line 1: Unexpected token ;"},
      // The parameters of a rule are read in their own type case, and only they.
      {"class A { import(function f) {} }",
       "1:18: Line 1: `function' cannot be used here. Did you mean to use 'external' instead?"},
      {"class A { import(int a) {} void g(function f) {} }",
       "1:35: Line 1: `function` can be used only as return type"},
      {"class A { import(int a) { void g(function f) {} } }",
       "1:34: Line 1: `function` can be used only as return type"},
  });
}

}  // namespace
}  // namespace zorv::parser
