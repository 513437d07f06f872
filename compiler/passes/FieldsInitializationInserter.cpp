#include "compiler/passes/IFieldsInitializationInserter.h"

namespace zorv::compiler {

namespace {

class FieldsInitializationInserterImpl final : public IFieldsInitializationInserter {
 public:
  void insert(Programs& /*programs*/) override {}
};

}  // namespace

std::unique_ptr<IFieldsInitializationInserter> IFieldsInitializationInserter::create(
    const NodeModifiersManager& /*modifiers*/, AstModifyHelper& /*helper*/, const DceResult& /*dceResult*/) {
  return std::make_unique<FieldsInitializationInserterImpl>();
}

}  // namespace zorv::compiler
