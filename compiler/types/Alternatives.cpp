/*
 * Holds the alternatives of a multi-choice type, either as a listed set or as a form computed from
 * an inner type: its ancestors, its arrays, its dictionaries or its nullable forms. Membership,
 * order and external-kind questions on a computed form are answered by undoing the mapping on the
 * asked type and putting the question to the inner type, so nothing has to be listed. The walks do
 * the mapping forwards and build alternatives one at a time, until a visitor returns false. Both
 * directions describe one set, so a change to what a walk yields needs the matching change in the
 * membership, order and external-kind code. Const methods keep answers on first use, which relies
 * on the form, flag, inner type and container class staying as constructed.
 */
#include "compiler/types/Alternatives.h"

#include <utility>
#include <vector>

#include "common/TypeNames.h"
#include "compiler/types/Array.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TypeFactory.h"
#include "compiler/types/TypeHash.h"
#include "parser/ast/BasicNodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::type {

namespace {

using Kind = ZorvType::Kind;
using parser::VarianceKind;

// As the cast checker decides which ancestors get nullable and existent forms.
bool canBeOptional(const ZorvType& type) {
  const Kind kind = type.getKind();
  // The walks and the membership tests share this condition: a type refused here gets no nullable
  // or existent form, and such a form is not recognised by its base either.
  return type.isRegularSingleType() && kind != Kind::EMPTY_ARRAY && kind != Kind::EMPTY_DICT && !type.isExternal() &&
         !type.isNull() && !type.isVoid();
}

// Gives at most one flag, so the kinds of several alternatives can be or-ed together; 0 means the
// type is none of the three.
uint32_t externalKindOf(const ZorvType& type) {
  if (type.getKind() == Kind::MIXED_ARRAY) return Alternatives::MIXED_ARRAY;
  if (type.getKind() == Kind::MIXED_DICT) return Alternatives::MIXED_DICT;
  return type.isExternalOrExternalFunc() ? Alternatives::EXTERNAL_OR_FUNC : 0;
}

// The single argument of a class type of the given class, without variance.
const ZorvType* invariantSingleArg(const ZorvType& type, const Alternatives::StructPtr& symbol) {
  // A null class matches nothing. The pointer returned below points into the type's own arguments,
  // so it must not outlive the type.
  if (!symbol || type.getKind() != Kind::STRUCT || type.getStructSymbol() != symbol) return nullptr;
  const auto& args = type.getGenericArgs();
  if (!args || args->size() != 1 || args->front().variance != VarianceKind::NONE) return nullptr;
  return &args->front().type;
}

ZorvType dictOf(const Alternatives::StructPtr& dictionary, const ZorvType& value) {
  return TypeFactory::createStructWithSingleGenericArg(dictionary, value, VarianceKind::NONE);
}

// Repeats met while walking a mapped set: the few values that more than one
// alternative maps to.
class Repeats {
 public:
  // Records a new value as it answers: the first call for a value gives true, a second call for an
  // equal one gives false.
  bool firstTime(const ZorvType& type) {
    for (const ZorvType& seen : values) {
      if (seen == type) return false;
    }
    values.push_back(type);
    return true;
  }
  bool empty() const { return values.empty(); }
  // Looks without recording, so ordinary values can be checked against the special ones while the
  // list, which is searched linearly, stays short.
  bool has(const ZorvType& type) const {
    for (const ZorvType& seen : values) {
      if (seen == type) return true;
    }
    return false;
  }

 private:
  std::vector<ZorvType> values;
};

}  // namespace

// The kept first alternative stays unset here, because front() reads the set itself for this form.
Alternatives::Alternatives(Set&& listedSet) : form(Form::LISTED), set(std::make_unique<Set>(std::move(listedSet))) {}

