#include "compiler/driver/Compiler.h"

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <unordered_set>

#include "common/DirectedGraph.h"
#include "common/Guard.h"
#include "common/InternalError.h"
#include "common/LargeStack.h"
#include "common/Name.h"
#include "common/TaskRunner.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/casts/CompilationServices.h"
#include "compiler/casts/IEnumUtils.h"
#include "compiler/casts/IOverloadChooser.h"
#include "compiler/cfg/IInitializationValidator.h"
#include "compiler/codegen/ICodeGen.h"
#include "compiler/codegen/SourceMapBuilder.h"
#include "compiler/dce/Dce.h"
#include "compiler/dce/MultiImplInterfaceInfo.h"
#include "compiler/link/FileTypes.h"
#include "compiler/link/Link.h"
#include "compiler/prune/Prune.h"
#include "compiler/semantic/ISemanticAnalysis.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/stdlib/StdLib.h"
#include "compiler/transform/IAstTransformer.h"
#include "compiler/typecheck/ITypeChecker.h"
#include "parser/ParseError.h"
#include "parser/Parser.h"
#include "parser/ast/NodeArena.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/SourceTables.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::symbol_table {
class Symbol;
}

namespace zorv::compiler {
namespace {

// Runs the phases of one compilation in their fixed order and owns the trees and
// the program-wide services they share.
class CompilerImpl final : public ICompiler {
 public:
  CompilerImpl() { errorLog.keepSources(sources); }

  // The default thread count is the number of processors, up to this: parsing gains
  // little beyond, as the longest file and the library load bound it.
  static constexpr size_t MAX_DEFAULT_THREADS = 16;
  // Below this much source the default is one thread: parsing it takes less than
  // starting a thread and ending it, where the allocator hands back the heap of
  // whatever that thread built (the library's trees, when it loaded them).
  static constexpr size_t MIN_SOURCE_BYTES_FOR_DEFAULT_THREADS = 8 * 1024;
  // Finding the library programs nothing reaches walks the user programs; beyond
  // this much source that walk costs about as much as the lowering it saves (the
  // library programs left out are of fixed size), so larger inputs skip it.
  static constexpr size_t MAX_SOURCE_BYTES_FOR_LIBRARY_REACH = 256 * 1024;
  // Room for the library code that every output carries, beside the user's.
  static constexpr size_t OUTPUT_RESERVE_BYTES = 64 * 1024;
  // The source-map notes made room for ahead: one per this many bytes of source.
  static constexpr size_t SOURCE_BYTES_PER_NOTE_ROOM = 4;
  // Units of work cut from the top-level statements of programs: about this many per
  // thread, of this many lines at least.
  static constexpr size_t UNITS_PER_THREAD = 4;
  static constexpr size_t MIN_LINES_PER_UNIT = 256;

  CompileResult compile(const std::vector<ZorvInputFile>& inputs, std::string& out, bool debug) override {
    if (debug) debugMode = true;
    // The phases walk the trees with one call per level. A chain level takes two bytes
    // of source at least (an operator and an operand, "()", ".f"): short inputs make
    // trees that any thread's stack can walk, longer ones get the large stack. Where none
    // can be had, a tree whose chains turn out too deep for this stack ends the compile
    // with common::LargeStackUnavailable.
    const bool mayBeDeep = std::any_of(inputs.begin(), inputs.end(), [](const ZorvInputFile& input) {
      return input.content.size() > 2 * size_t{parser::Parser::CHAIN_DEPTH_ON_ANY_STACK};
    });
    const auto run = [&] { inCompilation([&] { return allPhases(inputs, out); }); };
    if (mayBeDeep) {
      common::preferLargeStack(run);
    } else {
      run();
    }
    CompileResult result{std::move(errorLog), std::move(sourceMapGenerator)};
    errorLog.clear();
    return result;
  }

