#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/InternalError.h"
#include "common/Name.h"
#include "compiler/driver/Compiler.h"
#include "compiler/driver/Driver.h"
#include "compiler/driver/JsExecutor.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/stdlib/StdLib.h"
#include "parser/ast/NodeArena.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/SourceTables.h"
#include "support/Sanitizers.h"

namespace zorv::compiler {
namespace {

TEST(Compiler, ErrorsStopThePhasesAndLeaveWithTheLog) {
  auto compiler = ICompiler::create();
  compiler->getErrorLog().addEmptyError("Parse Error: earlier failure (/a.zorv)");
  std::string out = "untouched";
  ICompiler::CompileResult result = compiler->compile({{"/a.zorv", "", false}}, out, true);

  ASSERT_EQ(result.first.getErrors().size(), 1u);
  EXPECT_EQ(result.first.getErrors()[0].message, "Parse Error: earlier failure (/a.zorv)");
  EXPECT_EQ(out, "untouched");
  EXPECT_EQ(result.second.toString(), R"({"version":3,"sources":[],"names":[],"mappings":""})");
  EXPECT_FALSE(compiler->hasErrors());
}

TEST(Compiler, GlobalInformationMakesTheFinderOnlyForPrograms) {
  for (bool withStdLib : {true, false}) {
    auto compiler = ICompiler::create();
    if (!withStdLib) compiler->disableStdLib();
    EXPECT_EQ(compiler->getGlobalSymbolFinder(), nullptr);
    compiler->parseAndAnalyse({{"/a.zorv", "int x = 1;", false}});
    ASSERT_NE(compiler->getGlobalSymbolFinder(), nullptr) << withStdLib;
    EXPECT_EQ(compiler->getGlobalSymbolFinder()->isStdLibUsed(), withStdLib);
    std::unique_ptr<GlobalSymbolFinder> taken = compiler->takeGlobalSymbolFinder();
    EXPECT_NE(taken, nullptr);
    EXPECT_EQ(compiler->getGlobalSymbolFinder(), nullptr);
  }
  auto empty = ICompiler::create();
  empty->disableStdLib();
  empty->parseAndAnalyse({});
  EXPECT_EQ(empty->getGlobalSymbolFinder(), nullptr);
}

// Linking makes the services of every later phase. Called with programs before
// linking, a later phase is an internal error, never a silent no-op; without
// programs there is nothing to do and each returns.
TEST(Compiler, PhasesAfterLinkingNeedLinkingFirst) {
  const struct {
    const char* name;
    std::function<void(ICompiler&)> run;
  } phases[] = {
      {"typeCheck", [](ICompiler& c) { c.typeCheck(); }},
      {"runSemanticAnalysis", [](ICompiler& c) { c.runSemanticAnalysis(); }},
      {"prepareTransform", [](ICompiler& c) { c.prepareTransform(); }},
      {"runDce", [](ICompiler& c) { c.runDce(); }},
      {"transformAfterDce", [](ICompiler& c) { c.transformAfterDce(); }},
      {"generateCode", [](ICompiler& c) { c.generateCode(); }},
  };
  for (const auto& phase : phases) {
    auto parsed = ICompiler::create();
    parsed->disableStdLib();
    ASSERT_TRUE(parsed->parseFiles({{"/a.zorv", "int x = 1;", false}}, {}));
    EXPECT_THROW(phase.run(*parsed), common::InternalError) << phase.name;
    auto empty = ICompiler::create();
    empty->disableStdLib();
    ASSERT_TRUE(empty->parseFiles({}, {}));
    empty->buildGlobalInfoAndLink();
    EXPECT_NO_THROW(phase.run(*empty)) << phase.name;
  }
}

std::string chain(const std::string& first, const std::string& link, size_t links) {
  std::string out = first;
  out.reserve(first.size() + link.size() * links);
  for (size_t i = 0; i < links; ++i) out += link;
  return out;
}

// The text repeated n times, each # replaced by the number of the repetition.
std::string numbered(const std::string& text, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    const std::string number = std::to_string(i);
    for (char ch : text) {
      if (ch == '#') {
        out += number;
      } else {
        out += ch;
      }
    }
  }
  return out;
}

// Chains of 50,000 operators, calls or declarations, as generated programs write them, compile in
// time linear in their length, on the stack that compile gives the phases, and run.
// No phase may walk up or copy the chain at each of its links: those that did took
// about a minute for one of these chains; the bound leaves room for sanitized builds
// on a loaded machine.
TEST(Compiler, LongChainsCompileInLinearTime) {
  ZORV_SKIP_DEEP_WALK_UNDER_TSAN();
  const size_t n = 50000;
  const std::string quoted40 = "\"abcdefghij'\\\"klmnopqrabcdefghij'\\\"klmnopqr\"";
  struct Case {
    const char* name;
    std::string source;
    const char* printed;  // null: the embedded engine refuses the program (see below)
  } cases[] = {
      {"sum", "import System;\nint a = 1;\nint x = " + chain("a", " + a", n - 1) + ";\nConsole.log(x);", "50000"},
      // Folded into one literal of two million characters.
      {"string literals",
       "import System;\nstring s = " + chain(quoted40, " + " + quoted40, n - 1) + ";\nConsole.log(s.length);",
       "2000000"},
      {"strings in a field initialiser",
       "import System;\nclass K { public string t = \"ab\"; public string s = " + chain("t", " + t", n - 1) +
           "; }\nConsole.log(new K().s.length);",
       "100000"},
      // The engine's compiler reads "&&" by recursion, to 2,500 levels ("compiler recursion limit").
      {"condition", "import System;\nbool b = true;\nif (" + chain("b", " && b", n - 1) + ") Console.log(\"yes\");",
       nullptr},
      // Each declaration branches and joins again; the initialisation checks kept a copy
      // of all the variables declared before it at each of its blocks.
      {"declarations of one function",
       "import System;\nvoid f() {\n  int b = 1;\n  int c = 2;\n" + numbered("  int a# = b == c ? 1 : 0;\n", n) +
           "  Console.log(b + a0 + a" + std::to_string(n - 1) + ");\n}\nf();",
       "1"},
      // Each statement assigns a new variable in both branches of an if. The recursive
      // local function makes the checks keep every block's state until they end; they
      // kept a copy of all the variables assigned so far at each branch. The variables
      // are more than the engine takes in one function ("const limit").
      {"assignments in both branches of a function with a recursive local function",
       "import System;\nvoid f() {\n  int b = 1;\n  int c = 2;\n  void down(int k) { if (k > b) { down(k - 1); } }\n" +
           numbered("  int a#;\n  if (b == c) a# = 1; else a# = 0;\n", n) + "  down(3);\n  Console.log(b + a0 + a" +
           std::to_string(n - 1) + ");\n}\nf();",
       nullptr},
      // Each call's result is a variable of its own, more than the engine takes in one function ("const limit").
      {"calls",
       "import System;\nclass C { public C f() { return this; } public int v = 3; }\nC c = new C();\nConsole.log(c" +
           chain("", ".f()", n) + ".v);",
       nullptr},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    std::string javaScript;
    ICompiler::CompileResult result = ICompiler::create()->compile({{"/a.zorv", c.source, false}}, javaScript, false);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), zorv::testing::timeBudget(60.0)) << c.name;
    ASSERT_TRUE(result.first.getErrors().empty()) << c.name << ": " << result.first.getErrors()[0].message;
    if (c.printed == nullptr) continue;
    std::ostringstream out;
    std::ostringstream err;
    const JsRunResult run = runJavaScript(javaScript, out, err);
    EXPECT_EQ(run.status, JsRunResult::Status::SUCCEEDED) << c.name << ": " << run.errorText;
    EXPECT_EQ(out.str(), std::string(c.printed) + "\n") << c.name;
  }
}

// Many overloads of one name and many files of one module compile in time near linear
// in their number. Each declaration was compared with every member of its overload set
// (100,000 overloads did not finish in fifteen minutes), and the link stage walked the
// class dictionary once per program, every earlier part of a module for each new part
// and every file's scopes for each file (20,000 files took over three minutes).
TEST(Compiler, ManyOverloadsAndManyFilesCompileInNearLinearTime) {
  const char* const types[] = {"int",      "string", "bool",     "double", "int[]",
                               "string[]", "bool[]", "double[]", "long",   "byte"};
  std::string overloads = "import System;\n";
  for (size_t i = 0; i < 100000; ++i) {
    overloads += "void f(";
    for (size_t k = i, p = 0; p < 5; ++p, k /= 10) {
      overloads += std::string(p > 0 ? ", " : "") + types[k % 10] + " p" + std::to_string(p);
    }
    overloads += ") { Console.log(\"" + std::to_string(i) + "\"); }\n";
  }
  overloads += "f(1, 2, \"s\", true, 3);\n";
  const size_t files = 20000;
  std::vector<ZorvInputFile> modules;
  for (size_t i = 0; i < files; ++i) {
    const std::string n = std::to_string(i);
    modules.push_back({"/m" + n + ".zorv",
                       "module M {\n  public class C" + n + " {\n    public int v = " + n + ";\n  }\n}\n", false});
  }
  modules.push_back(
      {"/main.zorv",
       "import System;\nimport M;\nConsole.log(new C1().v + new C" + std::to_string(files - 1) + "().v);\n", false});
  struct Case {
    const char* name;
    std::vector<ZorvInputFile> inputs;
    const char* printed;
  } cases[] = {
      {"overloads", {{"/a.zorv", overloads, false}}, "2100"},
      {"files", modules, "20000"},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    std::string javaScript;
    ICompiler::CompileResult result = ICompiler::create()->compile(c.inputs, javaScript, false);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), zorv::testing::timeBudget(30.0)) << c.name;
    ASSERT_TRUE(result.first.getErrors().empty()) << c.name << ": " << result.first.getErrors()[0].message;
    std::ostringstream out;
    std::ostringstream err;
    const JsRunResult run = runJavaScript(javaScript, out, err);
    EXPECT_EQ(run.status, JsRunResult::Status::SUCCEEDED) << c.name << ": " << run.errorText;
    EXPECT_EQ(out.str(), std::string(c.printed) + "\n") << c.name;
  }
}