// The computed forms work out their first alternative at once, so front() needs no walk. It has to
// equal what walkFresh visits first.
Alternatives::Alternatives(Form form, ZorvType innerType, StructPtr containerClass, bool flag)
    : form(form), flag(flag), inner(std::move(innerType)), containerClass(std::move(containerClass)) {
  const ZorvType& innerFirst = inner.reduceToSingleType();
  switch (form) {
    case Form::ANCESTORS:
      first = innerFirst;
      break;
    case Form::ARRAYS:
      first = containerOf(innerFirst);
      break;
    case Form::DICTIONARIES:
      // The member is named through this-> because the parameter of the same name has been moved
      // from. A mixed dictionary needs its own case: containerOf would give a dictionary of
      // external, while the walk starts with a dictionary of dictionaries of external.
      first = innerFirst.getKind() == Kind::MIXED_DICT
                  ? dictOf(this->containerClass, dictOf(this->containerClass, Types::EXTERNAL()))
                  : containerOf(innerFirst);
      break;
    case Form::NULLABLES:
      // The inner type must itself be a multi-choice, whose own walk makes the forms. Returning
      // false ends that walk after one form; when there is none, the first alternative keeps its
      // default value.
      inner.getAlternatives()->walkNullableForms([&](const ZorvType& alternative) {
        first = alternative;
        return false;
      });
      break;
    case Form::LISTED:
      break;
  }
}

const ZorvType& Alternatives::front() const {
  if (form != Form::LISTED) return first;
  return set->empty() ? Types::NONE() : set->front();
}

// Maps one alternative for the ARRAYS and DICTIONARIES forms. For dictionaries, external-like
// alternatives all collapse into the dictionary of external, so callers treat a mixed dictionary
// before coming here.
ZorvType Alternatives::containerOf(const ZorvType& alternative) const {
  if (form == Form::ARRAYS) return TypeFactory::createArrayType(alternative, 1, VarianceKind::NONE);
  if (alternative.isExternalLike()) return dictOf(containerClass, Types::EXTERNAL());
  return dictOf(containerClass, alternative);
}

// The wrapper class takes the array's element type as its argument; NONE means that the
// alternative has no wrapper.
ZorvType Alternatives::wrapperOf(const ZorvType& alternative) const {
  if (!containerClass || !alternative.isNonEmptyTypedArray()) return Types::NONE();
  // Only an array of depth 1 hands its variance to the argument. For int[][] the argument is
  // int[], and it gets no variance.
  const VarianceKind variance =
      alternative.countArrayDepth() == 1 ? alternative.getArrayVariance() : VarianceKind::NONE;
  return TypeFactory::createStructWithSingleGenericArg(containerClass, alternative.getArrayElementType(), variance);
}

// ---- Membership ----

bool Alternatives::contains(const ZorvType& type) const {
  switch (form) {
    case Form::LISTED:
      return set->contains(type);
    case Form::ANCESTORS:
      // Existent forms belong to the set only when the flag is set; the inner types, their
      // wrappers and the nullable forms belong to it regardless.
      return inInnerOrWrappers(type) || inNullables(type) || (flag && inExistents(type));
    case Form::NULLABLES:
      return type.isNullable() && inner.hasTypeAsMultiChoice(type);
    case Form::ARRAYS:
      switch (type.getKind()) {
        case Kind::MIXED_ARRAY:
          // A mixed array is there because the flag appends it, or because the inner type has one,
          // whose array is again a mixed array.
          return flag || inner.hasTypeAsMultiChoice(type);
        case Kind::EMPTY_ARRAY:
          // An empty array of depth 2 comes from an empty inner array of depth 1. Depth 0 has no
          // origin, and the check also keeps the unsigned subtraction from wrapping round.
          return type.countArrayDepth() > 0 &&
                 inner.hasTypeAsMultiChoice(ZorvType::createEmptyArray(type.countArrayDepth() - 1));
        case Kind::ARRAY: {
          // The mapping builds its arrays without variance, so an array that has one cannot come
          // from it.
          if (type.getArrayVariance() != VarianceKind::NONE) return false;
          const uint32_t depth = type.countArrayDepth();
          const ZorvType& element = type.getMultiArrayElementType();
          // At depth 1 the origin is the element itself. External-like elements are refused
          // because their arrays become external or a mixed array, not a plain array.
          if (depth == 1) return !element.isExternalLike() && inner.hasTypeAsMultiChoice(element);
          // An array alternative loses its own variance inside the new array.
          for (const VarianceKind variance :
               {VarianceKind::NONE, VarianceKind::COVARIANCE, VarianceKind::CONTRAVARIANCE}) {
            // For an asked depth of 3 the three candidates have depth 2 and differ only in
            // variance; one of them in the inner type is enough.
            if (inner.hasTypeAsMultiChoice(ZorvType(std::make_shared<Array>(element, depth - 1, variance)))) {
              return true;
            }
          }
          return false;
        }
        default:
          // Every external-like alternative but MIXED_ARRAY gives external.
          return type.isExternal() && (innerExternalKinds() & (EXTERNAL_OR_FUNC | MIXED_DICT)) != 0;
      }
    case Form::DICTIONARIES: {
      if (type.getKind() == Kind::MIXED_DICT) return flag || inner.hasMixedDictAsMultiChoice();
      const ZorvType* value = invariantSingleArg(type, containerClass);
      if (value == nullptr) return false;
      // Every external-like alternative but MIXED_DICT gives a dictionary of external.
      if (value->isExternal()) return (innerExternalKinds() & (EXTERNAL_OR_FUNC | MIXED_ARRAY)) != 0;
      // MIXED_DICT gives a dictionary of dictionaries of external, as that inner dictionary does.
      const ZorvType* valueOfValue = invariantSingleArg(*value, containerClass);
      if (valueOfValue != nullptr && valueOfValue->isExternal() && inner.hasMixedDictAsMultiChoice()) return true;
      // The ordinary case: a dictionary of string is a member when the inner type has string. A
      // value that is external-like without being external is refused, since the mapping turns it
      // into external first.
      return !value->isExternalLike() && inner.hasTypeAsMultiChoice(*value);
    }
  }
  return false;
}

