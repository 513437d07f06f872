#pragma once

// The initialisation checks of the user's programs: local variables and return
// values, instance fields and static fields, program by program.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "common/TaskRunner.h"

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class CompilationServices;
class ErrorLog;

class IInitializationValidator {
 public:
  using TaskRunner = common::TaskRunner;

  // The services must outlive the validator.
  static std::unique_ptr<IInitializationValidator> create(const CompilationServices& services, ErrorLog& log);
  virtual ~IInitializationValidator() = default;

  // The user's programs come first; validation stops at the first program of
  // the standard library. Each program is checked on its own, and the messages are
  // logged in program order whatever thread checked which.
  virtual void validate(const std::vector<parser::Program*>& programs) = 0;
  virtual void validate(const std::vector<parser::Program*>& programs, const TaskRunner& runTasks) = 0;
  // The same with each run of about linesPerUnit lines of a user program's top-level
  // statements a unit (parser::nodeutils::statementRanges), so that one large program is
  // shared out too; with 0 each user program is one unit.
  virtual void validate(const std::vector<std::unique_ptr<parser::Program>>& programs, const TaskRunner& runTasks,
                        size_t linesPerUnit) = 0;
};

}  // namespace zorv::compiler
