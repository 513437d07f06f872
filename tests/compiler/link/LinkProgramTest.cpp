#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/Link.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/stdlib/StdLib.h"
#include "parser/Parser.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {
namespace {

// Files "f0.zorv", "f1.zorv", ... then, with the library, its programs.
link::Programs parseAll(const std::vector<std::string>& sources, bool withStdLib) {
  link::Programs programs;
  for (size_t i = 0; i < sources.size(); ++i) {
    programs.push_back(parser::parse(sources[i], "f" + std::to_string(i) + ".zorv", {}));
  }
  if (withStdLib) {
    for (auto& program : Loader::StdLib::getBuiltInAsts()) programs.push_back(std::move(program));
  }
  return programs;
}

std::string codes(const ErrorLog& log) {
  std::string text;
  for (const auto& entry : log.getErrors()) text += (text.empty() ? "" : " ") + std::to_string(entry.id);
  return text;
}

// The record holds what the later phases need: the classifier with the main program,
// the finder, the names the generator keeps at file scope (externals without
// initialiser, at file level and in modules at any depth) and the names it avoids.
// The diagnostics come in stage order: classification, cross-file checks, linker.
TEST(LinkProgram, RecordAndDiagnosticsOfTheStage) {
  const struct {
    const char* name;
    std::vector<std::string> sources;
    bool requireMainFile;
    int main;  // index of the main program, -1 for none
    std::set<std::string> externalNames;
    const char* reservedName;
    const char* errors;
  } cases[] = {
      {"main and a module",
       {"import M;\nexternal ext;\nint used = M.n();",
        "module M { external inner;\nexternal set = 1;\npublic int n() { return 1; } }"},
       false,
       0,
       {"ext", "inner"},
       "used",
       ""},
      {"modules at depth", {"int x = 1;", "module A { module B { external deep; } }"}, false, 0, {"deep"}, "x", ""},
      {"no main file, then a member defined twice",
       {"module M { public class K { } }", "module M { public class K { } }"},
       true,
       -1,
       {},
       "K",
       "301 107"},
  };
  for (const auto& c : cases) {
    link::Programs programs = parseAll(c.sources, false);
    ErrorLog log;
    link::Options options;
    options.stdLib = false;
    options.requireMainFile = c.requireMainFile;
    link::LinkedProgram linked = link::linkProgram(programs, log, options);
    ASSERT_NE(linked.finder, nullptr) << c.name;
    ASSERT_NE(linked.fileTypes, nullptr) << c.name;
    EXPECT_FALSE(linked.finder->isStdLibUsed()) << c.name;
    const auto main = linked.fileTypes->getMainProgram();
    EXPECT_EQ(main ? *main : nullptr, c.main < 0 ? nullptr : programs[c.main].get()) << c.name;
    EXPECT_EQ(std::set<std::string>(linked.externalNames.begin(), linked.externalNames.end()), c.externalNames)
        << c.name;
    EXPECT_TRUE(linked.reservedNames.contains(c.reservedName)) << c.name;
    EXPECT_EQ(codes(log), c.errors) << c.name;
    EXPECT_TRUE(linked.uncheckedLibrary.empty()) << c.name;
  }
}

// Without programs nothing is made. With the library, leaving out the unreachable
// library moves those programs from the list into the record, order kept; otherwise
// every program stays.
TEST(LinkProgram, NothingWithoutProgramsAndTheUncheckedLibraryOnRequest) {
  {
    link::Programs none;
    ErrorLog log;
    link::LinkedProgram linked = link::linkProgram(none, log, {});
    EXPECT_EQ(linked.finder, nullptr);
    EXPECT_EQ(linked.fileTypes, nullptr);
    EXPECT_TRUE(log.getErrors().empty());
  }
  for (bool leaveOut : {false, true}) {
    link::Programs programs = parseAll({"int x = 1;"}, true);
    const size_t all = programs.size();
    ErrorLog log;
    link::Options options;
    options.firstLibraryProgram = 1;
    options.leaveOutUnreachableLibrary = leaveOut;
    link::LinkedProgram linked = link::linkProgram(programs, log, options);
    EXPECT_TRUE(linked.finder->isStdLibUsed());
    EXPECT_EQ(codes(log), "") << leaveOut;
    EXPECT_EQ(programs.size() + linked.uncheckedLibrary.size(), all) << leaveOut;
    EXPECT_EQ(linked.uncheckedLibrary.empty(), !leaveOut);
    EXPECT_EQ(*programs.front()->path, "f0.zorv");
  }
}

}  // namespace
}  // namespace zorv::compiler