// The inner type may be a single type, which then answers for itself; a multi-choice answers from
// its own kept value.
uint32_t Alternatives::innerExternalKinds() const {
  const Alternatives* alternatives = inner.getAlternatives();
  if (alternatives != nullptr) return alternatives->externalKinds();
  return externalKindOf(inner);
}

bool Alternatives::inWrappers(const ZorvType& type) const {
  if (!containerClass || !invariantOrAnySingleArg(type)) return false;
  const ZorvType& argument = type.getGenericArgs()->front().type;
  // Undoes wrapperOf by building the array that would have given this wrapper.
  const ZorvType wrapped = TypeFactory::createArrayType(argument, 1, type.getGenericArgs()->front().variance);
  // Wrapping the array again rejects arguments that no array gives. A covariant argument int[]
  // rebuilds to an array of depth 2, whose wrapper has no variance, so the two differ.
  return wrapped.getKind() == Kind::ARRAY && wrapperOf(wrapped) == type && inner.hasTypeAsMultiChoice(wrapped);
}

// Unlike invariantSingleArg this accepts an argument with variance, which wrappers of arrays of
// depth 1 keep. The caller has already ruled out a null class.
bool Alternatives::invariantOrAnySingleArg(const ZorvType& type) const {
  if (type.getKind() != Kind::STRUCT || type.getStructSymbol() != containerClass) return false;
  const auto& args = type.getGenericArgs();
  return args && args->size() == 1;
}

bool Alternatives::inInnerOrWrappers(const ZorvType& type) const {
  return inner.hasTypeAsMultiChoice(type) || inWrappers(type);
}

// Takes the nullability off and looks for what is left among the inner types and wrappers, the
// sources of the nullable forms.
bool Alternatives::inNullables(const ZorvType& type) const {
  if (type.getKind() != Kind::OPTIONAL) return false;
  const ZorvType& base = type.getOptionalBaseType();
  switch (type.getOptionalKind()) {
    case ZorvType::OptionalKind::NULLABLE:
      return canBeOptional(base) && inInnerOrWrappers(base);
    case ZorvType::OptionalKind::NULLABLE_AND_EXISTENT:
      // A type both nullable and existent counts here only as the nullable form of an existent
      // type already present; inExistents covers the opposite route.
      return inInnerOrWrappers(TypeFactory::createExistent(base));
    case ZorvType::OptionalKind::EXISTENT:
      break;
  }
  return false;
}

