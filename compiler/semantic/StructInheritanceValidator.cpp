#include "compiler/semantic/IStructInheritanceValidator.h"

namespace zorv::compiler {
namespace {

// Accepts every base list and finds no cycle until the inheritance rules exist.
class StructInheritanceValidator final : public IStructInheritanceValidator {
 public:
  void validateInheritance(parser::Structure*) override {}
  bool validateCyclicInheritance() override { return true; }
  bool validateCyclicStaticDependencies(DependencyGraph*) override { return true; }
};

}  // namespace

std::unique_ptr<IStructInheritanceValidator> IStructInheritanceValidator::create(ErrorLog&,
                                                                                 const NodeModifiersManager&,
                                                                                 const ITypeUtils&) {
  return std::make_unique<StructInheritanceValidator>();
}

}  // namespace zorv::compiler
