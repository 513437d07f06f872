#include <algorithm>
#include <numeric>

#include "compiler/casts/CompilationServices.h"
#include "compiler/cfg/FieldsValidator.h"
#include "compiler/cfg/GlobalVariablesValidator.h"
#include "compiler/cfg/IInitializationValidator.h"
#include "compiler/cfg/LocalVariablesValidator.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/FileTypes.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {
namespace {

class InitializationValidatorImpl final : public IInitializationValidator {
 public:
  InitializationValidatorImpl(const CompilationServices& services, ErrorLog& log)
      : finder(services.finder()),
        log(log),
        fileTypes(services.fileTypes()),
        modifiers(services.modifiers()),
        typeUtils(services.typeUtils()),
        enumUtils(services.enumUtils()) {}

  void validate(const std::vector<parser::Program*>& programs) override {
    validate(programs, [](size_t count, const std::function<void(size_t)>& task) {
      for (size_t i = 0; i < count; ++i) task(i);
    });
  }

  // Each program is a unit with a log of its own; the units' logs join the
  // compilation's in program order. While the units run, what they share is only
  // read: the modifiers' cache takes no new entries and the library symbol that the
  // graphs look up is found before.
  void validate(const std::vector<parser::Program*>& programs, const TaskRunner& runTasks) override {
    std::vector<parser::Program*> units;
    for (parser::Program* program : programs) {
      if (parser::nodeutils::isStdLibNode(program)) break;
      units.push_back(program);
    }
    if (units.empty()) return;
    std::vector<ErrorLog> logs;
    logs.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) logs.push_back(log.forUnit());
    // The longest units first, so that none is left to start at the end; the first
    // task runs on the calling thread.
    std::vector<size_t> order(units.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return parser::nodeutils::linesOf(*units[a]) > parser::nodeutils::linesOf(*units[b]);
    });
    finder.getExceptionSymbol();
    const NodeModifiersManager::ReadOnlyScope readOnly(modifiers);
    runTasks(units.size(), [&](size_t task) {
      const size_t unit = order[task];
      validateProgram(units[unit], logs[unit]);
    });
    for (ErrorLog& unitLog : logs) log.appendUnit(std::move(unitLog));
  }

  // Each run of top-level statements is a unit, which checks the bodies and classes in
  // it into logs of its own, one per check: a program's messages are those of its runs
  // in order, the local variables' first, then the instance fields', then the static
  // fields', as the check of the program whole logs them. The top level of the main
  // file is one body: each run scans its part, and unless the scans together find it
  // quiet, it is checked whole after the runs.
  void validate(const std::vector<std::unique_ptr<parser::Program>>& programs, const TaskRunner& runTasks,
                size_t linesPerUnit) override {
    const size_t userPrograms = parser::nodeutils::countUserPrograms(programs);
    if (linesPerUnit == 0 || userPrograms == 0) {
      std::vector<parser::Program*> all;
      all.reserve(userPrograms);
      for (size_t i = 0; i < userPrograms; ++i) all.push_back(programs[i].get());
      validate(all, runTasks);
      return;
    }
    const std::vector<parser::nodeutils::StatementRange> ranges =
        parser::nodeutils::statementRanges(programs, userPrograms, linesPerUnit);
    if (ranges.empty()) return;
    struct Unit {
      ErrorLog locals;
      ErrorLog fields;
      ErrorLog statics;
      LocalVariablesValidator::RunScan scan;
    };
    std::vector<Unit> units(ranges.size());
    for (Unit& unit : units) {
      unit.locals = log.forUnit();
      unit.fields = log.forUnit();
      unit.statics = log.forUnit();
    }
    // The runs of a main file's top level that has several are scanned.
    std::vector<bool> scanned(ranges.size(), false);
    for (size_t i = 0; i + 1 < ranges.size(); ++i) {
      if (ranges[i].program == ranges[i + 1].program && fileTypes.isMainProgram(ranges[i].program)) {
        scanned[i] = scanned[i + 1] = true;
      }
    }
    const std::vector<size_t> order = parser::nodeutils::longestRangesFirst(ranges);
    finder.getExceptionSymbol();
    const NodeModifiersManager::ReadOnlyScope readOnly(modifiers);
    runTasks(ranges.size(), [&](size_t task) {
      const size_t index = order[task];
      const parser::nodeutils::StatementRange& range = ranges[index];
      Unit& unit = units[index];
      LocalVariablesValidator locals(finder, unit.locals, fileTypes, typeUtils, enumUtils, modifiers);
      if (scanned[index]) {
        unit.scan = locals.scanRun(range);
      } else if (fileTypes.isMainProgram(range.program)) {
        locals.validate(range.program);
      } else {
        locals.validate(range);
      }
      FieldsValidator(finder, unit.fields, enumUtils, modifiers).validate(range);
      GlobalVariablesValidator(finder, unit.statics, enumUtils, modifiers).validate(range);
    });
    for (size_t first = 0; first < ranges.size();) {
      size_t end = first;
      while (end < ranges.size() && ranges[end].program == ranges[first].program) ++end;
      if (scanned[first]) {
        std::vector<const LocalVariablesValidator::RunScan*> scans;
        for (size_t i = first; i < end; ++i) scans.push_back(&units[i].scan);
        if (!LocalVariablesValidator::runsAreQuiet(scans)) {
          LocalVariablesValidator(finder, units[first].locals, fileTypes, typeUtils, enumUtils, modifiers)
              .validate(ranges[first].program);
        }
      }
      for (size_t i = first; i < end; ++i) log.appendUnit(std::move(units[i].locals));
      for (size_t i = first; i < end; ++i) log.appendUnit(std::move(units[i].fields));
      for (size_t i = first; i < end; ++i) log.appendUnit(std::move(units[i].statics));
      first = end;
    }
  }

 private:
  void validateProgram(parser::Program* program, ErrorLog& unitLog) const {
    LocalVariablesValidator(finder, unitLog, fileTypes, typeUtils, enumUtils, modifiers).validate(program);
    FieldsValidator(finder, unitLog, enumUtils, modifiers).validate(program);
    GlobalVariablesValidator(finder, unitLog, enumUtils, modifiers).validate(program);
  }

  const GlobalSymbolFinder& finder;
  ErrorLog& log;
  const IFileTypes& fileTypes;
  NodeModifiersManager& modifiers;
  ITypeUtils& typeUtils;
  const IEnumUtils& enumUtils;
};

}  // namespace

std::unique_ptr<IInitializationValidator> IInitializationValidator::create(const CompilationServices& services,
                                                                           ErrorLog& log) {
  return std::make_unique<InitializationValidatorImpl>(services, log);
}

}  // namespace zorv::compiler
