// The JavaScript that statements, names, operators, literals and calls come out
// as: each row compiles one main file with the whole compiler and compares the
// program line under the header.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/Version.h"
#include "compiler/driver/Compiler.h"

namespace {

using zorv::compiler::ICompiler;
using zorv::compiler::ZorvInputFile;

const std::string HEADER = "// Compiled with Zorv v." + std::string(zorv::common::VERSION) + "\n\n";

// The program line of the source compiled as the main file; the diagnostics
// instead when the compilation failed.
std::string compile(const std::string& source, bool debug = false, bool compact = false) {
  std::unique_ptr<ICompiler> compiler = ICompiler::create();
  if (compact) compiler->enableCompactOutput();
  std::string out;
  auto result = compiler->compile({ZorvInputFile{"/work/main.zorv", source}}, out, debug);
  if (result.first.hasErrors()) {
    std::string text = "errors:";
    for (const auto& error : result.first.getErrors()) text += " " + error.errIdAsStr() + " " + error.message;
    return text;
  }
  if (out.compare(0, HEADER.size(), HEADER) != 0) return "no header: " + out;
  return out.substr(HEADER.size());
}

// The statements of the main file's inner function.
std::string body(const std::string& source, bool debug = false, bool compact = false) {
  const std::string line = compile(source, debug, compact);
  const std::string open = "!function(){";
  const size_t start = line.rfind(open);
  const std::string close = "}();}();";
  if (start == std::string::npos || line.size() < close.size() ||
      line.compare(line.size() - close.size(), close.size(), close) != 0) {
    return "unexpected frame: " + line;
  }
  return line.substr(start + open.size(), line.size() - start - open.size() - close.size());
}

struct Row {
  const char* source;
  const char* expected;
};

void expectBodies(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    EXPECT_EQ(body(row.source), row.expected);
  }
}

TEST(EmitStatements, LoopsBranchesAndLabels) {
  expectBodies({
      {"external x;\nvoid g() { if (x) return; else {} }\ng();", "function g(){if(x)return;else {}}g();"},
      {"external f, x;\ndo f(); while (x);", "do f();while(x);"},
      {"external x;\nswitch (x) {}", "switch(x){}"},
      {"external x;\nfor (;;) { if (x) break; continue; }", "for(;;){if(x)break;continue;}"},
      {"external f;\nfor (var i = 0, j = 1; i < j; i++, j--) f(i);", "for(var i=0,j=1;i<j;i++ ,j-- )f(i);"},
      {"external f, e;\ntry { f(); } catch (e) { f(e); } finally { f(); }",
       // An untyped catch clause takes what is no System.Exception; others are thrown again.
       "try{f();}catch(l){if(!(l instanceof System.Exception)){var e=l;f(e);}else {throw(l);}}finally{f();}"},
      // The variable that takes over a renamed catch parameter is declared under its new name.
      {"external f;\ntry { f(); } catch (arguments) { f(arguments); }",
       "try{f();}catch(l){if(!(l instanceof System.Exception)){var m=l;f(m);}else {throw(l);}}"},
      {"external e;\nthrow e;", "throw(e);"},
      {"external f;\nl: for (;;) { while (f()) continue l; }", "l:for(;;){while(f())continue l;}"},
      {"external f;\n{ f(); }\n;", "{f();};"},
      {"debugger;", "debugger;"},
  });
}

