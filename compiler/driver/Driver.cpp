#include "compiler/driver/Driver.h"

#include <charconv>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <vector>

#include "common/Filesystem.h"
#include "common/Guard.h"
#include "common/StringUtils.h"
#include "common/Version.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/driver/CLIErrMsgPrinter.h"
#include "compiler/driver/Compiler.h"
#include "compiler/driver/ConsoleStyle.h"
#include "compiler/driver/ConsoleUtils.h"
#include "compiler/driver/JsExecutor.h"
#include "sourcemap/SourceMapGenerator.h"

namespace zorv::compiler {

std::set<std::string> CLI_Args::inputFiles;
Maybe<std::string> CLI_Args::output;
bool CLI_Args::execute = false;
bool CLI_Args::debug = false;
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
  static const std::string indent(bannerLabel().size() + 1, ' ');
  return indent;
}

int currentYear() {
  static const int year = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
  }();
  return year;
}

std::string versionLine() {
  return std::string("Zorv(tm) v.") + common::VERSION;
}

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
            << "    -j, --threads <n>\t\tparse the input files on n threads" << std::endl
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

void printOpenForWritingError(const std::string& path) {
  std::cerr << "ERROR: Failed to open file `" << path << "' for writing. Please check if you have write access."
            << std::endl;
}

// Paths typed on the command line are resolved with shell-style expansion;
// paths built by the directory walk only made absolute and canonical, so that
// a file name is never run as a command.
void addInputFile(const std::string& path, bool typed) {
  const std::string resolved = typed ? Filesystem::resolvePath(path) : Filesystem::resolvePathNoExpand(path);
  if (!CLI_Args::inputFiles.insert(resolved).second) {
    std::cout << "WARNING: Duplicate input file `" << path << "'" << std::endl;
  }
}

// Opens the file for writing (creating or emptying it) and closes it again.
bool checkOutputWritable(const std::string& path) {
  std::ofstream file(path);
  if (file.is_open()) {
    file.close();
    if (!file.fail()) return true;
  }
  printOpenForWritingError(path);
  return false;
}

// A failure while writing or closing counts like a failure to open.
bool writeFile(const std::string& path, const std::string& content) {
  std::ofstream file(path);
  if (file.is_open()) {
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    file.close();
    if (!file.fail()) return true;
  }
  printOpenForWritingError(path);
  return false;
}

// Refuses an output path that is one of the inputs (the same file on disk, also
// through links): creating the output would empty it.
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
    const std::string resolved = path.empty() ? std::string() : Filesystem::resolvePath(path);
    if (resolved.empty()) {
      std::cerr << "ERROR: Invalid output path `" << path << "'." << std::endl;
      return 1;
    }
    CLI_Args::output = resolved;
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
    if (status != std::errc() || end != count.data() + count.size() || threads < 1 || threads > MAX_THREADS) {
      std::cerr << "ERROR: Invalid thread count `" << count << "': give a number from 1 to " << MAX_THREADS << "." << std::endl;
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

Exit readInput(const std::string& arg) {
  try {
    if (!Filesystem::isExist(arg)) {
      printInvalidInputFile(arg);
      return 1;
    }
    if (Filesystem::isFile(arg)) {
      addInputFile(arg, true);
    } else if (Filesystem::isDirectory(arg)) {
      for (const std::string& path : ConsoleUtils::getAllZorvFiles(arg)) addInputFile(path, false);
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
    const Exit exit = !arg.empty() && arg[0] == '-' ? readOption(arg, argc, argv, i) : readInput(arg);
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
  if (CLI_Args::execute && CLI_Args::output.has_value()) {
    std::cerr << "FATAL ERROR: Only one of '-e' and '-o' flags can be specified at the same time." << std::endl;
    return 1;
  }
  return std::nullopt;
}

// Creates or empties the output (and in debug mode the map) file before
// compiling; the map path becomes absolute once the file exists.
Exit prepareOutputs(const std::string& outputPath, std::string& mapPath) {
  if (CLI_Args::execute) return std::nullopt;
  if (!checkNotAnInput(outputPath) || (CLI_Args::debug && !checkNotAnInput(mapPath))) return 1;
  if (!checkOutputWritable(outputPath)) return 1;
  if (CLI_Args::debug) {
    if (!checkOutputWritable(mapPath)) return 1;
    mapPath = Filesystem::toAbsolutePath(mapPath);
  }
  return std::nullopt;
}

Exit readInputFiles(std::vector<ZorvInputFile>& inputs) {
  for (const std::string& path : CLI_Args::inputFiles) {
    std::ifstream file(path, std::ios::binary);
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
    input.content.resize(static_cast<size_t>(file.gcount()));
    inputs.push_back(std::move(input));
  }
  return std::nullopt;
}

void printBanner(ConsoleStyle& style, const std::string& outputPath) {
  style.bold();
  style.fg(ConsoleStyle::WHITE);
  std::cout << bannerLabel();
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
  if (const Exit exit = prepareOutputs(outputPath, mapPath)) return *exit;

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
  ICompiler::CompileResult result = compiler->compile(std::move(inputs), javaScript, CLI_Args::debug);
  const ErrorLog& log = result.first;

  CLIErrMsgPrinter::print(log, std::cout, *style, CLI_Args::inputFiles);
  if (!log.getErrors().empty()) {
    ConsoleUtils::printErrorSummary(std::cout, log, *style);
    return 1;
  }

  if (CLI_Args::execute) {
    ConsoleUtils::printErrorSummary(std::cout, log, *style);
    return executeProgram(javaScript, *style, std::cout, std::cerr) ? 0 : 1;
  }

  if (CLI_Args::debug) javaScript += "\n//# sourceMappingURL=" + Filesystem::toNetworkFormat(mapPath);
  if (!writeFile(outputPath, javaScript)) return 1;
  if (CLI_Args::debug && !writeFile(mapPath, result.second.toString())) return 1;
  ConsoleUtils::printErrorSummary(std::cout, log, *style);
  return 0;
}

}  // namespace

int runCommandLine(int argc, const char* const argv[], Teardown teardown) { return run(argc, argv, teardown); }

int runReportingInternalErrors(const std::function<int()>& body, std::ostream& err) {
  try {
    return body();
  } catch (const std::exception& e) {
    err << e.what() << std::endl;
  } catch (...) {
    err << "Internal Error: unknown exception" << std::endl;
  }
  return 1;
}

}  // namespace zorv::compiler
