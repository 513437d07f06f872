// Runs the built zorvc binary on small file trees and compares its standard
// output, standard error, exit code and the files it leaves behind, byte for byte.
//
// Each case runs in a fresh temporary directory, which is also the working
// directory of zorvc (ZorvcProcess.h finds the binary).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/Version.h"
#include "support/ZorvcProcess.h"

namespace fs = std::filesystem;

namespace {

// The console style's escape sequences as zorvc writes them.
const std::string BANNER = "\033[1m\033[37mCompiling:\033[0m ";
// Eleven blanks, the visible width of "Compiling: ", so the arrow starts in the column where the
// first input path starts. Debug mode writes this line twice, first for the output and then for
// its map.
const std::string INDENT = "           -> ";

// The error count alone picks the label, so a run with warnings and no errors still reads OK. A
// count of zero is green, a nonzero one red for errors and yellow for warnings: summary(1, 0)
// gives the FAILED label, a red 1 and a green 0. plainSummary() spells the same line without
// colours, so a change to the wording or the blanks has to be made in both.
std::string summary(int errors, int warnings) {
  auto count = [](int n, const char* nonZeroColor) {
    return std::string(n == 0 ? "\033[32m" : nonZeroColor) + std::to_string(n) + "\033[0m";
  };
  // The label carries its own padding inside the coloured part, and one more blank follows the
  // reset. The explicit std::string makes the first + a string concatenation, since two character
  // pointers cannot be added.
  return std::string("\033[37m") + (errors == 0 ? "\033[42m OK " : "\033[41m  FAILED   ") + "\033[0m (" +
         count(errors, "\033[31m") + ") errors and (" + count(warnings, "\033[33m") + ") warnings\n";
}
// The end of the expected output in the successful cases; it includes the final newline.
const std::string OK = summary(0, 0);
// What a compilation without any used declaration and main-file statement writes.
const std::string PROGRAM =
    "// Compiled with Zorv v." + std::string(zorv::common::VERSION) + "\n\n!function(){!function(){}();}();";

using zorv::testing::runZorvc;
using zorv::testing::TempDir;

// Every regular file under root (path relative to root -> content), plus "<dir>/" for directories.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // A sorted map, because the directory iterator gives entries in no specified order and the
  // result is compared as a whole.
  std::map<std::string, std::string> files;
  // By default the iterator does not descend into links to directories, so a tree with "loop->."
  // is finite here as well.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // A purely textual step: a link keeps its own name under root and is not replaced by the path
    // it points to.
    const std::string rel = entry.path().lexically_relative(root).string();
    // This test has to come first, because is_directory() and is_regular_file() follow links. A
    // link to a directory would otherwise be listed as a directory, and a link to /dev/full, which
    // is neither, would not be listed at all.
    if (entry.is_symlink()) {
      // The target is given as stored in the link, so "d/l1->real" is listed as "-> real" and not
      // as an absolute path.
      files[rel] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      // The trailing slash keeps a directory apart from an empty file, which also has empty
      // content: "out/" against "out".
      files[rel + "/"] = "";
    } else if (entry.is_regular_file()) {
      // Opened as binary so that the bytes are compared unchanged; the tests also use content that
      // is not valid UTF-8.
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream content;
      // For an empty file this inserts nothing and sets the fail bit of content, but str() still
      // returns the empty string that is wanted.
      content << in.rdbuf();
      files[rel] = content.str();
    }
  }
  return files;
}

// "$T" in expected texts stands for the absolute temporary directory.
std::string expand(const std::string& text, const fs::path& dir) {
  // Works on a copy, so the case tables keep their "$T" and the shared constants can be joined
  // into the texts before the directory is known.
  std::string result = text;
  for (size_t at = result.find("$T"); at != std::string::npos; at = result.find("$T", at)) {
    result.replace(at, 2, dir.string());
    // Continues behind the inserted path, so the path itself is not searched and the loop ends
    // whatever it contains. With "/tmp/x" for "$T/a.zorv", the replacement at 0 moves the search
    // on to 6, the slash before "a.zorv".
    at += dir.string().size();
  }
  return result;
}

int currentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, so 125 stands for 2025.
  return local.tm_year + 1900;
}

// Setup entries: "name=content" makes a file, "name/" a directory, "name->target" a symbolic link.
void makeTree(const fs::path& root, const std::vector<std::string>& entries) {
  // Entries are made in the order given, which matters for links: the directory that holds a link
  // must already exist, so a case lists a file in it first.
  for (const auto& entry : entries) {
    // The arrow is looked for before the equals sign, so file content must not contain "->":
    // "a=x->y" would become a link named "a=x".
    if (const size_t arrow = entry.find("->"); arrow != std::string::npos) {
      // The target is stored as written and not joined to root. A relative one is therefore read
      // from the directory of the link, so "d/l1->real" points to d/real, and "/dev/full" stays
      // absolute. The target need not exist.
      fs::create_symlink(entry.substr(arrow + 2), root / entry.substr(0, arrow));
    } else if (const size_t eq = entry.find('='); eq != std::string::npos) {
      // The first equals sign ends the name, and later ones belong to the content: "main.zorv=int
      // x = y;" makes main.zorv with "int x = y;".
      const fs::path file = root / entry.substr(0, eq);
      // Makes the directories of a nested name such as "src/sub/y.ZRV"; for a name without a slash
      // the parent is root, which exists already, and nothing happens.
      fs::create_directories(file.parent_path());
      // The stream is a temporary, destroyed at the end of this statement, so the content is
      // written and the file closed before zorvc is started.
      std::ofstream(file, std::ios::binary) << entry.substr(eq + 1);
    } else {
      // An entry with neither an arrow nor an equals sign ends here and becomes a directory, with
      // or without its trailing slash.
      fs::create_directories(root / entry);
    }
  }
}

