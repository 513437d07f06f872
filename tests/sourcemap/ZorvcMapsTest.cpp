// The maps that "zorvc -d" writes for the end-to-end programs, read back by the
// reader: they write again unchanged, and the positions listed in a program's
// NAME.maps lead to the lines of the program's own source.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sourcemap/SourceMapConsumer.h"
#include "sourcemap/SourceMapGenerator.h"
#include "tests/sourcemap/SourceMapTestUtil.h"
#include "tests/support/ZorvcProcess.h"

namespace zorv::sourcemap {
namespace {

namespace fs = std::filesystem;
using testing::runZorvc;
using testing::TempDir;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<fs::path> programs() {
  std::vector<fs::path> result{fs::path(ZORV_SOURCE_DIR) / "examples" / "hello.zorv"};
  for (const auto& entry : fs::directory_iterator(fs::path(ZORV_SOURCE_DIR) / "tests" / "e2e")) {
    if (entry.path().extension() == ".zorv") result.push_back(entry.path());
  }
  std::sort(result.begin(), result.end());
  return result;
}

// The map that "zorvc -d" writes for the program, compiled in its own folder.
std::string debugMap(const TempDir& dir, const fs::path& program) {
  const fs::path js = dir.path / (program.stem().string() + ".js");
  const auto run = runZorvc(program.parent_path(), {"-d", program.string(), "-o", js.string()});
  EXPECT_EQ(run.code, 0) << program << "\n" << run.out << run.err;
  return read(fs::path(js.string() + ".map"));
}

TEST(ZorvcMapsTest, MapsOfTheEndToEndProgramsReadBackAndWriteAgainUnchanged) {
  TempDir dir;
  const std::vector<fs::path> all = programs();
  ASSERT_GE(all.size(), 10u);
  for (const fs::path& program : all) {
    const std::string map = debugMap(dir, program);
    ASSERT_FALSE(map.empty()) << program;
    const SourceMapConsumer consumer(map);
    EXPECT_EQ(consumer.sourceMapType(), 1) << program;
    EXPECT_EQ(SourceMapGenerator::fromSourceMap(consumer).toString(), map) << program;

    // Every mapping leads into the program's own source, at a line it has.
    const std::string source = fs::canonical(program).string();
    const std::string text = read(program);
    const auto lineCount = std::count(text.begin(), text.end(), '\n');
    consumer.eachMapping(
        [&](const Mapping& m, void*) {
          if (m.source.empty()) return;
          EXPECT_EQ(m.source, source);
          EXPECT_GE(m.original.line, 1) << program;
          EXPECT_LE(m.original.line, lineCount + 1) << program;
        },
        nullptr, SourceMapConsumer::BY_GENERATED);
  }
}

// NAME.maps lines: "GLINE:GCOL OLINE:OCOL NAME" (NAME "-" for none) or
// "GLINE:GCOL none".
TEST(ZorvcMapsTest, ChosenGeneratedPositionsLeadToTheirSourceLines) {
  TempDir dir;
  int checked = 0;
  for (const fs::path& program : programs()) {
    fs::path expectations = program;
    expectations.replace_extension(".maps");
    if (!fs::exists(expectations)) continue;
    const SourceMapConsumer consumer(debugMap(dir, program));
    const std::string source = fs::canonical(program).string();
    std::istringstream lines(read(expectations));
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      const std::string query = line.substr(0, line.find(' '));
      const std::size_t colon = query.find(':');
      const Position generated(std::stoi(query.substr(0, colon)), std::stoi(query.substr(colon + 1)));
      const OriginalPosition found = consumer.originalPositionFor(generated, AT_OR_BEFORE);
      std::string answer = query + " none";
      if (!found.source.empty()) {
        EXPECT_EQ(found.source, source) << line;
        answer = query + " " + std::to_string(found.line) + ":" + std::to_string(found.column) + " " +
                 (found.name.empty() ? "-" : found.name);
      }
      EXPECT_EQ(answer, line) << program;
      ++checked;
    }
  }
  EXPECT_GE(checked, 5);  // at least the lines of hello.maps and unicode.maps
}

// The line (from 1) and column (from 0) where `snippet` first starts in `text`.
Position find(const std::string& text, const std::string& snippet) {
  const std::size_t at = text.find(snippet);
  if (at == std::string::npos) return Position();
  const std::size_t lineStart = text.rfind('\n', at);
  const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
  const std::size_t column = lineStart == std::string::npos ? at : at - lineStart - 1;
  return Position(static_cast<std::int32_t>(line), static_cast<std::int32_t>(column));
}

// Places of the generated program, found by their text, and the statement or
// declaration of the source they come from, found by its text: robust against
// changes of the output elsewhere in the program.
TEST(ZorvcMapsTest, GeneratedStatementsLeadToTheirSourceStatements) {
  struct Case {
    const char* program;
    const char* generated;
    const char* source;
    const char* name;
  };
  const Case cases[] = {
      {"functions", "function square(", "int square(int x)", ""},
      {"functions", "return(x*x|0)", "return x * x", ""},
      {"functions", "if(n<=1)", "if (n <= 1)", ""},
      {"functions", "factorial(n-1)", "factorial(n - 1)", "factorial"},
      {"functions", "say(greet(", "say(greet(", "say"},
      {"functions", "\"text\",1.5", "\"text\", 1.5", ""},
      {"classes", "say=typeof", "say = typeof", "say"},
      {"classes", "this.legs=legs", "this.legs = legs", ""},
      {"classes", "return(\"Animalia\")", "return \"Animalia\"", ""},
      {"classes", "function Dog(", "Dog(string name)", ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const fs::path program = fs::path(ZORV_SOURCE_DIR) / "tests" / "e2e" / (std::string(c.program) + ".zorv");
    const SourceMapConsumer consumer(debugMap(dir, program));
    const Position generated = find(read(dir.path / (std::string(c.program) + ".js")), c.generated);
    const Position original = find(read(program), c.source);
    ASSERT_GE(generated.line, 1) << c.generated;
    ASSERT_GE(original.line, 1) << c.source;
    const OriginalPosition found = consumer.originalPositionFor(generated, AT_OR_BEFORE);
    EXPECT_EQ(found.source, fs::canonical(program).string()) << c.generated;
    EXPECT_EQ(found.line, original.line) << c.generated;
    EXPECT_EQ(found.column, original.column) << c.generated;
    EXPECT_EQ(found.name, c.name) << c.generated;
  }
}

}  // namespace
}  // namespace zorv::sourcemap