// What a compile leaves: the JavaScript, the diagnostics and what it printed.
struct CompileOutcome {
  std::string javaScript;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::string printed;
  bool operator==(const CompileOutcome&) const = default;
};

// handOver passes a copy of the inputs for the compiler to take (and free as it goes).
CompileOutcome compileOn(size_t threads, const std::vector<ZorvInputFile>& inputs, bool handOver = false) {
  CompileOutcome outcome;
  std::ostringstream printed;
  std::streambuf* const saved = std::cout.rdbuf(printed.rdbuf());
  std::unique_ptr<ICompiler> compiler = ICompiler::create();
  compiler->setThreadCount(threads);
  ICompiler::CompileResult result =
      handOver ? compiler->compile(std::vector<ZorvInputFile>(inputs), outcome.javaScript, true)
               : compiler->compile(inputs, outcome.javaScript, true);
  std::cout.rdbuf(saved);
  outcome.printed = printed.str();
  for (const auto& error : result.first.getErrors()) outcome.errors.push_back(error.message);
  for (const auto& warning : result.first.getWarnings()) outcome.warnings.push_back(warning.message);
  return outcome;
}

// A module file of n functions, each building strings through temporaries that the
// output names with generated short names, numbered in the order of the files.
std::string moduleOf(const std::string& name, size_t n) {
  std::string text = "module " + name + " {\n";
  for (size_t i = 0; i < n; ++i) {
    const std::string f = "f" + std::to_string(i);
    text += "  public string " + f + "(int x) { string s = \"" + name + "\" + x.toString(); return s + (x * " +
            std::to_string(i + 1) + ").toString(); }\n";
  }
  return text + "}\n";
}

// A module with one fault of each initialisation check: a local read before it is set,
// a function whose end is reachable, an instance field and a static field never set.
std::string initialisationFaultsOf(const std::string& name) {
  return "module " + name + " {\n  public int f(bool c) {\n    int v" + name + ";\n    if (c) {\n      return v" +
         name + ";\n    }\n  }\n  public class K {\n    int x;\n    static int s;\n    public K() {}\n  }\n}\n";
}

// A module with semantic faults, some judged against the class Shapes.Shape of a file
// that comes later: a class declared twice, an abstract member left unimplemented, a
// method overridden that is not virtual, a static constructor with a parameter.
std::string semanticFaultsOf(const std::string& name) {
  return "module " + name + " {\n  public class Dup" + name + " {}\n  public class Dup" + name +
         " {}\n  public class Impl" + name + " : Shapes.Shape {}\n  public class Over" + name +
         " : Shapes.Shape {\n    public override int area() { return 2; }\n"
         "    public override int size() { return 3; }\n  }\n  public class K" +
         name + " {\n    static K" + name + "(int x) {}\n  }\n}\n";
}

// A module with type faults, some judged by the types of functions of another file,
// earlier or later: a string where `type` is expected, an int where a bool is
// expected (a warning), an operator on a string.
std::string typeFaultsOf(const std::string& name, const std::string& other, const std::string& type) {
  return "module " + name + " {\n  public " + type + " g(int x) { " + type + " n = " + other +
         ".f0(x); return n; }\n  public bool h(int x) { return x && true; }\n"
         "  public string k() { return " +
         other + ".f1(2) * 2; }\n}\n";
}

// A module of n classes, each deriving from the abstract class Shapes9.Base and the
// interface Shapes9.Named, with total() and names() reaching their methods only through
// those; enough in three files for their methods to be checked on several threads.
// A faulty module leaves area() unimplemented and overrides twice(), which is not virtual.
std::string overridersOf(const std::string& name, size_t n, bool faulty = false) {
  std::string text = "import Shapes9;\nmodule " + name + " {\n";
  std::string total = "  public int total() {\n    int t = 0;\n";
  std::string names = "  public string names() {\n    string t = \"\";\n";
  for (size_t i = 0; i < n; ++i) {
    const std::string k = "K" + std::to_string(i);
    text += "  public class " + k + " : Shapes9.Base, Shapes9.Named {\n";
    text += faulty ? "    public override int twice() { return 0; }\n"
                   : "    public override int area() { return " + std::to_string(i + 1) + "; }\n";
    text += "    public override string name() { return \"" + name + std::to_string(i) + "\"; }\n  }\n";
    total += "    Shapes9.Base s" + std::to_string(i) + " = new " + k + "();\n    t = t + s" + std::to_string(i) +
             ".twice();\n";
    names += "    Shapes9.Named n" + std::to_string(i) + " = new " + k + "();\n    t = t + n" + std::to_string(i) +
             ".name();\n";
  }
  return text + total + "    return t;\n  }\n" + names + "    return t;\n  }\n}\n";
}

// A module whose run() reads a dictionary through its methods and numbers through
// their wrapper's methods, so that the inliner inlines library calls into it and
// sends calls on the dictionary to a twin; `more` adds library calls that no other
// module makes, `chained` a dictionary reached through a call. The file imports System.
std::string libraryCallsOf(const std::string& name, bool more, bool chained) {
  std::string text = "module " + name +
                     " {\n  public Dictionary<int> make(int n) { return { a: n, b: n + 1 }; }\n"
                     "  public string run() {\n    Dictionary<int> d = { a: 1, b: 2 };\n    d[\"c\"] = 3;\n"
                     "    int n = d.keys().length + d.length;\n"
                     "    string t = n.toString() + (d[\"a\"] ?? 0).toString();\n";
  if (more)
    text += "    t = t + d.values().length.toString() + d.isEmpty().toString() + d.contains(\"a\").toString();\n";
  if (chained) text += "    t = t + make(4).keys().length.toString();\n";
  return text + "    return t + \" \";\n  }\n}\n";
}

// A main file of n classes, each used by a function after it and the top-level code at
// the end, all through the top-level variables declared first: long enough to be checked
// in runs of its statements on several threads. A faulty file has type faults in the
// functions of every 40th class, in every run.
std::string longMainOf(size_t n, bool faulty) {
  std::string text = "import System;\nint total = 0;\nstring names = \"\";\n";
  std::string calls = "int sum = 0;\n";
  for (size_t i = 0; i < n; ++i) {
    const std::string k = "K" + std::to_string(i);
    text += "class " + k + " {\n  public int v = " + std::to_string(i) + ";\n  public " + k +
            "(int s) {\n    this.v = this.v + s;\n    total = total + 1;\n  }\n"
            "  public int twice() { return this.v * 2; }\n"
            "  public string name() { return \"k\" + this.v.toString(); }\n}\n";
    text += "int use" + std::to_string(i) + "(" + k + " k) {\n  names = names + k.name();\n  return k.twice() + " +
            (faulty && i % 40 == 7 ? "names" : "total") + ";\n}\n";
    calls += "sum = sum + use" + std::to_string(i) + "(new " + k + "(" + std::to_string(i) + "));\n";
  }
  return text + calls + "Console.log(sum.toString() + \" \" + total.toString() + \" \" + names.length.toString());\n";
}

// One file of n top-level classes and a statement for each, long enough for the
// lowering steps to cut it into several runs of statements on threads. Each class has
// a fake constructor and bare member reads to rewrite, literals to fold, a cast that
// splits, generic calls that take type information, an instanceof test, a nullable and
// a dictionary read through library calls that are inlined; from class `late` on, a
// library call that no class before makes, whose run is walked on its own in turn.
// Each top-level statement after them casts down, which puts a check before it, and
// every tenth is a compound write of a nullable, which puts its guard around it.
std::string longFileOf(size_t n, size_t late) {
  std::string text =
      "import System;\nclass Box<T> { public T v; public Box(T v) { this.v = v; } }\n"
      "bool isBoxOf<T>(Object o) { return o instanceof Box<T>; }\n";
  for (size_t i = 0; i < n; ++i) {
    const std::string k = "K" + std::to_string(i);
    text += "class " + k + " {\n  int count = " + std::to_string(i % 7) + ";\n  string label = \"k\" + \"" +
            std::to_string(i) +
            "\";\n  int run(int? extra) {\n    Dictionary<int> d = { a: count, b: " + std::to_string(i) +
            " };\n    Object o = new Box<int>(count + (extra ?? 1));\n" +
            "    int n = d.keys().length + (d[\"b\"] ?? 0) + ((Box<int>) o).v + (isBoxOf<int>(o) ? 1 : 0);\n";
    if (i >= late) text += "    n = n + (d.contains(\"a\") ? 2 : 0);\n";
    text += "    return n + (label + \"-\" + \"x\").length;\n  }\n}\n";
  }
  text += "int total = 0;\nint? bump = 0;\nObject one = new Box<int>(1);\n";
  for (size_t i = 0; i < n; ++i) {
    text += "total = total + new K" + std::to_string(i) + "().run(" + (i % 2 == 0 ? "3" : "null") +
            ") + ((Box<int>) one).v;\n";
    if (i % 10 == 0) text += "bump += 1;\n";
  }
  return text + "Console.log(total.toString() + \" \" + (bump ?? 0).toString());\n";
}

