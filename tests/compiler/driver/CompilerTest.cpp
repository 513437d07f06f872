#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/InternalError.h"
#include "common/Name.h"
#include "compiler/dce/LibraryProgramReach.h"
#include "compiler/dce/UserDeclarationReach.h"
#include "compiler/driver/Compiler.h"
#include "compiler/driver/Driver.h"
#include "compiler/driver/JsExecutor.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/stdlib/StdLib.h"
#include "parser/ast/NodeArena.h"
#include "parser/ast/Nodes.h"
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

// The type check and the lowering see the user programs and the library programs
// that something can reach: a name in a kept program (also from one library file
// to another, or through a module: "JS.String", "System.Math.PI", a dotted type),
// a library declaration the compiler calls by itself, the main node of a module.
// The others are taken out before the type check.
TEST(Compiler, LibraryProgramsNothingReachesAreNotCheckedNorLowered) {
  const struct {
    const char* source;
    std::vector<std::string> lowered;
    std::vector<std::string> notLowered;
  } cases[] = {
      {"",
       {"System/Object.zorv", "System/Array.zorv", "System/Exceptions.zorv", "System/Inner.zorv",
        "Externals/JS.zorv", "System/Encoding/Base64.zorv"},
       {"System/Queue.zorv", "System/Date.zorv", "System/Math.zorv", "System/Encoding/UTF8.zorv",
        "Externals/Time.zorv", "System/Time/TimeUnits.zorv"}},
      {"import System;\nQueue<int> q = new Queue<int>();\n", {"System/Queue.zorv"},
       {"System/Stack.zorv", "System/Date.zorv"}},
      {"import System.Time;\ndouble d = TimeUnits.hours(1);\n", {"System/Time/TimeUnits.zorv"},
       {"System/Queue.zorv"}},
      {"import System;\nConsole.log(System.Math.PI.toString());\n", {"System/Math.zorv"}, {"System/Date.zorv"}},
      {"import System;\nConsole.log(Math.abs(-1).toString());\n", {"System/Math.zorv"}, {"System/Date.zorv"}},
      {"import System;\nSystem.Queue<int> q = new System.Queue<int>();\n", {"System/Queue.zorv"},
       {"System/Stack.zorv"}},
      {"import Externals;\nvar t = Externals.DOM.setTimeout;\n", {"Externals/DOM.zorv"},
       {"System/Date.zorv", "Externals/Time.zorv"}},
      {"import System;\nimport System.Encoding;\nimport System.Time;\nimport Externals;\n"
       "Benchmark bench = new Benchmark();\nQueue<int> queue = new Queue<int>();\n"
       "Stack<int> stack = new Stack<int>();\nDate date = new Date();\nConsole.log(System.Math.PI.toString());\n"
       "Console.log(UTF8.decode(UTF8.encode(\"b\")) + UTF16.decode(UTF16.encode(\"c\")) +\n"
       "            UTF32.decode(UTF32.encode(\"d\")) + URI.encodeURI(\"e\"));\n"
       "Console.log(TimeUnits.hours(1).toString());\nSystem.Assert.assert(true);\n"
       "BoxedExternal box = new BoxedExternal();\nExternals.Time.clearTimeout(null);\n",
       {"System/Queue.zorv", "System/Date.zorv", "System/Math.zorv", "System/Stack.zorv", "System/Benchmark.zorv",
        "System/Encoding/UTF8.zorv", "System/Encoding/UTF16.zorv", "System/Encoding/UTF32.zorv",
        "System/Encoding/URI.zorv", "Externals/Time.zorv", "System/Time/TimeUnits.zorv", "System/Assert.zorv",
        "System/BoxedExternal.zorv"},
       {}},
  };
  const std::string prefix = "/zorv/stdlib/src/";
  // Past a size of input, the walk that finds them would cost more than it saves:
  // the lowering then sees every library program.
  const std::string large = "// " + std::string(300 * 1024, 'x') + "\n";
  {
    auto compiler = ICompiler::create();
    ASSERT_TRUE(compiler->parseAndAnalyse({{"/main.zorv", large, false}}));
    const size_t all = compiler->getPrograms().size();
    EXPECT_EQ(all, Loader::StdLib::getBuiltInAsts().size() + 1);
    ASSERT_TRUE(compiler->prepareTransform());
    EXPECT_EQ(compiler->getPrograms().size(), all + 1);
  }
  // After the checks, then after the lowering's own reach.
  const auto expectPrograms = [&](ICompiler& compiler, const auto& c, const char* stage) {
    std::vector<std::string> paths;
    for (const auto& program : compiler.getPrograms()) paths.push_back(program->path ? *program->path : "");
    EXPECT_EQ(paths.front(), "/main.zorv");
    for (const std::string& path : c.lowered) {
      EXPECT_NE(std::find(paths.begin(), paths.end(), prefix + path), paths.end()) << c.source << path << stage;
    }
    for (const std::string& path : c.notLowered) {
      EXPECT_EQ(std::find(paths.begin(), paths.end(), prefix + path), paths.end()) << c.source << path << stage;
    }
  };
  for (const auto& c : cases) {
    auto compiler = ICompiler::create();
    ASSERT_TRUE(compiler->parseAndAnalyse({{"/main.zorv", c.source, false}})) << c.source;
    expectPrograms(*compiler, c, " checked");
    ASSERT_TRUE(compiler->prepareTransform()) << c.source;
    expectPrograms(*compiler, c, " lowered");
    // The rest of the compilation runs over the same programs.
    compiler->runDce();
    ASSERT_TRUE(compiler->transformAfterDce()) << c.source;
    compiler->runDce();
    EXPECT_FALSE(compiler->generateCode().empty()) << c.source;
  }
}

