#include "support/CaseFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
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
  static const std::regex form(R"(^(W?)(\d{4}) @(\d+)((?: \+\d+:\d+)*)(?: \{(.*)\})?(?: #(\d+))?\s*$)");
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

// An expectation as written: the line it concerns and its text after "// expect: ".
struct Written {
  size_t line = 0;
  std::string text;
};

// An expectation read: its place, its position when given, and its printed text.
struct Expectation {
  bool warning = false;
  size_t line = 0;
  size_t column = 0;
  size_t position = 0;  // N of "#N": the Nth printed of its kind; 0 without
  std::string text;     // the printed line(s), newline included
};

// One expectation as zorvc prints it.
Expectation expand(const Written& expectation) {
  const std::string& written = expectation.text;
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
  if (match[5].matched) {
    const std::string text = match[5];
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
  text += " at line " + std::to_string(expectation.line) + " char " + std::string(match[3]) + " at t.zorv";
  static const std::regex further(R"(\+(\d+):(\d+))");
  const std::string rest = match[4];
  for (std::sregex_iterator it(rest.begin(), rest.end(), further), end; it != end; ++it) {
    text += "\n" + indent + " at line " + std::string((*it)[1]) + " char " + std::string((*it)[2]) + " at t.zorv";
  }
  result.line = expectation.line;
  result.column = std::stoul(match[3]);
  if (match[6].matched) {
    result.position = std::stoul(match[6]);
    if (result.position == 0) throw std::invalid_argument("positions count from #1: " + written);
  }
  result.text = text + "\n";
  return result;
}

// Every expectation of the source in order, with the line it concerns: its own
// line when text stands before the mark, else the nearest line above that holds
// more than an expectation.
std::vector<Written> expectationsOf(const std::string& source) {
  std::vector<Written> result;
  std::istringstream lines(source);
  size_t number = 0, concerned = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    const size_t at = line.find(EXPECT_MARK);
    const bool alone = at != std::string::npos && line.find_first_not_of(" \t") == at;
    if (!alone) concerned = number;
    if (at == std::string::npos) continue;
    if (concerned == 0) throw std::invalid_argument("expectation above every line: " + line);
    result.push_back({concerned, line.substr(at + EXPECT_MARK.size())});
  }
  return result;
}

// The diagnostics of one kind in the order zorvc prints them: each with "#N" as
// the Nth, the others in the places left, in the order of their places (line, then
// column; as written at one place).
std::string inPrintedOrder(std::vector<Expectation> kind) {
  std::stable_sort(kind.begin(), kind.end(), [](const Expectation& a, const Expectation& b) {
    return std::tie(a.line, a.column) < std::tie(b.line, b.column);
  });
  std::vector<const Expectation*> slots(kind.size(), nullptr);
  for (const Expectation& e : kind) {
    if (e.position == 0) continue;
    if (e.position > slots.size() || slots[e.position - 1] != nullptr) {
      throw std::invalid_argument("position #" + std::to_string(e.position) + " out of range or taken twice");
    }
    slots[e.position - 1] = &e;
  }
  size_t free = 0;
  for (const Expectation& e : kind) {
    if (e.position != 0) continue;
    while (slots[free] != nullptr) ++free;
    slots[free] = &e;
  }
  std::string out;
  for (const Expectation* e : slots) out += e->text;
  return out;
}

struct ExpectedRun {
  std::string out;
  int code = 0;
};

// What zorvc prints for the expectations when it compiles dir/t.zorv, and its exit
// code; std::invalid_argument for an expectation of the wrong form, an unknown code
// or the wrong number of values.
ExpectedRun expectedRun(const std::vector<Written>& expectations, const fs::path& dir) {
  std::vector<Expectation> warnings, errors;
  for (const Written& written : expectations) {
    Expectation e = expand(written);
    (e.warning ? warnings : errors).push_back(std::move(e));
  }
  std::string out = BANNER + (dir / "t.zorv").string() + "\n" + INDENT + (dir / "t.zorv.js").string() + "\n";
  out += inPrintedOrder(warnings);
  out += inPrintedOrder(errors);
  out += summary(errors.size(), warnings.size());
  return {out, errors.empty() ? 0 : 1};
}

}  // namespace

void checkCaseFile(const fs::path& file) try {
  const std::string source = readFile(file);
  const std::vector<Written> expectations = expectationsOf(source);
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
} catch (const std::invalid_argument& e) {
  ADD_FAILURE() << file.filename().string() << ": " << e.what();
}

void checkCaseFolder(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".zorv") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << folder;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    checkCaseFile(file);
  }
}

}  // namespace zorv::testing
