#pragma once

// The initialisation checks of the user's programs: local variables and return
// values, instance fields and static fields, program by program.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class CompilationServices;
class ErrorLog;

class IInitializationValidator {
 public:
  // Runs task(0) ... task(count - 1), each once, on one thread or several, and returns
  // when all have run. A task may run on any thread: the runner makes each thread work
  // for the compilation (its arena, names and source tables).
  using TaskRunner = std::function<void(size_t count, const std::function<void(size_t task)>& task)>;

  // The services must outlive the validator.
  static std::unique_ptr<IInitializationValidator> create(const CompilationServices& services, ErrorLog& log);
  virtual ~IInitializationValidator() = default;

  // The user's programs come first; validation stops at the first program of
  // the standard library. Each program is checked on its own, and the messages are
  // logged in program order whatever thread checked which.
  virtual void validate(const std::vector<parser::Program*>& programs) = 0;
  virtual void validate(const std::vector<parser::Program*>& programs, const TaskRunner& runTasks) = 0;
};

}  // namespace zorv::compiler
