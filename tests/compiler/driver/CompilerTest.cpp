#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <string>

#include "common/InternalError.h"
#include "compiler/driver/Compiler.h"
#include "compiler/driver/Driver.h"
#include "compiler/driver/JsExecutor.h"
#include "compiler/services/GlobalSymbolFinder.h"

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

std::string chain(const std::string& first, const std::string& link, size_t links) {
  std::string out = first;
  out.reserve(first.size() + link.size() * links);
  for (size_t i = 0; i < links; ++i) out += link;
  return out;
}

// Chains of 50,000 operators or calls, as generated programs write them, compile in
// time linear in their length, on the stack that compile gives the phases, and run.
// No phase may walk up or copy the chain at each of its links: those that did took
// about a minute for one of these chains; the bound leaves room for sanitized builds
// on a loaded machine.
TEST(Compiler, LongChainsCompileInLinearTime) {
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
    EXPECT_LT(took.count(), 60.0) << c.name;
    ASSERT_TRUE(result.first.getErrors().empty()) << c.name << ": " << result.first.getErrors()[0].message;
    if (c.printed == nullptr) continue;
    std::ostringstream out;
    std::ostringstream err;
    const JsRunResult run = runJavaScript(javaScript, out, err);
    EXPECT_EQ(run.status, JsRunResult::Status::SUCCEEDED) << c.name << ": " << run.errorText;
    EXPECT_EQ(out.str(), std::string(c.printed) + "\n") << c.name;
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
      {"internal error", []() -> int { common::internalerror(8); }, 1, nullptr},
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