  CompileResult compile(std::vector<ZorvInputFile>&& inputs, std::string& out, bool debug) override {
    std::vector<ZorvInputFile> owned = std::move(inputs);
    ownedInputs = &owned;
    common::Guard forget([this] { ownedInputs = nullptr; });
    return compile(std::as_const(owned), out, debug);
  }

  ICompiler& enableDebugMode() override {
    debugMode = true;
    return *this;
  }
  ICompiler& enableCompactOutput() override {
    compactOutput = true;
    return *this;
  }
  ICompiler& disableJavaScriptAstTransform() override {
    javaScriptAstTransformDisabled = true;
    return *this;
  }
  ICompiler& disableStdLib() override {
    stdLibEnabled = false;
    return *this;
  }
  ICompiler& requireMainFile() override {
    mainFileRequired = true;
    return *this;
  }
  ICompiler& allowMissingMainFile() override {
    mainFileRequired = false;
    return *this;
  }
  ICompiler& setThreadCount(size_t count) override {
    threadCount = count;
    return *this;
  }
  ICompiler& setTransformStepListener(StepListener listener) override {
    stepListener = std::move(listener);
    return *this;
  }

  // The phases one by one, for an embedding program. Each entry runs its phase inside
  // the compilation's arena; the phases call one another directly. Called alone,
  // prepareTransform keeps the user declarations that nothing reaches: only the whole
  // compilation, which runs every later phase, takes them out.
  bool runAllPhases(const std::vector<ZorvInputFile>& inputs, std::string& out) override {
    return inCompilation([&] { return allPhases(inputs, out); });
  }
  bool parseAndAnalyse(const std::vector<ZorvInputFile>& inputs) override {
    return inCompilation([&] { return analyse(inputs); });
  }
  bool parseFiles(const std::vector<ZorvInputFile>& inputs, ParseFilesOpts options) override {
    return inCompilation([&] { return parse(inputs, options); });
  }
  void buildGlobalInfoAndLink() override {
    inCompilation([&] { linkPrograms(LeaveOut::NOTHING); });
  }
  void typeCheck() override {
    inCompilation([&] { check(); });
  }
  void runSemanticAnalysis() override {
    inCompilation([&] { analyseSemantics(); });
  }
  bool prepareTransform() override {
    return inCompilation([&] { return lower(LeaveOut::NOTHING); });
  }
  void runDce() override {
    inCompilation([&] { eliminateDeadCode(); });
  }
  bool transformAfterDce() override {
    return inCompilation([&] { return lowerAfterDce(); });
  }
  std::string generateCode() override {
    return inCompilation([&] { return writeJavaScript(); });
  }

  Programs& getPrograms() override { return programs; }
  std::unique_ptr<GlobalSymbolFinder> takeGlobalSymbolFinder() override { return std::move(globalSymbolFinder); }
  GlobalSymbolFinder* getGlobalSymbolFinder() override { return globalSymbolFinder.get(); }
  sourcemap::SourceMapGenerator takeSourceMapGenerator() override { return std::move(sourceMapGenerator); }
  void setDceResult(DceResult&& result) override { dceResult = std::move(result); }
  DceResult takeDceResult() override {
    DceResult taken = std::move(dceResult);
    dceResult.clear();
    return taken;
  }
  DceResult& getDceResult() override { return dceResult; }
  bool hasErrors() const override { return !errorLog.getErrors().empty(); }
  bool hasWarnings() const override { return !errorLog.getWarnings().empty(); }
  void clearErrorLog() override { errorLog.clear(); }
  ErrorLog& getErrorLog() override { return errorLog; }
  const MultiImplInterfaceInfo* getMultiImplInterfaceInfo() const override { return multiImplInterfaceInfo.get(); }
  const AstTransformerHelpersHolder* getHelpersHolder() const override { return helpersHolder.get(); }
  ErrorLog takeErrorLog() override {
    ErrorLog taken = std::move(errorLog);
    errorLog.clear();
    return taken;
  }

 private:
  // Whether a phase leaves out what nothing reaches.
  enum class LeaveOut { NOTHING, UNREACHABLE };

