// Compiles every cases/*.zorv file as t.zorv with the built zorvc, in a fresh
// directory, and compares the standard output byte for byte and the exit code.
//
// The expected diagnostics are comment lines of the case file:
//   // expect: 5040 @2:7 {v}
//   // expect: 5053 @11:33 +11:8
//   // expect: W0013 @3:9
// A code (a warning with "W") at a line and column of t.zorv, further locations
// with "+", then the values of the code's placeholders in the order they first
// appear in its message (a message with one placeholder takes the whole text
// between the braces; several are separated by ", "). Warnings print first,
// then errors, each in the order written; the summary and the exit code follow
// from the counts, and a run without errors leaves the output file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/ZorvcProcess.h"
#include "common/ErrorLog.h"
#include "common/ErrorMessages.h"

namespace fs = std::filesystem;

namespace {

using zorv::testing::readFile;

// The console style's escape sequences as zorvc writes them.
const std::string BANNER = "\033[1m\033[37mCompiling:\033[0m ";
const std::string INDENT = "           -> ";
const std::string RED_ERROR_TAG = "\033[31m[  ERROR  ]\033[0m";
const std::string YELLOW_WARNING_TAG = "\033[33m[ WARNING ]\033[0m";

std::string summary(size_t errors, size_t warnings) {
  auto count = [](size_t n, const char* nonZeroColor) {
    return std::string(n == 0 ? "\033[32m" : nonZeroColor) + std::to_string(n) + "\033[0m";
  };
  return std::string("\033[37m") + (errors == 0 ? "\033[42m OK " : "\033[41m  FAILED   ") + "\033[0m (" +
         count(errors, "\033[31m") + ") errors and (" + count(warnings, "\033[33m") + ") warnings\n";
}

// The placeholder names of a template, each once, in order of first appearance.
std::vector<std::string> placeholders(const std::string& text) {
  std::vector<std::string> names;
  static const std::regex placeholder("@([A-Za-z0-9_]+)");
  for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it) {
    const std::string name = (*it)[1];
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

struct Expectation {
  bool warning = false;
  std::string line;  // the printed line(s), newline included
};

// One "// expect:" line as zorvc prints it.
Expectation expand(const std::string& written) {
  static const std::regex form(R"(^(W?)(\d{4}) @(\d+):(\d+)((?: \+\d+:\d+)*)(?: \{(.*)\})?\s*$)");
  std::smatch match;
  if (!std::regex_match(written, match, form)) throw std::invalid_argument("bad expectation: " + written);
  Expectation result;
  result.warning = match[1] == "W";
  const uint32_t code = static_cast<uint32_t>(std::stoul(match[2]));
  const auto& table = result.warning ? zorv::compiler::warningMessages() : zorv::compiler::errorMessages();
  const std::vector<std::string> names = placeholders(table.at(code));
  std::vector<std::string> values;
  if (match[6].matched) {
    const std::string text = match[6];
    if (names.size() == 1) {
      values.push_back(text);
    } else {
      size_t from = 0;
      for (size_t at = text.find(", "); at != std::string::npos; at = text.find(", ", from)) {
        values.push_back(text.substr(from, at - from));
        from = at + 2;
      }
      values.push_back(text.substr(from));
    }
  }
  if (values.size() != names.size()) throw std::invalid_argument("wrong number of values: " + written);
  zorv::compiler::ErrorLog::Params params;
  for (size_t i = 0; i < names.size(); ++i) params[names[i]] = values[i];

  std::ostringstream codeText;
  codeText << (result.warning ? " ZORVW" : " ZORVE") << std::string(match[2]);
  const std::string tag = result.warning ? "[ WARNING ]" : "[  ERROR  ]";
  const std::string head =
      codeText.str() + ": " + zorv::compiler::ErrorLog::createErrMsg(code, table, params);
  const std::string indent(tag.size() + head.size(), ' ');
  std::string text = (result.warning ? YELLOW_WARNING_TAG : RED_ERROR_TAG) + head;
  text += " at line " + std::string(match[3]) + " char " + std::string(match[4]) + " at t.zorv";
  static const std::regex further(R"(\+(\d+):(\d+))");
  const std::string rest = match[5];
  for (std::sregex_iterator it(rest.begin(), rest.end(), further), end; it != end; ++it) {
    text += "\n" + indent + " at line " + std::string((*it)[1]) + " char " + std::string((*it)[2]) + " at t.zorv";
  }
  result.line = text + "\n";
  return result;
}

// What zorvc prints for the case file's expectations, and its exit code.
std::pair<std::string, int> expectedRun(const std::string& source, const fs::path& dir) {
  std::vector<std::string> warnings, errors;
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("// expect: ");
    if (at == std::string::npos) continue;
    Expectation e = expand(line.substr(at + 11));
    (e.warning ? warnings : errors).push_back(e.line);
  }
  std::string out = BANNER + (dir / "t.zorv").string() + "\n" + INDENT + (dir / "t.zorv.js").string() + "\n";
  for (const auto& w : warnings) out += w;
  for (const auto& e : errors) out += e;
  out += summary(errors.size(), warnings.size());
  return {out, errors.empty() ? 0 : 1};
}

TEST(TypeCheckCases, EveryCaseFilePrintsItsExpectedDiagnostics) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(ZORV_TEST_DATA_DIR) / "cases")) {
    if (entry.path().extension() == ".zorv") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string source = readFile(file);
    zorv::testing::TempDir dir;
    std::ofstream(dir.path / "t.zorv", std::ios::binary) << source;
    const auto [out, code] = expectedRun(source, dir.path);
    const zorv::testing::ZorvcRun run = zorv::testing::runZorvc(dir.path, {"t.zorv"});
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.code, code);
    // Warnings alone do not keep the output file from being written.
    if (code == 0) {
      EXPECT_TRUE(fs::is_regular_file(dir.path / "t.zorv.js"));
    }
  }
}

}  // namespace
