#include "compiler/link/Link.h"

#include <algorithm>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/CastGlrResolver.h"
#include "compiler/link/DeclarationInfoCollector.h"
#include "compiler/link/DefaultConstructorAdder.h"
#include "compiler/link/DuplicationAcrossFileChecker.h"
#include "compiler/link/ExternalNames.h"
#include "compiler/link/Linker.h"
#include "compiler/prune/LibraryProgramReach.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler::link {
namespace {

// Registers the modules of the programs with the checker, of the module files only when
// the files are classified.
void checkModuleParts(DuplicationAcrossFileChecker& checker, const Programs& programs, const IFileTypes* fileTypes) {
  for (const auto& program : programs) {
    if (fileTypes == nullptr || fileTypes->getType(program.get()) == IFileTypes::Type::MODULE) {
      checker.checkSymbolTable(program.get());
    }
  }
}

// Hands the checker's diagnostics to log and completes the modules of several parts.
ModuleTable mergeModuleParts(DuplicationAcrossFileChecker& checker, ErrorLog& log) {
  log.mergeErrorsFrom(checker.takeErrors());
  return checker.addInfoAboutModulesInOtherFiles();
}

// Classifies the files, checks the modules declared in several files, adds the
// default constructors and makes the finder over the module table.
void collectGlobalInformation(const Programs& programs, ErrorLog& log, const Options& options, LinkedProgram& linked) {
  IFileTypes::Options fileTypeOptions;
  if (!options.requireMainFile) fileTypeOptions.set(IFileTypes::Option::MAIN_FILE_OPTIONAL);
  linked.fileTypes = IFileTypes::create(fileTypeOptions);
  for (const auto& program : programs) {
    if (!program->symbolTable) continue;
    for (const std::string& name : program->symbolTable->usedIdentifiers) linked.reservedNames.insert(name);
  }
  linked.fileTypes->classify(log, programs);
  DuplicationAcrossFileChecker checker;
  checkModuleParts(checker, programs, linked.fileTypes.get());
  if (auto main = linked.fileTypes->getMainProgram(); main && (*main)->symbolTable) {
    checker.collectInfoAboutMainFileScopeClasses(*(*main)->symbolTable);
  }
  checker.saveClassesInfoIntoAsts(programs);
  DefaultConstructorAdder::addDefaultConstructors(programs);
  linked.finder = std::make_unique<GlobalSymbolFinder>(mergeModuleParts(checker, log), options.stdLib,
                                                       TypeCreator::declarationTyper());
}

// Resolves names across files with a linker that lives for this step only.
void resolveNames(Programs& programs, ErrorLog& log, const Options& options, LinkedProgram& linked) {
  std::vector<symbol_table::SymbolTable*> tables;
  for (const auto& program : programs) tables.push_back(program->symbolTable.get());
  Linker::Opts linkerOptions;
  if (!options.stdLib) linkerOptions.set(Linker::Opt::NO_STD_LIB);
  Linker linker(tables, *linked.finder, log, linkerOptions);
  tables.clear();
  ICastGlrResolver::create(linker)->resolve(programs);
  if (options.runTasks) {
    std::vector<parser::Program*> all;
    for (const auto& program : programs) all.push_back(program.get());
    linker.lookUpBasesAhead(all, options.runTasks);
  }
  for (const auto& program : programs) linker.saveInheritInfoIntoSymbolsOfAllClasses(program.get());
  const size_t firstLibraryProgram = options.firstLibraryProgram;
  if (options.runTasks) {
    // The library's programs too, unless some may be left out unresolved.
    const size_t ahead =
        options.leaveOutUnreachableLibrary ? std::min(firstLibraryProgram, programs.size()) : programs.size();
    std::vector<parser::Program*> aheadPrograms;
    for (size_t i = 0; i < ahead; ++i) aheadPrograms.push_back(programs[i].get());
    linker.lookUpOwnScopesAhead(aheadPrograms, options.runTasks);
  }
  if (options.leaveOutUnreachableLibrary && firstLibraryProgram < programs.size()) {
    for (size_t i = 0; i < firstLibraryProgram; ++i) linker.resolveAndCheckRelocate(programs[i].get());
    // The names of a library program are resolved when the walk reaches it.
    linked.uncheckedLibrary = LibraryProgramReach::takeUnreachableBeforeChecks(
        &programs, firstLibraryProgram, *linked.finder,
        [&linker](parser::Program* program) { linker.resolveAndCheckRelocate(program); });
  } else {
    for (const auto& program : programs) linker.resolveAndCheckRelocate(program.get());
  }
  linker.simplifyRequiredAstNodes();
  DeclarationInfoCollector::collect(programs, options.runTasks);
}

}  // namespace

LinkedProgram linkProgram(Programs& programs, ErrorLog& log, const Options& options) {
  LinkedProgram linked;
  if (programs.empty()) return linked;
  collectGlobalInformation(programs, log, options, linked);
  collectExternalNames(programs, linked.externalNames);
  resolveNames(programs, log, options, linked);
  return linked;
}

ModuleTable collectModules(const Programs& programs, ErrorLog& log) {
  DuplicationAcrossFileChecker checker;
  checkModuleParts(checker, programs, nullptr);
  return mergeModuleParts(checker, log);
}

}  // namespace zorv::compiler::link
