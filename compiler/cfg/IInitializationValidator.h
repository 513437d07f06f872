#pragma once

// The initialisation checks of the user's programs: local variables and return
// values, instance fields and static fields, program by program.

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
  // The services must outlive the validator.
  static std::unique_ptr<IInitializationValidator> create(const CompilationServices& services, ErrorLog& log);
  virtual ~IInitializationValidator() = default;

  // The user's programs come first; validation stops at the first program of
  // the standard library.
  virtual void validate(const std::vector<parser::Program*>& programs) = 0;
};

}  // namespace zorv::compiler
