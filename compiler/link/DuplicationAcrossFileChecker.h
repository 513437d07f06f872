#pragma once

// Brings together the parts of modules declared in several files: reports
// members two parts both define (DuplicateModuleMember), turns same-named
// functions of different parts into one overload set, builds the module table
// and the class dictionary, and gives every module of several parts one merged
// scope.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/LinkerAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"

namespace zorv::parser {
class Node;
class ModuleDeclaration;
class Program;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Class;
class Module;
class Scope;
class Symbol;
class SymbolTable;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class DuplicationAcrossFileChecker {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  DuplicationAcrossFileChecker();
  DuplicationAcrossFileChecker(const DuplicationAcrossFileChecker&) = delete;
  DuplicationAcrossFileChecker& operator=(const DuplicationAcrossFileChecker&) = delete;
  ~DuplicationAcrossFileChecker();

  // Registers the program's top-level modules, comparing each with the parts of
  // the same module registered before.
  void checkSymbolTable(parser::Program* program);
  // Enters the classes of the table's root scope, nested ones included, into the dictionary.
  void collectInfoAboutMainFileScopeClasses(symbol_table::SymbolTable& table);
  // Every program's "program_info-linker" record shares the class dictionary.
  void saveClassesInfoIntoAsts(const Programs& programs);
  // The diagnostics so far; the checker's own log is left empty.
  ErrorLog takeErrors();
  // Gives every module its cross-file scope and main declaration and completes
  // the overload sets of modules with several parts; returns the module table.
  ModuleTable addInfoAboutModulesInOtherFiles();

  void duplicationError(parser::Node* first, parser::Node* second, const std::string& member);
  void duplicationError(const std::shared_ptr<symbol_table::Symbol>& first,
                        const std::shared_ptr<symbol_table::Symbol>& second);

 private:
  void checkModule(parser::ModuleDeclaration* declaration);
  void checkForDuplication(symbol_table::Module* first, symbol_table::Module* second);
  // One member of `second` against the same name in `first`, if declared there.
  void checkMember(symbol_table::Module* first, symbol_table::Module* second, const std::string& name,
                   const std::shared_ptr<symbol_table::Symbol>& secondSymbol);
  void collectInfoAboutSubModules(parser::ModuleDeclaration* declaration);
  void addModuleToPerFileInfoMap(const std::shared_ptr<symbol_table::Module>& module);
  // Lists each member name of the module's scope as declared by the part.
  static void listMembers(std::unordered_map<std::string, std::vector<uint32_t>>& declaring,
                          const symbol_table::Module& module, uint32_t part);
  void collectInfoAboutClasses(const symbol_table::Scope& scope);
  void collectInfoAboutClass(const std::shared_ptr<symbol_table::Class>& symbol);

  ModuleTable modules;
  std::vector<std::string> moduleOrder;  // names in registration order, for reproducible merging
  // For each module of several parts, each member name with the parts (indices into
  // fileParts, ascending) that declare it: a new part meets only the parts that share
  // a name with it. Listed once a module's second part comes.
  std::unordered_map<std::string, std::unordered_map<std::string, std::vector<uint32_t>>> partsDeclaring;
  std::shared_ptr<linker_annotation::ClassSymbolsDict> classSymbolsDict;
  ErrorLog errorLog;
};

}  // namespace zorv::compiler