// Before the checks the linker resolves the names of a library program when the
// walk reaches it: every library program kept is handed over once before its walk,
// and no user program nor any program taken out.
TEST(Compiler, LibraryReachHandsOverEachKeptLibraryProgramOnce) {
  auto compiler = ICompiler::create();
  ASSERT_TRUE(
      compiler->parseFiles({{"/main.zorv", "import System;\nConsole.log(Math.abs(-1).toString());\n", false}}, {}));
  compiler->buildGlobalInfoAndLink();
  ICompiler::Programs& programs = compiler->getPrograms();
  std::vector<const parser::Program*> handed;
  const ICompiler::Programs taken = LibraryProgramReach::takeUnreachableBeforeChecks(
      &programs, 1, *compiler->getGlobalSymbolFinder(), [&](parser::Program* program) { handed.push_back(program); });
  EXPECT_FALSE(taken.empty());
  ASSERT_GT(programs.size(), 1u);
  EXPECT_EQ(handed.size(), programs.size() - 1);
  bool math = false;
  for (size_t i = 1; i < programs.size(); ++i) {
    EXPECT_EQ(std::count(handed.begin(), handed.end(), programs[i].get()), 1) << *programs[i]->path;
    math = math || *programs[i]->path == "/zorv/stdlib/src/System/Math.zorv";
  }
  EXPECT_TRUE(math);
}

// The name of a declaration taken out: "Class.method" for a method.
std::string takenName(const parser::Statement* statement) {
  while (const auto* wrapper = parser::dyn_cast<parser::StatementModifier>(statement)) {
    statement = wrapper->wrapped.get();
  }
  std::string name = "?";
  if (const auto* structure = parser::dyn_cast<parser::ClassDeclaration>(statement)) {
    name = structure->id->name;
  } else if (const auto* interface = parser::dyn_cast<parser::InterfaceDeclaration>(statement)) {
    name = interface->id->name;
  } else if (const auto* enumeration = parser::dyn_cast<parser::EnumDeclaration>(statement)) {
    name = enumeration->id->name;
  } else if (const auto* function = parser::dyn_cast<parser::FunctionDeclaration>(statement)) {
    name = function->id->name;
  }
  const parser::Node* parent = statement->parent;
  while (parser::isa<parser::StatementModifier>(parent)) parent = parent->parent;
  if (const auto* owner = parser::dyn_cast<parser::ClassDeclaration>(parent)) name = owner->id->name + "." + name;
  return name;
}