  // Runs phase on the calling thread for this compilation: inside its arena, its name
  // table and its source tables, which the thread enters here.
  template <class Phase>
  auto inCompilation(const Phase& phase) -> decltype(phase()) {
    const Entered entered(*this);
    return phase();
  }

  // The services of a phase after linking, or null when it has nothing to do: there is
  // no program, or errors were logged and the phase is one that errors stop. Called with
  // programs before linking, it throws (linked()).
  enum class OnErrors { RUN, STOP };
  const CompilationServices* servicesToRun(OnErrors onErrors) const {
    if (programs.empty() || (onErrors == OnErrors::STOP && hasErrors())) return nullptr;
    return &linked();
  }

  // The phases that scripts/bench measures are kept out of line, so that each one's
  // instructions fall under its own function.
  bool allPhases(const std::vector<ZorvInputFile>& inputs, std::string& out) {
    if (!analyse(inputs)) return false;
    // The whole compilation runs: the lowering need not see what elimination drops.
    if (!lower(LeaveOut::UNREACHABLE)) return false;
    eliminateDeadCode();
    if (!lowerAfterDce()) return false;
    // Nothing is lowered or eliminated after this: the transformer and the eliminator
    // go before the output is written, which then reuses their memory.
    transformer.reset();
    eliminateDeadCode();
    dce.reset();
    out = writeJavaScript();
    return true;
  }

  bool analyse(const std::vector<ZorvInputFile>& inputs) {
    const bool parsed = parse(inputs, {});
    releaseOwnedInputText();
    if (!parsed) return false;
    // Library programs that nothing can reach are neither linked, checked nor
    // lowered: they hold no diagnostic and dead-code elimination would drop all of
    // them.
    linkPrograms(userSourceBytes <= MAX_SOURCE_BYTES_FOR_LIBRARY_REACH ? LeaveOut::UNREACHABLE : LeaveOut::NOTHING);
    check();
    analyseSemantics();
    if (hasErrors()) return false;
    validateInitialization();
    return !hasErrors();
  }

  [[gnu::noinline]] bool parse(const std::vector<ZorvInputFile>& inputs, ParseFilesOpts options) {
    for (const ZorvInputFile& input : inputs) userSourceBytes += input.content.size();
    const size_t tasks = inputs.size() + (stdLibEnabled ? 1 : 0);
    const size_t threads = chooseThreadCount(tasks);
    // A thread that no parse task takes builds the symbol table of the longest input
    // while that input is read.
    const size_t buildAlongside = chooseThreadCount(tasks + 1) > tasks ? longestInput(inputs) : NO_INPUT;
    if (threads > 1) return parseFilesInParallel(inputs, options, threads, buildAlongside);
    bool failed = false;
    for (size_t i = 0; i < inputs.size(); ++i) {
      const ZorvInputFile& input = inputs[i];
      try {
        programs.push_back(parseFile(input, addToFileTable(input), i == buildAlongside));
      } catch (const parser::ParseError& e) {
        failed = true;
        reportParseError(e, input, options);
      }
    }
    if (failed) return false;
    if (!stdLibEnabled) return true;
    appendStandardLibrary(loadStandardLibrary());
    return true;
  }

  // The link stage, which makes the services of the later phases.
  [[gnu::noinline]] void linkPrograms(LeaveOut unreachableLibrary) {
    if (programs.empty()) return;
    link::Options options;
    options.stdLib = stdLibEnabled;
    options.requireMainFile = mainFileRequired;
    options.firstLibraryProgram = firstLibraryProgram;
    options.leaveOutUnreachableLibrary = unreachableLibrary == LeaveOut::UNREACHABLE;
    // The names of several user programs are looked up ahead on several threads. One
    // program is not: runs of the task threads this early keep their memory through the
    // peak of a single large file (about 6 % more on (a) at -j 8) for a few million
    // instructions less on the compile thread.
    if (chooseThreadCount(std::min(firstLibraryProgram, programs.size())) > 1) options.runTasks = tasksOnThreads();
    // The services made over a finder before are dropped with it.
    services.reset();
    link::LinkedProgram linkedProgram = link::linkProgram(programs, errorLog, options);
    reservedNames.merge(linkedProgram.reservedNames);
    externalNames.merge(linkedProgram.externalNames);
    uncheckedLibrary = std::move(linkedProgram.uncheckedLibrary);
    globalSymbolFinder = std::move(linkedProgram.finder);
    services = std::make_unique<CompilationServices>(*globalSymbolFinder, std::move(linkedProgram.fileTypes));
  }

