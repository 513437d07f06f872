#include "compiler/casts/CompilationServices.h"
#include "compiler/cfg/FieldsValidator.h"
#include "compiler/cfg/GlobalVariablesValidator.h"
#include "compiler/cfg/IInitializationValidator.h"
#include "compiler/cfg/LocalVariablesValidator.h"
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
    LocalVariablesValidator locals(finder, log, fileTypes, typeUtils, enumUtils, modifiers);
    FieldsValidator fields(finder, log, enumUtils, modifiers);
    GlobalVariablesValidator statics(finder, log, enumUtils, modifiers);
    for (parser::Program* program : programs) {
      if (parser::nodeutils::isStdLibNode(program)) break;
      locals.validate(program);
      fields.validate(program);
      statics.validate(program);
    }
  }

 private:
  const GlobalSymbolFinder& finder;
  ErrorLog& log;
  const IFileTypes& fileTypes;
  const NodeModifiersManager& modifiers;
  ITypeUtils& typeUtils;
  const IEnumUtils& enumUtils;
};

}  // namespace

std::unique_ptr<IInitializationValidator> IInitializationValidator::create(const CompilationServices& services,
                                                                           ErrorLog& log) {
  return std::make_unique<InitializationValidatorImpl>(services, log);
}

}  // namespace zorv::compiler
