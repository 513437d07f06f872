#pragma once

// Before the lowering: the declarations of user programs that nothing can reach.
// A candidate is a class, interface, enumeration or function declared at the top
// of a user program or of a module declared there; so is a plain method of such a
// class (see isMethodWalkedWhenNamed). Every other statement is kept and walked.
// A candidate is kept when walked code names it or anything declared in it (any name
// counts, reached or not, and so does every class, interface and enumeration in the
// type of any expression, with its generic arguments); a kept class is walked but
// for its plain methods, each walked once named. A class with a static constructor
// (a root of dead-code elimination) or with a base class or interface (the lowering
// reads those whether used or not) is no candidate, and a class that another
// extends has no plain methods (merging it into the derived class reads them all).
// Dead-code elimination keeps nothing more than this, so the lowering need not see
// the rest.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/EnumBitSet.h"
#include "common/TaskRunner.h"

namespace zorv::parser {
class Program;
class Statement;
}  // namespace zorv::parser

namespace zorv::compiler {

class UserDeclarationReach {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;
  using Statements = std::vector<std::unique_ptr<parser::Statement>>;

  // Moves the candidates that nothing reaches out of the bodies of the user programs
  // (those before firstLibraryProgram), of their modules and of the classes kept,
  // keeping the order of the other statements, and returns them: the declarations in
  // program order, then the methods. They must live as long as the trees, since
  // symbols still point into them.
  // FILE_CLASSES_WITH_FIELDS_STAY keeps every class declared at the top of a program
  // that declares a field (its plain methods can still be left out): in debug
  // output each static field of such a class, used or not, leaves a space and a
  // source-map entry.
  enum class Opt : uint32_t { FILE_CLASSES_WITH_FIELDS_STAY = 0 };
  using Opts = common::EnumBitSet<Opt>;

  // With runTasks, the walks over the programs and then over the code kept so far
  // run as its tasks, with the same result.
  static Statements takeUnreachable(const Programs& programs, size_t firstLibraryProgram, Opts options = {},
                                    const common::TaskRunner& runTasks = {});
};

}  // namespace zorv::compiler
