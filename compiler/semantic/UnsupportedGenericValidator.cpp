/*
 * Supplies the validator that IUnsupportedGenericValidator::create hands out, whose four checks
 * answer true without looking at the node, so a null pointer passes as well.
 */
#include "compiler/semantic/IUnsupportedGenericValidator.h"

namespace zorv::compiler {
namespace {

// Accepts every form until the rules on nested instantiations exist.
class UnsupportedGenericValidator final : public IUnsupportedGenericValidator {
 public:
  bool validateNewExpression(parser::NewExpression*) override { return true; }
  bool validateCastExpression(parser::CastExpression*) override { return true; }
  bool validateInstanceOfExpression(parser::BinaryExpression*) override { return true; }
  bool validateBaseTypes(parser::Structure*) override { return true; }
};

}  // namespace

// Neither parameter is named or kept, so the validator does not depend on their lifetime; the
// caller owns the result.
std::unique_ptr<IUnsupportedGenericValidator> IUnsupportedGenericValidator::create(const GlobalSymbolFinder&,
                                                                                   ErrorLog&) {
  return std::make_unique<UnsupportedGenericValidator>();
}

}  // namespace zorv::compiler
