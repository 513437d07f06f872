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
#include "support/TaskRunners.h"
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

// Per identifier of the programs: its name, what its scope finds under it and what it
// refers to.
std::vector<std::string> resolvedNames(const link::Programs& programs) {
  std::vector<std::string> names;
  for (const auto& program : programs) {
    for (parser::Node* node : testing::allNodes(program.get())) {
      auto* id = parser::dyn_cast<parser::Identifier>(node);
      if (id == nullptr) continue;
      const auto scope = id->scope.lock();
      const auto found = scope ? scope->lookupSymbol(id->name, {}) : nullptr;
      const auto& refers = global_annotation::getSymbolOfDecl(static_cast<const parser::Named*>(id));
      names.push_back(id->name.str() + " " + (found ? found->fqn : "-") + " " + (refers ? refers->fqn : "-"));
    }
  }
  return names;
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
    std::vector<size_t> tasks;  // per run of the runner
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
        outcome.tasks.push_back(count);
        for (size_t i = count; i-- > 0;) task(i);
      };
    }
    link::LinkedProgram linked = link::linkProgram(programs, log, options);
    outcome.names = resolvedNames(programs);
    outcome.errors = codes(log);
    for (const auto& entry : log.getWarnings()) outcome.warnings += std::to_string(entry.id) + " ";
    return outcome;
  };
  Outcome plain = linkWith(false);
  Outcome ahead = linkWith(true);
  // One task per program with classes for their bases, then one per program for the
  // open names, then one per program for the classes of the methods.
  EXPECT_EQ(ahead.tasks, (std::vector<size_t>{3, sources.size(), sources.size()}));
  EXPECT_NE(plain.errors, "");
  EXPECT_FALSE(plain.names.empty());
  plain.tasks = ahead.tasks;
  EXPECT_EQ(ahead, plain);
}