  // Runs count tasks on up to `threads` threads, each working for this compilation
  // while it runs a task.
  void runTasks(size_t count, size_t threads, const std::function<void(size_t)>& task) {
    common::runTasksOnLargeStacks(count, threads, [&](size_t index) {
      const Entered inCompilation(*this);
      task(index);
    });
  }

  // A phase's task runner: as many threads as its tasks can use.
  common::TaskRunner tasksOnThreads() {
    return [this](size_t count, const std::function<void(size_t)>& task) {
      runTasks(count, chooseThreadCount(count), task);
    };
  }

  // The user programs, a long one cut into runs of statements, are checked on several
  // threads, each unit into a log of its own; the logs join in program and run order.
  void check() {
    const CompilationServices* linkedServices = servicesToRun(OnErrors::RUN);
    if (linkedServices == nullptr) return;
    ITypeChecker::create(errorLog, *linkedServices)->check(programs, tasksOnThreads(), chooseThreadCount(SIZE_MAX));
  }

  // The user programs are analysed on several threads, each into a log of its own; the
  // logs join in program order.
  void analyseSemantics() {
    const CompilationServices* linkedServices = servicesToRun(OnErrors::RUN);
    if (linkedServices == nullptr) return;
    // From here on the modifiers of function declarations are cached like all others.
    linkedServices->modifiers().cacheFunctionModifiers = true;
    ISemanticAnalysis::create(*linkedServices, &dependencyGraph, &staticConstructors, &errorLog)
        ->analyze(programs, tasksOnThreads(), linesPerUnit());
  }

  // The lines of a unit of work when the runs of a program's top-level statements are
  // shared out on the threads: a few units per thread, so that threads that end early
  // take more, and none shorter than MIN_LINES_PER_UNIT. 0 (each program a unit) on one
  // thread.
  size_t linesPerUnit() const {
    const size_t threads = chooseThreadCount(SIZE_MAX);
    if (threads <= 1) return 0;
    size_t lines = 0;
    for (size_t i = 0; i < programs.size() && i < firstLibraryProgram; ++i) {
      const parser::SourceLocation location = programs[i]->getLoc();
      if (!location.isFake() && location.end.line >= location.start.line) {
        lines += location.end.line - location.start.line + 1;
      }
    }
    return std::max(MIN_LINES_PER_UNIT, lines / (threads * UNITS_PER_THREAD));
  }

  void validateInitialization() {
    const CompilationServices* linkedServices = servicesToRun(OnErrors::RUN);
    if (linkedServices == nullptr) return;
    IInitializationValidator::create(*linkedServices, errorLog)->validate(programs, tasksOnThreads(), linesPerUnit());
  }