// The tables fill this struct by position, so a new field belongs at the end, or every row has to
// change.
struct CliCase {
  const char* name;
  std::vector<std::string> setup;  // see makeTree
  // In the order zorvc gets them, with "$T" expanded.
  std::vector<std::string> args;
  // The exact text including the colour sequences; "$T" is expanded here and in err.
  std::string out;
  std::string err;
  int code;
  // The complete tree after the run, as snapshot() lists it; "$T" expanded.
  std::map<std::string, std::string> after;
};

// Builds the tree, runs zorvc once and checks both streams, the exit code and the tree. The checks
// are EXPECT and not ASSERT, so one failing run reports every difference, and the next row of the
// table still runs.
void runCase(const CliCase& c) {
  // The cases of a table share one TEST, so this name is what tells in a failure message which row
  // it belongs to.
  SCOPED_TRACE(c.name);
  TempDir dir;
  makeTree(dir.path, c.setup);
  std::vector<std::string> args;
  for (const auto& a : c.args) args.push_back(expand(a, dir.path));
  const zorv::testing::ZorvcRun result = runZorvc(dir.path, args);
  EXPECT_EQ(result.out, expand(c.out, dir.path));
  EXPECT_EQ(result.err, expand(c.err, dir.path));
  EXPECT_EQ(result.code, c.code);
  std::map<std::string, std::string> expected;
  // Only the content is expanded. The keys stay relative to the temporary directory, as snapshot()
  // returns them; the content needs it for the absolute map path in a sourceMappingURL line.
  for (const auto& [file, content] : c.after) expected[file] = expand(content, dir.path);
  // Compares whole maps, so a file left behind fails the case just as one that was not written
  // does.
  EXPECT_EQ(snapshot(dir.path), expected);
}

// Built at run time because the version and the year vary. The tabs between the options and their
// descriptions are part of the compared text.
std::string helpText() {
  return "Zorv(tm) v." + std::string(zorv::common::VERSION) +
         "\n"
         "Copyright (c) " +
         std::to_string(currentYear()) +
         " The Zorv Project\n"
         "\n"
         "  Usage: zorvc [options] [file]\n"
         "\n"
         "  Options:\n"
         "\n"
         "    -d, --debug   \t\tcompile in debug mode\n"
         "    -e, --execute \t\texecute input Zorv program\n"
         "    -j, --threads <n>\t\tparse and check the input files on n threads\n"
         "    -o, --output <path>\t\tthe output target\n"
         "    -v, --version\t\tdisplay the Zorv compiler version and exit\n"
         "\n"
         "  Example:\n"
         "\n"
         "    zorvc input.zorv\n"
         "    zorvc input.zorv -o output.zorv.js\n"
         "\n";
}

// Expected both when no input was named and when a named directory holds no source file.
const std::string NO_INPUT = "No input file has been specified.\n";
// This conflict is reported after the arguments have been read: without an input NO_INPUT is
// expected instead, and an invalid input file is reported ahead of it.
const std::string FATAL = "FATAL ERROR: Only one of '-e' and '-o' flags can be specified at the same time.\n";

