/*
 * Runs the two reach walks in turn over one program list and hands the caller ownership of
 * everything they move out.
 */
#include "compiler/prune/Prune.h"

#include "parser/ast/Nodes.h"

namespace zorv::compiler::prune {

Pruned pruneBeforeLowering(LibraryProgramReach::Programs* programs, size_t firstLibraryProgram,
                           const GlobalSymbolFinder& finder,
                           const std::vector<symbol_table::Symbol*>& moduleStaticConstructors,
                           const LibraryProgramReach::Programs& uncheckedLibrary, const Options& options) {
  Pruned pruned;
  // This step takes statements out of program bodies and never resizes the list, so
  // firstLibraryProgram still holds below.
  if (options.userDeclarations) {
    pruned.declarations = UserDeclarationReach::takeUnreachable(*programs, firstLibraryProgram,
                                                                options.userDeclarationOptions, options.runTasks);
  }
  // Shortens *programs itself, yet user programs are all roots and keep their indices.
  if (options.libraryPrograms) {
    pruned.libraryPrograms = LibraryProgramReach::takeUnreachable(programs, firstLibraryProgram, finder,
                                                                  moduleStaticConstructors, uncheckedLibrary);
  }
  return pruned;
}

}  // namespace zorv::compiler::prune
