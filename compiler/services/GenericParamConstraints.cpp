/*
 * Turns the constraint annotations on a generic parameter's declaration into types for later
 * phases. Both public functions reach the annotations through constraintsOf and read the type
 * recorded on each, so those types must be stored before the functions are called. One function
 * returns the list, adding a default constraint or System.Object where the standard library is
 * used; the other looks for a nullable constraint.
 */
#include "compiler/services/GenericParamConstraints.h"

#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/types/TypeFactory.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using Kind = ZorvType::Kind;
using OptionalKind = ZorvType::OptionalKind;

// The constraint annotations of the parameter's declaration; null when the type is
// no generic parameter or its symbol records no GenericParameter node.
const std::vector<std::unique_ptr<parser::Type>>* constraintsOf(const ZorvType& type) {
  if (type.getKind() != ZorvType::Kind::GENERIC_PARAMETER) return nullptr;
  const auto symbol = type.getGenericParameterSymbol();
  auto* declaration = symbol ? parser::dyn_cast<parser::GenericParameter>(symbol->node) : nullptr;
  return declaration ? &declaration->constraints : nullptr;
}

}  // namespace

std::vector<ZorvType> genericParameterConstraintTypes(const ZorvType& type, const GlobalSymbolFinder& finder) {
  std::vector<ZorvType> result;
  const auto* constraints = constraintsOf(type);
  if (constraints == nullptr) return result;
  result.reserve(constraints->size());

  bool needsDefault = finder.isStdLibUsed();
  bool needsObject = finder.isStdLibUsed();
  for (const auto& constraint : *constraints) {
    const ZorvType& recorded = global_annotation::getZorvType(constraint.get());
    const auto kind = recorded.getKind();
    // An annotation without a usable type must not clear needsDefault, or a parameter with just
    // such annotations would end up with an empty list.
    if (kind == Kind::NONE || kind == Kind::ERROR) continue;
    const bool keyword = recorded.isConstraintAny() || recorded.isConstraintEnum() || recorded.isConstraintFunction();
    if (keyword || (kind == Kind::STRUCT && recorded.getStructSymbol()->kind == symbol_table::Symbol::Kind::CLASS)) {
      needsObject = false;
    }
    result.push_back(recorded);
    needsDefault = false;
  }
  if (needsDefault) {
    result.push_back(TypeFactory::getDefaultConstraint());
  } else if (needsObject) {
    result.push_back(finder.getSystemObjectType());
  }
  return result;
}

bool isNullConstraintGenericParameter(const ZorvType& type) {
  const auto* constraints = constraintsOf(type);
  if (constraints == nullptr) return false;
  for (const auto& constraint : *constraints) {
    const ZorvType& recorded = global_annotation::getZorvType(constraint.get());
    if (recorded.getKind() != Kind::OPTIONAL) continue;
    const auto optionalKind = recorded.getOptionalKind();
    if (optionalKind == OptionalKind::NULLABLE || optionalKind == OptionalKind::NULLABLE_AND_EXISTENT) return true;
  }
  return false;
}

}  // namespace zorv::compiler
