/*
 * Parses small sources, has them classified by kind and checks the kinds, the chosen main program
 * and the errors logged. The helper classify keeps programs, classification and log together, and
 * codes shortens a log to text that a table can hold. A file with code is preferred as the main
 * program, then the first one with an initialised external, then the first empty one. Module files
 * are never chosen.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/InternalError.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/FileTypes.h"
#include "parser/Parser.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {
namespace {

using Type = IFileTypes::Type;

// Kinds are asked for by the address of a program, so the programs must live as long as the
// classification. They are declared first and hence destroyed last.
struct Classified {
  std::vector<std::unique_ptr<parser::Program>> programs;
  std::unique_ptr<IFileTypes> types;
  ErrorLog log;
};

// Files "f0.zorv", "f1.zorv", ... classified in order.
std::unique_ptr<Classified> classify(const std::vector<std::string>& sources, bool mainFileOptional = false) {
  auto result = std::make_unique<Classified>();
  for (size_t i = 0; i < sources.size(); ++i) {
    result->programs.push_back(parser::parse(sources[i], "f" + std::to_string(i) + ".zorv", {}));
  }
  IFileTypes::Options options;
  if (mainFileOptional) options.set(IFileTypes::Option::MAIN_FILE_OPTIONAL);
  result->types = IFileTypes::create(options);
  // The classification has to run before any kind or main program is asked for.
  result->types->classify(result->log, result->programs);
  return result;
}

std::string codes(const ErrorLog& log) {
  std::string text;
  for (const auto& entry : log.getErrors()) {
    // An error with id 302 and two locations becomes "302@2"; several errors are separated by a
    // space, and an empty log gives an empty text.
    text += (text.empty() ? "" : " ") + std::to_string(entry.id) + "@" + std::to_string(entry.locations.size());
  }
  return text;
}

// One module declaration makes the whole file a module file, even after other statements.
// Initialised externals change the kind only while no ordinary code is present: "external a = 1;"
// followed by "int x;" is MAIN. With two MAIN files the first is still chosen, and error 302
// points at both.
TEST(FileTypes, KindsAndMainProgram) {
  struct Case {
    const char* name;
    std::vector<std::string> sources;
    std::vector<Type> kinds;
    int main;            // index of the main program, -1 for none
    const char* errors;  // code@number of locations
  } cases[] = {
      {"imports only, beside modules", {"import M;\n;", "module M { }"}, {Type::EMPTY, Type::MODULE}, 0, ""},
      {"external without and with initialiser",
       {"external a;", "external b = 1;"},
       {Type::EMPTY, Type::INIT_EXTERNAL_DECL},
       1,
       ""},
      {"module declaration after statements",
       {"int x = 1;\nmodule M { }", "external b;"},
       {Type::MODULE, Type::EMPTY},
       1,
       ""},
      {"module declaration under modifiers", {"public module M { }", "int x;"}, {Type::MODULE, Type::MAIN}, 1, ""},
      {"code after an initialised external",
       {"external a = 1;\nint x;", "external b = 1;"},
       {Type::MAIN, Type::INIT_EXTERNAL_DECL},
       0,
       ""},
      {"initialised external after code stays main", {"int x;\nexternal a = 1;"}, {Type::MAIN}, 0, ""},
      {"two initialised externals: the first, silently",
       {"module M { }", "external a = 1;", "external b = 1;"},
       {Type::MODULE, Type::INIT_EXTERNAL_DECL, Type::INIT_EXTERNAL_DECL},
       1,
       ""},
      {"two main files and an initialised external",
       {"external a = 1;", "int x;", "int y;"},
       {Type::INIT_EXTERNAL_DECL, Type::MAIN, Type::MAIN},
       1,
       "302@2"},
      {"only the first empty file counts",
       {";", "import M;", "module M { }"},
       {Type::EMPTY, Type::EMPTY, Type::MODULE},
       0,
       ""},
      {"only module files", {"module M { }", "module N { }"}, {Type::MODULE, Type::MODULE}, -1, "301@0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = classify(c.sources);
    for (size_t i = 0; i < c.kinds.size(); ++i)
      EXPECT_EQ(result->types->getType(result->programs[i].get()), c.kinds[i]) << i;
    const auto main = result->types->getMainProgram();
    if (c.main < 0) {
      EXPECT_FALSE(main.has_value());
    } else {
      // Stops the test here if there is no main program, since the next line dereferences the
      // optional.
      ASSERT_TRUE(main.has_value());
      EXPECT_EQ(*main, result->programs[static_cast<size_t>(c.main)].get());
    }
    for (size_t i = 0; i < result->programs.size(); ++i) {
      // The index is cast to a signed number so that -1 matches no file; in the case with only
      // module files, each program must then answer false.
      EXPECT_EQ(result->types->isMainProgram(result->programs[i].get()), static_cast<int>(i) == c.main);
    }
    EXPECT_EQ(codes(result->log), c.errors);
  }
}

TEST(FileTypes, AMissingMainFileIsReportedUnlessOptional) {
  // The temporary result lives until the end of the full expression, so the log can be read from
  // it directly.
  EXPECT_EQ(codes(classify({"module M { }"}, true)->log), "");
  EXPECT_EQ(codes(classify({"module M { }"}, false)->log), "301@0");
  // Optional only when missing: two main files are reported all the same.
  EXPECT_EQ(codes(classify({"int a;", "int b;"}, true)->log), "302@2");
}

TEST(FileTypes, UnknownProgramsAndStatementsAllowedInModuleFiles) {
  auto result = classify({"module M { }\nimport M;\n;\nexternal e;\nint x;\npublic module N { }"});
  auto other = parser::parse("int y;", "other.zorv", {});
  // A program that was not classified is an internal error when its kind is asked for, but simply
  // not the main program in the check below.
  EXPECT_THROW(result->types->getType(other.get()), common::InternalError);
  EXPECT_FALSE(result->types->isMainProgram(other.get()));
  std::vector<bool> allowed;
  for (const auto& statement : result->programs[0]->body)
    allowed.push_back(result->types->isAllowedInModuleFile(statement.get()));
  // Of the six statements only the fifth, "int x;", is refused. The last one shows that a module
  // declaration is recognised beneath its modifier.
  EXPECT_EQ(allowed, (std::vector<bool>{true, true, true, true, false, true}));
}

TEST(FileTypes, KindNames) {
  std::ostringstream out;
  // The value 4 is none of the named kinds; printing it must give the fallback text.
  out << Type::MODULE << ' ' << Type::MAIN << ' ' << Type::INIT_EXTERNAL_DECL << ' ' << Type::EMPTY << ' '
      << static_cast<Type>(4);
  EXPECT_EQ(out.str(), "MODULE MAIN INIT_EXTERNAL_DECL EMPTY <ERROR>");
}

}  // namespace
}  // namespace zorv::compiler
