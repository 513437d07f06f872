/*
 * Pairs up the components of two types and hands each pair to a subclass. visitTypes splits
 * multi-choice types first, then lets isSame choose between visitSame and visitDifferent. The walk
 * does not descend by itself: a hook goes deeper by calling visitTypesChildren or one of the
 * kind-specific walkers, which feed component pairs back into visitTypes. isSame therefore
 * compares just the outer shape where a walker can reach the components later. The options, set at
 * construction, are the only state.
 */
#include "compiler/types/DoubleTypeVisitor.h"

#include <cstddef>

#include "compiler/types/GenericArgType.h"
#include "compiler/types/ZorvType.h"

namespace zorv::compiler {

using Kind = ZorvType::Kind;

namespace {

// Both absent, or both present with the same length.
bool sameArgListShape(const ZorvType::GenericArgListPtr& a, const ZorvType::GenericArgListPtr& b) {
  // Past this line both lists exist, so their sizes can be read. An absent list does not match an
  // empty one.
  if (!a || !b) return !a && !b;
  return a->size() == b->size();
}

// The return type of a class type is that of its first argument, which it may
// lack: the callable walkers pair callables only.
bool bothCallable(const ZorvType& left, const ZorvType& right) {
  return left.getKind() == Kind::CALLABLE && right.getKind() == Kind::CALLABLE;
}

}  // namespace

DoubleTypeVisitor::~DoubleTypeVisitor() = default;

void DoubleTypeVisitor::visitTypes(const ZorvType& left, const ZorvType& right) {
  // The left side is split before the right, and each alternative re-enters visitTypes. With two
  // alternatives on the left and three on the right, six pairs reach the hooks, and the
  // multi-choice types themselves reach none.
  if (left.getKind() == Kind::AMBIGUOUS_INTEGRAL && !options.test(Opt::KEEP_LEFT_MULTI_CHOICE)) {
    left.anyAlternative([&](const ZorvType& alternative) {
      visitTypes(alternative, right);
      return false;
    });
    return;
  }
  if (right.getKind() == Kind::AMBIGUOUS_INTEGRAL && !options.test(Opt::KEEP_RIGHT_MULTI_CHOICE)) {
    right.anyAlternative([&](const ZorvType& alternative) {
      visitTypes(left, alternative);
      return false;
    });
    return;
  }
  if (isSame(left, right)) {
    visitSame(left, right);
  } else {
    visitDifferent(left, right);
  }
}

bool DoubleTypeVisitor::isSame(const ZorvType& left, const ZorvType& right) const {
  if (left.getKind() != right.getKind()) return false;
  switch (left.getKind()) {
    case Kind::ARRAY:
      return isSameArray(left, right);
    case Kind::BASE:
    case Kind::ENUM:
      // No walker descends into these two kinds, so a difference must be found here by full
      // equality.
      return left == right;
    case Kind::CALLABLE:
      return isSameCallable(left, right);
    case Kind::STRUCT:
      return isSameStruct(left, right);
    default:
      // Differences inside these kinds do not count: a nullable and an existent optional are the
      // same here, and so are two distinct generic parameters. A subclass that cares must compare
      // them in visitSame.
      return true;
  }
}

bool DoubleTypeVisitor::isSameArray(const ZorvType& left, const ZorvType& right) const {
  // visitArrayChildren jumps to the innermost elements, so depth has to be compared here. Depth 2
  // against depth 1 goes to visitDifferent even when the elements are equal.
  return left.countArrayDepth() == right.countArrayDepth();
}

bool DoubleTypeVisitor::isSameCallable(const ZorvType& left, const ZorvType& right) const {
  return left.getFormalParamsNumber() == right.getFormalParamsNumber() &&
         left.getVariadicParamIndx() == right.getVariadicParamIndx() &&
         sameArgListShape(left.getGenericArgs(), right.getGenericArgs());
}

bool DoubleTypeVisitor::isSameStruct(const ZorvType& left, const ZorvType& right) const {
  return sameArgListShape(left.getGenericArgs(), right.getGenericArgs());
}

void DoubleTypeVisitor::visitTypesChildren(const ZorvType& left, const ZorvType& right) {
  // When called from visitDifferent, the right type may be of another kind. The callable walkers
  // check for that themselves.
  switch (left.getKind()) {
    case Kind::ARRAY:
      visitArrayChildren(left, right);
      break;
    case Kind::CALLABLE:
      visitCallableChildren(left, right);
      break;
    case Kind::STRUCT:
      visitStructChildren(left, right);
      break;
    case Kind::OPTIONAL:
      visitNullableChildren(left, right);
      break;
    default:
      break;
  }
}

void DoubleTypeVisitor::visitArrayChildren(const ZorvType& left, const ZorvType& right) {
  visitTypes(left.getMultiArrayElementType(), right.getMultiArrayElementType());
}

void DoubleTypeVisitor::visitCallableChildren(const ZorvType& left, const ZorvType& right) {
  // On a shape mismatch even the return types are left out.
  if (!bothCallable(left, right) || !isSameCallable(left, right)) return;
  // The argument -1 asks for the declared list, so a variadic parameter forms one pair and is not
  // repeated.
  const auto leftParams = left.getParamTypes(-1);
  const auto rightParams = right.getParamTypes(-1);
  if (leftParams && rightParams) {
    for (size_t i = 0; i < leftParams->size() && i < rightParams->size(); ++i) {
      visitTypes((*leftParams)[i], (*rightParams)[i]);
    }
  }
  visitCallableChildrenButFormalParameters(left, right);
}

void DoubleTypeVisitor::visitCallableChildrenButFormalParameters(const ZorvType& left, const ZorvType& right) {
  // A subclass can call this walker directly, without the isSameCallable check, so the argument
  // lists may differ in length here.
  if (!bothCallable(left, right)) return;
  visitTypes(left.getReturnType(), right.getReturnType());
  const auto& leftArgs = left.getGenericArgs();
  const auto& rightArgs = right.getGenericArgs();
  if (!leftArgs) return;
  // The right list is as long when the shapes matched; a shorter one ends the pairs.
  for (size_t i = 0; i < leftArgs->size() && rightArgs && i < rightArgs->size(); ++i) {
    visitTypes((*leftArgs)[i].type, (*rightArgs)[i].type);
  }
}

void DoubleTypeVisitor::visitNullableChildren(const ZorvType& left, const ZorvType& right) {
  visitTypes(left.getOptionalBaseType(), right.getOptionalBaseType());
}

void DoubleTypeVisitor::visitStructChildren(const ZorvType& left, const ZorvType& right) {
  const auto& leftArgs = left.getGenericArgs();
  const auto& rightArgs = right.getGenericArgs();
  // Unlike the callable walker, lists of different length give no pairs at all, not even for their
  // common start.
  if (!leftArgs || !rightArgs || leftArgs->size() != rightArgs->size()) return;
  for (size_t i = 0; i < leftArgs->size(); ++i) visitTypes((*leftArgs)[i].type, (*rightArgs)[i].type);
}

}  // namespace zorv::compiler
