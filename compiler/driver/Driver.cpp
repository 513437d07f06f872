/*
 * Runs the command-line compiler from arguments to exit code. Arguments fill the static CLI_Args,
 * which the later steps read; inputs and output paths are checked and the sources loaded before
 * the compiler starts. Its diagnostics are then printed, and a compilation without errors either
 * executes the JavaScript or commits it to disk, with a source map in debug mode. Steps that can
 * end the run return an Exit: empty means go on, a value is the process's exit code. The outputs
 * must be registered before compiling and committed in the same order.
 */
#include "compiler/driver/Driver.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <vector>

#include "common/Filesystem.h"
#include "common/Guard.h"
#include "common/LargeStack.h"
#include "common/StringUtils.h"
#include "common/Version.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/driver/CLIErrMsgPrinter.h"
#include "compiler/driver/Compiler.h"
#include "compiler/driver/ConsoleStyle.h"
#include "compiler/driver/ConsoleUtils.h"
#include "compiler/driver/JsExecutor.h"
#include "compiler/driver/OutputFiles.h"
#include "sourcemap/SourceMapGenerator.h"

namespace zorv::compiler {

// Static, so the values last as long as the process; nothing here sets them back before a run. The
// set is ordered, so files are read, compiled and listed by resolved path, not in the order typed.
std::set<std::string> CLI_Args::inputFiles;
Maybe<std::string> CLI_Args::output;
bool CLI_Args::execute = false;
bool CLI_Args::debug = false;
// Stays 0 unless -j is given, which leaves the choice to the compiler; -j itself refuses 0.
size_t CLI_Args::threads = 0;

namespace {

using common::Filesystem;

// The most threads that -j accepts.
constexpr size_t MAX_THREADS = 256;

// An ended run: the exit code of the process.
using Exit = std::optional<int>;

const std::string& bannerLabel() {
  static const std::string label = "Compiling:";
  return label;
}

const std::string& bannerIndent() {
  // The extra column stands for the blank after the label: 10 characters plus 1 gives 11 spaces,
  // which puts the arrow lines under the first input path.
  static const std::string indent(bannerLabel().size() + 1, ' ');
  return indent;
}

int currentYear() {
  static const int year = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900, so a value of 100 means 2000.
    return local.tm_year + 1900;
  }();
  return year;
}

std::string versionLine() { return std::string("Zorv(tm) v.") + common::VERSION; }

void printHelp() {
  std::cout << versionLine() << std::endl
            << "Copyright (c) " << currentYear() << " The Zorv Project" << std::endl
            << std::endl
            << "  Usage: zorvc [options] [file]" << std::endl
            << std::endl
            << "  Options:" << std::endl
            << std::endl
            << "    -d, --debug   \t\tcompile in debug mode" << std::endl
            << "    -e, --execute \t\texecute input Zorv program" << std::endl
            << "    -j, --threads <n>\t\tparse and check the input files on n threads" << std::endl
            << "    -o, --output <path>\t\tthe output target" << std::endl
            << "    -v, --version\t\tdisplay the Zorv compiler version and exit" << std::endl
            << std::endl
            << "  Example:" << std::endl
            << std::endl
            << "    zorvc input.zorv" << std::endl
            << "    zorvc input.zorv -o output.zorv.js" << std::endl
            << std::endl;
}

void printInvalidInputFile(const std::string& path) {
  std::cerr << "ERROR: Invalid input file `" << path << "'" << std::endl;
}

// Paths on the command line, like those the directory walk builds, are taken
// literally: the shell has expanded them already.
void addInputFile(const std::string& path) {
  // insert reports false when the resolved path is already there, for example when a file is named
  // and its directory is given as well. The run goes on with the one entry, and the warning shows
  // the path as it was given.
  if (!CLI_Args::inputFiles.insert(Filesystem::resolvePath(path)).second) {
    std::cout << "WARNING: Duplicate input file `" << path << "'" << std::endl;
  }
}

// Refuses an output path that is one of the inputs (the same file on disk, also
// through links): writing the output would replace it, and a failed run remove it.
bool checkNotAnInput(const std::string& outputPath) {
  Filesystem::FileId output{};
  if (!Filesystem::getFileId(outputPath, &output)) return true;  // nothing there yet
  for (const std::string& input : CLI_Args::inputFiles) {
    Filesystem::FileId id{};
    if (Filesystem::getFileId(input, &id) && id == output) {
      std::cerr << "ERROR: Output file `" << outputPath << "' is the input file `" << input << "'." << std::endl;
      return false;
    }
  }
  return true;
}

// Handles one option and, where it takes a value, moves index onto that value so that the caller's
// loop does not read it again as an input. A repeated -o or -j overwrites the earlier one. Help
// and version end the run with 0 at once, before later arguments are looked at.
Exit readOption(const std::string& arg, int argc, const char* const argv[], int& index) {
  if (arg == "-h" || arg == "--help") {
    printHelp();
    return 0;
  }
  if (arg == "-v" || arg == "--version") {
    std::cout << versionLine() << std::endl;
    return 0;
  }
  if (arg == "-o" || arg == "--output") {
    if (index + 1 >= argc || argv[index + 1] == nullptr) {
      std::cerr << "ERROR: Missing path after option `" << arg << "'." << std::endl;
      return 1;
    }
    const std::string path = argv[++index];
    if (path.empty()) {
      std::cerr << "ERROR: Invalid output path `" << path << "'." << std::endl;
      return 1;
    }
    CLI_Args::output = Filesystem::resolvePath(path);
    return std::nullopt;
  }
  if (arg == "-e" || arg == "--execute") {
    CLI_Args::execute = true;
    return std::nullopt;
  }
  if (arg == "-j" || arg == "--threads") {
    if (index + 1 >= argc || argv[index + 1] == nullptr) {
      std::cerr << "ERROR: Missing thread count after option `" << arg << "'." << std::endl;
      return 1;
    }
    const std::string count = argv[++index];
    size_t threads = 0;
    const auto [end, status] = std::from_chars(count.data(), count.data() + count.size(), threads);
    // from_chars stops at the first character that is no digit, so "4x" parses as 4 and is caught
    // by the end check. A sign or leading blank fails outright for an unsigned type, as does a
    // number too large for size_t; 0 and 257 fail the range check.
    if (status != std::errc() || end != count.data() + count.size() || threads < 1 || threads > MAX_THREADS) {
      std::cerr << "ERROR: Invalid thread count `" << count << "': give a number from 1 to " << MAX_THREADS << "."
                << std::endl;
      return 1;
    }
    CLI_Args::threads = threads;
    return std::nullopt;
  }
  if (arg == "-d" || arg == "--debug") {
    CLI_Args::debug = true;
    return std::nullopt;
  }
  std::cout << "Unknown option " << arg << std::endl;
  return 1;
}

// A file named directly is accepted whatever its extension, while a directory contributes only the
// files the walk recognises. A directory without any adds nothing and is no error here;
// checkInputs reports it if no other input was given.
Exit readInput(const std::string& arg) {
  try {
    if (!Filesystem::isExist(arg)) {
      printInvalidInputFile(arg);
      return 1;
    }
    if (Filesystem::isFile(arg)) {
      addInputFile(arg);
    } else if (Filesystem::isDirectory(arg)) {
      for (const std::string& path : ConsoleUtils::getAllZorvFiles(arg)) addInputFile(path);
    } else {
      std::cerr << "ERROR: `" << arg << "' is not a file or directory." << std::endl;
      return 1;
    }
  } catch (const ConsoleUtils::ErrListDir& e) {
    std::cerr << "ERROR: Failed to list contents of directory `" << e.dir << "'. Please check if you have read access."
              << std::endl;
    return 1;
  }
  return std::nullopt;
}

Exit readCommandLine(int argc, const char* const argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] != nullptr ? argv[i] : "";
    // A lone "-" counts as an option and ends as an unknown one. A null argument becomes an empty
    // string and is treated as an input path.
    const Exit exit = !arg.empty() && arg[0] == '-' ? readOption(arg, argc, argv, i) : readInput(arg);
    // Tests whether a code is present, not its value: --help yields 0, and that still ends the
    // run.
    if (exit) return exit;
  }
  return std::nullopt;
}

