/*
 * Supplies the object behind IGenericVarianceValidator, built by create and hidden in an unnamed
 * namespace. Its checks for methods, index operators and foreach return at once, leaving both the
 * node and the log they are given untouched.
 */
#include "compiler/semantic/IGenericVarianceValidator.h"

namespace zorv::compiler {
namespace {

// Accepts every use until the variance rules exist.
class GenericVarianceValidator final : public IGenericVarianceValidator {
 public:
  void validateMethodUse(const parser::MemberExpression*, ErrorLog&) override {}
  void validateIndexOperatorUse(const parser::MemberExpression*, ErrorLog&) override {}
  void validateForeachUse(const parser::ForEachStatement*, ErrorLog&) override {}
};

}  // namespace

// No ErrorLog is passed here, since each check receives its own with the call.
std::unique_ptr<IGenericVarianceValidator> IGenericVarianceValidator::create(const GlobalSymbolFinder&,
                                                                             const WrapperManager&,
                                                                             const ITypeUtils&) {
  return std::make_unique<GenericVarianceValidator>();
}

}  // namespace zorv::compiler
