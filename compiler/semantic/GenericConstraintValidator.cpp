/*
 * Supplies the object behind IGenericConstraintValidator: a class in an unnamed namespace, which
 * other code can obtain only through create. Its three checks have empty bodies, so a call returns
 * with nothing logged and no argument touched, and with no fields to share they can run in any
 * order.
 */
#include "compiler/semantic/IGenericConstraintValidator.h"

namespace zorv::compiler {
namespace {

// Accepts every argument until the constraint rules exist.
class GenericConstraintValidator final : public IGenericConstraintValidator {
 public:
  void validateGenericArgNodes(const symbol_table::Symbol*, const ZorvType&,
                               const std::vector<std::unique_ptr<parser::Type>>&, const parser::SourceLocation&,
                               const GenericArgsMapPtr&) override {}
  void validateGenericArgTypes(const symbol_table::Symbol*, const ZorvType&, const ZorvType::GenericArgListPtr&,
                               const parser::SourceLocation&, const GenericArgsMapPtr&) override {}
  void validateConstraintDeclarations(const symbol_table::Symbol*,
                                      const std::vector<std::unique_ptr<parser::GenericParameter>>&) override {}
};

}  // namespace

// The parameters are unnamed because nothing reads them. The new object keeps no reference to
// them, so its lifetime is not tied to theirs; the caller owns it through the returned pointer.
std::unique_ptr<IGenericConstraintValidator> IGenericConstraintValidator::create(ErrorLog&,
                                                                                 const GlobalSymbolFinder&,
                                                                                 const ITypeUtils&,
                                                                                 const CastChecker&) {
  return std::make_unique<GenericConstraintValidator>();
}

}  // namespace zorv::compiler
