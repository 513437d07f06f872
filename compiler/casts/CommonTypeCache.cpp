/*
 * Supplies the matching, hashing and size limit behind the remembered common types. A lookup
 * hashes the operation and its operands, then compares candidates by type equality and by the
 * parameter names inside function types. The names need a separate recursive walk, because
 * equality ignores them although they show in a type's text.
 */
#include "compiler/casts/CommonTypeCache.h"

#include "common/TypeNames.h"
#include "compiler/types/Alternatives.h"
#include "compiler/types/GenericArgType.h"

namespace zorv::compiler {

namespace {

using Kind = ZorvType::Kind;

// Relies on the types around the lists being equal already, so a missing list or a difference in
// length is not reported as a mismatch; only names can make the answer false.
bool sameInLists(const ZorvType::TypeListPtr& a, const ZorvType::TypeListPtr& b) {
  if (a == b || !a || !b) return true;
  for (size_t i = 0; i < a->size() && i < b->size(); ++i) {
    if (!sameParameterNames((*a)[i], (*b)[i])) return false;
  }
  return true;
}

bool sameInArguments(const ZorvType::GenericArgListPtr& a, const ZorvType::GenericArgListPtr& b) {
  if (a == b || !a || !b) return true;
  for (size_t i = 0; i < a->size() && i < b->size(); ++i) {
    if (!sameParameterNames((*a)[i].type, (*b)[i].type)) return false;
  }
  return true;
}

}  // namespace

// Shared parts answer at once: they are the same objects.
bool sameParameterNames(const ZorvType& a, const ZorvType& b) {
  if (&a == &b) return true;
  switch (a.getKind()) {
    case Kind::CALLABLE:
      if (&a.getParamNames() == &b.getParamNames()) return true;
      return a.getParamNames() == b.getParamNames() && sameParameterNames(a.getReturnType(), b.getReturnType()) &&
             sameInLists(a.getParamTypes(-1), b.getParamTypes(-1)) &&
             sameInLists(a.getCallbackGenericParams(), b.getCallbackGenericParams()) &&
             sameInArguments(a.getGenericArgs(), b.getGenericArgs());
    case Kind::STRUCT:
      return sameInArguments(a.getGenericArgs(), b.getGenericArgs());
    case Kind::ARRAY:
      return sameParameterNames(a.getMultiArrayElementType(), b.getMultiArrayElementType());
    case Kind::OPTIONAL:
      return sameParameterNames(a.getOptionalBaseType(), b.getOptionalBaseType());
    case Kind::AMBIGUOUS_INTEGRAL: {
      const type::Alternatives* x = a.getAlternatives();
      const type::Alternatives* y = b.getAlternatives();
      if (x == y) return true;
      // Equal described sets follow from equal inner sets; listed ones are
      // equal member by member, in order.
      if (!x->isListed()) return sameParameterNames(x->getInner(), y->getInner());
      const ZorvType::MultiChoiceSet& xs = x->listed();
      const ZorvType::MultiChoiceSet& ys = y->listed();
      for (auto i = xs.begin(), j = ys.begin(); i != xs.end() && j != ys.end(); ++i, ++j) {
        if (!sameParameterNames(*i, *j)) return false;
      }
      return true;
    }
    default:
      return true;
  }
}

// Only listed alternatives count towards the limit: a list of 64 is kept, one of 65 is not, and a
// type without alternatives is kept.
bool CommonTypeCache::tooLargeToKeep(const ZorvType& type) {
  const type::Alternatives* alternatives = type.getAlternatives();
  return alternatives != nullptr && alternatives->isListed() && alternatives->listed().size() > MOST_ALTERNATIVES_KEPT;
}

// Key and Probe both hash through here, which lets a probe find a stored key. Parameter names are
// left out, so operands that differ only in them are separated by sameOperands.
size_t CommonTypeCache::Hash::of(uint64_t operation, std::span<const ZorvType> operands) {
  uint32_t seed = static_cast<uint32_t>(operation ^ (operation >> 32));
  common::hashCombine(&seed, static_cast<uint32_t>(operands.size()));
  for (const ZorvType& operand : operands) common::hashCombine(&seed, operand.hashCode());
  return seed;
}

bool CommonTypeCache::Same::sameOperands(std::span<const ZorvType> x, std::span<const ZorvType> y) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    // Equality must come first, since sameParameterNames assumes it and walks both types in step.
    if (!(x[i] == y[i]) || !sameParameterNames(x[i], y[i])) return false;
  }
  return true;
}

}  // namespace zorv::compiler