// A module file of n module declarations, long enough for the main lowering to take it
// in several runs of statements: each module's class implements the interface Early,
// declared first, and one of the interfaces of Lates, declared last (so the interface
// flags of every run change the last run, walked in its turn), and its run() tests
// against that interface. What awaits the turn is rare, so that most of each run is
// walked ahead of it: a closure that reads this in one class of a hundred, a checked
// cast in another.
std::string modulesImplementingOf(size_t n) {
  std::string text = "import System;\nmodule Firsts {\n  public interface Early { int v(); }\n}\n";
  for (size_t i = 0; i < n; ++i) {
    const std::string k = "K" + std::to_string(i);
    const std::string late = "Lates.Late" + std::to_string(i % 3);
    text += "module P" + std::to_string(i) + " {\n  public class " + k + " : Firsts.Early, " + late +
            " {\n    public int n = " + std::to_string(i) +
            ";\n    public override int v() { return this.n; }\n"
            "    public override int w() { return this.n + 1; }\n"
            "    public int later() {\n      int(int) add = int(int x) { return x + " +
            (i % 100 == 0 ? "this.n" : std::to_string(i)) + "; };\n      return add(1);\n    }\n  }\n" +
            "  public int run() {\n    Firsts.Early e = new " + k + "();\n    " + late +
            " l = " + (i % 100 == 50 ? "(" + late + ") e" : "new " + k + "()") +
            ";\n    return l.w() + (e instanceof " + late + " ? 1 : 0) + new " + k + "().later();\n  }\n}\n";
  }
  text += "module Lates {\n";
  for (size_t j = 0; j < 3; ++j) text += "  public interface Late" + std::to_string(j) + " { int w(); }\n";
  return text + "}\n";
}

// The main file of modulesImplementingOf(n), as long: for each module a class, the
// generic Bag taken with it as argument (type information), foreach and for-in loops
// at the top level (their variables enter the file's scope) and closures, one of a
// hundred reading this.
std::string loopsAndClosuresMainOf(size_t n) {
  std::string text = "import System;\n";
  for (size_t i = 0; i < n; ++i) text += "import P" + std::to_string(i) + ";\n";
  text +=
      "class Bag<T> {\n  private T[] items = [];\n  public void add(T item) { this.items.push(item); }\n"
      "  public int total(int(T) weigh) {\n    int sum = 0;\n    foreach (T item in this.items) {\n"
      "      sum += weigh(item);\n    }\n    return sum;\n  }\n}\n"
      "int total = 0;\nDictionary<int> seen = { a: 1, b: 2 };\n";
  for (size_t i = 0; i < n; ++i) {
    const std::string c = "L" + std::to_string(i);
    const std::string at = std::to_string(i);
    text += "class " + c + " {\n  public int n = " + at +
            ";\n  public int later() {\n    int(int) add = int(int x) { return x + " + (i % 100 == 0 ? "this.n" : at) +
            "; };\n    return add(1);\n  }\n}\n";
    text += "Bag<" + c + "> bag" + at + " = new Bag<" + c + ">();\nbag" + at + ".add(new " + c + "());\n" + c +
            "[] list" + at + " = [new " + c + "(), new " + c + "()];\n";
    text += "foreach (" + c + " item in list" + at + ") {\n  total += item.later();\n}\n";
    text += "for (string key in seen) {\n  total += (seen[key] ?? 0) + " + std::to_string(i % 4) + ";\n}\n";
    text += "total += bag" + at + ".total(int(" + c + " x) { return x.later(); }) + P" + at + ".run();\n";
  }
  return text + "Console.log(total.toString());\n";
}

// n classes named prefix0 ... of six lines each, get() giving the number.
std::string classesOf(const std::string& prefix, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    text += "class " + prefix + std::to_string(i) + " {\n  int v = " + std::to_string(i) +
            ";\n  int get() {\n    return this.v;\n  }\n}\n";
  }
  return text;
}

// A module whose lowering, on a thread ahead of its file's turn, keeps back until
// the turn: type information of generic arguments, the flags of a class implementing
// an interface of its own file declared before it, and the scope entries of loop
// variables; the flags of an interface declared after the class wait for the turn.
// Its classes implement the interface Far of the module `other`, of a later file,
// whose lowering then waits for its turn before it starts.
std::string loweredAheadOf(const std::string& n, const std::string& other) {
  return "import System;\nimport " + other + ";\nmodule " + n + " {\n  public interface Early" + n +
         " {\n    int v();\n  }\n  public class Both" + n + " : Early" + n + ", Late" + n +
         " {\n    public override int v() { return 2; }\n    public override int w() { return 3; }\n  }\n"
         "  public interface Late" +
         n + " {\n    int w();\n  }\n  public class Across" + n + " : " + other +
         ".Far {\n    public override int f() { return 5; }\n  }\n  public class Box" + n +
         "<T> {\n    private T[] items = [];\n    public void add(T item) { this.items.push(item); }\n"
         "    public int total(int(T) weigh) {\n      int sum = 0;\n"
         "      foreach (T item in this.items) {\n        sum += weigh(item);\n      }\n      return sum;\n    }\n  }\n"
         "  public string run() {\n    Box" +
         n + "<int> box = new Box" + n +
         "<int>();\n    box.add(4);\n    box.add(6);\n    int[] xs = [1, 2, 3];\n"
         "    int s = box.total(int(int x) { return x * 2; });\n    foreach (int x in xs) {\n      s += x;\n    }\n"
         "    Early" +
         n + " e = new Both" + n + "();\n    Late" + n + " l = (Late" + n + ") e;\n    " + other +
         ".Far far = new Across" + n +
         "();\n    Dictionary<int> d = { a: 1 };\n    for (string k in d) {\n      s += d[k] ?? 0;\n    }\n"
         "    return \"" +
         n + "\" + s.toString() + e.v().toString() + l.w().toString() + far.f().toString() + \";\";\n  }\n}\n";
}

const char* const SHAPES9 =
    "module Shapes9 {\n  public interface Named {\n    string name();\n  }\n"
    "  public abstract class Base {\n    public abstract int area();\n"
    "    public int twice() { return this.area() * 2; }\n  }\n}\n";

const char* const SHAPES =
    "module Shapes {\n  public abstract class Shape {\n    public abstract int area();\n"
    "    public int size() { return 1; }\n  }\n}\n";