bool Alternatives::inExistents(const ZorvType& type) const {
  if (type.getKind() != Kind::OPTIONAL) return false;
  const ZorvType& base = type.getOptionalBaseType();
  switch (type.getOptionalKind()) {
    case ZorvType::OptionalKind::EXISTENT:
      return canBeOptional(base) && inInnerOrWrappers(base);
    case ZorvType::OptionalKind::NULLABLE_AND_EXISTENT: {
      const ZorvType nullable = TypeFactory::createNullable(base);
      // Existent forms are also made from the nullable forms appended before them. With T in the
      // inner type, nullable T is in inNullables, so T nullable and existent is a member although
      // neither step is in the inner type.
      return inInnerOrWrappers(nullable) || inNullables(nullable);
    }
    case ZorvType::OptionalKind::NULLABLE:
      break;
  }
  return false;
}

uint32_t Alternatives::externalKinds() const {
  if (externalKindsCached) return cachedExternalKinds;
  uint32_t kinds = 0;
  switch (form) {
    case Form::LISTED:
      for (const ZorvType& alternative : *set) kinds |= externalKindOf(alternative);
      break;
    case Form::ANCESTORS:
      // Wrapper classes and optional forms are never external-like.
      kinds = innerExternalKinds();
      break;
    case Form::ARRAYS: {
      const uint32_t innerKinds = innerExternalKinds();
      // An array of a mixed array stays mixed, while other external-like alternatives give
      // external. An inner set of a mixed dictionary and string, without the flag, therefore
      // yields EXTERNAL_OR_FUNC alone.
      if (flag || (innerKinds & MIXED_ARRAY) != 0) kinds |= MIXED_ARRAY;
      if ((innerKinds & (EXTERNAL_OR_FUNC | MIXED_DICT)) != 0) kinds |= EXTERNAL_OR_FUNC;
      break;
    }
    case Form::DICTIONARIES:
      // A dictionary of external is a class type and adds no kind, so only a mixed dictionary
      // counts here.
      if (flag || (innerExternalKinds() & MIXED_DICT) != 0) kinds |= MIXED_DICT;
      break;
    case Form::NULLABLES:
      break;
  }
  cachedExternalKinds = kinds;
  externalKindsCached = true;
  return kinds;
}

bool Alternatives::anyToExternal(const std::function<bool(const ZorvType&)>& converts) const {
  // The answer is kept whatever predicate produced it, so all callers must pass one with the same
  // meaning. A negative value means not yet asked.
  if (toExternal >= 0) return toExternal == 1;
  bool answer = false;
  const auto innerToExternal = [&] {
    const Alternatives* alternatives = inner.getAlternatives();
    return alternatives != nullptr ? alternatives->anyToExternal(converts) : converts(inner);
  };
  switch (form) {
    case Form::LISTED:
      for (const ZorvType& alternative : *set) {
        if (converts(alternative)) {
          answer = true;
          break;
        }
      }
      break;
    case Form::ANCESTORS:
      // The inner type decides alone: wrappers and optional forms are not put to the predicate.
      answer = innerToExternal();
      break;
    case Form::ARRAYS:
      // An array is taken to convert when its element does, and the mixed array added by the flag
      // counts as converting.
      answer = flag || innerToExternal();
      break;
    case Form::DICTIONARIES:
      // Here the predicate is not called: a mixed dictionary is what makes the answer true.
      answer = (externalKinds() & MIXED_DICT) != 0;
      break;
    case Form::NULLABLES:
      break;
  }
  toExternal = answer ? 1 : 0;
  return answer;
}

// ---- Order ----

