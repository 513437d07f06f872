#include "compiler/driver/Compiler.h"

#include <sched.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <exception>
#include <optional>
#include <stdexcept>
#include <unordered_set>

#include "common/DirectedGraph.h"
#include "common/Guard.h"
#include "common/InternalError.h"
#include "common/LargeStack.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/casts/CompilationServices.h"
#include "compiler/casts/IEnumUtils.h"
#include "compiler/casts/IOverloadChooser.h"
#include "compiler/cfg/IInitializationValidator.h"
#include "compiler/codegen/ICodeGen.h"
#include "compiler/codegen/SourceMapBuilder.h"
#include "compiler/dce/Dce.h"
#include "compiler/dce/LibraryProgramReach.h"
#include "compiler/dce/MultiImplInterfaceInfo.h"
#include "compiler/dce/UserDeclarationReach.h"
#include "compiler/driver/GlobalInfo.h"
#include "compiler/link/CastGlrResolver.h"
#include "compiler/link/DeclarationInfoCollector.h"
#include "compiler/link/DefaultConstructorAdder.h"
#include "compiler/link/DuplicationAcrossFileChecker.h"
#include "compiler/link/FileTypes.h"
#include "compiler/link/Linker.h"
#include "compiler/semantic/ISemanticAnalysis.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/stdlib/StdLib.h"
#include "compiler/transform/IAstTransformer.h"
#include "compiler/typecheck/ITypeChecker.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ParseError.h"
#include "parser/Parser.h"
#include "parser/ast/NodeArena.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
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

  CompileResult compile(const std::vector<ZorvInputFile>& inputs, std::string& out, bool debug) override {
    const parser::NodeArena::Use inArena(*arena);
    if (debug) debugMode = true;
    // The phases walk the trees with one call per level. A chain level takes two bytes
    // of source at least (an operator and an operand, "()", ".f"): short inputs make
    // trees that any thread's stack can walk, longer ones get the large stack. Where none
    // can be had, a tree whose chains turn out too deep for this stack ends the compile
    // with common::LargeStackUnavailable.
    const bool mayBeDeep = std::any_of(inputs.begin(), inputs.end(), [](const ZorvInputFile& input) {
      return input.content.size() > 2 * size_t{parser::Parser::CHAIN_DEPTH_ON_ANY_STACK};
    });
    if (mayBeDeep) {
      common::preferLargeStack([&] { runAllPhases(inputs, out); });
    } else {
      runAllPhases(inputs, out);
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
  ICompiler& setThreadCount(size_t count) override {
    threadCount = count;
    return *this;
  }

  bool runAllPhases(const std::vector<ZorvInputFile>& inputs, std::string& out) override {
    const parser::NodeArena::Use inArena(*arena);
    if (!parseAndAnalyse(inputs)) return false;
    // The whole compilation runs: the lowering need not see what elimination drops.
    leaveOutUnreachableDeclarations = true;
    {
      common::Guard reset([this] { leaveOutUnreachableDeclarations = false; });
      if (!prepareTransform()) return false;
    }
    runDce();
    if (!transformAfterDce()) return false;
    runDce();
    out = generateCode();
    return true;
  }

  bool parseAndAnalyse(const std::vector<ZorvInputFile>& inputs) override {
    const parser::NodeArena::Use inArena(*arena);
    const bool parsed = parseFiles(inputs, {});
    releaseOwnedInputText();
    if (!parsed) return false;
    // Library programs that nothing can reach are neither linked, checked nor
    // lowered: they hold no diagnostic and dead-code elimination would drop all of
    // them.
    leaveOutUnreachableLibrary = userSourceBytes <= MAX_SOURCE_BYTES_FOR_LIBRARY_REACH;
    buildGlobalInfoAndLink();
    leaveOutUnreachableLibrary = false;
    typeCheck();
    runSemanticAnalysis();
    if (hasErrors()) return false;
    validateInitialization();
    return !hasErrors();
  }

  bool parseFiles(const std::vector<ZorvInputFile>& inputs, ParseFilesOpts options) override {
    const parser::NodeArena::Use inArena(*arena);
    for (const ZorvInputFile& input : inputs) userSourceBytes += input.content.size();
    const size_t threads = chooseThreadCount(inputs.size() + (stdLibEnabled ? 1 : 0));
    if (threads > 1) return parseFilesInParallel(inputs, options, threads);
    bool failed = false;
    for (const ZorvInputFile& input : inputs) {
      try {
        programs.push_back(parseFile(input, addToFileTable(input)));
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

  void buildGlobalInfoAndLink() override {
    const parser::NodeArena::Use inArena(*arena);
    if (programs.empty()) return;
    IFileTypes::Options fileTypeOptions;
    if (mainFileRequired) fileTypeOptions.set(IFileTypes::Option::REQUIRE_MAIN_FILE);
    std::unique_ptr<IFileTypes> fileTypes = IFileTypes::create(fileTypeOptions);
    for (const auto& program : programs) {
      if (!program->symbolTable) continue;
      for (const std::string& name : program->symbolTable->usedIdentifiers) reservedNames.insert(name);
    }
    fileTypes->classify(errorLog, programs);
    {
      DuplicationAcrossFileChecker checker;
      for (const auto& program : programs) {
        if (fileTypes->getType(program.get()) == IFileTypes::Type::MODULE) checker.checkSymbolTable(program.get());
      }
      if (auto main = fileTypes->getMainProgram(); main && (*main)->symbolTable) {
        checker.collectInfoAboutMainFileScopeClasses(*(*main)->symbolTable);
      }
      checker.saveClassesInfoIntoAsts(programs);
      DefaultConstructorAdder::addDefaultConstructors(programs);
      errorLog.mergeErrorsFrom(checker.takeErrors());
      // The services made over a finder before are dropped with it.
      services.reset();
      globalSymbolFinder =
          std::make_unique<GlobalSymbolFinder>(checker.addInfoAboutModulesInOtherFiles(), stdLibEnabled,
                                               TypeCreator::declarationTyper());
    }
    collectExternalNames(programs, externalNames);
    link();
    services = std::make_unique<CompilationServices>(*globalSymbolFinder, std::move(fileTypes));
  }

  void typeCheck() override {
    const parser::NodeArena::Use inArena(*arena);
    if (!hasPrograms()) return;
    ITypeChecker::create(errorLog, linked())->check(programs);
  }

  void runSemanticAnalysis() override {
    const parser::NodeArena::Use inArena(*arena);
    if (!hasPrograms()) return;
    const CompilationServices& linkedServices = linked();
    // From here on the modifiers of function declarations are cached like all others.
    linkedServices.modifiers().cacheFunctionModifiers = true;
    ISemanticAnalysis::create(linkedServices, &dependencyGraph, &staticConstructors, &errorLog)->analyze(programs);
  }

  bool prepareTransform() override {
    const parser::NodeArena::Use inArena(*arena);
    // Returns false when there is no program: nothing to transform or generate.
    if (!hasPrograms() || hasErrors()) return false;
    const CompilationServices& linkedServices = linked();
    ensureTransformer(linkedServices);
    // In a whole compilation, declarations of user programs that nothing can reach
    // are not lowered, nor are library programs that nothing can reach (those that
    // only such declarations named included): dead-code elimination would drop all
    // of them. Without a main program elimination keeps nothing, and nothing is
    // taken out.
    if (leaveOutUnreachableDeclarations && linkedServices.fileTypes().getMainProgram()) {
      UserDeclarationReach::Opts options;
      if (debugMode) options.set(UserDeclarationReach::Opt::FILE_CLASSES_WITH_FIELDS_STAY);
      unreachableDeclarations = UserDeclarationReach::takeUnreachable(programs, firstLibraryProgram, options);
    }
    if (userSourceBytes <= MAX_SOURCE_BYTES_FOR_LIBRARY_REACH) {
      unreachableLibrary = LibraryProgramReach::takeUnreachable(
          &programs, firstLibraryProgram, linkedServices.finder(), staticConstructors, uncheckedLibrary);
    }
    multiImplInterfaceInfo = transformer->transform(&programs);
    return !hasErrors();
  }

  void runDce() override {
    const parser::NodeArena::Use inArena(*arena);
    if (!hasPrograms() || hasErrors()) return;
    const CompilationServices& linkedServices = linked();
    ensureDce(linkedServices);
    dce->markAllUsedFunctions(linkedServices.fileTypes().getMainProgram(), programs, &dceResult);
  }

  bool transformAfterDce() override {
    const parser::NodeArena::Use inArena(*arena);
    if (!hasPrograms() || hasErrors()) return false;
    ensureTransformer(linked());
    transformer->transformAfterDce(&programs, &dceResult);
    helpersHolder = transformer->takeHelpersHolder();
    return !hasErrors();
  }

  std::string generateCode() override {
    const parser::NodeArena::Use inArena(*arena);
    if (!hasPrograms() || hasErrors()) return {};
    const CompilationServices& linkedServices = linked();
    const Maybe<parser::Program*> mainProgram = linkedServices.fileTypes().getMainProgram();
    parser::Program* main = mainProgram.valueOr(nullptr);
    // Unless javaScriptAstTransformDisabled: IJavaScriptAstTransformer over the output tree
    // with the main program of the file classification.
    if (!javaScriptAstTransformDisabled && helpersHolder) {
      IJavaScriptAstTransformer::create(linkedServices.modifiers(), *helpersHolder, &dceResult)
          ->transform(&programs, mainProgram);
    }
    const auto& reserved = parser::Utils::getJavaScriptReservedWord();
    reservedNames.insert(reserved.begin(), reserved.end());
    std::stringstream text;
    // The transformation driver hands over the record of interfaces implemented several
    // times; a compilation that skipped it writes with an empty record.
    if (!multiImplInterfaceInfo) {
      multiImplInterfaceInfo = std::make_unique<MultiImplInterfaceInfo>(linkedServices.finder());
    }
    auto builder = ICodeGen::IBuilder::create();
    builder->setOutputStream(text)
        .setReservedNames(&reservedNames)
        .setFileScopeNames(&externalNames)
        .setDebugMode(debugMode)
        .setMainProgram(main)
        .setPrograms(programs)
        .setDependencyGraph(dependencyGraph)
        .setDceResult(std::move(dceResult))
        .setGlobalSymbolFinder(linkedServices.finder())
        .setWrapperManager(linkedServices.wrappers())
        .setNodeModifiersManager(linkedServices.modifiers())
        .setErrorLog(errorLog)
        .setMultiImplInterfaceInfo(*multiImplInterfaceInfo);
    dceResult.clear();
    if (compactOutput) builder->setCompactDebugMode();
    std::unique_ptr<SourceMapBuilder> sourceMapBuilder;
    if (debugMode) {
      sourceMapBuilder = std::make_unique<SourceMapBuilder>();
      builder->setNodeListener(sourceMapBuilder.get());
    }
    builder->build()->generate();
    if (hasErrors()) return {};
    if (sourceMapBuilder) sourceMapGenerator = std::move(sourceMapBuilder->generator);
    return text.str();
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

  // Parses the inputs and loads the library on several threads, then hands the results
  // on in input order exactly as the sequential loop of parseFiles does: the same
  // messages in the same order, the same exception where one would end it.
  bool parseFilesInParallel(const std::vector<ZorvInputFile>& inputs, ParseFilesOpts options, size_t threads) {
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
    constexpr size_t LIBRARY_TASK = SIZE_MAX;
    size_t longest = 0;
    for (size_t i = 1; i < inputs.size(); ++i) {
      if (inputs[i].content.size() > inputs[longest].content.size()) longest = i;
    }
    std::vector<size_t> tasks;
    tasks.reserve(inputs.size() + 1);
    if (!inputs.empty()) tasks.push_back(longest);
    if (stdLibEnabled) tasks.push_back(LIBRARY_TASK);
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (i != longest) tasks.push_back(i);
    }
    common::runTasksOnLargeStacks(tasks.size(), threads, [&](size_t task) {
      const parser::NodeArena::Use inArena(*arena);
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
        parsed[input].program = parseFile(inputs[input], files[input]);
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
  // the caller.
  static std::unique_ptr<parser::Program> parseFile(const ZorvInputFile& input, parser::SourceFileId file) {
    return parser::parse(input.content, file, {});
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

  // Resolves names across files with a linker that lives for this step only.
  void link() {
    std::vector<symbol_table::SymbolTable*> tables;
    for (const auto& program : programs) tables.push_back(program->symbolTable.get());
    Linker::Opts options;
    if (!stdLibEnabled) options.set(Linker::Opt::NO_STD_LIB);
    Linker linker(tables, *globalSymbolFinder, errorLog, options);
    tables.clear();
    ICastGlrResolver::create(linker)->resolve(programs);
    for (const auto& program : programs) linker.saveInheritInfoIntoSymbolsOfAllClasses(program.get());
    if (leaveOutUnreachableLibrary && firstLibraryProgram < programs.size()) {
      for (size_t i = 0; i < firstLibraryProgram; ++i) linker.resolveAndCheckRelocate(programs[i].get());
      // The names of a library program are resolved when the walk reaches it.
      uncheckedLibrary = LibraryProgramReach::takeUnreachableBeforeChecks(
          &programs, firstLibraryProgram, *globalSymbolFinder,
          [&linker](parser::Program* program) { linker.resolveAndCheckRelocate(program); });
    } else {
      for (const auto& program : programs) linker.resolveAndCheckRelocate(program.get());
    }
    linker.simplifyRequiredAstNodes();
    DeclarationInfoCollector::collect(programs);
  }

  void validateInitialization() {
    if (!hasPrograms()) return;
    std::vector<parser::Program*> all;
    all.reserve(programs.size());
    for (const auto& program : programs) all.push_back(program.get());
    IInitializationValidator::create(linked(), errorLog)->validate(all);
  }

  bool hasPrograms() const { return !programs.empty(); }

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
    }
  }

  // The transformer of both transformation steps, made on first need after the
  // dead-code eliminator it shares.
  void ensureTransformer(const CompilationServices& linkedServices) {
    if (transformer) return;
    ensureDce(linkedServices);
    transformer = IAstTransformer::create(linkedServices, &dependencyGraph, *dce);
  }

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
  bool mainFileRequired = false;
  size_t threadCount = 0;  // 0: chosen by chooseThreadCount
  Programs programs;
  // Library programs taken out before the lowering; kept as long as the trees, as
  // symbols still point into them.
  Programs unreachableLibrary;
  // Declarations of user programs taken out before the lowering, for the same reason.
  std::vector<std::unique_ptr<parser::Statement>> unreachableDeclarations;
  // Library programs taken out before linking, for the same reason.
  Programs uncheckedLibrary;
  // Set while runAllPhases prepares the lowering: the user declarations nothing
  // reaches are taken out.
  bool leaveOutUnreachableDeclarations = false;
  // Set while parseAndAnalyse links: the library programs nothing reaches are taken out.
  bool leaveOutUnreachableLibrary = false;
  // Where the library's programs start in programs; past the end without them.
  size_t firstLibraryProgram = SIZE_MAX;
  // The size of every input given to parseFiles.
  size_t userSourceBytes = 0;
  // Made by buildGlobalInfoAndLink when there are programs: the finder before
  // linking, the record of the services over it after linking.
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