// The first argument that settles the run wins: "-v missing.zorv" prints the version and exits
// with 0, while "missing.zorv -v" fails with 1. An unknown option is reported on standard output,
// the other errors here on standard error. An option with a value takes the next argument whatever
// it looks like, so "-j a.zorv" is a bad thread count. The thread count must be all digits and
// from 1 to 256, so 0, 257, "+2" and "2x" are refused.
TEST(DriverCli, OptionsAreReadStrictlyLeftToRight) {
  // clang-format off
  const CliCase cases[] = {
      {"no arguments", {}, {}, "", NO_INPUT, 1, {}},
      {"-v", {}, {"-v"}, "Zorv(tm) v." + std::string(zorv::common::VERSION) + "\n", "", 0, {}},
      {"--version", {}, {"--version"}, "Zorv(tm) v." + std::string(zorv::common::VERSION) + "\n", "", 0, {}},
      {"-h", {}, {"-h"}, helpText(), "", 0, {}},
      {"--help stops reading", {}, {"--help", "--bogus", "missing.zorv"}, helpText(), "", 0, {}},
      {"-v before a missing file", {}, {"-v", "missing.zorv"},
       "Zorv(tm) v." + std::string(zorv::common::VERSION) + "\n", "", 0, {}},
      {"missing file before -v", {}, {"missing.zorv", "-v"}, "",
       "ERROR: Invalid input file `missing.zorv'\n", 1, {}},
      {"unknown option before -h", {}, {"--bogus", "-h"}, "Unknown option --bogus\n", "", 1, {}},
      {"lone dash", {}, {"-"}, "Unknown option -\n", "", 1, {}},
      {"double dash", {}, {"--", "-h"}, "Unknown option --\n", "", 1, {}},
      {"option joined with its path", {}, {"--output=x.js"}, "Unknown option --output=x.js\n", "", 1, {}},
      {"-e -o without inputs", {}, {"-e", "-o", "x.js"}, "", NO_INPUT, 1, {}},
      {"-e -o with an input", {"a.zorv=//a"}, {"-e", "a.zorv", "-o", "x.js"}, "", FATAL, 1, {{"a.zorv", "//a"}}},
      {"-e -o after a missing input", {}, {"-e", "-o", "x.js", "missing.zorv"}, "",
       "ERROR: Invalid input file `missing.zorv'\n", 1, {}},
      {"-o as the last argument", {"a.zorv=//a"}, {"a.zorv", "-o"}, "",
       "ERROR: Missing path after option `-o'.\n", 1, {{"a.zorv", "//a"}}},
      {"--output as the last argument", {"a.zorv=//a"}, {"a.zorv", "--output"}, "",
       "ERROR: Missing path after option `--output'.\n", 1, {{"a.zorv", "//a"}}},
      {"-o with an empty path", {"a.zorv=//a"}, {"a.zorv", "-o", ""}, "", "ERROR: Invalid output path `'.\n", 1,
       {{"a.zorv", "//a"}}},
      {"empty argument", {}, {""}, "", "ERROR: Invalid input file `'\n", 1, {}},
      {"-j as the last argument", {"a.zorv=//a"}, {"a.zorv", "-j"}, "",
       "ERROR: Missing thread count after option `-j'.\n", 1, {{"a.zorv", "//a"}}},
      {"--threads 0", {"a.zorv=//a"}, {"--threads", "0", "a.zorv"}, "",
       "ERROR: Invalid thread count `0': give a number from 1 to 256.\n", 1, {{"a.zorv", "//a"}}},
      {"-j above the limit", {"a.zorv=//a"}, {"-j", "257", "a.zorv"}, "",
       "ERROR: Invalid thread count `257': give a number from 1 to 256.\n", 1, {{"a.zorv", "//a"}}},
      {"-j with a sign", {"a.zorv=//a"}, {"-j", "+2", "a.zorv"}, "",
       "ERROR: Invalid thread count `+2': give a number from 1 to 256.\n", 1, {{"a.zorv", "//a"}}},
      {"-j with trailing text", {"a.zorv=//a"}, {"-j", "2x", "a.zorv"}, "",
       "ERROR: Invalid thread count `2x': give a number from 1 to 256.\n", 1, {{"a.zorv", "//a"}}},
      {"-j takes the next argument", {"a.zorv=//a"}, {"-j", "a.zorv"}, "",
       "ERROR: Invalid thread count `a.zorv': give a number from 1 to 256.\n", 1, {{"a.zorv", "//a"}}},
      {"neither file nor directory", {}, {"/dev/null"}, "", "ERROR: `/dev/null' is not a file or directory.\n", 1,
       {}},
      {"empty directory", {"src/", "src/notes.txt=//n"}, {"src"}, "", NO_INPUT, 1,
       {{"src/", ""}, {"src/notes.txt", "//n"}}},
  };
  // clang-format on
  for (const auto& c : cases) runCase(c);
}

