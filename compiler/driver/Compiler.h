#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/EnumBitSet.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "sourcemap/SourceMapGenerator.h"

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class GlobalSymbolFinder;
class DceResult;
class MultiImplInterfaceInfo;
class AstTransformerHelpersHolder;

// One input of a compilation.
struct ZorvInputFile {
  std::string path;     // as main resolved it; the parser stores it in every source location
  std::string content;  // the whole file, bytes as stored
  bool stdLib = false;  // parse as standard-library source (main always passes false)
};

// One compilation: runs every phase in a fixed order over the trees of all
// files and hands back the diagnostics, the JavaScript text and the source map.
// compile is called once per object.
class ICompiler {
 public:
  enum class ParseFilesOpt { QUIET = 0 };  // parse errors are neither logged nor printed
  using ParseFilesOpts = common::EnumBitSet<ParseFilesOpt>;
  using CompileResult = std::pair<ErrorLog, sourcemap::SourceMapGenerator>;
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<ICompiler> create();

  virtual ~ICompiler() = default;

  // The whole compilation. The log and the source map are returned in every
  // case; out receives the JavaScript text only when code generation ran.
  virtual CompileResult compile(const std::vector<ZorvInputFile>& inputs, std::string& out, bool debug) = 0;
  // The same over inputs handed over: each file's text is freed once the files are
  // parsed, as no later phase reads it.
  virtual CompileResult compile(std::vector<ZorvInputFile>&& inputs, std::string& out, bool debug) = 0;

  // Settings, made before compile.
  virtual ICompiler& enableDebugMode() = 0;
  virtual ICompiler& enableCompactOutput() = 0;
  virtual ICompiler& disableJavaScriptAstTransform() = 0;
  virtual ICompiler& disableStdLib() = 0;
  // A compilation without main program reports NoMainFile (the default), or, once
  // allowMissingMainFile was called, nothing: for embedding programs and tests that
  // check module files alone.
  virtual ICompiler& requireMainFile() = 0;
  virtual ICompiler& allowMissingMainFile() = 0;
  // The threads that parse the inputs and load the library together, and then run the
  // initialisation checks of the user's files: 1 does everything on the calling thread,
  // 0 (the default) takes the machine's hardware threads. The output and the
  // diagnostics are the same for every count.
  virtual ICompiler& setThreadCount(size_t count) = 0;
  // Called with the name of each step of the transformations just before it runs; an
  // empty function (the default) calls nothing. May be replaced between phases.
  using StepListener = std::function<void(std::string_view step)>;
  virtual ICompiler& setTransformStepListener(StepListener listener) = 0;

  // The phases, in the order in which runAllPhases calls them. An embedding
  // program that calls them one by one keeps that order. buildGlobalInfoAndLink
  // makes the services of the later phases; without programs they do
  // nothing, and one called with programs before linking throws
  // std::logic_error.
  virtual bool parseAndAnalyse(const std::vector<ZorvInputFile>& inputs) = 0;
  virtual bool runAllPhases(const std::vector<ZorvInputFile>& inputs, std::string& out) = 0;
  virtual bool parseFiles(const std::vector<ZorvInputFile>& inputs, ParseFilesOpts options) = 0;
  virtual void buildGlobalInfoAndLink() = 0;
  virtual void typeCheck() = 0;
  virtual void runSemanticAnalysis() = 0;
  virtual bool prepareTransform() = 0;
  virtual void runDce() = 0;
  virtual bool transformAfterDce() = 0;
  virtual std::string generateCode() = 0;

  // Accessors for an embedding program.
  virtual Programs& getPrograms() = 0;
  // The finder made by the global-information phase; null before it and when
  // there was no program. take leaves null behind; the compiler's services still
  // refer to the finder taken, which must outlive any phase run after take.
  virtual std::unique_ptr<GlobalSymbolFinder> takeGlobalSymbolFinder() = 0;
  virtual GlobalSymbolFinder* getGlobalSymbolFinder() = 0;
  virtual sourcemap::SourceMapGenerator takeSourceMapGenerator() = 0;
  // The record of the last dead-code elimination; take leaves an empty record.
  virtual void setDceResult(DceResult&& result) = 0;
  virtual DceResult takeDceResult() = 0;
  virtual DceResult& getDceResult() = 0;
  virtual bool hasErrors() const = 0;
  virtual bool hasWarnings() const = 0;
  virtual void clearErrorLog() = 0;
  virtual ErrorLog& getErrorLog() = 0;
  virtual ErrorLog takeErrorLog() = 0;
  // What the transformations handed back for code generation; null before them.
  virtual const MultiImplInterfaceInfo* getMultiImplInterfaceInfo() const = 0;
  virtual const AstTransformerHelpersHolder* getHelpersHolder() const = 0;
};

}  // namespace zorv::compiler