bool Alternatives::locate(const ZorvType& type, Place& place, int level) const {
  // Finds the steps by which walkFresh produces a type. Each level records a block: 0 inner type,
  // 1 wrapper, 2 nullable form, 3 existent form; the origin is the inner alternative at the end.
  // With only T inside and the flag set, T nullable and existent gives blocks 3, 2, 0 and origin
  // T, which uses all three levels.
  if (level > 2) return false;
  // The tests follow the order of the walk, which drops a later repeat, so a type that could be
  // reached in two ways gets its earliest place.
  if (inner.hasTypeAsMultiChoice(type)) {
    place.blocks[level] = 0;
    place.origin = type;
    return true;
  }
  if (inWrappers(type)) {
    place.blocks[level] = 1;
    const auto& arg = type.getGenericArgs()->front();
    // A wrapper is placed by the array it was made from, since that array is what has a position
    // in the inner type.
    place.origin = TypeFactory::createArrayType(arg.type, 1, arg.variance);
    return true;
  }
  if (type.getKind() != Kind::OPTIONAL) return false;
  const ZorvType& base = type.getOptionalBaseType();
  switch (type.getOptionalKind()) {
    case ZorvType::OptionalKind::NULLABLE:
      // The block is written before the test that may fail, so the place means something only when
      // true is returned.
      place.blocks[level] = 2;
      return inNullables(type) && locate(base, place, level + 1);
    case ZorvType::OptionalKind::EXISTENT:
      place.blocks[level] = 3;
      return flag && inExistents(type) && locate(base, place, level + 1);
    case ZorvType::OptionalKind::NULLABLE_AND_EXISTENT:
      // The nullable route is tried first because the walk yields nullable forms before existent
      // ones.
      if (inNullables(type)) {
        place.blocks[level] = 2;
        return locate(TypeFactory::createExistent(base), place, level + 1);
      }
      place.blocks[level] = 3;
      return flag && inExistents(type) && locate(TypeFactory::createNullable(base), place, level + 1);
  }
  return false;
}

// Gives -1 when a comes first and 1 when b does. 0 stands for equal types and also for an order
// that cannot be told, so callers must not read it as equality.
int Alternatives::compareOrder(const ZorvType& a, const ZorvType& b) const {
  if (a == b) return 0;
  switch (form) {
    case Form::LISTED:
      for (const ZorvType& alternative : *set) {
        if (alternative == a) return -1;
        if (alternative == b) return 1;
      }
      return 0;
    case Form::NULLABLES:
      return inner.getAlternatives()->compareOrder(a, b);
    case Form::ANCESTORS: {
      Place pa;
      Place pb;
      if (!locate(a, pa, 0) || !locate(b, pb, 0)) return 0;
      // The outermost step decides first. With A and B inside, nullable A has block 2 and B has
      // block 0, so B comes first even though A precedes it in the inner type. Equal blocks leave
      // the decision to the origins.
      for (int i = 0; i < 3; ++i) {
        if (pa.blocks[i] != pb.blocks[i]) return pa.blocks[i] < pb.blocks[i] ? -1 : 1;
      }
      return inner.getAlternatives()->compareOrder(pa.origin, pb.origin);
    }
    case Form::ARRAYS: {
      // Plain arrays come in the order of their elements.
      const auto origin = [&](const ZorvType& array) -> ZorvType {
        // NONE marks an array whose origin cannot be told, and the comparison then ends in 0.
        if (array.getKind() != Kind::ARRAY || array.getArrayVariance() != VarianceKind::NONE) return Types::NONE();
        const uint32_t depth = array.countArrayDepth();
        const ZorvType& element = array.getMultiArrayElementType();
        if (depth == 1) return element;
        ZorvType plain(std::make_shared<Array>(element, depth - 1, VarianceKind::NONE));
        // Only an origin without variance is considered: if the inner type has int[] solely as a
        // covariant array, int[][] gets no order.
        return inner.hasTypeAsMultiChoice(plain) ? plain : Types::NONE();
      };
      const ZorvType oa = origin(a);
      const ZorvType ob = origin(b);
      if (oa.getKind() == Kind::NONE || ob.getKind() == Kind::NONE || !inner.hasTypeAsMultiChoice(oa) ||
          !inner.hasTypeAsMultiChoice(ob)) {
        return 0;
      }
      return inner.getAlternatives()->compareOrder(oa, ob);
    }
    case Form::DICTIONARIES: {
      const ZorvType* va = invariantSingleArg(a, containerClass);
      const ZorvType* vb = invariantSingleArg(b, containerClass);
      // External-like values and dictionaries of dictionaries are left undecided, because several
      // alternatives can map to them and the value alone does not give their position.
      if (va == nullptr || vb == nullptr || va->isExternalLike() || vb->isExternalLike() ||
          invariantSingleArg(*va, containerClass) != nullptr || invariantSingleArg(*vb, containerClass) != nullptr ||
          !inner.hasTypeAsMultiChoice(*va) || !inner.hasTypeAsMultiChoice(*vb)) {
        return 0;
      }
      return inner.getAlternatives()->compareOrder(*va, *vb);
    }
  }
  return 0;
}