// A single input gives its name to the output: a .zorv extension in any case becomes ".zorv.js"
// (MAIN.ZORV gives MAIN.zorv.js), and another one is kept (notes.txt gives notes.txt.js). Several
// inputs share app.zorv.js in the working directory, shown without a directory. The map is the
// output path plus ".map". A target that cannot be opened is reported before the banner, so out is
// empty in those rows, unlike a write that fails after compiling.
TEST(DriverCli, OutputFilesAndBanner) {
  // clang-format off
  const CliCase cases[] = {
      {"single input", {"main.zorv=//x"}, {"main.zorv"},
       BANNER + "$T/main.zorv\n" + INDENT + "$T/main.zorv.js\n" + OK, "", 0,
       {{"main.zorv", "//x"}, {"main.zorv.js", PROGRAM}}},
      {"upper-case extension", {"MAIN.ZORV=//x"}, {"MAIN.ZORV"},
       BANNER + "$T/MAIN.ZORV\n" + INDENT + "$T/MAIN.zorv.js\n" + OK, "", 0,
       {{"MAIN.ZORV", "//x"}, {"MAIN.zorv.js", PROGRAM}}},
      {"other extension", {"notes.txt=//x"}, {"notes.txt"},
       BANNER + "$T/notes.txt\n" + INDENT + "$T/notes.txt.js\n" + OK, "", 0,
       {{"notes.txt", "//x"}, {"notes.txt.js", PROGRAM}}},
      {"several inputs", {"b.zorv=//b", "a.zrv=//a"}, {"b.zorv", "a.zrv"},
       BANNER + "$T/a.zrv, $T/b.zorv\n" + INDENT + "app.zorv.js\n" + OK, "", 0,
       {{"a.zrv", "//a"}, {"b.zorv", "//b"}, {"app.zorv.js", PROGRAM}}},
      {"-o -h takes -h as the path", {"a.zorv=//a"}, {"a.zorv", "-o", "-h"},
       BANNER + "$T/a.zorv\n" + INDENT + "$T/-h\n" + OK, "", 0, {{"a.zorv", "//a"}, {"-h", PROGRAM}}},
      {"the last -o wins", {"a.zorv=//a", "out/"}, {"-o", "first.js", "a.zorv", "--output", "out/../second.js"},
       BANNER + "$T/a.zorv\n" + INDENT + "$T/second.js\n" + OK, "", 0,
       {{"a.zorv", "//a"}, {"out/", ""}, {"second.js", PROGRAM}}},
      {"existing output is emptied", {"a.zorv=//a", "a.zorv.js=old"}, {"a.zorv"},
       BANNER + "$T/a.zorv\n" + INDENT + "$T/a.zorv.js\n" + OK, "", 0, {{"a.zorv", "//a"}, {"a.zorv.js", PROGRAM}}},
      {"debug mode", {"a.zorv=//a"}, {"-d", "a.zorv"},
       BANNER + "$T/a.zorv\n" + INDENT + "$T/a.zorv.js\n" + INDENT + "$T/a.zorv.js.map\n" + OK, "", 0,
       {{"a.zorv", "//a"},
        {"a.zorv.js", PROGRAM + "\n//# sourceMappingURL=$T/a.zorv.js.map"},
        {"a.zorv.js.map", R"({"version":3,"sources":[],"names":[],"mappings":""})"}}},
      {"several inputs on threads", {"b.zorv=//b", "a.zrv=//a"}, {"-j", "3", "b.zorv", "a.zrv", "--threads", "256"},
       BANNER + "$T/a.zrv, $T/b.zorv\n" + INDENT + "app.zorv.js\n" + OK, "", 0,
       {{"a.zrv", "//a"}, {"b.zorv", "//b"}, {"app.zorv.js", PROGRAM}}},
      {"debug mode, several inputs", {"a.zorv=//a", "b.zorv=//b"}, {"a.zorv", "--debug", "b.zorv"},
       BANNER + "$T/a.zorv, $T/b.zorv\n" + INDENT + "app.zorv.js\n" + INDENT + "app.zorv.js.map\n" + OK, "", 0,
       {{"a.zorv", "//a"},
        {"b.zorv", "//b"},
        {"app.zorv.js", PROGRAM + "\n//# sourceMappingURL=$T/app.zorv.js.map"},
        {"app.zorv.js.map", R"({"version":3,"sources":[],"names":[],"mappings":""})"}}},
      {"execute touches no file", {"a.zorv=//a", "a.zorv.js=old", "a.zorv.js.map=old map"}, {"-e", "-d", "a.zorv"},
       BANNER + "$T/a.zorv\n" + OK, "", 0,
       {{"a.zorv", "//a"}, {"a.zorv.js", "old"}, {"a.zorv.js.map", "old map"}}},
      {"output in a missing directory", {"a.zorv=//a"}, {"a.zorv", "-o", "nodir/out.js"}, "",
       "ERROR: Failed to open file `$T/nodir/out.js' for writing. Please check if you have write access.\n", 1,
       {{"a.zorv", "//a"}}},
      {"a map that cannot be written removes the earlier output", {"a.zorv=//a", "o.js=old", "o.js.map/"},
       {"-d", "a.zorv", "-o", "o.js"}, "",
       "ERROR: Failed to open file `$T/o.js.map' for writing. Please check if you have write access.\n", 1,
       {{"a.zorv", "//a"}, {"o.js.map/", ""}}},
      {"output is a directory", {"a.zorv=//a", "out/"}, {"a.zorv", "-o", "out"}, "",
       "ERROR: Failed to open file `$T/out' for writing. Please check if you have write access.\n", 1,
       {{"a.zorv", "//a"}, {"out/", ""}}},
  };
  // clang-format on
  for (const auto& c : cases) runCase(c);
}

// A walk picks files by extension in any case, here .zorv, .zrv and .zorvc, and takes hidden ones
// too; a directory called lib.zorv is entered, not read as a source. The banner lists the inputs
// in path order, whatever the order of the arguments. A file that is named and then met again
// gives a warning on standard output and is compiled once with exit code 0, while one reached
// again through links inside a walk gives none.
TEST(DriverCli, InputDiscovery) {
  // clang-format off
  const CliCase cases[] = {
      {"directory walk sorts inputs and skips other files",
       {"src/z.zorv=//z", "src/notes.txt=//n", "src/sub/y.ZRV=//y", "src/sub/lib.zorv/x.zorvc=//x", "src/.hidden.zorv=//h"},
       {"src", "-o", "out.js"},
       BANNER + "$T/src/.hidden.zorv, $T/src/sub/lib.zorv/x.zorvc, $T/src/sub/y.ZRV, $T/src/z.zorv\n" + INDENT +
           "$T/out.js\n" + OK,
       "", 0,
       {{"src/", ""},
        {"src/z.zorv", "//z"},
        {"src/notes.txt", "//n"},
        {"src/sub/", ""},
        {"src/sub/y.ZRV", "//y"},
        {"src/sub/lib.zorv/", ""},
        {"src/sub/lib.zorv/x.zorvc", "//x"},
        {"src/.hidden.zorv", "//h"},
        {"out.js", PROGRAM}}},
      {"duplicate input shows the path as typed", {"a.zorv=//a"}, {"a.zorv", "./a.zorv", "-o", "o.js"},
       "WARNING: Duplicate input file `./a.zorv'\n" + BANNER + "$T/a.zorv\n" + INDENT + "$T/o.js\n" + OK, "", 0,
       {{"a.zorv", "//a"}, {"o.js", PROGRAM}}},
      {"duplicate from a directory walk shows the walked path", {"d/a.zorv=//a"}, {"d/a.zorv", "d/", "-o", "o.js"},
       "WARNING: Duplicate input file `d/a.zorv'\n" + BANNER + "$T/d/a.zorv\n" + INDENT + "$T/o.js\n" + OK, "", 0,
       {{"d/", ""}, {"d/a.zorv", "//a"}, {"o.js", PROGRAM}}},
      {"walked names are never expanded by a shell",
       {"src/my file.zorv=//a", "src/$(touch pwned).zorv=//b", "src/`touch pwned2`.zrv=//c", "src/~x.zorv=//d"},
       {"src", "-o", "o.js"},
       BANNER + "$T/src/$(touch pwned).zorv, $T/src/`touch pwned2`.zrv, $T/src/my file.zorv, $T/src/~x.zorv\n" +
           INDENT + "$T/o.js\n" + OK,
       "", 0,
       {{"src/", ""},
        {"src/my file.zorv", "//a"},
        {"src/$(touch pwned).zorv", "//b"},
        {"src/`touch pwned2`.zrv", "//c"},
        {"src/~x.zorv", "//d"},
        {"o.js", PROGRAM}}},
      {"a directory reached through two links is read once, without warnings",
       {"d/real/a.zorv=//a", "d/l1->real", "d/l2->real"},
       {"d", "-o", "o.js"},
       BANNER + "$T/d/real/a.zorv\n" + INDENT + "$T/o.js\n" + OK, "", 0,
       {{"d/", ""}, {"d/real/", ""}, {"d/real/a.zorv", "//a"}, {"d/l1", "-> real"}, {"d/l2", "-> real"},
        {"o.js", PROGRAM}}},
      {"symbolic-link cycle in a walked tree ends", {"d/a.zorv=//a", "d/loop->.", "d/loop2->."}, {"d", "-o", "o.js"},
       BANNER + "$T/d/a.zorv\n" + INDENT + "$T/o.js\n" + OK, "", 0,
       {{"d/", ""}, {"d/a.zorv", "//a"}, {"d/loop", "-> ."}, {"d/loop2", "-> ."}, {"o.js", PROGRAM}}},
  };
  // clang-format on
  for (const auto& c : cases) runCase(c);
}

