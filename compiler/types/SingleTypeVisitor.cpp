/*
 * Passes the direct components of a type to the subclass's visitType, one level at a time.
 * visitTypesChildren picks the walker by kind, and the callable walkers share visitGenericArgs
 * with the class type walker. To reach nested components, visitType has to call a walker again on
 * what it receives.
 */
#include "compiler/types/SingleTypeVisitor.h"

#include "compiler/types/GenericArgType.h"
#include "compiler/types/ZorvType.h"

namespace zorv::compiler {

using Kind = ZorvType::Kind;

SingleTypeVisitor::~SingleTypeVisitor() = default;

void SingleTypeVisitor::visitTypesChildren(const ZorvType& type) {
  switch (type.getKind()) {
    case Kind::ARRAY:
      visitArrayChildren(type);
      break;
    case Kind::CALLABLE:
      visitCallableChildren(type);
      break;
    case Kind::STRUCT:
      visitStructChildren(type);
      break;
    case Kind::ENUM:
      visitEnumChildren(type);
      break;
    case Kind::OPTIONAL:
      visitNullableChildren(type);
      break;
    case Kind::AMBIGUOUS_INTEGRAL:
      visitAmbiguousChildren(type);
      break;
    default:
      break;
  }
}

void SingleTypeVisitor::visitAmbiguousChildren(const ZorvType& type) {
  type.anyAlternative([this](const ZorvType& alternative) {
    visitType(alternative);
    return false;
  });
}

// The array types in between are skipped: a two-dimensional array passes its element type, not the
// one-dimensional array.
void SingleTypeVisitor::visitArrayChildren(const ZorvType& type) { visitType(type.getMultiArrayElementType()); }

void SingleTypeVisitor::visitCallableChildren(const ZorvType& type) {
  visitType(type.getReturnType());
  visitCallableChildrenButReturnType(type);
}

void SingleTypeVisitor::visitCallableChildrenButReturnType(const ZorvType& type) {
  // The argument -1 asks for the declared parameters, so a variadic one is visited once.
  if (const auto params = type.getParamTypes(-1)) {
    for (const ZorvType& param : *params) visitType(param);
  }
  visitGenericArgs(type);
}

void SingleTypeVisitor::visitCallableChildrenButFormalParameters(const ZorvType& type) {
  visitType(type.getReturnType());
  visitGenericArgs(type);
}

// The underlying type can be NONE when the enumeration has no annotation for it, so visitType must
// cope with that kind.
void SingleTypeVisitor::visitEnumChildren(const ZorvType& type) { visitType(type.getEnumUnderlyingType()); }

void SingleTypeVisitor::visitNullableChildren(const ZorvType& type) { visitType(type.getOptionalBaseType()); }

void SingleTypeVisitor::visitStructChildren(const ZorvType& type) { visitGenericArgs(type); }

void SingleTypeVisitor::visitGenericArgs(const ZorvType& type) {
  const ZorvType::GenericArgListPtr& args = type.getGenericArgs();
  // A type without generic arguments has no list at all, which is not the same as an empty one.
  if (!args) return;
  for (const GenericArgType& arg : *args) visitType(arg.type);
}

}  // namespace zorv::compiler
