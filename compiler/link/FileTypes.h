#pragma once

// The kind of every file of a compilation and the choice of the one main file,
// the entry point of the generated program.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "common/EnumBitSet.h"
#include "common/Maybe.h"

namespace zorv::parser {
class Program;
class Statement;
}  // namespace zorv::parser

namespace zorv::compiler {

class ErrorLog;

class IFileTypes {
 public:
  enum class Type : uint32_t {
    MODULE = 0,              // declares a module
    MAIN = 1,                // holds code outside modules
    INIT_EXTERNAL_DECL = 2,  // only external declarations, at least one initialised
    EMPTY = 3,               // imports, empty statements, uninitialised externals
  };
  enum class Option : uint32_t {
    MAIN_FILE_OPTIONAL = 0,  // a missing main file is not reported (module files checked alone)
  };
  using Options = common::EnumBitSet<Option>;
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<IFileTypes> create(Options options);

  virtual ~IFileTypes();
  // Records the kind of every program, chooses the main program and reports
  // NoMainFile and SeveralMainFiles into the log.
  virtual void classify(ErrorLog& log, const Programs& programs) = 0;
  // The kind classify recorded; a program it never saw throws std::out_of_range.
  virtual Type getType(const parser::Program* program) const = 0;
  virtual Maybe<parser::Program*> getMainProgram() const = 0;
  virtual bool isMainProgram(const parser::Program* program) const = 0;
  // Module declarations, external, import and empty statements, through modifiers.
  virtual bool isAllowedInModuleFile(parser::Statement* statement) const = 0;
};

// The enumerator's name, "<ERROR>" for another value.
std::ostream& operator<<(std::ostream& out, IFileTypes::Type type);

}  // namespace zorv::compiler