// In debug mode one space follows each statement that ends in ";" or "}" of its
// own, after the listener heard of the statement's end; compact mode writes none.
TEST(EmitStatements, DebugSpaces) {
  const std::vector<Row> rows = {
      {"external x;\nvoid g() { if (x) return; else {} }\ng();", "function g(){if(x)return; else {} } g(); "},
      {"external f, x;\ndo f(); while (x);", "do f(); while(x); "},
      {"external f;\nl: while (f()) { break l; }", "l:while(f()){break l; } "},
      {"external x;\nswitch (x) { default: x.v = 1; }", "switch(x){default:x.v=1; } "},
      {"external f;\ntry { f(); } finally { f(); }", "try{f(); } finally{f(); } "},
      {"external f;\nint a = 1;\nf(a);", "var a=1|0; f(a); "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    EXPECT_EQ(body(row.source, true), row.expected);
    EXPECT_EQ(body(row.source, true, true), body(row.source));
  }
}

TEST(EmitOperators, PrecedenceDecidesTheParentheses) {
  expectBodies({
      {"external a, b, c;\na.v = a - b - c;", "a.v=a-b-c;"},
      {"external a, b, c;\na.v = a - (b - c);", "a.v=a-(b-c);"},
      {"external a, b, c;\na.v = b.v = c;", "a.v=b.v=c;"},
      {"external a, b, c;\na.v = (a ? b : c) ? b : c;", "a.v=(a?b:c)?b:c;"},
      {"external a, b, c;\na.v = a && b || c;", "a.v=a&&b||c;"},
      {"external a, b, c;\na.v = a && (b || c);", "a.v=a&&(b||c);"},
      {"external a, b;\na.v = a + + +b;", "a.v=a+ +b;"},
      {"external a, b;\na.v = a - - -b;", "a.v=a- - -b;"},
      {"external a, b;\na.v = a + ++b;", "a.v=a+ ++b;"},
      {"external a, b;\na.v = a++ + b;", "a.v=a++ +b;"},
      {"external a, b;\na.v = !(a == b);", "a.v=!(a==b);"},
      {"external a, b;\na.v = a instanceof b;", "a.v=a instanceof b;"},
      {"external a, b;\na.v = a in b;", "a.v=a in b;"},
      {"external a, b;\na.v += b;", "a.v+=b;"},
      {"external a, b, c;\na.v = (b, c);", "a.v=(b,c);"},
      {"external a, b;\na.v = -(-b);", "a.v= - -b;"},
      {"external a, b;\ndelete a.b;", "delete a.b;"},
  });
}

TEST(EmitOperators, TypeofOfInternalValuesKeepsOnlyTheEffects) {
  expectBodies({
      {"external console;\nint n = 1;\nconsole.log(typeof n);", "var n=1|0;console.log(\"internal\");"},
      {"external console;\nint f() { console.log(\"called\"); return 1; }\nconsole.log(typeof f());",
       "function f(){console.log(\"called\");return(1|0);}console.log((f(),\"internal\"));"},
      {"external console;\nint f() { console.log(\"called\"); return 1; }\nconsole.log(typeof (f() + 1));",
       "function f(){console.log(\"called\");return(1|0);}console.log((f()+1,\"internal\"));"},
  });
}

TEST(EmitLiterals, TextsAsWritten) {
  expectBodies({
      {"external f;\nf(null, true, false, 10, 0.5, 1.5, \"s\", 's', /a+b/gi);",
       // A regular-expression literal is a System.RegExp object.
       "f(null,true,false,10,0.5,1.5,\"s\",'s',new System.RegExp('a+b','gi').mRe);"},
      {"external f;\nf(0.0);", "f(0);"},
      {"external f;\nf([1, , 3], [], {}, {a: 1, \"b\": [2]});", "f([1,,3],[],({}),({a:1,\"b\":[2]}));"},
      {"external o;\no.v = {a: 1};", "o.v={a:1};"},
      {"external o;\no.v = function (x) { return x; };", "o.v=function(x){return(x);};"},
      // A number before a dotted access gets a second "."; parentheses and casts are not written.
      {"external o;\no.v = ((external)1).a;", "o.v=1..a;"},
      {"external o;\no.v = ((external)1.5).a;", "o.v=1.5.a;"},
      {"external o;\no.v = ((external)1)[o];", "o.v=1[o];"},
      // undefined is written "void 0", a unary expression: before an access or a
      // call it is put in parentheses; elsewhere it binds tighter than any operand.
      {"external o;\no.v = ((external)undefined).a;", "o.v=(void 0).a;"},
      {"external o;\no.v = ((external)undefined)[o];", "o.v=(void 0)[o];"},
      {"external o;\n((external)undefined)(o);", "(void 0)(o);"},
      {"external o;\no.v = (external)undefined + o;", "o.v=void 0+o;"},
      // Other literals end where an access can follow them.
      {"external f;\nf(((external)null).a, ((external)true).a, ((external)\"s\").a, ((external)1e21).a);",
       "f(null.a,true.a,\"s\".a,1000000000000000000000.0.a);"},
      {"external o;\no.v = ((external)(int)`a`).a;", "o.v=(97|0).a;"},
      {"external o;\no.v = (int)`\xC3\xA9`;", "o.v=233|0;"},
      // A number as an operator's right operand, within an access too, is written alone.
      {"external o;\no.v = o * 0.0;", "o.v=o*0;"},
      {"external o;\no.v = ((external)(o + 1)).a;\no.w = ((external)(o | 0)).a;", "o.v=(o+1).a;o.w=(o|0).a;"},
      {"external o;\no.v = o[(external)1];", "o.v=o[1];"},
      {"external o;\no.v = o[o, 1];", "o.v=o[o,1];"},
  });
}

// A dictionary's backing object is made by a function that the program defines
// once, with keys (bare ones as strings) and values alternating in its arguments:
// its object has no prototype, so "__proto__" is an entry like any other. A key
// test on a dictionary kept as an object tests its backing object. A program
// without dictionaries has no such function, and object literals stay literals.
TEST(EmitLiterals, DictionariesAreMadeWithoutAPrototype) {
  const std::string maker =
      "(){var d=Object.create(null);for(var i=0;i<arguments.length;i+=2)d[arguments[i]]=arguments[i+1];return d;}";
  const std::string text = compile(
      "import System;\nexternal f;\nDictionary<int> d = {a: 1, \"__proto__\": 2, 3: 4};\n"
      "Dictionary<int> e = new Dictionary<int>();\nd[\"k\"] = 5;\nObject o = e;\nf(\"k\" in e, \"k\" in d);");
  const size_t at = text.find(maker);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find(maker, at + 1), std::string::npos) << text;
  const size_t start = text.rfind("function ", at);
  ASSERT_NE(start, std::string::npos) << text;
  const std::string name = text.substr(start + 9, at - start - 9);
  const std::vector<std::string> parts = {"," + name + "(\"a\",1,\"__proto__\",2,3,4));", "," + name + "());",
                                          ".call(e.mData,\"k\"),", ".call(d.mData,\"k\"))"};
  for (const std::string& part : parts) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }
  EXPECT_EQ(compile("import System;\nexternal f;\nDictionary<int> d = {a: 1};\nf(\"k\" in d, {b: {}});"),
            "!function(){var g={}.hasOwnProperty;function h" + maker +
                "!function(){var d=h(\"a\",1);f(g.call(d,\"k\"),({b:{}}));}();}();");
  const std::string plain = compile("external f;\nf({a: 1}, {});");
  EXPECT_EQ(plain.find("Object.create"), std::string::npos) << plain;
}