Exit checkInputs() {
  if (CLI_Args::inputFiles.empty()) {
    std::cerr << "No input file has been specified." << std::endl;
    return 1;
  }
  for (const std::string& path : CLI_Args::inputFiles) {
    if (!Filesystem::isExist(path) || !Filesystem::isFile(path)) {
      printInvalidInputFile(path);
      return 1;
    }
  }
  // Execution writes no files, so an output path would have no effect. The check waits until the
  // whole command line is read, which makes the order of the two flags irrelevant.
  if (CLI_Args::execute && CLI_Args::output.has_value()) {
    std::cerr << "FATAL ERROR: Only one of '-e' and '-o' flags can be specified at the same time." << std::endl;
    return 1;
  }
  return std::nullopt;
}

// Checks before compiling, without changing them, that the output (and in debug
// mode the map) can be written; the map path becomes absolute and canonical.
Exit prepareOutputs(const std::string& outputPath, std::string& mapPath, OutputFiles& outputs) {
  if (CLI_Args::execute) return std::nullopt;
  // The map path is compared only in debug mode, since otherwise no map is written. Both
  // comparisons come before anything is registered with outputs.
  if (!checkNotAnInput(outputPath) || (CLI_Args::debug && !checkNotAnInput(mapPath))) return 1;
  if (outputs.add(outputPath) < 0) return 1;
  if (CLI_Args::debug) {
    // The script is added first and the map second; run builds its list of contents in that same
    // order.
    const int map = outputs.add(mapPath);
    if (map < 0) return 1;
    mapPath = outputs.target(map);
  }
  return std::nullopt;
}