// Every diagnostic of the list with its code, message and the lines and columns of its
// locations, in log order.
template <class Entries>
std::vector<std::string> located(const Entries& entries) {
  std::vector<std::string> lines;
  for (const auto& entry : entries) {
    std::string line = std::to_string(entry.id) + " " + entry.message;
    for (const auto& location : entry.locations) {
      line += " @" + (location.path ? *location.path : std::string("?")) + ":" + std::to_string(location.start.line) +
              ":" + std::to_string(location.start.column);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// What linking the programs with the options resolves and reports: the names of the
// user programs' identifiers and the diagnostics with their locations. `more` adds to
// the outcome while the link's record lives.
struct LinkOutcome {
  std::vector<std::string> names;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::vector<std::string> methodClasses;  // per method: its name and its class's fqn
  bool operator==(const LinkOutcome&) const = default;
};

LinkOutcome linkOutcome(link::Programs& programs, const link::Options& options,
                        const std::function<void(LinkOutcome&)>& more = {}) {
  ErrorLog log;
  const link::LinkedProgram linked = link::linkProgram(programs, log, options);
  LinkOutcome outcome;
  outcome.names = resolvedNames(programs);
  outcome.errors = located(log.getErrors());
  outcome.warnings = located(log.getWarnings());
  if (more) more(outcome);
  return outcome;
}

// One large program's names are shared out over several tasks (a task takes a few
// thousand of them), and the library's names are looked up ahead too. Some names are
// found by their own scopes, some only once an earlier name of the same program or
// the import of an earlier program entered them into an import scope, some are in
// conflict or missing. Whatever the runner (the tasks in reverse order, on 2 or on 8
// threads), every name of every program refers to what it refers to without one, and
// the diagnostics are the same, in the same order.
TEST(LinkProgram, LargeProgramAndLibraryLookedUpAheadInRuns) {
  std::string large = "import A;\nimport B;\n";
  for (int i = 0; i < 700; ++i) {
    const std::string n = std::to_string(i);
    large += "K k" + n + " = new K();\nint f" + n + "(int L) { return L + g() + n(); }\nL own" + n + ";\n";
    if (i % 100 == 0) large += "Shared s" + n + ";\nMissing m" + n + ";\nA.K dotted" + n + ";\n";
  }
  large += "class L { }\n";
  const std::vector<std::string> sources = {
      "module A { public class K { } public class Shared { } public int n() { return 1; } public int g() { return 2; } "
      "}",
      large, "module B { public class Shared { } public class L { } }", "import A;\nK early;\nint n2 = n();\n"};
  using Outcome = LinkOutcome;
  std::vector<size_t> tasks;  // per run of the runner
  const auto linkWith = [&](const common::TaskRunner& runTasks) {
    link::Programs programs = parseAll(sources, true);
    link::Options options;
    options.requireMainFile = false;
    options.firstLibraryProgram = sources.size();
    options.runTasks = runTasks;
    return linkOutcome(programs, options);
  };
  const Outcome plain = linkWith({});
  ASSERT_GE(plain.errors.size(), 14u);  // a conflict and a missing name every hundred blocks
  const auto inReverse = [&](size_t count, const std::function<void(size_t)>& task) {
    tasks.push_back(count);
    for (size_t i = count; i-- > 0;) task(i);
  };
  EXPECT_EQ(linkWith(inReverse), plain) << "in reverse";
  // The open names are looked up after the bases: the large program's names take two
  // tasks, each other program one. The classes of the methods are recorded last, one
  // task per program.
  ASSERT_EQ(tasks.size(), 3u);
  EXPECT_EQ(tasks[1], parseAll(sources, true).size() + 1);
  EXPECT_EQ(tasks[2], parseAll(sources, true).size());
  EXPECT_EQ(linkWith(testing::runnerOnThreads(2)), plain) << "2 threads";
  EXPECT_EQ(linkWith(testing::runnerOnThreads(8)), plain) << "8 threads";
}

// Names inside modules: those their own scopes do not find are looked up with the
// module around them as well as the imports, and that module is found ahead on the
// tasks. Whether the name is found in another file's part of the same module, through
// an import, in a nested module, in conflict or not at all, it resolves and is reported
// as without a runner; so are the methods' classes, recorded on the tasks.
TEST(LinkProgram, NamesInModulesLookedUpAheadResolveAsWithoutTheRunner) {
  const struct {
    const char* name;
    std::vector<std::string> sources;
  } cases[] = {
      {"another part of the module", {"module M { public class T { } }", "module M { class C { void f() { T t; } } }"}},
      {"import inside a module",
       {"module A { public class K { } }", "import A;\nmodule M { class C { K k; void f() { K other; } } }"}},
      {"nested module",
       {"module M.N { public class T { } }", "module M.N { class C { void f() { T t; Missing m; } } }",
        "module M { class D { N.T t; } }"}},
      {"conflict and missing name in a module",
       {"module A { public class S { } }", "module B { public class S { } }",
        "import A;\nimport B;\nmodule M { class C { S s; Gone g; int f(int x) { return x; } } }"}},
  };
  using Outcome = LinkOutcome;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto linkWith = [&](const common::TaskRunner& runTasks) {
      link::Programs programs = parseAll(c.sources, false);
      link::Options options;
      options.stdLib = false;
      options.requireMainFile = false;
      options.runTasks = runTasks;
      return linkOutcome(programs, options, [&](Outcome& outcome) {
        for (const auto& program : programs) {
          for (parser::Node* node : testing::allNodes(program.get())) {
            auto* function = parser::dyn_cast<parser::FunctionDeclaration>(node);
            if (function == nullptr || !function->id) continue;
            const auto* owner = global_annotation::getStructSymbol(function);
            outcome.methodClasses.push_back(function->id->name.str() + " " +
                                            (owner != nullptr && *owner ? (*owner)->fqn : "-"));
          }
        }
      });
    };
    const Outcome plain = linkWith({});
    EXPECT_FALSE(plain.names.empty());
    EXPECT_FALSE(plain.methodClasses.empty());
    EXPECT_EQ(linkWith(testing::runnerOnThreads(4)), plain);
    const auto inReverse = [](size_t count, const std::function<void(size_t)>& task) {
      for (size_t i = count; i-- > 0;) task(i);
    };
    EXPECT_EQ(linkWith(inReverse), plain);
  }
}

}  // namespace
}  // namespace zorv::compiler