// The trees of several files are handed on in input order whatever the number of
// threads that parse them, and the library joins them as on one thread: the output,
// the diagnostics and the printed parse errors stay the same byte for byte. The longest
// file is parsed first, and the first parse error ends a long file, so that on several
// threads the files after them are done first.
TEST(Compiler, TheThreadCountChangesNoOutput) {
  const std::string main =
      "import System;\nimport A;\nimport B;\nimport C;\n"
      "Console.log(A.f7(1) + B.f0(2) + C.f1(3));\n";
  struct Case {
    const char* name;
    std::vector<ZorvInputFile> inputs;
    const char* printed;  // by the compile itself: the parse errors
    const char* ran;      // by the program; null when it does not compile
    // What each error names, in the order of the log; unchecked when empty.
    std::vector<std::string> errorsNaming = {};
    // A text that the JavaScript holds; unchecked when null.
    const char* written = nullptr;
  } cases[] = {
      {"names numbered across files",
       {{"/a.zorv", moduleOf("A", 400), false},
        {"/b.zorv", moduleOf("B", 3), false},
        {"/c.zorv", moduleOf("C", 2), false},
        {"/main.zorv", main, false}},
       "",
       "A18B22C36\n"},
      {"parse errors in middle files",
       {{"/a.zorv", moduleOf("A", 400), false},
        {"/b.zorv", moduleOf("B", 300) + "module B2 {\n  public int f0( {\n}\n", false},
        {"/c.zorv", moduleOf("C", 2), false},
        {"/d.zorv", "module D { public int g() { return 1 +; } }\n", false},
        {"/main.zorv", main, false}},
       "Parse Error: Line 304: Unexpected token { (/b.zorv)\n"
       "Parse Error: Line 1: Unexpected token ; (/d.zorv)\n",
       nullptr},
      {"the longest file between files with parse errors",
       {{"/d.zorv", "module D { public int g() { return 1 +; } }\n", false},
        {"/c.zorv", moduleOf("C", 2), false},
        {"/a.zorv", moduleOf("A", 400), false},
        {"/b.zorv", moduleOf("B", 3) + "module B2 {\n  public int f0( {\n}\n", false},
        {"/main.zorv", main, false}},
       "Parse Error: Line 1: Unexpected token ; (/d.zorv)\n"
       "Parse Error: Line 7: Unexpected token { (/b.zorv)\n",
       nullptr},
      {"an error after parsing: C.f1 is missing",
       {{"/a.zorv", moduleOf("A", 400), false},
        {"/b.zorv", moduleOf("B", 3), false},
        {"/c.zorv", moduleOf("C", 1), false},
        {"/main.zorv", main, false}},
       "",
       nullptr},
      // The linker's errors of every file, in file order: an import of no module, a
      // module imported twice, a name two imported modules declare, names nobody declares.
      {"link errors in several files",
       {{"/a.zorv", "import Nowhere;\n" + moduleOf("A", 400) + "module A3 { public int f() { return missingA; } }\n",
         false},
        {"/b.zorv",
         "import A;\nimport A;\nimport P;\nimport Q;\n" + moduleOf("B", 3) +
             "module B3 { public int g() { return twin() + unknownB; } }\n",
         false},
        {"/c.zorv",
         moduleOf("C", 2) +
             "module P { public int twin() { return 1; } }\nmodule Q { public int twin() { return 2; } }\n",
         false},
        {"/main.zorv", main + "Console.log(missingMain);\n", false}},
       "",
       nullptr,
       {"Nowhere", "missingA", "A", "P.twin", "unknownB", "missingMain"}},
      {"initialisation errors in every file",
       {{"/a.zorv", moduleOf("A", 400) + initialisationFaultsOf("A2"), false},
        {"/b.zorv", moduleOf("B", 3) + initialisationFaultsOf("B2"), false},
        {"/c.zorv", moduleOf("C", 2) + initialisationFaultsOf("C2"), false},
        {"/main.zorv", main + "int unset;\nConsole.log(unset);\n", false}},
       "",
       nullptr,
       {"vA2", "A2.f", "A2.K.x", "A2.K.s", "vB2", "B2.f", "B2.K.x", "B2.K.s", "vC2", "C2.f", "C2.K.x", "C2.K.s",
        "unset"}},
      // Semantic analysis reports in file order, also what it finds about a class of a later file.
      {"semantic errors in several files",
       {{"/a.zorv", "import Shapes;\n" + moduleOf("A", 400) + semanticFaultsOf("A2"), false},
        {"/b.zorv", "import Shapes;\n" + moduleOf("B", 3) + semanticFaultsOf("B2"), false},
        {"/c.zorv", moduleOf("C", 2), false},
        {"/s.zorv", SHAPES, false},
        {"/main.zorv", main, false}},
       "",
       nullptr,
       {"A2.DupA2", "A2.ImplA2", "Shapes.Shape.size", "A2.KA2", "B2.DupB2", "B2.ImplB2", "Shapes.Shape.size",
        "B2.KB2"}},
      // The static dependency graph takes the files' edges in file order: the cycle that
      // the second file closes is reported there, between that file's other errors.
      {"a static dependency cycle closed by a later file",
       {{"/a.zorv",
         "import Q;\n" + moduleOf("A", 400) +
             "module P {\n  public class X {\n    public static int x = Q.Y.y;\n  }\n  public class DupP {}\n"
             "  public class DupP {}\n}\n",
         false},
        {"/b.zorv",
         "import P;\n" + moduleOf("B", 3) +
             "module Q {\n  public class DupQ {}\n  public class DupQ {}\n  public class Y {\n"
             "    public static int y = P.X.x;\n  }\n  public class DupR {}\n  public class DupR {}\n}\n",
         false},
        {"/c.zorv", moduleOf("C", 2), false},
        {"/main.zorv", main, false}},
       "",
       nullptr,
       {"P.DupP", "Q.DupQ", "y", "Q.DupR"}},
      // Static fields and a static constructor of one file read by a static field of an
      // earlier one: their order of initialisation comes from the graph across files.
      {"static initialisation across files",
       {{"/a.zorv",
         "import B7;\n" + moduleOf("A", 400) +
             "module A7 {\n  public class P {\n    public static string p = B7.Q.q + B7.Q.r + \"p\";\n  }\n}\n",
         false},
        {"/b.zorv",
         moduleOf("B", 3) +
             "module B7 {\n  public class Q {\n    public static string q;\n    public static string r = Q.q + \"r\";\n"
             "    static Q() { q = \"q\"; }\n  }\n}\n",
         false},
        {"/c.zorv", moduleOf("C", 2), false},
        {"/main.zorv", "import A7;\n" + main + "Console.log(A7.P.p);\n", false}},
       "",
       "A18B22C36\nqqrp\n"},
      // Concatenations of string literals are folded in every file, the library's too,
      // each file on a thread of its own.
      {"string literals folded in every file",
       {{"/a.zorv",
         moduleOf("A", 400) + "module A8 {\n  public string s(int n) { return \"a\" + \"b\" + n.toString() + \"c\" + "
                              "\"d\" + \"e\"; }\n}\n",
         false},
        {"/b.zorv",
         moduleOf("B", 3) + "module B8 {\n  public string t() { return \"x\" + (\"y\" + \"z\") + \"\" + \"w\"; }\n}\n",
         false},
        {"/c.zorv", moduleOf("C", 2), false},
        {"/main.zorv", "import A8;\nimport B8;\n" + main + "Console.log(A8.s(7) + B8.t());\n", false}},
       "",
       "A18B22C36\nab7cdexyzw\n"},
      // The type check logs each file's errors and warnings in file order, also those
      // that depend on the types of another file.
      {"type errors in several files",
       {{"/a.zorv", "import C;\n" + moduleOf("A", 400) + typeFaultsOf("A2", "C", "int"), false},
        {"/b.zorv", moduleOf("B", 3), false},
        {"/c.zorv",
         "import A;\nimport B;\n" + moduleOf("C", 2) + typeFaultsOf("C2", "A", "double") +
             typeFaultsOf("C3", "B", "bool"),
         false},
        {"/main.zorv", main, false}},
       "",
       nullptr,
       {"int", "*", "double", "*", "bool", "*"}},
      // An enumerator in error, in the file that reads it and in files before and after;
      // each file's messages keep its place.
      {"enums with faulty enumerators used across files",
       {{"/a.zorv",
         "import E;\n" + moduleOf("A", 400) +
             "module A5 {\n  public int g() { E.Color c = E.Color.Blue; switch (c) { case E.Color.Red: return 1; "
             "default: return 2; } }\n  public enum Shade { Light = 1, Dark = true, Dim }\n}\n",
         false},
        {"/b.zorv", moduleOf("B", 3), false},
        {"/c.zorv",
         "import A5;\nimport E;\n" + moduleOf("C", 2) +
             "module C5 {\n  public int s() { A5.Shade d = A5.Shade.Dim; E.Color c = E.Color.Green; string t = d; "
             "return 1; }\n}\n",
         false},
        {"/e.zorv", "module E {\n  public enum Color { Red = 1, Green = \"x\", Blue }\n}\n", false},
        {"/main.zorv", main, false}},
       "",
       nullptr},
      // A nested class is refused and marked in error in its own file; a later file
      // that uses it reports nothing more, a type fault beside it still is.
      {"a nested class used from another file",
       {{"/a.zorv",
         moduleOf("A", 400) +
             "module A6 {\n  public class Outer {\n    public class Inner { public int v() { return \"s\"; } }\n"
             "    public int w() { return 2; }\n  }\n}\n",
         false},
        {"/b.zorv", moduleOf("B", 3), false},
        {"/c.zorv",
         "import A6;\n" + moduleOf("C", 2) +
             "module C6 {\n  public int k() { A6.Outer.Inner i = new A6.Outer.Inner(); return i.v(); }\n"
             "  public int h() { A6.Outer o = new A6.Outer(); string s = o.w(); return 1; }\n}\n",
         false},
        {"/main.zorv", main, false}},
       "",
       nullptr},
      // The methods of classes of several files are checked against their bases on
      // several threads, bases first; what DCE keeps and the messages stay the same.
      {"classes of several files implementing the bases of a later file",
       {{"/b.zorv", overridersOf("B9", 12), false},
        {"/c.zorv", overridersOf("C9", 12), false},
        {"/d.zorv", overridersOf("D9", 12), false},
        {"/s.zorv", SHAPES9, false},
        {"/main.zorv",
         "import System;\nimport B9;\nimport C9;\nimport D9;\n"
         "Console.log(B9.total().toString() + B9.names() + C9.total().toString() + D9.names());\n",
         false}},
       "",
       "156B90B91B92B93B94B95B96B97B98B99B910B911156D90D91D92D93D94D95D96D97D98D99D910D911\n"},
      {"method faults in classes of several files",
       {{"/b.zorv", overridersOf("B9", 12, true), false},
        {"/c.zorv", overridersOf("C9", 12), false},
        {"/d.zorv", overridersOf("D9", 12, true), false},
        {"/s.zorv", SHAPES9, false},
        {"/main.zorv", "import System;\nimport B9;\nConsole.log(B9.names());\n", false}},
       "",
       nullptr},
      // A generic class, overloads, a property, a nullable result and an enumeration with
      // a switch, declared in a file after the one that uses them: the enumeration is
      // validated before the files are checked, each file on a thread of its own.
      {"overloads, generic classes and enumerations used across files",
       {{"/a.zorv", moduleOf("A", 400), false},
        {"/b.zorv", moduleOf("B", 3), false},
        {"/c.zorv", moduleOf("C", 2), false},
        {"/f.zorv",
         "import G;\nmodule H {\n  public string run() {\n    G.Box<string> b = new G.Box<string>(\"x\");\n"
         "    G.Box<int> c = new G.Box<int>(4);\n    int m = G.maybe(false) ?? 7;\n"
         "    return G.show(c.get()) + G.show(b.get()) + G.level(G.Level.High) + G.level(G.Level.Low) + "
         "m.toString() + b.size.toString();\n  }\n}\n",
         false},
        {"/g.zorv",
         "module G {\n  public enum Level { Low, Mid = 5, High }\n  public class Box<T> {\n    private T item;\n"
         "    public Box(T item) { this.item = item; }\n    public T get() { return this.item; }\n"
         "    public property int size() { return 1; }\n  }\n"
         "  public string show(int n) { return \"i\" + n.toString(); }\n"
         "  public string show(string s) { return \"s\" + s; }\n  public string level(Level l) {\n"
         "    switch (l) {\n      case Level.Low:\n        return \"low\";\n      case Level.Mid:\n"
         "        return \"mid\";\n      default:\n        return \"high\";\n    }\n  }\n"
         "  public int? maybe(bool b) { return b ? 3 : null; }\n}\n",
         false},
        {"/main.zorv", "import H;\n" + main + "Console.log(H.run());\n", false}},
       "",
       "A18B22C36\ni4sxhighlow71\n"},
      // The same uses with type faults in the using file and in the declaring one, which
      // also declares a faultless enumeration that the using file reads.
      {"type faults beside enumerations used across files",
       {{"/a.zorv", moduleOf("A", 400), false},
        {"/b.zorv", moduleOf("B", 3), false},
        {"/c.zorv", moduleOf("C", 2), false},
        {"/f.zorv",
         "import G;\nmodule H {\n  public string run() {\n    G.Box<string> b = new G.Box<string>(4);\n"
         "    int s = G.show(true);\n    string l = G.Level.High;\n    return G.show(b.get()) + l;\n  }\n}\n",
         false},
        {"/g.zorv",
         "module G {\n  public enum Level : byte { Low, Mid = 5, High }\n  public class Box<T> {\n"
         "    private T item;\n    public Box(T item) { this.item = item; }\n"
         "    public T get() { return this.item; }\n  }\n"
         "  public string show(int n) { return n; }\n  public string show(string s) { return \"s\" + s; }\n}\n",
         false},
        {"/main.zorv", "import H;\n" + main + "Console.log(H.run());\n", false}},
       "",
       nullptr,
       {"G.Box", "G.show", "G.Level", "int"}},
      // Values of a wrapper class, of a class and of external code converted where a
      // primitive, a condition or a string is expected, in a file on a thread of its own
      // and across files: a conversion left out makes another result.
      {"implicit conversions in every file",
       {{"/a.zorv",
         "import System;\n" + moduleOf("A", 400) +
             "module A9 {\n  public class Animal {}\n  public class Dog : Animal {}\n"
             "  public string s(System.Integer32 w, int i) {\n    int v = w + i;\n    w += i;\n    string t = \"n\";\n"
             "    if (w) { t = \"y\"; }\n    bool less = w < i;\n"
             "    return t + v.toString() + w.toString() + less.toString();\n  }\n}\n",
         false},
        {"/b.zorv",
         "import System;\nimport A9;\n" + moduleOf("B", 3) +
             "module B9 {\n  external e = \"ext\";\n  public string r(A9.Animal a) {\n    string s = e;\n"
             "    A9.Dog? d = (A9.Dog?) a;\n    System.Integer32 w = 5;\n"
             "    return s + A9.s(w, 2) + (d != null ? \"d\" : \"a\") + (a ? \"t\" : \"f\");\n  }\n}\n",
         false},
        {"/c.zorv", moduleOf("C", 2), false},
        {"/main.zorv", "import A9;\nimport B9;\n" + main + "Console.log(B9.r(new A9.Dog()));\n", false}},
       "",
       "A18B22C36\nexty77falsedt\n"},
      // Expressions split into temporaries in every file, each file walked for its marks
      // and casts on a thread of its own: a null coalescing, an optional access, property
      // stores and updates whose value is used, a method taken as a value. A mark left
      // out leaves an expression the lowering cannot spell, or another result.
      {"expressions split in every file",
       {{"/a.zorv",
         "import System;\n" + moduleOf("A", 400) +
             "module A10 {\n  public class P {\n    public int n = 1;\n"
             "    public property int pr() { return this.n; }\n"
             "    public property void pr(int v) { this.n = v; }\n    public int get() { return this.n; }\n  }\n"
             "  public int? maybe(bool b) { return b ? 4 : null; }\n"
             "  public string run(P? p) {\n    P o = new P();\n    int x = maybe(false) ?? 3;\n    o.pr += x;\n"
             "    int y = (o.pr = 6) + (p?.n ?? 9);\n    int() g = o.get;\n"
             "    return x.toString() + y.toString() + o.pr.toString() + g().toString();\n  }\n}\n",
         false},
        {"/b.zorv",
         "import A10;\n" + moduleOf("B", 3) +
             "module B10 {\n  public string run() {\n    A10.P p = new A10.P();\n    int[] arr = [1, 2];\n"
             "    int k = arr[A10.maybe(false) ?? 1] ?? 0;\n    int z = p.pr++;\n"
             "    return A10.run(p) + k.toString() + z.toString() + p.n.toString();\n  }\n}\n",
         false},
        {"/c.zorv", moduleOf("C", 2), false},
        {"/main.zorv", "import A10;\nimport B10;\n" + main + "Console.log(A10.run(null) + B10.run());\n", false}},
       "",
       "A18B22C36\n315663866212\n"},
      // Literals whose type the context chooses after checking, in two files resolved on
      // threads of their own: an int context truncates a division, a double one keeps it,
      // in declarations, arguments, array elements and dictionary values; a file left
      // unresolved, or resolved against another's records, prints other numbers.
      {"literal types chosen by their context in every file",
       {{"/a.zorv",
         "import System;\n" + moduleOf("A", 400) +
             "module A11 {\n  public double half(double x) { return x / 2; }\n  public string run() {\n"
             "    double d = 7 / 2;\n    double[] ds = [1, 2, 3];\n    Dictionary<double> m = { a: 9 / 2 };\n"
             "    int i = 7 / 2;\n    return half(5).toString() + \" \" + d.toString() + \" \" + "
             "((ds[0] ?? 0) / 2).toString() + \" \" + (m[\"a\"] ?? 0).toString() + \" \" + i.toString() + "
             "\" \" + (7 / 2).toString();\n  }\n}\n",
         false},
        {"/b.zorv",
         "import System;\n" + moduleOf("B", 3) +
             "module B11 {\n  public int add(int x, int y) { return x + y; }\n  public string run() {\n"
             "    int k = 9 / 4;\n    int[] xs = [7 / 2, 5];\n"
             "    return k.toString() + \" \" + ((xs[0] ?? 0) + add(9 / 2, 1)).toString();\n  }\n}\n",
         false},
        {"/c.zorv", moduleOf("C", 2), false},
        {"/main.zorv", "import A11;\nimport B11;\n" + main + "Console.log(A11.run() + \" \" + B11.run());\n", false}},
       "",
       "A18B22C36\n2.5 3.5 0.5 4.5 3 3.5 2 8\n"},
      // A function of one file handed to external code in another takes the checks of a
      // value that comes from outside; the mark is made by the later file's check.
      {"functions handed to external code across files",
       {{"/a.zorv",
         moduleOf("A", 400) +
             "module A3 {\n  public int twice(int x) { return x * 2; }\n  public int thrice(int x) { return x * 3; "
             "}\n}\n",
         false},
        {"/b.zorv", moduleOf("B", 3), false},
        {"/c.zorv",
         "import A3;\n" + moduleOf("C", 2) +
             "module C4 {\n  external handed = A3.twice;\n  public int run() { int[] xs = [1, 2]; int[] ys = "
             "xs.map(A3.thrice); return ys[1] ?? 0; }\n}\n",
         false},
        {"/main.zorv", "import C4;\n" + main + "Console.log(C4.run());\n", false}},
       "",
       "A18B22C36\n6\n"},
      // Results of generic and method calls brought to their static type, and parameters
      // converted on entry, in every file on threads of their own. Functions handed to
      // external code in a later file take checks of their array and callback parameters
      // through converter functions of the holder class (N, O for count), made in the
      // order of the functions: a file converted out of turn reorders or renames them.
      {"call results and parameters converted in every file",
       {{"/a.zorv",
         moduleOf("A", 400) +
             "module A13 {\n  public class Box<T> {\n    public T v;\n    public Box(T v) { super(); this.v = v; }\n"
             "    public T get() { return this.v; }\n  }\n  public T id<T>(T x) { return x; }\n"
             "  public int sumOf(int[] xs) { return (xs[0] ?? 0) + (xs[1] ?? 0); }\n"
             "  public int apply(int(int) f, int x) { return f(x); }\n}\n",
         false},
        {"/b.zorv", moduleOf("B", 3), false},
        {"/c.zorv",
         "import A13;\n" + moduleOf("C", 2) +
             "module C13 {\n  external handedSum = A13.sumOf;\n  external handedApply = A13.apply;\n"
             "  public int count(string[] xs, bool(string) keep) {\n    int n = 0;\n"
             "    for (int i = 0; i < xs.length; i++) { if (keep(xs[i] ?? \"\")) n++; }\n    return n;\n  }\n"
             "  external handedCount = C13.count;\n  public int run() {\n"
             "    A13.Box<int> b = new A13.Box<int>(7);\n    int k = b.get() + A13.id<int>(5);\n"
             "    return k + A13.sumOf([1, 2]) + A13.apply(int(int x) { return x + 1; }, 3) +\n"
             "        count([\"a\", \"bb\"], bool(string s) { return s.length > 1; });\n  }\n}\n",
         false},
        {"/main.zorv", "import C13;\n" + main + "Console.log(C13.run());\n", false}},
       "",
       "A18B22C36\n20\n",
       {},
       "count:function(xs,keep){xs=N(xs); keep=O(keep);"},
      // Null-safe operators lowered in every file, after the coercions and the body
      // summaries made on threads: files with stores through optional objects, ?= and
      // compound assignments of optional targets (which put values into new variables)
      // around one with only ?., ?? and array stores; its store out of bounds is
      // checked once.
      {"null-safe operators and stores lowered in every file",
       {{"/a.zorv",
         moduleOf("A", 400) +
             "module A14 {\n  public class P {\n    public int n = 1;\n    public int? m = null;\n  }\n"
             "  public P? find(bool b) { return b ? new P() : null; }\n  public string run() {\n"
             "    P? p = find(true);\n    P? none = find(false);\n    p?.n += 2;\n    none?.n += 2;\n"
             "    p?.m ?= 4;\n    int? v = p?.n += 1;\n    int? k = p?.m;\n    k += 1;\n"
             "    return (p?.n ?? 0).toString() + (none?.n ?? 0).toString() + (k ?? 0).toString() + "
             "(v ?? 0).toString();\n  }\n}\n",
         false},
        {"/b.zorv",
         "import A14;\n" + moduleOf("B", 3) +
             "module B14 {\n  public string run() {\n    A14.P? p = A14.find(true);\n    int[] xs = [1, 2];\n"
             "    xs[5] = 9;\n    xs[1] = p?.n ?? 7;\n    return (xs[1] ?? 0).toString() + xs.length.toString();\n"
             "  }\n}\n",
         false},
        {"/c.zorv",
         "import A14;\n" + moduleOf("C", 2) +
             "module C14 {\n  public string run() {\n    A14.P? p = A14.find(true);\n    p?.n *= 3;\n"
             "    int? w = null;\n    w ?= 6;\n    int? u = p?.n -= 1;\n"
             "    return (p?.n ?? 0).toString() + (w ?? 0).toString() + (u ?? 0).toString();\n  }\n}\n",
         false},
        {"/main.zorv",
         "import A14;\nimport B14;\nimport C14;\n" + main +
             "Console.log(A14.run() + \" \" + B14.run() + \" \" + C14.run());\n",
         false}},
       "",
       "A18B22C36\n4054 12 262\n",
       {},
       "var aq=xs; 5<(aq.length|0)&&5>=0?(aq[5]=9):9; var"},
      // Methods of classes in two files whose closures read `this`, and constructors that
      // only store their parameter, each file marked on a thread of its own: a closure
      // whose owner is left unmarked reads another `this` and prints NaN; a read of the
      // field a marked constructor stores becomes the argument (e = 7).
      {"closures over this and storing constructors in every file",
       {{"/a.zorv",
         moduleOf("A", 400) +
             "module A12 {\n  public class Box {\n    public int n;\n    public Box(int n) { super(); this.n = n; }\n"
             "    public int() later() { return int() { return this.n * 2; }; }\n  }\n}\n",
         false},
        {"/b.zorv",
         "import A12;\n" + moduleOf("B", 3) +
             "module B12 {\n  public class Cell {\n    public A12.Box box;\n"
             "    public Cell(A12.Box b) { super(); this.box = b; }\n"
             "    public int() get() { return int() { return this.box.n + this.box.later()(); }; }\n  }\n"
             "  public string run() {\n    int() g = new Cell(new A12.Box(5)).get();\n    A12.Box d = new A12.Box(3);\n"
             "    int e = new Cell(new A12.Box(7)).box.n;\n"
             "    return g().toString() + d.later()().toString() + e.toString();\n  }\n}\n",
         false},
        {"/c.zorv", moduleOf("C", 2), false},
        {"/main.zorv", "import B12;\n" + main + "Console.log(B12.run());\n", false}},
       "",
       "A18B22C36\n1567\n",
       {},
       "var e=7|0;"},
      // Dictionaries never used as objects and reads of a field of a freshly built
      // wrapper in two files, which the inliner's last walk takes on threads of their
      // own: a dictionary becomes its backing object, the read the value it was built
      // with (w = 4); a file left unwalked keeps its wrapper and prints no 4.
      {"dictionaries and wrapper reads reduced in every file",
       {{"/a.zorv",
         "import System;\n" + moduleOf("A", 400) +
             "module A13 {\n  public class Wrap {\n    public int v;\n"
             "    public Wrap(int v) { super(); this.v = v; }\n  }\n"
             "  public int take(Dictionary<int> d) { return (d[\"a\"] ?? 0) + (d[\"b\"] ?? 0); }\n"
             "  public string run() {\n    Dictionary<int> m = { a: 1, b: 2 };\n    m[\"c\"] = 3;\n"
             "    int w = new Wrap(4).v;\n"
             "    return take(m).toString() + (m[\"c\"] ?? 0).toString() + w.toString();\n  }\n}\n",
         false},
        {"/b.zorv",
         "import System;\nimport A13;\n" + moduleOf("B", 3) +
             "module B13 {\n  public string run(Dictionary<string> names) {\n"
             "    Dictionary<string> extra = { x: \"y\" };\n    int w = new A13.Wrap(6).v;\n"
             "    return (names[\"k\"] ?? \"-\") + (extra[\"x\"] ?? \"-\") + w.toString();\n  }\n}\n",
         false},
        {"/c.zorv", moduleOf("C", 2), false},
        {"/main.zorv",
         "import A13;\nimport B13;\n" + main + "Console.log(A13.run() + \" \" + B13.run({ k: \"v\" }));\n", false}},
       "",
       "A18B22C36\n334 vy6\n",
       {},
       "var w=4|0;"},
      // Library calls inlined in every file: the first file walks the library functions
      // and makes the dictionary's twin, a file with library calls that no earlier file
      // makes is walked alone in its turn, and the runs of files between them (b c, e to
      // h) as tasks, with what the files before them left.
      {"files lowered ahead of their turn",
       {{"/a.zorv", loweredAheadOf("LA", "LZ") + moduleOf("A", 400), false},
        {"/b.zorv", loweredAheadOf("LB", "LZ") + moduleOf("B", 3), false},
        {"/c.zorv", loweredAheadOf("LC", "LZ") + moduleOf("C", 2), false},
        {"/d.zorv", loweredAheadOf("LD", "LZ"), false},
        {"/e.zorv", loweredAheadOf("LE", "LZ"), false},
        {"/z.zorv", "module LZ {\n  public interface Far {\n    int f();\n  }\n}\n", false},
        {"/main.zorv",
         "import LA;\nimport LB;\nimport LC;\nimport LD;\nimport LE;\n" + main +
             "Console.log(LA.run() + LB.run() + LC.run() + LD.run() + LE.run());\n",
         false}},
       "",
       "A18B22C36\nLA27235;LB27235;LC27235;LD27235;LE27235;\n"},
      {"library calls inlined in every file",
       {{"/a.zorv", "import System;\n" + moduleOf("A", 400) + libraryCallsOf("A14", false, false), false},
        {"/b.zorv", "import System;\n" + moduleOf("B", 3) + libraryCallsOf("B14", false, false), false},
        {"/c.zorv", "import System;\n" + moduleOf("C", 2) + libraryCallsOf("C14", false, true), false},
        {"/d.zorv", "import System;\n" + libraryCallsOf("D14", true, false), false},
        {"/e.zorv", "import System;\n" + libraryCallsOf("E14", false, false), false},
        {"/f.zorv", "import System;\n" + libraryCallsOf("F14", false, false), false},
        {"/g.zorv", "import System;\n" + libraryCallsOf("G14", false, true), false},
        {"/h.zorv", "import System;\n" + libraryCallsOf("H14", false, false), false},
        {"/main.zorv",
         "import A14;\nimport B14;\nimport C14;\nimport D14;\nimport E14;\nimport F14;\nimport G14;\n"
         "import H14;\n" +
             main +
             "Console.log(A14.run() + B14.run() + C14.run() + D14.run() + E14.run() + F14.run() + G14.run() + "
             "H14.run());\n",
         false}},
       "",
       "A18B22C36\n61 61 612 613falsetrue 61 61 612 61 \n"},
      // One long file, whose lowering steps cut it into runs of statements on threads:
      // the runs make their names, summaries, type information and inlined calls as
      // the walk of the whole file does.
      {"one long file lowered in runs of its statements",
       {{"/long.zorv", longFileOf(1000, 600), false}},
       "",
       "515187 100\n"},
      // A long main file and a long module file, each lowered in runs of statements on
      // threads: type information of generic arguments, interface flags of classes in
      // every run for interfaces of the first and of the last run, loop variables and
      // closures made as the walk of the whole files makes them.
      {"long files lowered in runs with interfaces, loops and closures",
       {{"/main.zorv", loopsAndClosuresMainOf(300), false}, {"/mods.zorv", modulesImplementingOf(300), false}},
       "",
       "227850\n"},
      // A library function called through a library variable marked for forced
      // inlining: the variable's initialiser takes the callee's place, and the call of
      // the function it names is inlined, the function's own inlined call included.
      // No file before b reaches the function, and b and c, which would otherwise be
      // walked as tasks at once, both reach it through the variable only: b is walked on
      // the calling thread, which walks the function, before c. Walked as tasks, both
      // would walk the library function at the same time.
      {"library function called through a forced variable in every file",
       {{"/a.zorv", moduleOf("A", 400) + "module A15 {\n  public int run(int n) { return n + 2; }\n}\n", false},
        {"/b.zorv",
         "import Ops15;\n" + moduleOf("B", 3) +
             "module B15 {\n  public int run(int n) { return Ops.BUMP(n) * 10; }\n}\n",
         false},
        {"/c.zorv",
         "import Ops15;\n" + moduleOf("C", 2) +
             "module C15 {\n  public int run(int n) { return Ops.BUMP(Ops.BUMP(n)); }\n}\n",
         false},
        {"/main.zorv",
         "import A15;\nimport B15;\nimport C15;\n" + main +
             "Console.log(A15.run(1).toString() + \" \" + B15.run(2).toString() + \" \" + C15.run(3).toString());\n",
         false},
        {"/ops.zorv",
         "module Ops15 {\n  public class Ops {\n"
         "    public static int twice(int p) { FORCE_INLINE; DONT_CAUSE_SPLIT; return p + p; }\n"
         "    public static int inc(int x) { FORCE_INLINE; DONT_CAUSE_SPLIT; return Ops.twice(x) + 1; }\n"
         "    public static int(int) BUMP = (FORCE_INLINE, Ops.inc);\n  }\n}\n",
         true}},
       "",
       "A18B22C36\n3 50 15\n",
       {},
       "return(((n+n|0)+1|0)*10|0);"},
      // One file of some 4,200 lines, checked in runs of its top-level statements on
      // several threads; the faults of every run come in the order of the file.
      {"a long main file", {{"/main.zorv", longMainOf(300, false), false}}, "", "224550 300 1145\n"},
      {"type faults in every run of a long main file",
       {{"/main.zorv", longMainOf(300, true), false}},
       "",
       nullptr,
       std::vector<std::string>(8, "string")},
      // One file long enough that on several threads the runs of its top-level
      // statements are analysed and checked as units of their own.
      {"one long file in runs of statements",
       {{"/main.zorv",
         "import System;\n" + classesOf("K", 100) + "int total = 0;\n" + classesOf("L", 100) +
             "total = new K3().get() + new L97().get();\nConsole.log(total);\n",
         false}},
       "",
       "100\n"},
      // Semantic faults in several runs, one judged against an earlier run: the later
      // of two equal overloads (the earlier's body holds a fault of its own), classes
      // and variables declared twice, a parameter named twice.
      {"semantic errors in several runs of one file",
       {{"/main.zorv",
         "int f(int a) {\n  int x = 1;\n  int x = 2;\n  return a;\n}\n" + classesOf("K", 100) +
             "int f(int b) {\n  return b;\n}\nclass Dup {}\n" + classesOf("L", 100) + "class Dup {}\nint k = 1;\n" +
             classesOf("M", 100) + "void g(int a, int a) {}\nint k = 2;\n",
         false}},
       "",
       nullptr,
       {"x", "int f(int b)", "Dup", "a", "k"}},
      // Initialisation faults in several runs: the top level read before it is set
      // across runs, an instance field and a static field never set.
      {"initialisation errors in several runs of one file",
       {{"/main.zorv",
         "int unset;\n" + classesOf("K", 100) + "class F1 {\n  int x;\n  F1() {}\n}\n" + classesOf("L", 100) +
             "int r = unset;\n" + classesOf("M", 100) + "class F2 {\n  static int s;\n}\nunset = 1;\n",
         false}},
       "",
       nullptr,
       {"unset", "F1.x", "F2.s"}},
      // Equal overloads in two files of one module: the ambiguous call, then each file's
      // walk reports its own declaration against the other's, whichever thread walks
      // which file first.
      {"equal overloads in two files of one module",
       {{"/a.zorv", "module M {\n  public int f(int a) { return a; }\n}\n", false},
        {"/b.zorv", "module M {\n  public int f(int b) { return b; }\n}\n", false},
        {"/main.zorv", "import System;\nimport M;\nConsole.log(M.f(1));\n", false}},
       "",
       nullptr,
       {"M.f", "int M.f(int a)", "int M.f(int b)"}},
  };
  for (const Case& c : cases) {
    const CompileOutcome sequential = compileOn(1, c.inputs);
    EXPECT_EQ(sequential.printed, c.printed) << c.name;
    if (!c.errorsNaming.empty()) {
      ASSERT_EQ(sequential.errors.size(), c.errorsNaming.size()) << c.name;
      for (size_t i = 0; i < c.errorsNaming.size(); ++i) {
        EXPECT_NE(sequential.errors[i].find("`" + c.errorsNaming[i] + "'"), std::string::npos)
            << c.name << ": " << sequential.errors[i];
      }
    }
    if (c.ran != nullptr) {
      ASSERT_TRUE(sequential.errors.empty()) << c.name << ": " << sequential.errors[0];
      std::ostringstream out;
      std::ostringstream err;
      EXPECT_EQ(runJavaScript(sequential.javaScript, out, err).status, JsRunResult::Status::SUCCEEDED) << c.name;
      EXPECT_EQ(out.str(), c.ran) << c.name;
    } else {
      EXPECT_FALSE(sequential.errors.empty()) << c.name;
    }
    if (c.written != nullptr) {
      EXPECT_NE(sequential.javaScript.find(c.written), std::string::npos) << c.name;
    }
    for (size_t threads : {2, 8}) {
      EXPECT_EQ(compileOn(threads, c.inputs), sequential) << c.name << " on " << threads << " threads";
    }
    // Inputs handed over are freed after parsing: nothing after reads them.
    for (size_t threads : {1, 8}) {
      EXPECT_EQ(compileOn(threads, c.inputs, true), sequential) << c.name << " handed over, " << threads << " threads";
    }
  }
}

