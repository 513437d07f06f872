#include "support/CaseFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/ErrorMessages.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "support/ZorvcProcess.h"

namespace zorv::testing {

namespace fs = std::filesystem;

namespace {

// The console style's escape sequences as zorvc writes them.
const std::string BANNER = "\033[1m\033[37mCompiling:\033[0m ";
const std::string INDENT = "           -> ";
const std::string RED_ERROR_TAG = "\033[31m[  ERROR  ]\033[0m";
const std::string YELLOW_WARNING_TAG = "\033[33m[ WARNING ]\033[0m";
const std::string EXPECT_MARK = "// expect: ";

const std::regex& expectationForm() {
  static const std::regex form(R"(^(W?)(\d{4}) @(\d+):(\d+)((?: \+\d+:\d+)*)(?: \{(.*)\})?\s*$)");
  return form;
}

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

// One expectation as zorvc prints it.
Expectation expand(const std::string& written) {
  std::smatch match;
  if (!std::regex_match(written, match, expectationForm())) throw std::invalid_argument("bad expectation: " + written);
  Expectation result;
  result.warning = match[1] == "W";
  const uint32_t code = static_cast<uint32_t>(std::stoul(match[2]));
  const auto& table = result.warning ? compiler::warningMessages() : compiler::errorMessages();
  const auto message = table.find(code);
  if (message == table.end()) throw std::invalid_argument("unknown code: " + written);
  const std::vector<std::string> names = placeholders(message->second);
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
  compiler::ErrorLog::Params params;
  for (size_t i = 0; i < names.size(); ++i) params[names[i]] = values[i];

  const std::string tag = result.warning ? "[ WARNING ]" : "[  ERROR  ]";
  const std::string head = std::string(result.warning ? " ZORVW" : " ZORVE") + std::string(match[2]) + ": " +
                           compiler::ErrorLog::createErrMsg(code, table, params);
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

// The text after "// expect: " of every expectation line, in order.
std::vector<std::string> expectationsOf(const std::string& source) {
  std::vector<std::string> result;
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(EXPECT_MARK);
    if (at != std::string::npos) result.push_back(line.substr(at + EXPECT_MARK.size()));
  }
  return result;
}

struct ExpectedRun {
  std::string out;
  int code = 0;
};

// What zorvc prints for the expectations when it compiles dir/t.zorv, and its exit
// code; std::invalid_argument for an expectation of the wrong form, an unknown code
// or the wrong number of values.
ExpectedRun expectedRun(const std::vector<std::string>& expectations, const fs::path& dir) {
  std::vector<std::string> warnings, errors;
  for (const std::string& written : expectations) {
    Expectation e = expand(written);
    (e.warning ? warnings : errors).push_back(std::move(e.line));
  }
  std::string out = BANNER + (dir / "t.zorv").string() + "\n" + INDENT + (dir / "t.zorv.js").string() + "\n";
  for (const auto& w : warnings) out += w;
  for (const auto& e : errors) out += e;
  out += summary(errors.size(), warnings.size());
  return {out, errors.empty() ? 0 : 1};
}

// One case file, checked as checkCaseFolder describes.
void checkCaseFile(const fs::path& file) {
  const std::string source = readFile(file);
  const std::vector<std::string> expectations = expectationsOf(source);
  TempDir dir;
  std::ofstream(dir.path / "t.zorv", std::ios::binary) << source;
  const ExpectedRun expected = expectedRun(expectations, dir.path);
  const ZorvcRun run = runZorvc(dir.path, {"t.zorv"});
  EXPECT_EQ(run.out, expected.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, expected.code);
  // Warnings alone do not keep the output file from being written.
  if (expected.code == 0) {
    EXPECT_TRUE(fs::is_regular_file(dir.path / "t.zorv.js"));
  }
}

}  // namespace

void checkCaseFolder(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".zorv") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << folder;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    try {
      checkCaseFile(file);
    } catch (const std::invalid_argument& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

}  // namespace zorv::testing
