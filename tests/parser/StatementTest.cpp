#include <gtest/gtest.h>

#include "ParserTestUtil.h"
#include "StatementPrinter.h"

namespace zorv::parser {
namespace {

using testing::parsed;

// A source and either its printed program or its error, "line:column: text".
struct Case {
  const char* source;
  const char* expected;
};

void expectAll(const std::vector<Case>& cases, ParserOptions options = {}) {
  for (const auto& c : cases) {
    EXPECT_EQ(parsed(c.source, options), c.expected) << c.source;
  }
}

TEST(StatementTest, DispatchChoosesTheStatementFromItsFirstTokens) {
  expectAll({
      {"", ""},
      {"  // nothing\n /* at all */ ", ""},
      {"(a);", "Expr(G(a))"},
      {"a = b, c;", "Expr(Seq((a=b),c))"},
      {"{ ; }", "{;}"},
      {"foreach (x in y) ;", "ForEach(Head(x),y,;)"},
      {"int a;", "Var(#int;a)"},
      {"Foo a, b;", "Var(Foo;a,b)"},
      {"descend Foo[] a;", "Var(Arr(Foo,1,descend);a)"},
      {"void f() {}", "Fn(#void f(){})"},
      {"Foo f() {}", "Fn(Foo f(){})"},
      {"a: ;", "Label(a,;)"},
      {"a;", "Expr(a)"},
      // "external" starts an external statement unless "(" is one of the two tokens after it.
      {"external a;", "Ext(a)"},
      {"external(int) f;",
       "1:1: Line 1: `external` can be used only as a statement or as the type for function parameters, class "
       "conversions, or `alias`"},
      {"external f(int a) {}",
       "1:1: Line 1: `external` can be used only as a statement or as the type for function parameters, class "
       "conversions, or `alias`"},
      {"if", "1:3: Line 1: Unexpected end of input"},
      {"else;", "1:1: Line 1: Unexpected token else"},
      // "this" opens an expression statement, except in an interface, where any word
      // opens a method.
      {"this.a = 1; this;", "Expr((this.a=1)) Expr(this)"},
      {"void f() { this.a(); }", "Fn(#void f(){Expr(this.a())})"},
      {"class A { this.a = 1; }", "1:11: Line 1: expression statement is not allowed here"},
      {"interface I { this.a = 1; }", "1:15: Line 1: Unexpected token this"},
      {"interface I { this; }", "1:15: Line 1: Unexpected token this"},
  });
}

TEST(StatementTest, SimpleAndConditionalStatements) {
  expectAll({
      {"if (a) b; else c;", "If(a,Expr(b),Expr(c))"},
      {"if (a) if (b) c; else d;", "If(a,If(b,Expr(c),Expr(d)))"},
      {"if (a) ; else ;", "If(a,;,;)"},
      {"if (a) b; c;", "If(a,Expr(b)) Expr(c)"},
      {"if (a) int x; else { }", "If(a,Var(#int;x),{})"},
      {"while (a) { b; }", "While(a,{Expr(b)})"},
      {"do a; while (b);", "Do(Expr(a),b)"},
      {"a = 1\nb = 2;", "1:6: Line 1: Expected semicolon (;)"},
      {"a\nb;", "Var(a;b)"},
      {"do ; while (b)", "1:15: Line 1: Expected semicolon (;)"},
      {"do ; x (b);", "1:6: Line 1: Unexpected identifier"},
      {"if a;", "1:4: Line 1: Unexpected identifier"},
  });
}

TEST(StatementTest, ForLoops) {
  expectAll({
      {"for (;;) ;", "For(-,-,-,;)"},
      {"for (int i = 0, j; i < n; i++, j--) ;", "For(Decl(#int;i=0,j),(i<n),Seq((i++),(j--)),;)"},
      {"for (x = 0; ; ) ;", "For(Head((x=0)),-,-,;)"},
      {"for (var k in o) ;", "ForIn(Decl(#external;k),o,;)"},
      {"for (var k = 1 in o) ;", "ForIn(Decl(#external;k=1),o,;)"},
      {"for (a.b in o) { break; }", "ForIn(Head(a.b),o,{Break})"},
      {"for (a[0] in o, p) ;", "ForIn(Head(a[0]),Seq(o,p),;)"},
      {"foreach (x in y in z) ;", "ForEach(Head(x),(y in z),;)"},
      {"foreach (int x in xs) continue;", "ForEach(Decl(#int;x),xs,Continue)"},
      {"foreach (;;) ;", "1:1: Line 1: `foreach` requires token `in`"},
      {"foreach (int x; ;) ;", "1:1: Line 1: `foreach` requires token `in`"},
      {"foreach (x; ;) ;", "1:1: Line 1: `foreach` requires token `in`"},
      {"a;\n  foreach (x; ;) ;", "2:3: Line 2: `foreach` requires token `in`"},
      {"for ((a) in o) ;", "1:9: Line 1: Invalid left-hand side in for-in"},
      {"foreach (a * b in o) ;", "1:15: Line 1: Invalid left-hand side in foreach"},
      // "a +" is an existent type: a declaration of b.
      {"foreach (a + b in o) ;", "ForEach(Decl(Ex(a);b),o,;)"},
      {"for (int a, b in o) ;", "1:15: Line 1: Unexpected token in"},
      {"for (int a : o) ;", "1:12: Line 1: Unexpected token :"},
      {"for each (x in y) ;", "1:5: Line 1: Unexpected identifier"},
  });
}

TEST(StatementTest, JumpsAndLabels) {
  expectAll({
      {"while (a) continue;", "While(a,Continue)"},
      {"L: while (a) { continue L; break L; }", "Label(L,While(a,{Continue(L) Break(L)}))"},
      {"L: { break L; }", "Label(L,{Break(L)})"},
      {"L: M: ;", "Label(L,Label(M,;))"},
      {"L: ; L: ;", "Label(L,;) Label(L,;)"},
      {"L: L: ;", "1:6: Line 1: Label 'L' has already been declared"},
      {"L: ; break L;", "1:13: Line 1: Undefined label 'L'"},
      {"break foo;", "1:10: Line 1: Undefined label 'foo'"},
      {"break;", "1:7: Line 1: Illegal break statement"},
      {"continue;", "1:10: Line 1: Illegal continue statement"},
      {"switch (a) { case 1: break; }", "Switch(a;Case(1;Break))"},
      {"switch (a) { case 1: continue; }", "1:31: Line 1: Illegal continue statement"},
      {"while (a) switch (b) { default: continue; }", "While(a,Switch(b;Default(Continue)))"},
      {"while (a) with (o) break;", "While(a,With(o,Break))"},
      // A function body ends the search for loops and hides the labels around it.
      {"while (a) { void f() { break; } }", "1:30: Line 1: Illegal break statement"},
      {"L: while (a) { void f() { break L; } }", "1:34: Line 1: Undefined label 'L'"},
      {"L: { void f() {} break L; }", "Label(L,{Fn(#void f(){}) Break(L)})"},
      // The labels of a body leave with it, whether labels stood around it or none did.
      {"void f() { L: { break L; } } L: break L;", "Fn(#void f(){Label(L,{Break(L)})}) Label(L,Break(L))"},
      {"void f() { L: ; } break L;", "1:26: Line 1: Undefined label 'L'"},
      {"M: { void f() { L: ; } break L; }", "1:31: Line 1: Undefined label 'L'"},
      // No semicolon is inserted; a line break never ends a jump.
      {"while (a) break + 1;", "1:17: Line 1: Unexpected token +"},
      {"while (a) break\n+ 1;", "1:16: Line 1: Expected semicolon (;)"},
      {"while (a) { continue }", "1:21: Line 1: Expected semicolon (;)"},
      {"{ continue }", "1:11: Line 1: Expected semicolon (;)"},
      {"while (a) continue\nfoo();", "2:4: Line 2: Undefined label 'foo'"},
      {"L: while (a) continue\nL();", "2:2: Line 2: Expected semicolon (;)"},
      {"return;", "1:7: Line 1: Illegal return statement"},
      {"return a;", "1:7: Line 1: Illegal return statement"},
      {"void f() { if (a) { return; } return\n a; }", "Fn(#void f(){If(a,{Return}) Return(a)})"},
      {"void f() { return }", "1:19: Line 1: Unexpected token }"},
      {"throw e;", "Throw(e)"},
      {"throw;", "1:6: Line 1: Unexpected token ;"},
      {"debugger;", "Debugger"},
      {"debugger", "1:9: Line 1: Expected semicolon (;)"},
      {"with (o) a;", "With(o,Expr(a))"},
  });
}

TEST(StatementTest, SwitchStatements) {
  expectAll({
      {"switch (a) {}", "Switch(a;)"},
      {"switch (a) { default: }", "Switch(a;Default())"},
      {"switch (a) { case 1: case 2: b; }", "Switch(a;Case(1;) Case(2;Expr(b)))"},
      {"switch (a) { default: break; case 1, 2: b; c; }", "Switch(a;Default(Break) Case(Seq(1,2);Expr(b) Expr(c)))"},
      {"switch (a) { default: ; case 1: default: b; }",
       "1:44: Line 1: More than one default clause in switch statement"},
      // The second default is judged only after its own statements.
      {"switch (a) { default: default: break L; }", "1:39: Line 1: Undefined label 'L'"},
      {"switch (a) { b; }", "1:14: Line 1: Unexpected identifier"},
      {"switch (a) { case 1: ", "1:22: Line 1: Unexpected end of input"},
  });
}

TEST(StatementTest, TryStatements) {
  expectAll({
      {"try {} finally {}", "Try({};Finally({}))"},
      {"try {} catch (...) {}", "Try({};Catch(...;{}))"},
      {"try {} catch (e) {}", "Try({};Catch(#external e;{}))"},
      {"try { a; } catch (Error e) { b; } catch (int[] e) {} catch (...) {} finally { c; }",
       "Try({Expr(a)};Catch(Error e;{Expr(b)}) Catch(Arr(#int,1) e;{}) Catch(...;{});Finally({Expr(c)}))"},
      {"try {} x;", "1:7: Line 1: Missing catch or finally after try"},
      {"try {}", "1:7: Line 1: Missing catch or finally after try"},
      {"try {} catch () {}", "1:15: Line 1: Unexpected token )"},
      {"try {} catch (a, b) {}", "1:16: Line 1: Unexpected token ,"},
      {"try {} catch (... e) {}", "1:19: Line 1: Unexpected identifier"},
      {"try {} finally ;", "1:16: Line 1: Unexpected token ;"},
  });
}

TEST(StatementTest, PlacementRules) {
  expectAll({
      {"class A { ; }", "Class(A{;})"},
      {"class A { if (a) b; }", "1:11: Line 1: if statement is not allowed here"},
      {"class A { a = 1; }", "1:11: Line 1: expression statement is not allowed here"},
      {"class A { (a); }", "1:11: Line 1: expression statement is not allowed here"},
      {"class A { {} }", "1:11: Line 1: block statement is not allowed here"},
      {"class A { break; }", "1:11: Line 1: break statement is not allowed here"},
      {"class A { while (a) ; }", "1:11: Line 1: while statement is not allowed here"},
      {"interface I { try {} finally {} }", "1:15: Line 1: try statement is not allowed here"},
      {"interface I { for (;;) ; }", "1:15: Line 1: for statement is not allowed here"},
      {"module M { L: ; }", "1:12: Line 1: labelled statement is not allowed here"},
      {"module M { switch (a) {} }", "1:12: Line 1: switch statement is not allowed here"},
      {"module M { int a; }", "1:12: Line 1: variable statement is not allowed here"},
      {"interface I { var a; }", "1:15: Line 1: variable statement is not allowed here"},
      {"class A { int a; }", "Class(A{Var(#int;a)})"},
      {"class A { class B {} }", "Class(A{Class(B{})})"},
      {"class A { interface I {} }", "1:11: Line 1: Interface declaration is not allowed here"},
      {"class A { module M {} }", "1:11: Line 1: Module declaration is not allowed here"},
      {"interface I { class A {} }", "1:15: Line 1: Class declaration is not allowed here"},
      {"void f() { class A {} }", "1:12: Line 1: Class declaration is not allowed here"},
      {"{ interface I {} }", "1:3: Line 1: Interface declaration is not allowed here"},
      {"if (a) module M {}", "1:8: Line 1: Module declaration is not allowed here"},
      {"L: class A {}", "1:4: Line 1: Class declaration is not allowed here"},
      {"L: interface I {}", "1:4: Line 1: Interface declaration is not allowed here"},
      {"L: module M {}", "1:4: Line 1: Module declaration is not allowed here"},
      {"module M { class A {} interface I {} module N {} }", "Module(M{Class(A{}) Interface(I{}) Module(N{})})"},
      {"void f() { import a; }",
       "1:12: Line 1: Unexpected `import' statement inside block or function. This statement can only be used at "
       "the top-level scope"},
      {"module M { import a; }",
       "1:12: Line 1: Unexpected `import' statement inside block or function. This statement can only be used at "
       "the top-level scope"},
      {"void f() { external a; }",
       "1:12: Line 1: Unexpected `external' statement inside block or function. This statement can only be used "
       "at the top-level scope or inside 'module'"},
      {"class A { external a; }",
       "1:11: Line 1: Unexpected `external' statement inside block or function. This statement can only be used "
       "at the top-level scope or inside 'module'"},
      {"module M { export a; }", "1:12: Line 1: export statement is not allowed here"},
      {"interface I { export a; }", "1:15: Line 1: export statement is not allowed here"},
      {"void f() { export a; }", "Fn(#void f(){Export(a)})"},
      {"enum E {} void f() { { enum F {} } } class A { enum G {} }",
       "Enum(E:#int;) Fn(#void f(){{Enum(F:#int;)}}) Class(A{Enum(G:#int;)})"},
  });
}

TEST(StatementTest, AmbiguousStatementsForkIntoEveryReadingThatParses) {
  expectAll({
      // The undeclared name read as a type first, then as a value.
      {"a < b > c;", "Fork[Var(Gen(a;b);c) | Expr(((a<b)>c))]"},
      {"a < b > c; d;", "Fork[Var(Gen(a;b);c) | Expr(((a<b)>c))] Expr(d)"},
      // A class declared earlier in the file is a type: no fork.
      {"class a {} a < b > c;", "Class(a{}) Var(Gen(a;b);c)"},
      {"module M { class a {} } M.a < b > c;", "Module(M{Class(a{})}) Var(Gen(Mem(M,.a);b);c)"},
      // A parenthesised name before "+" or "-": a cast of the signed operand, or a sum.
      {"(x) + y;", "Fork[Expr(Cast(x,(+y))) | Expr((G(x)+y))]"},
      {"class x {} (x) + y;", "Class(x{}) Expr(Cast(x,(+y)))"},
      // A name before "+": an existent type, or a sum.
      {"x + y;", "Fork[Var(Ex(x);y) | Expr((x+y))]"},
      // Only the declaration parses: it stands alone.
      {"a < b > c = 1;", "Var(Gen(a;b);c=1)"},
      // Forks nest: a block inside a forked statement reads its own statements again.
      {"if (x) a < b > c;", "If(x,Fork[Var(Gen(a;b);c) | Expr(((a<b)>c))])"},
      // Blocks, modifier words and variable statements opened by a type word fork
      // only inside: around the statement, the initialiser or the modified statement.
      {"{ a < b > c; }", "{Fork[Var(Gen(a;b);c) | Expr(((a<b)>c))]}"},
      {"class A { public static a < b > c; private a + b; }",
       "Class(A{public(static(Var(Gen(a;b);c))) private(Var(Ex(a);b))})"},
      {"void f() { static a < b > c; final (x) + y; }",
       "Fn(#void f(){static(Fork[Var(Gen(a;b);c) | Expr(((a<b)>c))]) final(Fork[Expr(Cast(x,(+y))) | "
       "Expr((G(x)+y))])})"},
      {"var v = (x) + y, w = 1;", "Var(#external;v=Fork[Cast(x,(+y)) | (G(x)+y)],w=1)"},
      {"int v = x + y; int[] w = [(x) + y];", "Var(#int;v=(x+y)) Var(Arr(#int,1);w=Fork[[Cast(x,(+y))] | [(G(x)+y)]])"},
      {"{ a < b > c; } a < b > c;",
       "{Fork[Var(Gen(a;b);c) | Expr(((a<b)>c))]} Fork[Var(Gen(a;b);c) | Expr(((a<b)>c))]"},
      {"unsigned int f() { (x) + y; } class A { int b = a + b; }",
       "Fn(#unsigned int f(){Fork[Expr(Cast(x,(+y))) | Expr((G(x)+y))]}) Class(A{Var(#int;b=(a+b))})"},
      // An "external" statement's initialisers fork the whole statement.
      {"external e = (x) + y;", "Fork[Ext(e=Cast(x,(+y))) | Ext(e=(G(x)+y))]"},
      // In an interface a type word opens a method, never a variable.
      {"interface I { int a; }", "1:20: Line 1: Unexpected token ;"},
  });
}

// A later reading of a statement fork whose expression statement lacks its ";" fails
// with its error kept instead of thrown: the readings that parse stand as before, and
// where none parses the error is the last reading's, wherever the fork is nested.
TEST(StatementTest, AReadingThatMissesItsSemicolonFailsAsIfItThrew) {
  expectAll({
      {"Dictionary<int> d = {};", "Var(Gen(Dictionary;#int);d=Obj())"},
      {"a<int> c; d;", "Var(Gen(a;#int);c) Expr(d)"},
      {"a<int> c = {} d;", "1:7: Line 1: Expected semicolon (;)"},
      {"a<int> c", "1:7: Line 1: Expected semicolon (;)"},
      {"a < b > c d;", "1:10: Line 1: Expected semicolon (;)"},
      {"x + y z;", "1:6: Line 1: Expected semicolon (;)"},
      {"{ a<int> c = 1 d; }", "1:9: Line 1: Expected semicolon (;)"},
      {"void f() { a < b > c = function() { d<int> f = {} g; }; }",
       "1:21: Line 1: Invalid left-hand side in assignment"},
      {"void f() { a<int> c = function() { d<int> f; }; }",
       "Fn(#void f(){Var(Gen(a;#int);c=Fn(#external(){Var(Gen(d;#int);f)}))})"},
      {"static a<int> c = {} d;", "1:14: Line 1: Expected semicolon (;)"},
      {"(a) + b c;", "1:8: Line 1: Expected semicolon (;)"},
  });
  expectAll({{"a<int> c = {} d; e<int> f g; h;",
              "Expr(Inst(a;#int)) Expr((c=Obj())) Expr(d) Expr(Inst(e;#int)) Var(f;g) Expr(h)"}},
            ParserOptions{ParserOpt::TOLERANT});
}

// The span of the last statement of the program, or of a block that is its last
// statement, as "start-end line:column-line:column".
std::string lastStatementSpan(const std::string& source) {
  const std::unique_ptr<Program> program = parse(source, "", ParserOptions{ParserOpt::NO_SYMBOL_TABLE});
  const Statement* last = program->body.back().get();
  if (isa<BlockStatement>(last)) last = static_cast<const BlockStatement*>(last)->body.back().get();
  const SourceLocation at = last->getLoc();
  const testing::Span span = testing::spanIn(source, last);
  return (isa<GlrForkStatement>(last) ? "Fork " : "") + std::to_string(span.first) + "-" + std::to_string(span.second) +
         " " + std::to_string(at.start.line) + ":" + std::to_string(at.start.column) + "-" +
         std::to_string(at.end.line) + ":" + std::to_string(at.end.column);
}

TEST(StatementTest, AForkSpansFromItsFirstTokenWhateverStandsBeforeIt) {
  // A statement right after the token before it takes the fork's general reading; one
  // after white space, a comment or a line break the one that saves its start lazily.
  const Case cases[] = {
      {"a < b > c;", "Fork 0-10 1:0-1:10"},
      {"d;a < b > c;", "Fork 2-12 1:2-1:12"},
      {"d;  a < b > c;", "Fork 4-14 1:4-1:14"},
      {"d; /* x\n y */ a < b > c;", "Fork 14-24 2:6-2:16"},
      {"d;\n\n  a < b > c;", "Fork 6-16 3:2-3:12"},
      {"\"\xF0\x9F\x98\x80\";\n a + b;", "Fork 7-13 2:1-2:7"},
      {"\"\xF0\x9F\x98\x80\";a + b;", "Fork 5-11 1:5-1:11"},
      {"{a < b > c;}", "Fork 1-11 1:1-1:11"},
      {"{ a < b > c; }", "Fork 2-12 1:2-1:12"},
      {"if (x) y; (x) + y;", "Fork 10-18 1:10-1:18"},
      {"if (x) y;(x) + y;", "Fork 9-17 1:9-1:17"},
      {"x;\n a + b;", "Fork 4-10 2:1-2:7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lastStatementSpan(c.source), c.expected) << c.source;
  }
}

TEST(StatementTest, DocCommentsBecomeStatementsInBodiesOfTheTopLevel) {
  const char* source =
      "/** a */ class A {\n"
      "  /** b */ void f() { /** c */ }\n"
      "}\n"
      "{ /** d */ }";
  EXPECT_EQ(parsed(source, ParserOptions{ParserOpt::DOC_COMMENTS}), "Doc Class(A{Doc Fn(#void f(){})}) {Doc}");
  EXPECT_EQ(parsed(source), "Class(A{Fn(#void f(){})}) {}");
}

TEST(StatementTest, ContextIsRestoredAfterForkedAndFailedReadings) {
  // The loop and the label leave the context after their statement, also when a
  // statement inside was read twice and one reading failed.
  EXPECT_EQ(parsed("L: while (a) { b < c > d; e < f > g = 1; } break L;"), "1:51: Line 1: Undefined label 'L'");
  EXPECT_EQ(parsed("while (a) { b < c > d; } break;"), "1:32: Line 1: Illegal break statement");
}

}  // namespace
}  // namespace zorv::parser
