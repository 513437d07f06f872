#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/Link.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/stdlib/StdLib.h"
#include "parser/Parser.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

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

// With a task runner the open names of the user programs are looked up in their own
// scopes ahead, whatever order the tasks take; the names then resolve as without it: a
// name met again after its import was entered finds the import scope, a declared name
// shadows an import, conflicts and missing names are reported alike.
TEST(LinkProgram, NamesLookedUpAheadResolveAsWithoutTheRunner) {
  const std::vector<std::string> sources = {
      "import A;\nimport B;\nK k = new K();\nK again = new K();\nint f(int L) { return L + g(); }\nShared s;\n"
      "A.K dotted;\nMissing m;\nint N = A.n();\n",
      "module A { public class K { } public class Shared { } public int n() { return 1; } public int g() { return 2; } "
      "}",
      "module B { public class Shared { } public class L { } }", "import A;\nimport B;\nK k2;\nclass L { }\nL own;\n"};
  struct Outcome {
    std::vector<std::string> names;  // per identifier of a user program: what its scope finds, and what it refers to
    std::string errors;
    std::string warnings;
    size_t tasks = 0;
    bool operator==(const Outcome&) const = default;
  };
  const auto linkWith = [&](bool ahead) {
    link::Programs programs = parseAll(sources, false);
    ErrorLog log;
    link::Options options;
    options.stdLib = false;
    options.requireMainFile = false;
    Outcome outcome;
    if (ahead) {
      options.runTasks = [&](size_t count, const std::function<void(size_t)>& task) {
        outcome.tasks += count;
        for (size_t i = count; i-- > 0;) task(i);
      };
    }
    link::LinkedProgram linked = link::linkProgram(programs, log, options);
    for (const auto& program : programs) {
      for (parser::Node* node : testing::allNodes(program.get())) {
        auto* id = parser::dyn_cast<parser::Identifier>(node);
        if (id == nullptr) continue;
        const auto scope = id->scope.lock();
        const auto found = scope ? scope->lookupSymbol(id->name, {}) : nullptr;
        const auto& refers = global_annotation::getSymbolOfDecl(static_cast<const parser::Named*>(id));
        outcome.names.push_back(id->name.str() + " " + (found ? found->fqn : "-") + " " + (refers ? refers->fqn : "-"));
      }
    }
    outcome.errors = codes(log);
    for (const auto& entry : log.getWarnings()) outcome.warnings += std::to_string(entry.id) + " ";
    return outcome;
  };
  Outcome plain = linkWith(false);
  Outcome ahead = linkWith(true);
  EXPECT_EQ(ahead.tasks, sources.size());
  EXPECT_NE(plain.errors, "");
  EXPECT_FALSE(plain.names.empty());
  plain.tasks = ahead.tasks;
  EXPECT_EQ(ahead, plain);
}

}  // namespace
}  // namespace zorv::compiler
