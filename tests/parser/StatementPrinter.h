#pragma once

// A compact one-line printer of whole trees for the statement and declaration tests.
// Types print as printTree prints them ("#int", "Gen(List;#int)", ...). Forms:
//   statements: "{a b}" block, ";" empty, "Expr(e)", "Var(type;a=1,b)", "Decl(...)" (a bare
//     declaration of a loop header), "Head(e)", "If(t,a[,b])", "While(t,s)", "Do(s,t)",
//     "For(init,test,update,body)" ("-" for an absent part), "ForIn(l,r,s)", "ForEach(l,r,s)",
//     "Label(L,s)", "Break[(L)]", "Continue[(L)]", "Return[(e)]", "Throw(e)", "With(o,s)",
//     "Debugger", "Switch(d;Case(t;s s) Default(s))", "Try(b;Catch(p;b) ...;Finally(b))",
//     "Fork[a | b]", "Doc", "Wrong";
//   declarations: "Fn(ret name<T:c&d>(params) where[U:c] {body})" (no body: no braces),
//     "Class(A<T>:B,C{members})", "Interface(...)", "Ctor((params){body})",
//     "Module(A{...})" ("Module+" when the body is the next part of a dotted name),
//     "Enum(E:#int;a,b=1)", "Ext(a,b=1)", "Import(a.b)", "Export(a)", "Conv(import;(params){body})",
//     a modifier "public(...)"; a parameter "type name" ("..." before a variadic one);
//   expressions: names and literals as written, "(a+b)", "(a=b)", "(-a)", "(a++)", "a.b",
//     "a?.b", "a[b]", "f(a,b)", "new f(a)", "G(a)" group, "Seq(a,b)", "(a?b:c)",
//     "Cast(type,e)", "Inst(e;type,type)", "[a,b]", "Obj(k:v)", "this", "super".
// Other nodes print their class name.

#include <string>

#include "parser/Parser.h"

namespace zorv::parser::testing {

std::string printNode(const Node* node);

// Parses a whole text (no symbol table) and prints the program, or describes the error.
std::string parsed(const std::string& source, ParserOptions options = {});

}  // namespace zorv::parser::testing