// The refusal comes before the banner and before anything is written, so the "//keep" content has
// to survive. Links are resolved first, which is why "-o link.js" is reported as a.zorv. The map
// path is checked like the output path, and with -e neither is, since no file is written.
TEST(DriverCli, OutputThatIsAnInputIsRefused) {
  // clang-format off
  const CliCase cases[] = {
      {"-o names the input", {"a.zorv=//keep"}, {"a.zorv", "-o", "a.zorv"}, "",
       "ERROR: Output file `$T/a.zorv' is the input file `$T/a.zorv'.\n", 1, {{"a.zorv", "//keep"}}},
      {"-o names the input through a link", {"a.zorv=//keep", "link.js->a.zorv"}, {"a.zorv", "-o", "link.js"}, "",
       "ERROR: Output file `$T/a.zorv' is the input file `$T/a.zorv'.\n", 1,
       {{"a.zorv", "//keep"}, {"link.js", "-> a.zorv"}}},
      {"default output of several inputs is an input", {"a.zorv=//a", "app.zorv.js=//keep"}, {"a.zorv", "app.zorv.js"},
       "", "ERROR: Output file `app.zorv.js' is the input file `$T/app.zorv.js'.\n", 1,
       {{"a.zorv", "//a"}, {"app.zorv.js", "//keep"}}},
      {"map file is an input", {"a.zorv=//a", "o.js.map=//keep"}, {"-d", "a.zorv", "o.js.map", "-o", "o.js"}, "",
       "ERROR: Output file `$T/o.js.map' is the input file `$T/o.js.map'.\n", 1,
       {{"a.zorv", "//a"}, {"o.js.map", "//keep"}}},
      {"execute mode writes nothing, so no conflict", {"a.zorv=//a", "app.zorv.js=//keep"}, {"a.zorv", "app.zorv.js", "-e"},
       BANNER + "$T/a.zorv, $T/app.zorv.js\n" + OK, "", 0, {{"a.zorv", "//a"}, {"app.zorv.js", "//keep"}}},
  };
  // clang-format on
  for (const auto& c : cases) runCase(c);
}

// Starts with the quote that closes the file name, so it is appended directly to the path. On
// Linux each write to /dev/full fails with this error, which gives a full disk without filling
// one.
const std::string FULL = "': No space left on device.\n";

// A write that fails names its cause, ends with exit code 1 and no summary, and
// leaves neither output nor map: not the map of this run, whose program was not
// written, nor those of an earlier run.
TEST(DriverCli, WriteFailureAfterCompilingIsAnError) {
  // clang-format off
  const CliCase cases[] = {
      // The default output is a link to /dev/full: it is written straight into, and
      // the map, complete in its temporary file by then, is not kept.
      {"write failure", {"a.zorv=//a", "a.zorv.js->/dev/full", "a.zorv.js.map=old map"}, {"-d", "a.zorv"},
       BANNER + "$T/a.zorv\n" + INDENT + "$T/a.zorv.js\n" + INDENT + "$T/a.zorv.js.map\n",
       "ERROR: Failed to write file `$T/a.zorv.js" + FULL, 1, {{"a.zorv", "//a"}, {"a.zorv.js", "-> /dev/full"}}},
      {"/dev/full as the output", {"a.zorv=//a"}, {"a.zorv", "-o", "/dev/full"},
       BANNER + "$T/a.zorv\n" + INDENT + "/dev/full\n", "ERROR: Failed to write file `/dev/full" + FULL, 1,
       {{"a.zorv", "//a"}}},
  };
  // clang-format on
  for (const auto& c : cases) runCase(c);
}