// ---- Walks ----
// The walks below list the alternatives in the order in which the cast checker
// and the type creator append them. Repeats are dropped as the listed sets
// drop them: the mappings are one to one but for the values met in Repeats,
// and the forms appended by ANCESTORS are checked against the inner set.

bool Alternatives::walkWithoutExistents(const Visitor& visit) const {
  // A false from the visitor ends every nested walk and is passed up. For an inner set of T and
  // int[] the order is T, int[], the wrapper of int, then the nullable forms of those three, where
  // each can be optional.
  if (!inner.walkAlternatives(visit)) return false;
  const auto wrappers = [&](const Visitor& then) {
    return inner.walkAlternatives([&](const ZorvType& alternative) {
      const ZorvType wrapper = wrapperOf(alternative);
      // True means skip this alternative and go on; a wrapper the inner type already has was
      // visited with it.
      if (wrapper.getKind() == Kind::NONE || inner.hasTypeAsMultiChoice(wrapper)) return true;
      return then(wrapper);
    });
  };
  if (!wrappers(visit)) return false;
  return walkNullableForms(visit);
}

bool Alternatives::walkNullableForms(const Visitor& visit) const {
  const Visitor nullable = [&](const ZorvType& alternative) {
    // Making a nullable type nullable again would add nothing new, so it is passed over.
    if (alternative.isNullable() || !canBeOptional(alternative)) return true;
    const ZorvType form = TypeFactory::createNullable(alternative);
    if (inner.hasTypeAsMultiChoice(form)) return true;
    return visit(form);
  };
  if (!inner.walkAlternatives(nullable)) return false;
  // Wrappers follow all inner alternatives here too, which agrees with the block numbers that
  // locate compares.
  return inner.walkAlternatives([&](const ZorvType& alternative) {
    const ZorvType wrapper = wrapperOf(alternative);
    if (wrapper.getKind() == Kind::NONE || inner.hasTypeAsMultiChoice(wrapper)) return true;
    return nullable(wrapper);
  });
}

bool Alternatives::walk(const Visitor& visit) const {
  // A walk within a walk of this set leaves the kept alternatives alone.
  if (form == Form::LISTED || walking) return walkFresh(visit);
  // While this is set, a nested walk cannot append to the kept list, which would invalidate the
  // loop running over it.
  walking = true;
  // The first alternatives are kept as walked: a walk that stops early then
  // reads them rather than building them again level by level.
  bool stopped = false;
  for (const ZorvType& alternative : walked) {
    if (!visit(alternative)) {
      stopped = true;
      break;
    }
  }
  bool finished = !stopped;
  if (!stopped && !walkedAll) {
    // The fresh walk starts again from the beginning, so alternatives already replayed are counted
    // and skipped: with 3 known, the fourth is the first to reach the visitor. This needs
    // walkFresh to give the same order each time.
    const size_t known = walked.size();
    size_t index = 0;
    finished = walkFresh([&](const ZorvType& alternative) {
      if (index++ < known) return true;
      // Stored before the visit, so the alternative at which a visitor stops is kept as well.
      // Beyond the limit alternatives are visited but not kept.
      if (walked.size() < KEPT_WALKED) walked.push_back(alternative);
      return visit(alternative);
    });
    // The kept list is complete only if the walk reached its end and the total fitted the limit;
    // later walks then replay it without building anything.
    if (finished && index <= KEPT_WALKED) walkedAll = true;
  }
  walking = false;
  return finished;
}

