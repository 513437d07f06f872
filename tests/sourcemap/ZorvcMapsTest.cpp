// The maps that "zorvc -d" writes for the end-to-end programs, read back by the
// reader: they write again unchanged, and the positions listed in a program's
// NAME.maps lead to the lines of the program's own source.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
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
using testing::readFile;
using testing::runZorvc;
using testing::TempDir;
using testing::writeFile;

std::vector<fs::path> programs() {
  std::vector<fs::path> result{fs::path(ZORV_SOURCE_DIR) / "examples" / "hello.zorv"};
  for (const auto& entry : fs::directory_iterator(fs::path(ZORV_SOURCE_DIR) / "tests" / "e2e")) {
    if (entry.path().extension() == ".zorv") result.push_back(entry.path());
  }
  std::sort(result.begin(), result.end());
  return result;
}

// The source files of a program: NAME.zorv, then the files of its NAME.d folder.
std::vector<fs::path> filesOf(const fs::path& program) {
  std::vector<fs::path> files;
  fs::path more = program;
  more.replace_extension(".d");
  if (fs::is_directory(more)) {
    for (const auto& entry : fs::directory_iterator(more)) {
      if (entry.path().extension() == ".zorv") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  files.insert(files.begin(), program);
  return files;
}

// The map that "zorvc -d" writes for the program, compiled in its own folder.
std::string debugMap(const TempDir& dir, const fs::path& program) {
  const fs::path js = dir.path / (program.stem().string() + ".js");
  std::vector<std::string> args{"-d"};
  for (const fs::path& file : filesOf(program)) args.push_back(file.string());
  args.insert(args.end(), {"-o", js.string()});
  const auto run = runZorvc(program.parent_path(), args);
  EXPECT_EQ(run.code, 0) << program << "\n" << run.out << run.err;
  return readFile(fs::path(js.string() + ".map"));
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

    // Every mapping leads into one of the program's own sources, at a line it has.
    std::map<std::string, long> lineCounts;
    for (const fs::path& file : filesOf(program)) {
      const std::string text = readFile(file);
      lineCounts[fs::canonical(file).string()] = std::count(text.begin(), text.end(), '\n');
    }
    consumer.eachMapping(
        [&](const Mapping& m, void*) {
          if (m.source.empty()) return;
          const auto found = lineCounts.find(m.source);
          ASSERT_NE(found, lineCounts.end()) << program << ": " << m.source;
          EXPECT_GE(m.original.line, 1) << program;
          EXPECT_LE(m.original.line, found->second + 1) << program;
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
    std::istringstream lines(readFile(expectations));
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
  // file: the source file of the program, in tests/e2e, that `source` is in.
  struct Case {
    const char* program;
    const char* generated;
    const char* file;
    const char* source;
    const char* name;
  };
  const Case cases[] = {
      {"functions", "function square(", "functions.zorv", "int square(int x)", ""},
      {"functions", "return(Math.imul(x,x))", "functions.zorv", "return x * x", ""},
      {"functions", "if(n<=1)", "functions.zorv", "if (n <= 1)", ""},
      {"functions", "factorial(n-1)", "functions.zorv", "factorial(n - 1)", "factorial"},
      {"functions", "say(greet(", "functions.zorv", "say(greet(", "say"},
      {"functions", "\"text\",1.5", "functions.zorv", "\"text\", 1.5", ""},
      {"classes", "say=typeof", "classes.zorv", "say = typeof", "say"},
      {"classes", "this.legs=legs", "classes.zorv", "this.legs = legs", ""},
      {"classes", "return(\"Animalia\")", "classes.zorv", "return \"Animalia\"", ""},
      {"classes", "function Dog(", "classes.zorv", "Dog(string name)", ""},
      {"inheritance", "return(Math.imul(this.w,this.h))", "inheritance.zorv", "return w * h", ""},
      {"inheritance", "Shape.call(this,\"rect\")", "inheritance.zorv", "super(\"rect\")", ""},
      {"inheritance", "Rect.call(this,s,s)", "inheritance.zorv", "super(s, s)", ""},
      {"inheritance", "this.name=\"square\"", "inheritance.zorv", "name = \"square\"", ""},
      {"inheritance", ".call(this)+'')", "inheritance.zorv", "super.describe()", ""},
      {"exceptions", "throw(new NotFound(\"file\"))", "exceptions.zorv", "throw new NotFound(\"file\")", ""},
      {"exceptions", "AppError.call(this,\"missing \"", "exceptions.zorv", "super(\"missing \" + what)", ""},
      {"exceptions", "throw(raw)", "exceptions.zorv", "throw raw", ""},
      {"switch_labels", "continue outer", "switch_labels.zorv", "continue outer", ""},
      {"switch_labels", "break outer", "switch_labels.zorv", "break outer", ""},
      {"switch_labels", "break block", "switch_labels.zorv", "break block", ""},
      {"switch_labels", "case 10:", "switch_labels.zorv", "case 10:", ""},
      // A program of several files: each generated place leads into its own file.
      {"modules", "new Geometry.Point(3,4)", "modules.zorv", "new Point(3, 4)", ""},
      {"modules", "shout(\"hi\")", "modules.zorv", "shout(\"hi\")", "shout"},
      {"modules", "return(this.x+this.y|0)", "modules.d/geometry.zorv", "return x + y", ""},
      {"modules", "return(new Geometry.Point(0,0))", "modules.d/geometry.zorv", "return new Point(0, 0)", ""},
      {"modules", "return(s+'!')", "modules.d/util.zorv", "return s + \"!\"", ""},
  };
  TempDir dir;
  const fs::path e2e = fs::path(ZORV_SOURCE_DIR) / "tests" / "e2e";
  for (const Case& c : cases) {
    const fs::path program = e2e / (std::string(c.program) + ".zorv");
    const SourceMapConsumer consumer(debugMap(dir, program));
    const std::string js = readFile(dir.path / (std::string(c.program) + ".js"));
    const Position generated = find(js, c.generated);
    const Position original = find(readFile(e2e / c.file), c.source);
    ASSERT_GE(generated.line, 1) << c.generated;
    ASSERT_GE(original.line, 1) << c.source;
    const OriginalPosition found = consumer.originalPositionFor(generated, AT_OR_BEFORE);
    EXPECT_EQ(found.source, fs::canonical(e2e / c.file).string()) << c.generated;
    EXPECT_EQ(found.line, original.line) << c.generated;
    EXPECT_EQ(found.column, original.column) << c.generated;
    EXPECT_EQ(found.name, c.name) << c.generated;
  }
}

// A class of a module written with the module's name, and by its short name after
// the import: each generated part leads to its own source part, and the end of the
// class name carries the name, as the end of every name does.
TEST(ZorvcMapsTest, QualifiedClassNamesLeadToTheirParts) {
  TempDir dir;
  const std::string main =
      "import Geometry;\nGeometry.Point p = new Geometry.Point(1, 2);\nPoint q = new Point(3, 4);\np.x = q.x;\n";
  writeFile(dir.path / "main.zorv", main);
  writeFile(dir.path / "geometry.zorv",
            "module Geometry {\n  public class Point {\n    public int x;\n"
            "    public Point(int x, int y) { this.x = x; }\n  }\n}\n");
  const auto run = runZorvc(dir.path, {"-d", "main.zorv", "geometry.zorv", "-o", "out.js"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const SourceMapConsumer consumer(readFile(dir.path / "out.js.map"));
  const std::string js = readFile(dir.path / "out.js");
  const struct {
    const char* generated;
    const char* source;
    const char* name;
  } cases[] = {
      {"new Geometry.Point(1,2)", "new Geometry.Point(1, 2)", ""},
      {"Geometry.Point(1,2)", "Geometry.Point(1, 2)", "Geometry"},
      {".Point(1,2)", ".Point(1, 2)", "Geometry"},
      {"Point(1,2)", "Point(1, 2)", "Point"},
      {"(1,2)", "(1, 2)", "Point"},
      {"Geometry.Point(3,4)", "Point(3, 4)", "Point"},
      {"(3,4)", "(3, 4)", "Point"},
  };
  for (const auto& c : cases) {
    const Position generated = find(js, c.generated);
    const Position original = find(main, c.source);
    ASSERT_GE(generated.line, 1) << c.generated << "\n" << js;
    const OriginalPosition found = consumer.originalPositionFor(generated, AT_OR_BEFORE);
    EXPECT_EQ(found.source, fs::canonical(dir.path / "main.zorv").string()) << c.generated;
    EXPECT_EQ(found.line, original.line) << c.generated;
    EXPECT_EQ(found.column, original.column) << c.generated;
    EXPECT_EQ(found.name, c.name) << c.generated;
  }
}

}  // namespace
}  // namespace zorv::sourcemap