// A compile on a thread with a name table of its own interns there, also on the threads
// it starts (the parse threads, the large stack of a long input): the process table,
// which is never released, gets nothing of it.
TEST(Compiler, NamesOfACompileGoToTheTableOfItsThread) {
  // Input long enough to be compiled on a large stack.
  const auto program = [](const std::string& prefix) {
    std::vector<ZorvInputFile> inputs{{"/main.zorv",
                                       "import System;\nimport " + prefix + "A;\nimport " + prefix +
                                           "B;\nConsole.log(" + prefix + "A.f3(1) + " + prefix + "B.f4(2));\n",
                                       false}};
    for (const char* module : {"A", "B"}) {
      inputs.push_back({"/" + std::string(module) + ".zorv", moduleOf(prefix + module, 40), false});
    }
    return inputs;
  };
  for (const size_t threads : {size_t{1}, size_t{3}}) {
    // A first compile leaves in the process table what stays there for good (the
    // library's intrinsic names).
    compileOn(threads, program("Warm" + std::to_string(threads)));
    const size_t before = common::NameTable::process().size();
    common::NameTable table;
    {
      const common::NameTable::Use use(table);
      const CompileOutcome outcome = compileOn(threads, program("Own" + std::to_string(threads)));
      EXPECT_EQ(outcome.errors, std::vector<std::string>{}) << threads;
      EXPECT_FALSE(outcome.javaScript.empty()) << threads;
    }
    EXPECT_EQ(common::NameTable::process().size(), before) << threads;
    EXPECT_GT(table.size(), 100u) << threads;
  }
}

