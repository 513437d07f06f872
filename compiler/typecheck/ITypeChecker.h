#pragma once

// The type checker as the rest of the compiler sees it. The driver creates it
// once per compilation over the compilation's services and runs `check` over all
// programs. The enumeration utilities (through an enumerator typer) and the
// type-annotation checker call back into it to type single nodes while `check` runs.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/TaskRunner.h"
#include "compiler/types/ZorvType.h"

namespace zorv::parser {
class Program;
class Type;
class Identifier;
class Expression;
class MemberedType;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class CompilationServices;
class ErrorLog;

// What a member lookup on a membered type annotation found: the member's symbol
// (null when there is none) and its type.
struct MemberAccessResult {
  std::shared_ptr<symbol_table::Symbol> symbol;
  ZorvType type;
};

class ITypeChecker {
 public:
  virtual ~ITypeChecker() = default;

  using TaskRunner = common::TaskRunner;

  // Types all programs: user programs first, then the library's.
  virtual void check(const std::vector<std::unique_ptr<parser::Program>>& programs) = 0;
  // The same, with the body of each user program a unit that runTasks runs; each unit
  // logs into a log of its own, and the logs join the checker's in program order. The
  // multi-choice types left after checking are then resolved per program on runTasks.
  virtual void check(const std::vector<std::unique_ptr<parser::Program>>& programs, const TaskRunner& runTasks) = 0;
  // The same, runTasks sharing its tasks among `threads` threads: with several, a user
  // program of many more lines than a thread's share is cut into runs of its top-level
  // statements, each run a unit; the logs join in program order, a program's in run
  // order. The diagnostics and records are those of one unit per program.
  virtual void check(const std::vector<std::unique_ptr<parser::Program>>& programs, const TaskRunner& runTasks,
                     size_t threads) = 0;
  // Types a type-annotation node and records the result; an empty slot is NONE.
  virtual ZorvType typeOfNode(std::unique_ptr<parser::Type>& node) = 0;
  // Runs the identifier rule directly; the result is returned, not recorded.
  virtual ZorvType typeOfIdentifier(std::unique_ptr<parser::Identifier>& node) = 0;
  // Types an expression through the visitor; an empty slot is NONE.
  virtual ZorvType typeOfExpression(std::unique_ptr<parser::Expression>& node) = 0;
  // Looks a member up for a membered type annotation.
  virtual MemberAccessResult typeOfMemberAccess(const std::string& memberName, parser::MemberedType* node,
                                                const ZorvType& objectType) = 0;

  // The services must outlive the checker.
  static std::unique_ptr<ITypeChecker> create(ErrorLog& errorLog, const CompilationServices& services);
};

}  // namespace zorv::compiler