  // The lowering up to dead-code elimination; false when there is no program (nothing
  // to transform or generate) or errors were logged.
  [[gnu::noinline]] bool lower(LeaveOut unreachable) {
    const CompilationServices* linkedServices = servicesToRun(OnErrors::STOP);
    if (linkedServices == nullptr) return false;
    ensureTransformer(*linkedServices);
    // Declarations of user programs that nothing can reach are not lowered, nor are
    // library programs that nothing can reach (those that only such declarations named
    // included): dead-code elimination would drop all of them. Without a main program
    // elimination keeps nothing, and no declaration is taken out.
    prune::Options pruneOptions;
    pruneOptions.userDeclarations =
        unreachable == LeaveOut::UNREACHABLE && linkedServices->fileTypes().getMainProgram();
    if (debugMode) pruneOptions.userDeclarationOptions.set(UserDeclarationReach::Opt::FILE_CLASSES_WITH_FIELDS_STAY);
    pruneOptions.libraryPrograms = userSourceBytes <= MAX_SOURCE_BYTES_FOR_LIBRARY_REACH;
    // The walks that find the unreachable user declarations only read the trees: on
    // several threads when the input gets them.
    if (chooseThreadCount(SIZE_MAX) > 1) {
      pruneOptions.runTasks = tasksOnThreads();
    }
    pruned.push_back(prune::pruneBeforeLowering(&programs, firstLibraryProgram, linkedServices->finder(),
                                                staticConstructors, uncheckedLibrary, pruneOptions));
    multiImplInterfaceInfo = transformer->transform(&programs);
    return !hasErrors();
  }

  void eliminateDeadCode() {
    const CompilationServices* linkedServices = servicesToRun(OnErrors::STOP);
    if (linkedServices == nullptr) return;
    ensureDce(*linkedServices);
    dce->markAllUsedFunctions(linkedServices->fileTypes().getMainProgram(), programs, &dceResult);
  }

  [[gnu::noinline]] bool lowerAfterDce() {
    const CompilationServices* linkedServices = servicesToRun(OnErrors::STOP);
    if (linkedServices == nullptr) return false;
    ensureTransformer(*linkedServices);
    transformer->transformAfterDce(&programs, &dceResult);
    helpersHolder = transformer->takeHelpersHolder();
    return !hasErrors();
  }

  [[gnu::noinline]] std::string writeJavaScript() {
    const CompilationServices* linkedServices = servicesToRun(OnErrors::STOP);
    if (linkedServices == nullptr) return {};
    const Maybe<parser::Program*> mainProgram = linkedServices->fileTypes().getMainProgram();
    parser::Program* main = mainProgram.valueOr(nullptr);
    // Unless javaScriptAstTransformDisabled: IJavaScriptAstTransformer over the output tree
    // with the main program of the file classification.
    if (!javaScriptAstTransformDisabled && helpersHolder) {
      IJavaScriptAstTransformer::create(linkedServices->modifiers(), *helpersHolder, &dceResult)
          ->transform(&programs, mainProgram);
    }
    const auto& reserved = parser::nodeutils::getJavaScriptReservedWord();
    reservedNames.insert(reserved.begin(), reserved.end());
    std::string text;
    // The JavaScript is about as long as the sources (more with a source map's
    // spaces): room made once instead of the string's repeated doubling and copying.
    // Pages never written are never touched.
    text.reserve(userSourceBytes + userSourceBytes / 2 + OUTPUT_RESERVE_BYTES);
    // The transformation driver hands over the record of interfaces implemented several
    // times; a compilation that skipped it writes with an empty record.
    if (!multiImplInterfaceInfo) {
      multiImplInterfaceInfo = std::make_unique<MultiImplInterfaceInfo>(linkedServices->finder());
    }
    auto builder = ICodeGen::IBuilder::create();
    builder->setOutput(text)
        .setReservedNames(&reservedNames)
        .setFileScopeNames(&externalNames)
        .setDebugMode(debugMode)
        .setMainProgram(main)
        .setPrograms(programs)
        .setDependencyGraph(dependencyGraph)
        .setDceResult(std::move(dceResult))
        .setServices(*linkedServices)
        .setErrorLog(errorLog)
        .setMultiImplInterfaceInfo(*multiImplInterfaceInfo);
    dceResult.clear();
    if (compactOutput) builder->setCompactDebugMode();
    // The chunks of the output are written on the threads; meanwhile the modifiers
    // cache is only read.
    const size_t threads = chooseThreadCount(SIZE_MAX);
    builder->setTaskRunner(
        [&](size_t count, const std::function<void(size_t)>& task) {
          const NodeModifiersManager::ReadOnlyScope readOnly(linkedServices->modifiers());
          runTasks(count, threads, task);
        },
        threads);
    std::unique_ptr<SourceMapBuilder> sourceMapBuilder;
    if (debugMode) {
      sourceMapBuilder = std::make_unique<SourceMapBuilder>();
      // A note for every five bytes of source or so in the programs measured: room for
      // one in four, made once, saves the copies of the notes' growth and the old
      // block held beside the new one while they are copied. Room never filled is
      // never touched.
      sourceMapBuilder->positions.reserve(userSourceBytes / SOURCE_BYTES_PER_NOTE_ROOM);
      builder->setNodeListener(sourceMapBuilder.get());
    }
    builder->build()->generate();
    if (hasErrors()) return {};
    if (sourceMapBuilder) sourceMapGenerator = std::move(sourceMapBuilder->generator);
    return text;
  }