// Programs that differ in every table a compile fills: several files, a statement
// past the columns a node holds (a wide location), diagnostics in two files.
std::vector<std::vector<ZorvInputFile>> independentPrograms() {
  return {
      {{"/m/main.zorv", "import System;\nimport A;\nConsole.log(A.f1(3));\n", false},
       {"/m/a.zorv", moduleOf("A", 3), false}},
      {{"/w/main.zorv", "import System;\n" + std::string(70000, ' ') + "Console.log(\"far\");\n", false}},
      {{"/e/main.zorv", "import B;\n" + std::string(70000, ' ') + "int n = \"text\";\nB.g();\n", false},
       {"/e/b.zorv", "module B { public void g() { string s = 1; } }\n", false}},
  };
}

// All that a compile hands back, read after its compiler is gone: the JavaScript, the
// source map and every diagnostic with its code, message, lines, columns and file.
std::string compileWhole(const std::vector<ZorvInputFile>& inputs, size_t threads) {
  std::string javaScript;
  std::optional<ICompiler::CompileResult> result;
  {
    std::unique_ptr<ICompiler> compiler = ICompiler::create();
    compiler->setThreadCount(threads);
    result.emplace(compiler->compile(inputs, javaScript, true));
  }
  std::ostringstream out;
  out << javaScript << "\n" << result->second.toString() << "\n" << result->first;
  return out.str();
}

