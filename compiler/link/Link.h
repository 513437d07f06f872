#pragma once

// The link stage in one call. It turns separately parsed programs, each with its own
// symbol table, into one linked program: it classifies the files and picks the main
// file, checks modules declared in several files and merges their scopes, adds
// default constructors, makes the symbol finder over the module table, gathers the
// names the code generator must keep, resolves the parser's forked readings, enters
// the bases of classes and interfaces and resolves names across files.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/TaskRunner.h"
#include "compiler/link/FileTypes.h"
#include "compiler/services/GlobalSymbolFinder.h"

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class ErrorLog;

namespace link {

using Programs = std::vector<std::unique_ptr<parser::Program>>;

struct Options {
  // The library's programs follow the user programs (a finder without the library
  // otherwise, and the linker told so).
  bool stdLib = true;
  // A program without a main file is an error unless this is off (MAIN_FILE_OPTIONAL
  // of the file classification).
  bool requireMainFile = true;
  // Where the library's programs start in the list; past the end without them.
  size_t firstLibraryProgram = SIZE_MAX;
  // Library programs that nothing reaches are taken out before their names are
  // resolved: they are neither linked, checked nor lowered.
  bool leaveOutUnreachableLibrary = false;
  // Runs the lookups of the open names in their own scopes, which only read, ahead of
  // the resolution: of the user programs, and of the library's unless unreachable ones
  // are left out; a large program's names are shared out over several tasks. They run
  // with the resolution when empty.
  common::TaskRunner runTasks;
};

// What the later phases need of the link stage.
struct LinkedProgram {
  std::unique_ptr<IFileTypes> fileTypes;
  // Made over the module table; null only when there was no program.
  std::unique_ptr<GlobalSymbolFinder> finder;
  // The identifier names every program uses: generated names avoid them.
  std::unordered_set<std::string> reservedNames;
  // The external declarators without initialiser at file level or in a module at
  // any depth: the code generator keeps these names at file scope.
  std::unordered_set<std::string> externalNames;
  // Library programs taken out by leaveOutUnreachableLibrary, in their former order.
  // Kept as long as the trees, as symbols still point into them.
  Programs uncheckedLibrary;
};

// Runs the whole link stage over programs (the user programs, then the library's),
// logging into log. Every step runs whatever earlier steps logged; the order of the
// diagnostics is the classification's, the cross-file checker's, the linker's.
// Without programs it does nothing and returns an empty record.
LinkedProgram linkProgram(Programs& programs, ErrorLog& log, const Options& options);

// The module step of the stage alone, as linkProgram runs it: registers the modules
// of the programs in program order (nested ones included), makes same-named functions
// of different parts of a module one overload set, gives every module its merged scope
// and main declaration and returns the module table. Members two parts both define are
// logged into log. The files are not classified (only module files have modules at top
// level), and neither the class dictionary nor the default constructors are made.
ModuleTable collectModules(const Programs& programs, ErrorLog& log);

}  // namespace link
}  // namespace zorv::compiler