  // The number of threads that share taskCount tasks: the count set, or else one for
  // a small input and the processors this process may run on for a larger one,
  // never more than there are tasks.
  size_t chooseThreadCount(size_t taskCount) const {
    size_t count = threadCount;
    if (count == 0 && userSourceBytes < MIN_SOURCE_BYTES_FOR_DEFAULT_THREADS) return 1;
    if (count == 0) {
      cpu_set_t allowed;
      CPU_ZERO(&allowed);
      const int processors = sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
      count = std::min(static_cast<size_t>(std::max(processors, 1)), MAX_DEFAULT_THREADS);
    }
    return std::min(count, taskCount);
  }

  static constexpr size_t NO_INPUT = SIZE_MAX;

  // The index of the first of the longest inputs; NO_INPUT when there is none.
  static size_t longestInput(const std::vector<ZorvInputFile>& inputs) {
    if (inputs.empty()) return NO_INPUT;
    size_t longest = 0;
    for (size_t i = 1; i < inputs.size(); ++i) {
      if (inputs[i].content.size() > inputs[longest].content.size()) longest = i;
    }
    return longest;
  }

  // Parses the inputs and loads the library on several threads, then hands the results
  // on in input order exactly as the sequential loop of parseFiles does: the same
  // messages in the same order, the same exception where one would end it. The input
  // buildAlongside (NO_INPUT: none) has its symbol table built while it is read.
  bool parseFilesInParallel(const std::vector<ZorvInputFile>& inputs, ParseFilesOpts options, size_t threads,
                            size_t buildAlongside) {
    struct Parsed {
      std::unique_ptr<parser::Program> program;
      std::exception_ptr error;
    };
    std::vector<Parsed> parsed(inputs.size());
    // File numbers follow input order whatever the threads do.
    std::vector<parser::SourceFileId> files;
    files.reserve(inputs.size());
    for (const ZorvInputFile& input : inputs) files.push_back(addToFileTable(input));
    Programs library;
    std::exception_ptr libraryError;
    // The input indices in task order, the library as LIBRARY_TASK. Task 0 runs on this
    // thread, which goes on with the later phases: it is the longest input, whose
    // parser frees the most memory at its end, memory that the allocator keeps for
    // the thread that freed it. The library comes next, as it takes as long as a large
    // input, then the other inputs in order.
    constexpr size_t LIBRARY_TASK = NO_INPUT;
    const size_t longest = longestInput(inputs);
    std::vector<size_t> tasks;
    tasks.reserve(inputs.size() + 1);
    if (!inputs.empty()) tasks.push_back(longest);
    if (stdLibEnabled) tasks.push_back(LIBRARY_TASK);
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (i != longest) tasks.push_back(i);
    }
    runTasks(tasks.size(), threads, [&](size_t task) {
      const size_t input = tasks[task];
      if (input == LIBRARY_TASK) {
        try {
          library = loadStandardLibrary();
        } catch (...) {
          libraryError = std::current_exception();
        }
        return;
      }
      try {
        parsed[input].program = parseFile(inputs[input], files[input], input == buildAlongside);
      } catch (...) {
        parsed[input].error = std::current_exception();
      }
    });
    bool failed = false;
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (!parsed[i].error) {
        programs.push_back(std::move(parsed[i].program));
        continue;
      }
      try {
        std::rethrow_exception(parsed[i].error);
      } catch (const parser::ParseError& e) {
        failed = true;
        reportParseError(e, inputs[i], options);
      }
    }
    if (failed) return false;
    if (!stdLibEnabled) return true;
    if (libraryError) std::rethrow_exception(libraryError);
    appendStandardLibrary(std::move(library));
    return true;
  }