// The same through the phases one by one, with `between` run after the analysis.
std::string compileInPhases(const std::vector<ZorvInputFile>& inputs, const std::function<void()>& between) {
  std::unique_ptr<ICompiler> compiler = ICompiler::create();
  compiler->enableDebugMode();
  std::string javaScript;
  if (compiler->parseAndAnalyse(inputs)) {
    between();
    if (compiler->prepareTransform()) {
      compiler->runDce();
      if (compiler->transformAfterDce()) {
        compiler->runDce();
        javaScript = compiler->generateCode();
      }
    }
  }
  std::ostringstream out;
  out << javaScript << "\n" << compiler->takeSourceMapGenerator().toString() << "\n" << compiler->getErrorLog();
  return out.str();
}

// The code generator writes the output in chunks on the threads and joins them: the
// JavaScript, the source map and the diagnostics are those of one thread. The names
// handed out in output order (short names of temporaries, '$' names of host globals, a
// catch clause's name), the declarations that one chunk writes ahead of another (a base
// class written before the classes deriving from it), the chunks written again by the
// calling thread and the mappings of every chunk come out as one generator writes them.
TEST(Compiler, OutputWrittenInChunksIsTheOneThreadOutput) {
  std::string functions = "import System;\n";
  std::string calls;
  for (int i = 0; i < 90; ++i) {
    const std::string f = "f" + std::to_string(i);
    functions += "string " + f + "(int x) {\n  string s = \"" + f + "\" + x.toString();\n  int Math = x * " +
                 std::to_string(i) + ";\n  try { s += Math.toString(); } catch (e) { s += \"!\"; }\n  return s;\n}\n";
    // A statement that writes only a name: a chunk's generator cannot tell whether the
    // statement is empty, and the chunk is written again on the calling thread.
    if (i % 7 == 3) functions += f + ";\n";
    calls += (i == 0 ? "" : " + ") + f + "(" + std::to_string(i) + ")";
  }
  std::string derived = "import Y;\nmodule X {\n";
  std::string made;
  for (int i = 0; i < 80; ++i) {
    const std::string k = "K" + std::to_string(i);
    derived += "  public class " + k + " : Y.Base {\n    public " + k + "() { super(" + std::to_string(i) +
               "); }\n    public int twice() { return this.v() * 2; }\n  }\n";
    made += (i == 0 ? "" : " + ") + std::string("new X.") + k + "().twice()";
  }
  derived += "}\n";
  const std::string base =
      "module Y {\n  public class Base {\n    int n;\n    public Base(int n) { this.n = n; }\n"
      "    public int v() { return this.n; }\n  }\n}\n";
  const struct {
    const char* name;
    std::vector<ZorvInputFile> inputs;
  } cases[] = {
      {"statements of the main file", {{"/main.zorv", functions + "Console.log(" + calls + ");\n", false}}},
      {"declarations of module files",
       {{"/x.zorv", derived, false},
        {"/y.zorv", base, false},
        {"/a.zorv", moduleOf("A", 120), false},
        {"/main.zorv",
         "import System;\nimport X;\nimport A;\nint total = " + made +
             ";\nstring text = A.f9(2);\nConsole.log(total.toString() + text);\n",
         false}}},
  };
  for (const auto& c : cases) {
    const std::string one = compileWhole(c.inputs, 1);
    EXPECT_EQ(one.rfind("// Compiled", 0), 0U) << c.name << ": " << one;
    for (const size_t threads : {size_t{2}, size_t{3}, size_t{8}}) {
      EXPECT_EQ(compileWhole(c.inputs, threads), one) << c.name << " on " << threads << " threads";
    }
  }
}

