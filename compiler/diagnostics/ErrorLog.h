#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/ErrorMessages.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/SourceLocation.h"

namespace zorv::parser {
class Node;
class Named;
class SourceTables;
}  // namespace zorv::parser

namespace zorv::compiler {

// The diagnostics of one compilation. Whether a diagnostic is kept is decided
// when it is raised (location filter, suppression, de-duplication); a kept
// entry is final.
class ErrorLog {
 public:
  enum class ErrType : uint32_t {
    EMPTY = 0,  // free text already shown to the user (a parse error)
    ERROR = 1,
    WARNING = 2,
  };

  using Locations = std::vector<parser::SourceLocation>;
  using Params = std::unordered_map<std::string, std::string>;

  struct Err {
    ErrType type;
    uint32_t id;
    std::string message;
    Locations locations;

    Err(ErrType type, uint32_t id, std::string&& message, Locations&& locations);
    Err(Err&&) noexcept = default;
    Err& operator=(Err&&) noexcept = default;

    // The code in decimal, padded with leading zeros to four digits.
    std::string errIdAsStr() const;
  };

  ErrorLog() = default;
  ErrorLog(const ErrorLog&) = delete;
  ErrorLog& operator=(const ErrorLog&) = delete;
  // Moving takes over the entries and both maps and copies the suppress-all
  // flag; the source is left empty and usable.
  ErrorLog(ErrorLog&& other) noexcept;
  ErrorLog& operator=(ErrorLog&& other) noexcept;
  ~ErrorLog() = default;

  // Records an error and returns the error type, so that a type computation can
  // report and return in one step. The keys of params must be the placeholders
  // of the message; builds without NDEBUG check that and throw an internal
  // error when they differ.
  ZorvType error(ErrorCode code, const Locations& locations, const Params& params = {});
  void warn(WarningCode code, const Locations& locations, const Params& params = {});
  // Records a diagnostic of any template table (unchecked keys).
  void raise(ErrType type, const MessageTable& templates, uint32_t code, const Locations& locations,
             const Params& params);

  // ArgumentsNotCreated for "arguments" inside a function, else UndeclaredSymbol
  // for the name.
  void raiseNotFoundError(const parser::Node* node, const std::string& name);
  void raiseNotFoundError(parser::Named* named);
  static bool isAutoCreatedArgumentsRef(const parser::Node* node, const std::string& name);

  // Appends a free-text entry; never filtered or suppressed.
  void addEmptyError(const std::string& text);

  // The code is the number a suppression in the source names, which need not
  // be a known warning.
  void suppressWarning(uint32_t code, const parser::SourceLocation& location);
  // Switches recording off. The returned action restores the setting that was
  // in force before this call, so nested suppressions end in reverse order
  // without re-enabling reporting early. It must not outlive the log.
  std::function<void()> startSuppressingAllErrors();
  bool isWarningSuppressed(uint32_t code, const Locations& locations) const;

  // Appends the other log's entries and adopts its last locations for codes
  // not yet present here; the other log is cleared.
  void mergeErrorsFrom(ErrorLog&& other);
  // An empty log that filters as this one does (suppressed warnings, the suppress-all
  // setting), for one unit of a phase that runs its units on several threads.
  ErrorLog forUnit() const;
  // Appends the entries of a unit's log (forUnit) as if they had been raised here, after
  // this log's own: the unit's first entry of a code is dropped when it repeats the
  // last locations of that code here. Appending the units in their order gives the
  // entries of one log that ran them one after the other. The unit log is cleared.
  void appendUnit(ErrorLog&& unit);
  void clear();
  void clearWarnings();

  bool hasErrors() const { return !errors.empty(); }
  bool hasWarnings() const { return !warnings.empty(); }
  const std::vector<Err>& getErrors() const { return errors; }
  const std::vector<Err>& getWarnings() const { return warnings; }

  // The template of the code with every "@key" of params filled in.
  static std::string createErrMsg(uint32_t code, const MessageTable& templates, const Params& params);

  // Keeps the tables that the paths of the locations point into as long as the log,
  // or a log that takes its entries, lives: a compilation's log outlives its trees.
  void keepSources(std::shared_ptr<const parser::SourceTables> tables) { sources = std::move(tables); }

 private:
  std::vector<Err> errors;
  std::vector<Err> warnings;
  std::unordered_map<uint32_t, Locations> suppressedWarnings;
  std::unordered_map<uint32_t, Locations> lastLocations;
  // The type of the first entry kept for each code: in a unit's log, the entry that
  // appendUnit compares with the last locations of the log it joins.
  std::unordered_map<uint32_t, ErrType> firstKeptType;
  bool suppressAllErrors = false;
  std::shared_ptr<const parser::SourceTables> sources;
};

std::ostream& operator<<(std::ostream& out, ErrorLog::ErrType type);
std::ostream& operator<<(std::ostream& out, const ErrorLog::Err& err);
std::ostream& operator<<(std::ostream& out, const ErrorLog& log);

}  // namespace zorv::compiler
