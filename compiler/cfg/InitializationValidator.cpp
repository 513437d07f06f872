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
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sizeOf(units[a]) > sizeOf(units[b]); });
    finder.getExceptionSymbol();
    const NodeModifiersManager::ReadOnlyScope readOnly(modifiers);
    runTasks(units.size(), [&](size_t task) {
      const size_t unit = order[task];
      validateProgram(units[unit], logs[unit]);
    });
    for (ErrorLog& unitLog : logs) log.appendUnit(std::move(unitLog));
  }

 private:
  void validateProgram(parser::Program* program, ErrorLog& unitLog) const {
    LocalVariablesValidator(finder, unitLog, fileTypes, typeUtils, enumUtils, modifiers).validate(program);
    FieldsValidator(finder, unitLog, enumUtils, modifiers).validate(program);
    GlobalVariablesValidator(finder, unitLog, enumUtils, modifiers).validate(program);
  }

  // The lines of a program, a measure of the work of its checks.
  static size_t sizeOf(const parser::Program* program) {
    const parser::SourceLocation loc = program->getLoc();
    return loc.isFake() || loc.end.line < loc.start.line ? 0 : loc.end.line - loc.start.line;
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
