#pragma once

// Pruning before the lowering: the declarations of user programs and the library
// programs that nothing reaches once the checks are done are taken out of the trees,
// as dead-code elimination would drop them all and the lowering need not see them.
// (The library programs that nothing reaches before the checks are taken out by the
// link stage, through LibraryProgramReach::takeUnreachableBeforeChecks.)

#include <cstddef>
#include <memory>
#include <vector>

#include "compiler/prune/LibraryProgramReach.h"
#include "compiler/prune/UserDeclarationReach.h"

namespace zorv::compiler::prune {

struct Options {
  // Take out the user declarations that nothing reaches (UserDeclarationReach); only
  // meaningful with a main program, as without one elimination keeps nothing.
  bool userDeclarations = false;
  UserDeclarationReach::Opts userDeclarationOptions;
  // When set, runs the walks of UserDeclarationReach as its tasks.
  common::TaskRunner runTasks;
  // Take out the library programs that nothing reaches (LibraryProgramReach).
  bool libraryPrograms = false;
};

// What was taken out, in the order the walks return it. It must live as long as the
// trees, since symbols still point into it.
struct Pruned {
  LibraryProgramReach::Programs libraryPrograms;
  UserDeclarationReach::Statements declarations;
};

// Takes out of *programs (the user programs, then from firstLibraryProgram on the
// library's) what options ask for: first the user declarations, then the library
// programs, which the user declarations taken out no longer hold. uncheckedLibrary is
// what the link stage took out before the checks: a reference into it throws rather
// than lower code that refers to a declaration never checked.
Pruned pruneBeforeLowering(LibraryProgramReach::Programs* programs, size_t firstLibraryProgram,
                           const GlobalSymbolFinder& finder,
                           const std::vector<symbol_table::Symbol*>& moduleStaticConstructors,
                           const LibraryProgramReach::Programs& uncheckedLibrary, const Options& options);

}  // namespace zorv::compiler::prune
