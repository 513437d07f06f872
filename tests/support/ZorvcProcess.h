#pragma once

// Runs the built zorvc binary in a directory and collects what it prints.
// CTest runs a test executable as build/<dir>/tests/test_<name> and the program
// is built as build/<dir>/zorvc, so zorvc is found as "../zorvc" relative to the
// directory of the running executable (/proc/self/exe).

#include <filesystem>
#include <string>
#include <vector>

#include "common/Version.h"

namespace zorv::testing {

struct ZorvcRun {
  std::string out;
  std::string err;
  int code = -1;
};

std::filesystem::path zorvcPath();

// Runs zorvc with the arguments in the directory cwd and collects both output
// streams; with combined, the standard error goes into the same pipe as the
// standard output, in the order of writing, and err stays empty. A run longer
// than a minute is killed.
ZorvcRun runZorvc(const std::filesystem::path& cwd, const std::vector<std::string>& args, bool combined = false);

// The text without its colour escapes.
std::string withoutEscapes(const std::string& text);

// The output from the first diagnostic or summary line on, colour escapes removed:
// the banner is left out.
std::string afterBanner(const std::string& out);

// A source file written into the run's directory, by name relative to it.
struct SourceFile {
  std::string name;
  std::string text;
};

// An error line as zorvc prints it, its further locations aligned under the first " at".
std::string errorLines(const std::string& head, const std::vector<std::string>& locations);

// The summary line of a run that failed with that many errors and no warning.
std::string failedSummary(int errors);

// A fresh temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  std::filesystem::path path;
};

// Writes the files into dir and runs zorvc on them, in that order.
ZorvcRun runZorvcOn(const TempDir& dir, const std::vector<SourceFile>& files);

// The first lines of every written program.
inline const std::string WRITTEN_HEADER = "// Compiled with Zorv v." + std::string(zorv::common::VERSION) + "\n\n";

// The text with each "|" made a line feed: tables of source texts write lines so.
std::string withLineFeeds(std::string text);
// The whole file, byte for byte; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
// Writes the file, making the folders it needs.
void writeFile(const std::filesystem::path& file, const std::string& content);
// Writes the files (texts with "|" for line feeds) into dir and runs zorvc there with
// the arguments: the written dir/out.js, or "exit N: " and the messages when it failed.
std::string writtenProgram(const TempDir& dir, const std::vector<SourceFile>& files,
                           const std::vector<std::string>& args);
// Writes the files (texts with "|" for line feeds) into a fresh directory and runs
// them with -e.
ZorvcRun executeFiles(const std::vector<SourceFile>& files);

}  // namespace zorv::testing