  // Frees the text of inputs handed over to compile: the trees hold all that the
  // later phases read.
  void releaseOwnedInputText() {
    if (ownedInputs == nullptr) return;
    for (ZorvInputFile& input : *ownedInputs) std::string().swap(input.content);
  }

  static parser::SourceFileId addToFileTable(const ZorvInputFile& input) {
    return parser::SourceFiles::add(std::make_shared<std::string>(input.path), input.stdLib);
  }

  // Parses one input, whose entry in the file table is `file`; a ParseError passes to
  // the caller. With buildAlongside, the symbol table is built on a thread of its own
  // while the text is read.
  std::unique_ptr<parser::Program> parseFile(const ZorvInputFile& input, parser::SourceFileId file,
                                             bool buildAlongside) {
    if (!buildAlongside) return parser::parse(input.content, file, {});
    return parser::parse(input.content, file, {},
                         [this](const std::function<void()>& first, const std::function<void()>& second) {
                           runTasks(2, 2, [&](size_t task) { (task == 0 ? first : second)(); });
                         });
  }

  void reportParseError(const parser::ParseError& e, const ZorvInputFile& input, ParseFilesOpts options) {
    if (options.test(ParseFilesOpt::QUIET)) return;
    const std::string text = "Parse Error: " + e.text + " (" + input.path + ")";
    errorLog.addEmptyError(text);
    std::cout << text << std::endl;
  }

  // The stored library's programs. It always holds programs, so an empty result is an
  // internal error, never an empty output reported as success.
  static Programs loadStandardLibrary() {
    Programs library = Loader::StdLib::getBuiltInAsts();
    if (library.empty()) common::internalError("Internal Error: the stored standard library holds no programs.");
    return library;
  }

  // Appends the library's programs after the user programs.
  void appendStandardLibrary(Programs&& library) {
    firstLibraryProgram = programs.size();
    for (auto& program : library) programs.push_back(std::move(program));
  }

  // The services that linking made. The phases after linking run only over
  // programs, and linking makes the services whenever there are programs: a phase
  // that finds programs but no services was called before linking.
  const CompilationServices& linked() const {
    if (!services) common::internalError("Internal Error: a phase after linking was called before it.");
    return *services;
  }

  void ensureDce(const CompilationServices& linkedServices) {
    if (!dce) {
      dce = std::make_unique<Dce>(linkedServices.finder(), linkedServices.modifiers(), staticConstructors, &errorLog);
      // The lists of the bodies are gathered ahead on the threads a large input gets.
      dce->setTaskRunner(tasksOnThreads(), chooseThreadCount(SIZE_MAX));
    }
  }

  // The transformer of both transformation steps, made on first need after the
  // dead-code eliminator it shares.
  void ensureTransformer(const CompilationServices& linkedServices) {
    if (transformer) return;
    ensureDce(linkedServices);
    // The transformer asks for the listener set at the time of each step. At one
    // thread it gets no runner, and its steps take their serial walks.
    transformer = IAstTransformer::create(
        linkedServices, &dependencyGraph, *dce,
        [this](std::string_view step) {
          if (stepListener) stepListener(step);
        },
        chooseThreadCount(SIZE_MAX) > 1 ? tasksOnThreads() : common::TaskRunner(), &debugMode);
  }