// A failed compile leaves no output and no map, also none of an earlier run; a
// compile that succeeds replaces both.
TEST(DriverCli, AFailedCompileLeavesNoOutput) {
  const std::string failed = "Parse Error: Line 1: Unexpected end of input ($T/a.zorv)\n" + summary(1, 0);
  // clang-format off
  const CliCase cases[] = {
      {"errors remove an earlier output", {"a.zorv={", "a.zorv.js=old"}, {"a.zorv"},
       BANNER + "$T/a.zorv\n" + INDENT + "$T/a.zorv.js\n" + failed, "", 1, {{"a.zorv", "{"}}},
      {"errors in debug mode remove an earlier output and map", {"a.zorv={", "o.js=old", "o.js.map=old map"},
       {"-d", "a.zorv", "-o", "o.js"},
       BANNER + "$T/a.zorv\n" + INDENT + "$T/o.js\n" + INDENT + "$T/o.js.map\n" + failed, "", 1, {{"a.zorv", "{"}}},
      {"debug mode replaces an earlier output and map", {"a.zorv=//a", "o.js=old", "o.js.map=old map"},
       {"-d", "a.zorv", "-o", "o.js"}, BANNER + "$T/a.zorv\n" + INDENT + "$T/o.js\n" + INDENT + "$T/o.js.map\n" + OK,
       "", 0,
       {{"a.zorv", "//a"},
        {"o.js", PROGRAM + "\n//# sourceMappingURL=$T/o.js.map"},
        {"o.js.map", R"({"version":3,"sources":[],"names":[],"mappings":""})"}}},
  };
  // clang-format on
  for (const auto& c : cases) runCase(c);
}

// The shell has expanded every path already: zorvc takes each as it is written.
TEST(DriverCli, PathsAreTakenLiterally) {
  // clang-format off
  const CliCase cases[] = {
      {"output with a space", {"a.zorv=//a", "notes=keep"}, {"a.zorv", "-o", "notes backup.js"},
       BANNER + "$T/a.zorv\n" + INDENT + "$T/notes backup.js\n" + OK, "", 0,
       {{"a.zorv", "//a"}, {"notes", "keep"}, {"notes backup.js", PROGRAM}}},
      {"output with brackets", {"a.zorv=//a", "x1.js=keep"}, {"a.zorv", "-o", "x[1].js"},
       BANNER + "$T/a.zorv\n" + INDENT + "$T/x[1].js\n" + OK, "", 0,
       {{"a.zorv", "//a"}, {"x1.js", "keep"}, {"x[1].js", PROGRAM}}},
      {"output with a star, a tilde and a dollar", {"a.zorv=//a", "b.js=keep"}, {"a.zorv", "-o", "~$HOME*.js"},
       BANNER + "$T/a.zorv\n" + INDENT + "$T/~$HOME*.js\n" + OK, "", 0,
       {{"a.zorv", "//a"}, {"b.js", "keep"}, {"~$HOME*.js", PROGRAM}}},
      {"output with quotes", {"a.zorv=//a"}, {"a.zorv", "-o", "'q'\"d\".js"},
       BANNER + "$T/a.zorv\n" + INDENT + "$T/'q'\"d\".js\n" + OK, "", 0,
       {{"a.zorv", "//a"}, {"'q'\"d\".js", PROGRAM}}},
      {"input with a space", {"my prog.zorv=//a", "my={"}, {"my prog.zorv"},
       BANNER + "$T/my prog.zorv\n" + INDENT + "$T/my prog.zorv.js\n" + OK, "", 0,
       {{"my prog.zorv", "//a"}, {"my", "{"}, {"my prog.zorv.js", PROGRAM}}},
      {"input named ~", {"~=//a"}, {"~", "-o", "o.js"}, BANNER + "$T/~\n" + INDENT + "$T/o.js\n" + OK, "", 0,
       {{"~", "//a"}, {"o.js", PROGRAM}}},
  };
  // clang-format on
  for (const auto& c : cases) runCase(c);
}

// Passing true as the last argument of runZorvc puts the lines of both streams into out. That
// makes their relative order visible, which the separate texts of runCase() cannot show: output
// still held in a buffer when an error is written would turn up after it.
TEST(DriverCli, LinesReachTheStreamsInTheOrderTheyAreWritten) {
  TempDir dir;
  // Both runs below use this tree. The first ends at an invalid input and has to leave the link in
  // place, because the second needs it for its write failure.
  makeTree(dir.path, {"a.zorv=//a", "a.zorv.js->/dev/full"});
  // The warning belongs to standard output and the error to standard error, so this fails if the
  // warning is not flushed before the error is written.
  EXPECT_EQ(runZorvc(dir.path, {"a.zorv", "./a.zorv", "missing.zorv"}, true).out,
            "WARNING: Duplicate input file `./a.zorv'\nERROR: Invalid input file `missing.zorv'\n");
  // The same check later in a run: the banner lines have to be out before the write error that
  // follows compiling.
  EXPECT_EQ(runZorvc(dir.path, {"-d", "a.zorv"}, true).out,
            expand(BANNER + "$T/a.zorv\n" + INDENT + "$T/a.zorv.js\n" + INDENT + "$T/a.zorv.js.map\n" +
                       "ERROR: Failed to write file `$T/a.zorv.js" + FULL,
                   dir.path));
}

}  // namespace

