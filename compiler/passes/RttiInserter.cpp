#include "compiler/passes/IRttiInserter.h"

namespace zorv::compiler {

namespace {

class RttiInserterImpl final : public IRttiInserter {
 public:
  void insert(Programs& /*programs*/) override {}
};

}  // namespace

std::unique_ptr<IRttiInserter> IRttiInserter::create(const GlobalSymbolFinder& /*finder*/,
                                                     IRttiGeneratorHelper& /*rtti*/) {
  return std::make_unique<RttiInserterImpl>();
}

}  // namespace zorv::compiler
