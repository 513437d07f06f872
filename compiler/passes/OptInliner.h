#pragma once

// Pass 11 before dead-code elimination: replaces calls of library functions
// marked for inlining by the expressions they return, references to variables
// marked for inlining by their initialisers, and method calls on one-value
// wrappers by calls of the methods' free twins; then reduces dictionaries that
// are never used as objects to the plain objects they wrap.

#include <memory>
#include <vector>

#include "common/TaskRunner.h"

namespace zorv::parser {
class Node;
class Program;
}  // namespace zorv::parser

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;
class ITypeUtils;
class NodeModifiersManager;
class SystemDictionaryInfo;

class OptInliner {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  // Returns every function declaration, constructor and function expression left in
  // the trees, each after the functions it holds (the order of a walk that handles
  // a function after its children), as the last walk met them, program by program.
  // The call walk takes the user programs in order: each run of programs that need
  // nothing but what the walk of the programs before them left (functions outside
  // them already walked, no twin to make) is walked as tasks of runTasks, one program
  // per task, and every other program on this thread, as are the library programs.
  // The last walk takes each program as one task. All runs on this thread when
  // runTasks is empty. The modifiers cache is only read while tasks run.
  static std::vector<parser::Node*> doInline(Programs& programs, const GlobalSymbolFinder& finder,
                                             NodeModifiersManager& modifiers, const ITypeUtils& typeUtils,
                                             AstModifyHelper& helper, const SystemDictionaryInfo& dictionaries,
                                             const common::TaskRunner& runTasks = {});
};

}  // namespace zorv::compiler
