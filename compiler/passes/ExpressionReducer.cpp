#include "compiler/passes/IExpressionReducer.h"

namespace zorv::compiler {

namespace {

class ExpressionReducerImpl final : public IExpressionReducer {
 public:
  void reduce(Programs& /*programs*/) override {}
};

}  // namespace

std::unique_ptr<IExpressionReducer> IExpressionReducer::create(const GlobalSymbolFinder& /*finder*/,
                                                               AstModifyHelper& /*helper*/) {
  return std::make_unique<ExpressionReducerImpl>();
}

}  // namespace zorv::compiler
