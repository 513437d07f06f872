#include "compiler/driver/Compiler.h"

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include "common/DirectedGraph.h"
#include "compiler/driver/GlobalInfo.h"
#include "compiler/loader/StdLib.h"
#include "parser/ParseError.h"
#include "parser/Parser.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"

namespace zorv::symbol_table {
class Symbol;
}

namespace zorv::compiler {
namespace {

// Phases whose subsystem does not exist yet are empty steps in their place;
// each comment names what the step calls once that subsystem is there.
class CompilerImpl final : public ICompiler {
 public:
  CompileResult compile(const std::vector<ZorvInputFile>& inputs, std::string& out, bool debug) override {
    if (debug) debugMode = true;
    runAllPhases(inputs, out);
    CompileResult result{std::move(errorLog), std::move(sourceMapGenerator)};
    errorLog.clear();
    return result;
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

  bool runAllPhases(const std::vector<ZorvInputFile>& inputs, std::string& out) override {
    if (!parseAndAnalyse(inputs)) return false;
    if (!prepareTransform()) return false;
    runDce();
    if (!transformAfterDce()) return false;
    runDce();
    out = generateCode();
    return true;
  }

  bool parseAndAnalyse(const std::vector<ZorvInputFile>& inputs) override {
    if (!parseFiles(inputs, {})) return false;
    buildGlobalInfoAndLink();
    typeCheck();
    // Set NodeModifiersManager::cacheFunctionModifiers, then run the analysis.
    runSemanticAnalysis();
    if (hasErrors()) return false;
    if (hasWarnings()) return true;
    validateInitialization();
    return !hasErrors();
  }

  bool parseFiles(const std::vector<ZorvInputFile>& inputs, ParseFilesOpts options) override {
    bool failed = false;
    for (const ZorvInputFile& input : inputs) {
      try {
        parseFile(input);
      } catch (const parser::ParseError& e) {
        failed = true;
        if (!options.test(ParseFilesOpt::QUIET)) {
          const std::string text = "Parse Error: " + e.text + " (" + input.path + ")";
          errorLog.addEmptyError(text);
          std::cout << text << std::endl;
        }
      }
    }
    if (failed) return false;
    if (!stdLibEnabled) return true;
    appendStandardLibrary();
    return true;
  }

  void buildGlobalInfoAndLink() override {
    // fileTypes = IFileTypes::create({mainFileRequired}).
    if (programs.empty()) return;
    // Then, in order: the used identifier names of every symbol table into reservedNames;
    // IFileTypes::classify(errorLog, programs); a DuplicationAcrossFileChecker runs
    // checkSymbolTable on every MODULE program, collectInfoAboutMainFileScopeClasses on the
    // main program, saveClassesInfoIntoAsts; DefaultConstructorAdder::addDefaultConstructors;
    // errorLog.mergeErrorsFrom(checker.takeErrors()); the module table from
    // addInfoAboutModulesInOtherFiles goes into the new GlobalSymbolFinder, then
    // WrapperManager, NodeModifiersManager and ITypeUtils::create.
    collectExternalNames(programs, externalNames);
    // Then the Linker over all symbol tables (option NO_STD_LIB unless stdLibEnabled):
    // ICastGlrResolver::resolve(programs), saveInheritInfoIntoSymbolsOfAllClasses for every
    // program, then resolveAndCheckRelocate for every program, simplifyRequiredAstNodes,
    // DeclarationInfoCollector::collect(programs).
  }

  void typeCheck() override {
    // ITypeChecker::create(errorLog, finder, wrapperManager, nodeModifiersManager, typeUtils),
    // check(programs), then take the cast checker, overload chooser and enum utilities.
  }

  void runSemanticAnalysis() override {
    // nodeModifiersManager->cacheFunctionModifiers = true; unless there is no program:
    // ISemanticAnalysis::create(finder, wrapperManager, nodeModifiersManager, fileTypes,
    // typeUtils, castChecker, overloadChooser, dependencyGraph, staticConstructors,
    // &errorLog)->analyze(programs).
  }

  bool prepareTransform() override {
    // Returns false when there is no program: nothing to transform or generate.
    if (!hasPrograms() || hasErrors()) return false;
    // ensureTransformer(); multiImplInterfaceInfo = transformer->transform(programs).
    return !hasErrors();
  }

  void runDce() override {
    if (hasErrors()) return;
    // Make dce on first need (finder, nodeModifiersManager, staticConstructors, &errorLog),
    // then dce->markAllUsedFunctions(fileTypes->getMainProgram(), programs, &dceResult).
  }

  bool transformAfterDce() override {
    if (!hasPrograms() || hasErrors()) return false;
    // ensureTransformer(); transformer->transformAfterDce(programs, dceResult);
    // helpersHolder = transformer->takeHelpersHolder().
    return !hasErrors();
  }

  std::string generateCode() override {
    if (hasErrors()) return {};
    // Unless javaScriptAstTransformDisabled: IJavaScriptAstTransformer over the output tree
    // with the main program of fileTypes.
    const auto& reserved = parser::Utils::getJavaScriptReservedWord();
    reservedNames.insert(reserved.begin(), reserved.end());
    std::ostringstream text;
    // Then ICodeGen::IBuilder with the stream, reservedNames, externalNames, debugMode, the main program, programs,
    // dependencyGraph, dceResult, the services, errorLog and multiImplInterfaceInfo
    // (compact debug mode when compactOutput; a SourceMapBuilder as node listener in
    // debugMode); build and generate. Errors then give the empty text; in debugMode the
    // SourceMapBuilder's generator replaces sourceMapGenerator.
    return text.str();
  }

  Programs& getPrograms() override { return programs; }
  Programs takePrograms() override {
    Programs taken = std::move(programs);
    programs.clear();
    return taken;
  }
  sourcemap::SourceMapGenerator takeSourceMapGenerator() override { return std::move(sourceMapGenerator); }
  bool hasErrors() const override { return !errorLog.getErrors().empty(); }
  bool hasWarnings() const override { return !errorLog.getWarnings().empty(); }
  void clearErrorLog() override { errorLog.clear(); }
  ErrorLog& getErrorLog() override { return errorLog; }
  ErrorLog takeErrorLog() override {
    ErrorLog taken = std::move(errorLog);
    errorLog.clear();
    return taken;
  }

 private:
  // Parses one input and appends its Program; a ParseError passes to the caller.
  void parseFile(const ZorvInputFile& input) {
    parser::ParserOptions options;
    if (input.stdLib) options.set(parser::ParserOpt::STD_LIB);
    programs.push_back(parser::parse(input.content, input.path, options));
  }

  // Appends the stored library's programs after the user programs. The stored library
  // always holds programs, so an empty result is an internal error, never an empty
  // output reported as success.
  void appendStandardLibrary() {
    Programs library = Loader::StdLib::getBuiltInAsts();
    if (library.empty()) throw std::runtime_error("Internal Error: the stored standard library holds no programs.");
    for (auto& program : library) programs.push_back(std::move(program));
  }

  void validateInitialization() {
    // IInitializationValidator::create(finder, errorLog, fileTypes, nodeModifiersManager,
    // typeUtils, enumUtils)->validate(programs).
  }

  bool hasPrograms() const { return !programs.empty(); }

  // Declaration order is the reverse of destruction order: the trees go last. The
  // services take their places in this order as their types appear: after programs
  // fileTypes, globalSymbolFinder, wrapperManager, nodeModifiersManager, typeUtils,
  // castChecker, overloadChooser, enumUtils; after sourceMapGenerator dce, transformer,
  // multiImplInterfaceInfo, helpersHolder; dceResult last.
  bool debugMode = false;
  bool compactOutput = false;
  bool javaScriptAstTransformDisabled = false;
  bool stdLibEnabled = true;
  bool mainFileRequired = false;
  Programs programs;
  // Filled by semantic analysis; read by the transformer, dead-code elimination and the code generator.
  DirectedGraph<symbol_table::Symbol*> dependencyGraph;
  std::vector<symbol_table::Symbol*> staticConstructors;
  std::unordered_set<std::string> reservedNames;
  std::unordered_set<std::string> externalNames;
  sourcemap::SourceMapGenerator sourceMapGenerator{"", "", false};
  ErrorLog errorLog;
};

}  // namespace

std::unique_ptr<ICompiler> ICompiler::create() { return std::make_unique<CompilerImpl>(); }

}  // namespace zorv::compiler