// Flushes the standard output; false when anything written to it was lost.
bool standardOutputFlushed() {
  std::cout.flush();
  // Flushing cout alone may only move the text into the C library's buffer, so stdout is flushed
  // as well. The stream state and ferror also reveal a write that failed earlier, since both stay
  // set until cleared.
  return std::fflush(stdout) == 0 && std::cout.good() && std::ferror(stdout) == 0;
}

Exit readInputFiles(std::vector<ZorvInputFile>& inputs) {
  for (const std::string& path : CLI_Args::inputFiles) {
    std::ifstream file(path, std::ios::binary);
    // Stays -1 when the file did not open, and tellg gives -1 on failure too, so one test below
    // covers both. An empty file has size 0 and is accepted.
    std::streamoff size = -1;
    if (file.is_open()) {
      file.seekg(0, std::ios::end);
      size = file.tellg();
      file.seekg(0, std::ios::beg);
    }
    if (size < 0 || !file) {
      std::cerr << "ERROR: Failed to open file `" << path << "' for reading. Please check if you have read access."
                << std::endl;
      return 1;
    }
    ZorvInputFile input{path, std::string(static_cast<size_t>(size), '\0'), false};
    file.read(input.content.data(), size);
    // The text was sized before reading; if the file has shrunk since, this cuts off the zero
    // bytes that were never filled.
    input.content.resize(static_cast<size_t>(file.gcount()));
    inputs.push_back(std::move(input));
  }
  return std::nullopt;
}

void printBanner(ConsoleStyle& style, const std::string& outputPath) {
  style.bold();
  style.fg(ConsoleStyle::WHITE);
  std::cout << bannerLabel();
  // Reset before the paths, so that only the label is bold and white.
  style.reset();
  std::cout << ' ' << common::join(CLI_Args::inputFiles.begin(), CLI_Args::inputFiles.end(), ", ");
  if (!CLI_Args::execute) {
    std::cout << std::endl << bannerIndent() << "-> " << outputPath;
    // Shows the output path with ".map", not the absolute map path.
    if (CLI_Args::debug) std::cout << std::endl << bannerIndent() << "-> " << outputPath << ".map";
  }
  std::cout << std::endl;
}

