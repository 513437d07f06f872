#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "common/InternalError.h"
#include "compiler/driver/Compiler.h"
#include "compiler/driver/Driver.h"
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