TEST(EmitLiterals, StringsStayOnOneLine) {
  expectBodies({
      // A line continuation adds nothing to the value and is dropped.
      {"external console;\nconsole.log(\"ab\\\ncd\");", "console.log(\"abcd\");"},
      {"external console;\nconsole.log(\"ab\\\r\ncd\");", "console.log(\"abcd\");"},
      {"external console;\nconsole.log(\"ab\\\xE2\x80\xA8"
       "cd\");",
       "console.log(\"abcd\");"},
      {"external console;\nconsole.log(\"a\\\\\");", "console.log(\"a\\\\\");"},
      {"external console;\nconsole.log(\"a\\nb\");", "console.log(\"a\\nb\");"},
  });
}

// Enumerators become their values; static members are reached by their own
// global names, the object left out; a bare instance field reads through "this";
// a method that nothing overrides is called through its function.
TEST(EmitNames, EnumeratorsStaticMembersAndFields) {
  const std::string text = body(
      "external f;\nenum Color { RED = 1, GREEN = 2 }\n"
      "class K {\n  public static int count = 3;\n  public static int twice(int x) { return x * 2; }\n  int v;\n"
      "  public K() { v = 1; }\n  public int get() { return v + count; }\n}\n"
      "int c = (int)Color.GREEN;\nf(c, (int)Color.RED, K.count, K.twice(2), new K().get());");
  // K no longer extends System.Object once class merging has folded it in.
  for (const char* part : {"function K(){this.v=0|0;this.v=1|0;}", "var h=3|0;function j(x){x=x|0;return(x*2|0);}",
                           "function l(){return(this.v+h|0);}var c=2|0;f(c,1|0,h,j(2)|0,l.call(new K())|0);"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }
}

TEST(EmitCalls, CallsAndNew) {
  expectBodies({
      {"external f, o, x;\nf(x)(x);", "f(x)(x);"},
      {"external f, o, x;\no.f(x).g();", "o.f(x).g();"},
      {"external f, x;\nf((x, x));", "f((x,x));"},
      {"external f, x;\nf(x.v = 1, x ? 1 : 2);", "f(x.v=1,x?1:2);"},
      {"external C, x;\nx.v = new C(x);", "x.v=new C(x);"},
      {"external f;\n(function () { f(); })();", "(function(){f();})();"},
      {"external f;\nvar g = function () { return 1; }();\nf(g);", "var g=function(){return(1);}();f(g);"},
  });
}

TEST(EmitOperators, InstanceofAgainstAnInterfaceReadsTheFlagOfTheClass) {
  const std::string declarations = "external console;\ninterface I {}\nclass C : I {}\nC c = new C();\n";
  // The implementing class carries the interface's flag on its prototype, and the
  // test reads it, as a statement and as a value.
  const std::string statement = body(declarations + "c instanceof I;\nconsole.log(1);");
  EXPECT_NE(statement.find("C.prototype.g=true;var c=new C();!!c.g;console.log(1);"), std::string::npos) << statement;
  const std::string value = body(declarations + "console.log(c instanceof I);");
  EXPECT_NE(value.find("console.log(!!c.g);"), std::string::npos) << value;
}

TEST(EmitStatements, CatchAllClauseGetsAName) {
  const std::string text = body("external console, f;\ntry { f(); } catch (...) { console.log(1); }");
  const std::string head = "try{f();}catch(";
  ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
  const size_t close = text.find(')', head.size());
  ASSERT_NE(close, std::string::npos) << text;
  EXPECT_GT(close, head.size()) << text;
  EXPECT_EQ(text.substr(close), "){console.log(1);}");
}

}  // namespace