namespace zorv::compiler {
namespace {

// Parse errors are printed at once, file by file in path order, and the
// compilation stops with the failure summary, writing no output.
TEST(DriverCli, ParseErrorsArePrintedInPathOrder) {
  // clang-format off
  const CliCase cases[] = {
      {"unterminated block and bad encoding", {"b.zorv={\n", "a.zorv=\xff", "c.zorv={}"}, {"c.zorv", "b.zorv", "a.zorv"},
       BANNER + "$T/a.zorv, $T/b.zorv, $T/c.zorv\n" + INDENT + "app.zorv.js\n" +
           "Parse Error: Invalid file encoding. 'UTF-8' is expected ($T/a.zorv)\n"
           "Parse Error: Line 2: Unexpected end of input ($T/b.zorv)\n" + summary(2, 0),
       "", 1, {{"a.zorv", "\xff"}, {"b.zorv", "{\n"}, {"c.zorv", "{}"}}},
  };
  // clang-format on
  for (const auto& c : cases) runCase(c);
}

// One printed diagnostic: "E0107" or "W0014", the message, and the locations
// as (file without ".zorv", line, column); continuation lines are indented up to
// the first " at line".
struct Printed {
  // The first letter is printed as part of the code and also picks the label: "E0107" gives "[
  // ERROR  ] ZORVE0107".
  std::string code;
  std::string message;
  std::vector<std::tuple<std::string, int, int>> at;
};

std::string printed(const Printed& p) {
  const std::string head =
      std::string(p.code[0] == 'E' ? "[  ERROR  ]" : "[ WARNING ]") + " ZORV" + p.code + ": " + p.message;
  std::string text = head;
  bool first = true;
  for (const auto& [file, line, column] : p.at) {
    // The padding is as long as label, code and message together, so each further location stands
    // exactly below the first.
    if (!first) text += "\n" + std::string(head.size(), ' ');
    first = false;
    text += " at line " + std::to_string(line) + " char " + std::to_string(column) + " at " + file + ".zorv";
  }
  return text + "\n";
}

// The counterpart of summary() for output whose colour sequences have been removed; the blanks
// around the label must match it exactly.
std::string plainSummary(int errors, int warnings) {
  return std::string(errors == 0 ? " OK " : "  FAILED   ") + " (" + std::to_string(errors) + ") errors and (" +
         std::to_string(warnings) + ") warnings\n";
}

// Has its own table and loop instead of runCase(), because it compares only the text after the
// banner, without colours, and the exit code. Standard error and the files left behind are not
// checked here. Rows with no diagnostics make sure that valid programs are accepted.
TEST(DriverCli, LinkDiagnostics) {
  // "@2" is a placeholder that symbolConflict() fills with the second name.
  const std::string conflict = "conflicts with `@2'. Try renaming one of the symbols to resolve the collision";
  // symbolConflict("X.f", "A.f") gives "Symbol `X.f' conflicts with `A.f'." followed by the advice
  // on renaming.
  auto symbolConflict = [&](const std::string& a, const std::string& b) {
    std::string text = "Symbol `" + a + "' " + conflict;
    // Replaces the first "@2" found, so the first name must not contain one.
    return text.replace(text.find("@2"), 2, b);
  };
  struct Case {
    const char* name;
    std::vector<std::string> files;    // "name=content", name without ".zorv"
    std::vector<Printed> diagnostics;  // warnings first, then errors, as printed
    // Stated in each row, whereas the number of warnings is counted from the diagnostics.
    int errors;
    // 1 as soon as there is an error; warnings alone would not change it.
    int code;
    // clang-format off
  } cases[] = {
      {"no main file", {"m=module M { }"}, {{"E0301", "No main file provided. Please provide a \"main file\" as the application entry point", {}}}, 1, 1},
      {"two main files", {"a=int a = 1;", "b=int b = 2;"},
       {{"E0302", "More than one \"main file\" detected. Only one \"main file\" is allowed as the application entry point", {{"a", 1, 0}, {"b", 1, 0}}}}, 1, 1},
      {"module member in two files", {"a=module M {\nclass C { }\n}", "b=module M {\nclass C { }\n}", "main=import M;"},
       {{"E0107", "Duplicate definition for module member `M.C'. Rename or remove the duplicate definition", {{"a", 2, 0}, {"b", 2, 0}}}}, 1, 1},
      {"imports", {"main=import Nowhere;\nimport System.Console;\nimport System;\nimport System;\nint x = 1;"},
       {{"E0104", "The module `Nowhere' could not be found", {{"main", 1, 0}}},
        {"E0105", "`System.Console' cannot be imported. Only modules can be imported", {{"main", 2, 0}}},
        {"E0111", "Module `System' has already been imported", {{"main", 4, 0}, {"main", 3, 0}}}}, 3, 1},
      {"open names", {"main=int x = y;\nint f() {\nreturn arguments;\n}\nFORCE_INLINE;"},
       {{"E0001", "`y' has not been declared", {{"main", 1, 8}}},
        {"E0005", "The 'arguments' object is not automatically created. Consider adding an '...arguments' variadic parameter", {{"main", 3, 7}}},
        {"E0001", "`FORCE_INLINE' has not been declared", {{"main", 5, 0}}}}, 3, 1},
      {"imported names in conflict", {"a=module A {\nvoid f() { }\n}", "b=module B {\nvoid f() { }\n}", "main=import A;\nimport B;\nf();"},
       {{"E0190", "Imported `A.f' conflicts with imported `B.f'. Try further qualifying the names to disambiguate", {{"main", 3, 0}, {"a", 2, 5}, {"b", 2, 5}}}}, 1, 1},
      {"declaration against an imported module", {"k=module K {\nclass Z { }\n}", "main=import K;\nclass K { }"},
       {{"E0197", symbolConflict("K", "K"), {{"main", 2, 6}, {"k", 1, 7}}}}, 1, 1},
      {"one direct name among several", {"x=module X {\nmodule f { }\n}", "a=module A {\nvoid f() { }\n}", "main=import X.f;\nimport A;\nf;"},
       {{"W0014", symbolConflict("X.f", "A.f"), {{"main", 3, 0}, {"x", 2, 7}, {"a", 2, 5}}},
        {"E5026", "Module `X.f' cannot be used here", {{"main", 3, 0}}}}, 1, 1},
      // The warning does not keep the initialisation checks from running.
      {"a direct name among several, then an unset variable",
       {"x=module f {\npublic class C { public int v = 1; }\n}", "a=module A {\npublic void f() { }\n}",
        "main=import f;\nimport A;\nf.C c = new f.C();\nint y;\nint z = c.v + y;"},
       {{"W0014", symbolConflict("f", "A.f"), {{"main", 3, 12}, {"x", 1, 7}, {"a", 2, 12}}},
        {"E6000", "Variable `y' is not initialized", {{"main", 4, 4}}}}, 1, 1},
      {"each unknown base reported once", {"main=class A : Nope1 { }\nclass B : Nope2 { }"},
       {{"E0001", "`Nope1' has not been declared", {{"main", 1, 10}}},
        {"E0001", "`Nope2' has not been declared", {{"main", 2, 10}}}}, 2, 1},
      {"a base class from an imported module", {"shapes=module Shapes {\nclass Shape { }\n}", "main=import Shapes;\nclass Circle : Shape { }\nCircle c = new Circle();"}, {}, 0, 0},
      {"dropped cast readings' type names are not resolved", {"main=int y = (x) - 1;\nint z = (w) - 1;"},
       {{"E0001", "`x' has not been declared", {{"main", 1, 9}}},
        {"E0001", "`w' has not been declared", {{"main", 2, 9}}}}, 2, 1},
      // "a + c;" may also declare a variable c of type "a+"; a value is no type, so the
      // sum is kept, and c and its later uses are reported as they are without the fork.
      {"a sum that could declare a variable", {"main=var a = 1;\na + c;\nc = 2;"},
       {{"E0001", "`c' has not been declared", {{"main", 2, 4}}},
        {"E0001", "`c' has not been declared", {{"main", 3, 0}}}}, 2, 1},
      {"a sum that could declare a variable, in a function", {"main=void f() {\nvar a = 1;\na + c;\n}"},
       {{"E0001", "`c' has not been declared", {{"main", 3, 4}}}}, 1, 1},
      {"a difference declares nothing", {"main=var a = 1;\na - c;"},
       {{"E0001", "`c' has not been declared", {{"main", 2, 4}}}}, 1, 1},
      {"a sum of two variables", {"main=var a = 1;\nvar b = 2;\na + b;"}, {}, 0, 0},
      // Neither reading holds: the declaration stays and its value type is reported.
      {"a sum of a value and a class", {"main=import System;\nvar a = 1;\na + Console;"},
       {{"E5040", "`a' cannot be used here, type is expected", {{"main", 3, 0}}}}, 1, 1},
      {"a class and a name declare a variable", {"main=class T { }\nT + x;"},
       {{"E6000", "Variable `x' is not initialized", {{"main", 2, 4}}}}, 1, 1},
      {"a class and a declared name declare it again", {"main=class T { }\nvoid f() {\nvar x = 1;\nT + x;\n}"},
       {{"E0004", "Re-declaration of `x' is not allowed", {{"main", 3, 4}, {"main", 4, 4}}}}, 1, 1},
      {"a cast to an imported class", {"shapes=module Shapes {\nclass Shape { }\n}", "main=import Shapes;\nclass Circle : Shape { }\nCircle c = new Circle();\nShape s = (Shape)(c);"}, {}, 0, 0},
      {"the library links cleanly", {"main=import System;\nConsole.log(\"Hello\");"}, {}, 0, 0},
  };
  // clang-format on
  const std::regex colour("\033\\[[0-9;]*m");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> setup, args;
    for (const auto& file : c.files) {
      // Source text is full of equals signs, and the first one is the separator, as in makeTree().
      const size_t eq = file.find('=');
      // The second part keeps its equals sign, so "main=int x = y;" becomes "main.zorv=int x =
      // y;", an entry makeTree() can read.
      setup.push_back(file.substr(0, eq) + ".zorv" + file.substr(eq));
      args.push_back(file.substr(0, eq) + ".zorv");
    }
    makeTree(dir.path, setup);
    const zorv::testing::ZorvcRun result = runZorvc(dir.path, args);
    std::string expected;
    int warnings = 0;
    for (const auto& d : c.diagnostics) {
      // Joined in table order, so a row also fixes the order in which zorvc prints its
      // diagnostics.
      expected += printed(d);
      if (d.code[0] == 'W') ++warnings;
    }
    // The summary closes the output, so an unexpected extra diagnostic before or after it fails
    // the comparison.
    expected += plainSummary(c.errors, warnings);
    // Everything after the banner, without colours.
    const std::string out = std::regex_replace(result.out, colour, "");
    // Finds the arrow line, the last line of the banner here because no case uses debug mode. The
    // colours must be gone by now, since the expected text has none.
    const size_t banner = out.find(" -> ");
    // The body starts behind the newline that ends the arrow line. For "Compiling: /t/m.zorv" and
    // output "/t/m.zorv.js" the arrow is found at 31, the newline at 47, and the body starts at
    // 48. Without an arrow the whole output is compared, so a run that stopped early shows its
    // full text in the failure.
    const size_t body = banner == std::string::npos ? 0 : out.find('\n', banner) + 1;
    EXPECT_EQ(out.substr(body), expected);
    EXPECT_EQ(result.code, c.code);
  }
}

}  // namespace
}  // namespace zorv::compiler