// After the checks, the declarations of user programs that no kept code names are
// taken out before the lowering, and so are the plain methods of kept classes that
// nothing names. Kept whatever names them: a class with a static constructor, a
// class with a base or an interface, a class that another extends (with all its
// methods), a method the compiler calls by itself (toString), an overloaded method,
// a property, a declaration named only in a type or a generic argument, what a
// module's kept member names; for debug output, a class with fields.
TEST(Compiler, UserDeclarationsNothingReachesAreTakenOutBeforeTheLowering) {
  const struct {
    std::vector<std::pair<const char*, const char*>> files;
    std::vector<std::string> taken;
    UserDeclarationReach::Opts options = {};
  } cases[] = {
      {{{"/main.zorv",
         "import System;\n"
         "class A { public int f() { return 1; } public int g() { return 2; } }\n"
         "class B { public int h() { return 3; } }\n"
         "int unused() { return new B().h(); }\n"
         "int used() { return 2; }\n"
         "enum Color { Red, Green }\n"
         "enum Unused { One }\n"
         "interface Lonely { int m(); }\n"
         "Color c = Color.Green;\n"
         "Console.log(new A().f().toString() + used().toString() + c.toString());\n"}},
       {"B", "unused", "Unused", "Lonely", "A.g"}},
      {{{"/main.zorv",
         "import System;\n"
         "class S { public static int n = 0; static S() { Console.log(\"S\"); } public int k() { return 1; } }\n"
         "interface Shape { int area(); }\n"
         "class Sq : Shape { public override int area() { return 4; } public int side() { return 2; } }\n"
         "class Base { public int x() { return 1; } public int y() { return 2; } }\n"
         "class Derived : Base { }\n"
         "class P { public final string toString() { return \"p\"; } public string other() { return \"o\"; } }\n"
         "class O { public int f(int a) { return a; } public int f(string s) { return s.length; } }\n"
         "class R { public property int size() { return 1; } public int plain() { return 2; } }\n"
         "class T { }\n"
         "class G { }\n"
         "class Q { }\n"
         "T? t = null;\n"
         "G[] gs = [];\n"
         "Queue<Q> qs = new Queue<Q>();\n"
         "P p = new P();\n"
         "R r = new R();\n"
         "Console.log(new O().f(1).toString());\n"
         "Console.log(p);\n"}},
       {"P.other", "R.plain"}},
      {{{"/main.zorv",
         "import System;\n"
         "class N1 { public int s() { return 1; } }\n"
         "class N2 { public int s() { return 2; } public int step(N1 o) { return o.s(); } }\n"
         "class N3 { public int s() { return 3; } public int step(N2 o) { return o.s(); } }\n"
         "Console.log(new N3().s().toString());\n"}},
       {"N1", "N2", "N3.step"}},
      {{{"/main.zorv",
         "import System;\n"
         "class N1 { public int s() { return 1; } }\n"
         "class N2 { public int s() { return 2; } public int step(N1 o) { return o.s(); } }\n"
         "class N3 { public int s() { return 3; } public int step(N2 o) { return o.step(new N1()); } }\n"
         "Console.log(new N3().step(new N2()).toString());\n"}},
       {"N2.s", "N3.s"}},
      {{{"/main.zorv", "import System;\nimport Mod;\nConsole.log(Mod.used().toString());\n"},
        {"/mod.zorv",
         "import System;\n"
         "module Mod {\n"
         "  public class K { public int k() { return 1; } public int j() { return 0; } }\n"
         "  public class L { public int l() { return 2; } }\n"
         "  public int used() { return new K().k(); }\n"
         "  public int unused() { return new L().l(); }\n"
         "}\n"}},
       {"L", "unused", "K.j"}},
      // For debug output a class with fields stays, but for its plain methods.
      {{{"/main.zorv",
         "import System;\n"
         "class F { public static int n = 0; public int m() { return 1; } }\n"
         "class H { public int h() { return 2; } }\n"
         "Console.log(\"f\");\n"}},
       {"H", "F.m"},
       UserDeclarationReach::Opts{UserDeclarationReach::Opt::FILE_CLASSES_WITH_FIELDS_STAY}},
  };
  for (const auto& c : cases) {
    std::vector<ZorvInputFile> inputs;
    for (const auto& [path, source] : c.files) inputs.push_back({path, source, false});
    auto compiler = ICompiler::create();
    ASSERT_TRUE(compiler->parseAndAnalyse(inputs)) << c.files.front().second;
    const UserDeclarationReach::Statements taken =
        UserDeclarationReach::takeUnreachable(compiler->getPrograms(), inputs.size(), c.options);
    std::vector<std::string> names;
    for (const auto& statement : taken) names.push_back(takenName(statement.get()));
    EXPECT_EQ(names, c.taken) << c.files.front().second;
  }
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
      {"condition", "import System;\nbool b = true;\nif (" + chain("b", " && b", n - 1) + ") Console.log(\"yes\");", nullptr},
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
      {"calls", "import System;\nclass C { public C f() { return this; } public int v = 3; }\nC c = new C();\nConsole.log(c" +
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
  const char* const types[] = {"int", "string", "bool", "double", "int[]", "string[]", "bool[]", "double[]", "long", "byte"};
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
    modules.push_back({"/m" + n + ".zorv", "module M {\n  public class C" + n + " {\n    public int v = " + n + ";\n  }\n}\n", false});
  }
  modules.push_back({"/main.zorv", "import System;\nimport M;\nConsole.log(new C1().v + new C" +
                                       std::to_string(files - 1) + "().v);\n", false});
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
  ICompiler::CompileResult result = handOver
                                        ? compiler->compile(std::vector<ZorvInputFile>(inputs), outcome.javaScript, true)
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

// The trees of several files are handed on in input order whatever the number of
// threads that parse them, and the library joins them as on one thread: the output,
// the diagnostics and the printed parse errors stay the same byte for byte. The longest
// file is parsed first, and the first parse error ends a long file, so that on several
// threads the files after them are done first.
TEST(Compiler, TheThreadCountChangesNoOutput) {
  const std::string main = "import System;\nimport A;\nimport B;\nimport C;\n"
                           "Console.log(A.f7(1) + B.f0(2) + C.f1(3));\n";
  struct Case {
    const char* name;
    std::vector<ZorvInputFile> inputs;
    const char* printed;  // by the compile itself: the parse errors
    const char* ran;      // by the program; null when it does not compile
  } cases[] = {
      {"names numbered across files",
       {{"/a.zorv", moduleOf("A", 400), false},
        {"/b.zorv", moduleOf("B", 3), false},
        {"/c.zorv", moduleOf("C", 2), false},
        {"/main.zorv", main, false}},
       "", "A18B22C36\n"},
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
       "", nullptr},
  };
  for (const Case& c : cases) {
    const CompileOutcome sequential = compileOn(1, c.inputs);
    EXPECT_EQ(sequential.printed, c.printed) << c.name;
    if (c.ran != nullptr) {
      ASSERT_TRUE(sequential.errors.empty()) << c.name << ": " << sequential.errors[0];
      std::ostringstream out;
      std::ostringstream err;
      EXPECT_EQ(runJavaScript(sequential.javaScript, out, err).status, JsRunResult::Status::SUCCEEDED) << c.name;
      EXPECT_EQ(out.str(), c.ran) << c.name;
    } else {
      EXPECT_FALSE(sequential.errors.empty()) << c.name;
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
      {"internal error", []() -> int { common::internalError("Internal Error 8: Cannot perform topological sort on graph with cycles."); }, 1, nullptr},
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