bool Alternatives::walkFresh(const Visitor& visit) const {
  switch (form) {
    case Form::LISTED:
      for (const ZorvType& alternative : *set) {
        if (!visit(alternative)) return false;
      }
      return true;
    case Form::ANCESTORS: {
      if (!walkWithoutExistents(visit)) return false;
      if (!flag) return true;
      // The second pass repeats the whole first sequence and turns each alternative into its
      // existent form, so existent forms of wrappers and nullable types come out as well.
      return walkWithoutExistents([&](const ZorvType& alternative) {
        if (alternative.isExistent() || !canBeOptional(alternative)) return true;
        const ZorvType form = TypeFactory::createExistent(alternative);
        // Skips forms that the first pass has already visited.
        if (inInnerOrWrappers(form) || inNullables(form)) return true;
        return visit(form);
      });
    }
    case Form::ARRAYS: {
      Repeats repeats;
      if (!inner.walkAlternatives([&](const ZorvType& alternative) {
            const ZorvType array = containerOf(alternative);
            // Arrays of distinct alternatives differ, but for external-like and
            // empty ones and for arrays whose variance the new array drops.
            const bool special =
                alternative.isExternalLike() || alternative.getKind() == Kind::EMPTY_ARRAY ||
                (alternative.getKind() == Kind::ARRAY && alternative.getArrayVariance() != VarianceKind::NONE);
            // Only special alternatives are recorded. A mixed dictionary and external both give
            // external, for example, and the second is dropped.
            if (special) {
              if (!repeats.firstTime(array)) return true;
            } else if (!repeats.empty() && repeats.has(array)) {
              return true;
            }
            return visit(array);
          })) {
        return false;
      }
      return !flag || visit(Types::MIXED_ARRAY());
    }
    case Form::NULLABLES:
      return inner.getAlternatives()->walkNullableForms(visit);
    case Form::DICTIONARIES: {
      Repeats repeats;
      const ZorvType ofExternal = dictOf(containerClass, Types::EXTERNAL());
      const ZorvType ofOfExternal = dictOf(containerClass, ofExternal);
      if (!inner.walkAlternatives([&](const ZorvType& alternative) {
            if (alternative.getKind() == Kind::MIXED_DICT) {
              // A mixed dictionary yields two alternatives, the dictionary of dictionaries of
              // external and then the mixed dictionary itself.
              if (repeats.firstTime(ofOfExternal) && !visit(ofOfExternal)) return false;
              return !repeats.firstTime(Types::MIXED_DICT()) || visit(Types::MIXED_DICT());
            }
            if (alternative.isExternalLike()) return !repeats.firstTime(ofExternal) || visit(ofExternal);
            // A dictionary of external maps to the same type as the first result of a mixed
            // dictionary, so it has to go through the repeats too.
            if (alternative == ofExternal) return !repeats.firstTime(ofOfExternal) || visit(ofOfExternal);
            return visit(dictOf(containerClass, alternative));
          })) {
        return false;
      }
      return !flag || visit(Types::MIXED_DICT());
    }
  }
  return true;
}

// Builds the full set on the first call for a computed form and keeps it. The set is not replaced
// afterwards, so the reference holds for the life of this object.
const Alternatives::Set& Alternatives::listed() const {
  if (!set) {
    auto built = std::make_unique<Set>();
    walk([&](const ZorvType& alternative) {
      built->insert_back(alternative);
      return true;
    });
    set = std::move(built);
  }
  return *set;
}

// ---- Equality, hash ----

bool Alternatives::operator==(const Alternatives& other) const {
  if (this == &other) return true;
  // Equality is by construction, not by content: a listed set and a computed form differ even if
  // they would list the same alternatives.
  if (form != other.form) return false;
  if (form == Form::LISTED) return *set == *other.set;
  return flag == other.flag && containerClass == other.containerClass && inner == other.inner;
}

uint32_t Alternatives::hashCode() const {
  return hash.get([this] {
    uint32_t seed = HASH_SEED;
    if (form == Form::LISTED) {
      // The hash of the multi-choice type that holds the set: a listed set never
      // changes, so the type keeps it here instead of hashing every alternative
      // on each call.
      common::hashCombine(&seed, static_cast<uint32_t>(Kind::AMBIGUOUS_INTEGRAL));
      common::hashCombine(&seed, static_cast<uint32_t>(set->size()));
      for (const auto& alternative : *set) common::hashCombine(&seed, alternative.hashCode());
      return seed;
    }
    // The container class takes part in equality but not in the hash. Equal values still hash
    // alike; forms that differ only in that class share a hash and are told apart by the
    // comparison.
    common::hashCombine(&seed, static_cast<uint32_t>(form));
    common::hashCombine(&seed, flag ? 1u : 0u);
    common::hashCombine(&seed, inner.hashCode());
    return seed;
  });
}

}  // namespace zorv::compiler::type