int run(int argc, const char* const argv[], Teardown teardown) {
  if (const Exit exit = readCommandLine(argc, argv)) return *exit;

  const std::unique_ptr<ConsoleStyle> style = ConsoleStyle::create();
  if (const Exit exit = checkInputs()) return *exit;

  const std::string outputPath = ConsoleUtils::chooseOutputPath(CLI_Args::output, CLI_Args::inputFiles);
  std::string mapPath = outputPath + ".map";
  // Whatever ends the run before the outputs are complete leaves none of them.
  OutputFiles outputs(std::cerr);
  if (const Exit exit = prepareOutputs(outputPath, mapPath, outputs)) return *exit;

  std::vector<ZorvInputFile> inputs;
  if (const Exit exit = readInputFiles(inputs)) return *exit;

  printBanner(*style, outputPath);

  std::string javaScript;
  std::unique_ptr<ICompiler> compiler = ICompiler::create();
  compiler->setThreadCount(CLI_Args::threads);
  // Every return below comes after the output is written; the process ends right after.
  common::Guard leaveTrees([&] {
    if (teardown == Teardown::LEAVE) static_cast<void>(compiler.release());
  });
  // Moving picks the overload that frees the source texts after parsing; inputs is not used again
  // below.
  ICompiler::CompileResult result = compiler->compile(std::move(inputs), javaScript, CLI_Args::debug);
  const ErrorLog& log = result.first;

  CLIErrMsgPrinter::print(log, std::cout, *style, CLI_Args::inputFiles);
  // Warnings are printed too but do not stop the run. With errors, the return skips commit, so no
  // output is left behind.
  if (!log.getErrors().empty()) {
    ConsoleUtils::printErrorSummary(std::cout, log, *style);
    return 1;
  }

  if (CLI_Args::execute) {
    ConsoleUtils::printErrorSummary(std::cout, log, *style);
    // The program's lines are written even after a lost message, so that a failure
    // to write them is reported with its cause.
    const bool messagesWritten = standardOutputFlushed();
    // Both error states are sticky. Without clearing them, cout would drop the program's lines and
    // the second check would report the earlier loss again; messagesWritten keeps that first
    // result for the exit code.
    std::cout.clear();
    std::clearerr(stdout);
    if (!executeProgram(javaScript, *style, std::cout, std::cerr)) return 1;
    if (messagesWritten && standardOutputFlushed()) return 0;
    std::cerr << "ERROR: Failed to write the standard output." << std::endl;
    return 1;
  }

  // Holds the address of the string object, not of its characters, so the line appended to
  // javaScript below is still part of what commit writes.
  std::vector<const std::string*> contents{&javaScript};
  std::string map;
  if (CLI_Args::debug) {
    // Added at the end, on a line of its own, so the generated lines that the map describes keep
    // their positions. mapPath is already the absolute path that prepareOutputs put there.
    javaScript += "\n//# sourceMappingURL=" + Filesystem::toUrlPath(mapPath);
    map = result.second.toString();
    contents.push_back(&map);
  }
  // The summary follows only after a successful commit, so a failed write is not announced as a
  // success.
  if (!outputs.commit(contents)) return 1;
  ConsoleUtils::printErrorSummary(std::cout, log, *style);
  return 0;
}

}  // namespace

int runCommandLine(int argc, const char* const argv[], Teardown teardown) { return run(argc, argv, teardown); }

// Turns whatever body throws into a message on err and exit code 1; otherwise body's own code
// passes through. bad_alloc derives from std::exception, so its handler has to come before the
// general one or its message would never be used.
int runReportingInternalErrors(const std::function<int()>& body, std::ostream& err) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    err << "FATAL ERROR: Out of memory." << std::endl;
  } catch (const common::LargeStackUnavailable& e) {
    err << "FATAL ERROR: Out of memory: " << e.what() << "." << std::endl;
  } catch (const std::exception& e) {
    err << e.what() << std::endl;
  } catch (...) {
    err << "Internal Error: unknown exception" << std::endl;
  }
  return 1;
}

}  // namespace zorv::compiler
