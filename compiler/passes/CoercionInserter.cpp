#include "compiler/passes/ICoercionInserter.h"

namespace zorv::compiler {

namespace {

class CoercionInserterImpl final : public ICoercionInserter {
 public:
  void insert(Programs& /*programs*/) override {}
  void insertParamsConversions(Programs& /*programs*/) override {}
};

}  // namespace

std::unique_ptr<ICoercionInserter> ICoercionInserter::create(const ITypeUtils& /*typeUtils*/,
                                                             AstModifyHelper& /*helper*/,
                                                             IConversionGenerator& /*conversions*/) {
  return std::make_unique<CoercionInserterImpl>();
}

}  // namespace zorv::compiler
