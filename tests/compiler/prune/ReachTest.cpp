#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/TaskRunner.h"
#include "compiler/driver/Compiler.h"
#include "compiler/prune/LibraryProgramReach.h"
#include "compiler/prune/UserDeclarationReach.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/stdlib/StdLib.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {
namespace {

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
       {"System/Object.zorv", "System/Array.zorv", "System/Exceptions.zorv", "System/Inner.zorv", "Externals/JS.zorv",
        "System/Encoding/Base64.zorv"},
       {"System/Queue.zorv", "System/Date.zorv", "System/Math.zorv", "System/Encoding/UTF8.zorv", "Externals/Time.zorv",
        "System/Time/TimeUnits.zorv"}},
      {"import System;\nQueue<int> q = new Queue<int>();\n",
       {"System/Queue.zorv"},
       {"System/Stack.zorv", "System/Date.zorv"}},
      {"import System.Time;\ndouble d = TimeUnits.hours(1);\n", {"System/Time/TimeUnits.zorv"}, {"System/Queue.zorv"}},
      {"import System;\nConsole.log(System.Math.PI.toString());\n", {"System/Math.zorv"}, {"System/Date.zorv"}},
      {"import System;\nConsole.log(Math.abs(-1).toString());\n", {"System/Math.zorv"}, {"System/Date.zorv"}},
      {"import System;\nSystem.Queue<int> q = new System.Queue<int>();\n",
       {"System/Queue.zorv"},
       {"System/Stack.zorv"}},
      {"import Externals;\nvar t = Externals.DOM.setTimeout;\n",
       {"Externals/DOM.zorv"},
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
      // Everything reached: the walks, which stop once all is kept, must still see
      // the method named only by another method (its class kept long before) and
      // the function named only by a constructor, which are kept last.
      {{{"/main.zorv",
         "import System;\n"
         "int helper() { return 1; }\n"
         "class C { public int v = 0; public C() { this.v = helper(); } public int get() { return this.t(); }\n"
         "          public int t() { return this.v; } }\n"
         "Console.log(new C().get().toString());\n"}},
       {}},
      {{{"/main.zorv",
         "import System;\n"
         "class D { public int get() { return this.t(); } public int t() { return 1; } }\n"
         "Console.log(new D().get().toString());\n"}},
       {}},
      {{{"/main.zorv",
         "import System;\n"
         "int helper() { return 1; }\n"
         "class C { public int v = 0; public C() { this.v = helper(); } public int get() { return this.t(); }\n"
         "          public int t() { return this.v; } public int u() { return 0; } }\n"
         "Console.log(new C().get().toString());\n"}},
       {"C.u"}},
      // Names in every kind of child the walk enters: a switch's discriminant and
      // case, a catch clause and a finally block, a conditional's branch, a
      // function expression's body, a do-while test, a foreach source, a throw, a
      // callback type's parameter, an array type.
      {{{"/main.zorv",
         "import System;\n"
         "int f1() { return 1; }\nint f3() { return 3; }\nint f4() { return 4; }\nint f5() { return 5; }\n"
         "int f6() { return 6; }\nint f7() { return 7; }\nint f8() { return 8; }\nint f9() { return 9; }\n"
         "int f10() { return 10; }\nint f11() { return 11; }\n"
         "class K2 { }\nclass K3 { }\n"
         "int run() {\n"
         "  int s = 0;\n"
         "  switch (f1()) { case 1: s += f3(); break; default: break; }\n"
         "  try { s += 1; } catch (Exception e) { s += f4(); } finally { s += f5(); }\n"
         "  s += s > 100 ? 0 : f6();\n"
         "  int(int) g = int(int k) { return k + f7(); };\n"
         "  do { s += g(1); } while (s < f8());\n"
         "  foreach (int x in [f10()]) { s += x; }\n"
         "  void(K2) cb = void(K2 k) { };\n"
         "  K3[] ks = [];\n"
         "  if (s < 0) throw new Exception(f9().toString());\n"
         "  return s;\n"
         "}\n"
         "Console.log(run().toString());\n"}},
       {"f11"}},
      // For debug output a class with fields stays, but for its plain methods.
      {{{"/main.zorv",
         "import System;\n"
         "class F { public static int n = 0; public int m() { return 1; } }\n"
         "class H { public int h() { return 2; } }\n"
         "Console.log(\"f\");\n"}},
       {"H", "F.m"},
       UserDeclarationReach::Opts{UserDeclarationReach::Opt::FILE_CLASSES_WITH_FIELDS_STAY}},
  };
  // The walks one by one, and as tasks run last first: the records of a wave join in
  // its order, and a task's walk records nothing that a later task of the same walk
  // recorded before, so any order of the tasks must take out the same.
  const common::TaskRunner lastFirst = [](size_t count, const std::function<void(size_t)>& task) {
    for (size_t i = count; i-- > 0;) task(i);
  };
  for (const common::TaskRunner& runTasks : {common::TaskRunner{}, lastFirst}) {
    for (const auto& c : cases) {
      std::vector<ZorvInputFile> inputs;
      for (const auto& [path, source] : c.files) inputs.push_back({path, source, false});
      auto compiler = ICompiler::create();
      ASSERT_TRUE(compiler->parseAndAnalyse(inputs)) << c.files.front().second;
      const UserDeclarationReach::Statements taken =
          UserDeclarationReach::takeUnreachable(compiler->getPrograms(), inputs.size(), c.options, runTasks);
      std::vector<std::string> names;
      for (const auto& statement : taken) names.push_back(takenName(statement.get()));
      EXPECT_EQ(names, c.taken) << c.files.front().second << (runTasks ? " (as tasks)" : "");
    }
  }
}

}  // namespace
}  // namespace zorv::compiler