  // Makes the calling thread work for this compilation while it lives: its nodes come
  // from the arena, its names go to the name table, its files and wide locations to
  // the source tables.
  class Entered {
   public:
    explicit Entered(CompilerImpl& compiler)
        : inArena(*compiler.arena), inNames(compiler.names), inSources(*compiler.sources) {}

   private:
    const parser::NodeArena::Use inArena;
    const common::NameTable::Use inNames;
    const parser::SourceTables::Use inSources;
  };

  // The names and the source tables of the compilation go after everything that
  // refers to them. The names go to the table installed on the thread that made the
  // compiler (NameTable::Use), where the caller keeps them, else to one of its own.
  std::unique_ptr<common::NameTable> ownNames =
      common::NameTable::installedOnThisThread() != nullptr ? nullptr : std::make_unique<common::NameTable>();
  common::NameTable& names = ownNames ? *ownNames : *common::NameTable::installedOnThisThread();
  std::shared_ptr<parser::SourceTables> sources = std::make_shared<parser::SourceTables>();
  // Declaration order is the reverse of destruction order: the trees go last, the
  // finder after the services made over it, and everything made over the services
  // (dce, transformer, multiImplInterfaceInfo, helpersHolder) before them.
  // Every node of the compilation comes from the arena, which goes after all of them.
  std::shared_ptr<parser::NodeArena> arena = std::make_shared<parser::NodeArena>();
  // The members are destroyed inside the arena: the last member enters it, and this
  // one, destroyed after all but the arena, leaves it.
  std::optional<parser::NodeArena::Use> inArenaOnTeardown;
  // The inputs handed over to the running compile, else null.
  std::vector<ZorvInputFile>* ownedInputs = nullptr;
  bool debugMode = false;
  bool compactOutput = false;
  bool javaScriptAstTransformDisabled = false;
  bool stdLibEnabled = true;
  bool mainFileRequired = true;
  size_t threadCount = 0;  // 0: chosen by chooseThreadCount
  StepListener stepListener;
  Programs programs;
  // What each preparation of the lowering took out; kept as long as the trees, as
  // symbols still point into it.
  std::vector<prune::Pruned> pruned;
  // Library programs taken out before the checks, for the same reason.
  Programs uncheckedLibrary;
  // Where the library's programs start in programs; past the end without them.
  size_t firstLibraryProgram = SIZE_MAX;
  // The size of every input given to parseFiles.
  size_t userSourceBytes = 0;
  // Made by the link stage when there are programs: the finder, and the record of the
  // services over it.
  std::unique_ptr<GlobalSymbolFinder> globalSymbolFinder;
  std::unique_ptr<CompilationServices> services;
  // Filled by semantic analysis; read by the transformer, dead-code elimination and the code generator.
  DirectedGraph<symbol_table::Symbol*> dependencyGraph;
  std::vector<symbol_table::Symbol*> staticConstructors;
  std::unordered_set<std::string> reservedNames;
  std::unordered_set<std::string> externalNames;
  sourcemap::SourceMapGenerator sourceMapGenerator{"", "", false};
  std::unique_ptr<Dce> dce;
  std::unique_ptr<IAstTransformer> transformer;
  std::unique_ptr<MultiImplInterfaceInfo> multiImplInterfaceInfo;
  // Destroyed before the transformer, whose helper pointers refer into it.
  std::unique_ptr<AstTransformerHelpersHolder> helpersHolder;
  DceResult dceResult;
  ErrorLog errorLog;
  // Destroyed first: enters the arena for the destruction of the members above.
  struct EnterArenaOnTeardown {
    CompilerImpl& compiler;
    ~EnterArenaOnTeardown() { compiler.inArenaOnTeardown.emplace(*compiler.arena); }
  } enterArenaOnTeardown{*this};
};

}  // namespace

std::unique_ptr<ICompiler> ICompiler::create() { return std::make_unique<CompilerImpl>(); }

}  // namespace zorv::compiler