// What a compile leaves in the process: the names and the source tables that outlive it.
struct ProcessTables {
  size_t names = common::NameTable::process().size();
  size_t files = parser::SourceTables::process().fileCount();
  size_t wideLocations = parser::SourceTables::process().wideLocationCount();
  bool operator==(const ProcessTables&) const = default;
};

// Compilations one after the other, and one run between the phases of another, give
// each exactly what it gives alone, diagnostics with their files included, and leave
// none of their names, files or locations behind.
TEST(Compiler, CompilationsOneAfterAnotherShareNothing) {
  const auto programs = independentPrograms();
  // A first round leaves in the process tables what stays there for good (the
  // library's intrinsic names).
  std::vector<std::string> alone;
  for (const auto& inputs : programs) alone.push_back(compileWhole(inputs, 1));
  ASSERT_NE(alone[2].find("2:70008"), std::string::npos) << alone[2];
  ASSERT_NE(alone[2].find("/e/b.zorv"), std::string::npos) << alone[2];
  const ProcessTables before;
  for (size_t i = programs.size(); i-- > 0;) EXPECT_EQ(compileWhole(programs[i], 1), alone[i]) << i;
  for (size_t i = 0; i < programs.size(); ++i) EXPECT_EQ(compileWhole(programs[i], 3), alone[i]) << i;
  for (size_t i = 0; i < 2; ++i) {
    const std::string expected = compileInPhases(programs[i], [] {});
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(compileInPhases(programs[i],
                              [&] { EXPECT_EQ(compileWhole(programs[1 - i], 1), alone[1 - i]) << "inside " << i; }),
              expected)
        << i;
  }
  EXPECT_EQ(ProcessTables(), before);
}

// Compilations on several threads at once, on one thread or with threads of their
// own, give each exactly what it gives alone and leave nothing in the process tables.
TEST(Compiler, CompilationsOnSeveralThreadsAtOnceShareNothing) {
  const auto programs = independentPrograms();
  std::vector<std::string> alone;
  for (const auto& inputs : programs) alone.push_back(compileWhole(inputs, 1));
  const ProcessTables before;
  for (size_t round = 0; round < 2; ++round) {
    std::vector<std::string> outputs(programs.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < programs.size(); ++i) {
      threads.emplace_back([&, i] { outputs[i] = compileWhole(programs[i], (i + round) % 2 == 0 ? 1 : 2); });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < programs.size(); ++i) EXPECT_EQ(outputs[i], alone[i]) << "round " << round << ", " << i;
  }
  EXPECT_EQ(ProcessTables(), before);
}

// Every node of a compile, parsed on whichever thread or loaded from the library,
// comes from the compiler's arena, which gives all its memory back with the compiler;
// the process-wide arena, which never does, gains nothing.
TEST(Compiler, NodesOfACompileLiveAndDieWithItsArena) {
#ifdef ZORV_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address-sanitizer build takes every node from the allocator";
#endif
  std::vector<ZorvInputFile> inputs{{"/main.zorv", "import System;\nimport A;\nConsole.log(A.f3(1));\n", false},
                                    {"/a.zorv", moduleOf("A", 300), false}};
  for (const size_t threads : {size_t{1}, size_t{3}}) {
    // A first compile leaves in the process-wide arena what stays there for good (the
    // library's intrinsic names).
    const CompileOutcome expected = compileOn(threads, inputs);
    const size_t processChunks = parser::NodeArena::process().chunkCount();
    const size_t before = parser::NodeArena::compilationChunks();
    for (int round = 0; round < 2; ++round) {
      {
        std::unique_ptr<ICompiler> compiler = ICompiler::create();
        compiler->setThreadCount(threads);
        std::string javaScript;
        EXPECT_TRUE(compiler->compile(inputs, javaScript, true).first.getErrors().empty()) << threads;
        EXPECT_EQ(javaScript, expected.javaScript) << threads;
        EXPECT_GT(parser::NodeArena::compilationChunks(), before) << threads;
        ASSERT_GT(compiler->getPrograms().size(), 2u);
        for (const auto& program : compiler->getPrograms()) {
          ASSERT_FALSE(parser::NodeArena::process().holds(program.get())) << threads;
        }
      }
      EXPECT_EQ(parser::NodeArena::compilationChunks(), before) << threads << " round " << round;
      EXPECT_EQ(parser::NodeArena::process().chunkCount(), processChunks) << threads << " round " << round;
    }
  }
}

TEST(Driver, InternalErrorsBecomeExitCodeOne) {
  struct Case {
    const char* name;
    std::function<int()> body;
    int code;
    const char* err;
  } cases[] = {
      {"normal exit", [] { return 0; }, 0, ""},
      {"failure exit", [] { return 1; }, 1, ""},
      {"internal error",
       []() -> int {
         common::internalError("Internal Error 8: Cannot perform topological sort on graph with cycles.");
       },
       1, nullptr},
      {"standard exception", []() -> int { throw std::out_of_range("map::at"); }, 1, "map::at\n"},
      {"other exception", []() -> int { throw 42; }, 1, "Internal Error: unknown exception\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream err;
    EXPECT_EQ(runReportingInternalErrors(c.body, err), c.code) << c.name;
    if (c.err != nullptr) {
      EXPECT_EQ(err.str(), c.err) << c.name;
    } else {
      EXPECT_EQ(err.str().rfind("Internal Error ", 0), 0u) << c.name << ": " << err.str();
      EXPECT_EQ(err.str().back(), '\n') << c.name;
    }
  }
}

}  // namespace
}  // namespace zorv::compiler
