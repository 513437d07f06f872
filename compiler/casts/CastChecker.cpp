/*
 * Decides whether a value of one type converts to another, implicitly or by an explicit cast, and
 * whether a cast is built in or goes through a class's own rule. The public checks first deal with
 * multi-choice types and then hand single types to two ordered cascades, where the first step that
 * returns settles the answer, so the order of the steps is part of the rules. The explicit cascade
 * starts by asking the implicit one. Class relations, including those inside arrays, callables and
 * generic arguments, end up in one recursive comparison that applies variance.
 */
#include "compiler/casts/CastChecker.h"

#include "compiler/casts/CommonTypeCache.h"
#include "compiler/casts/ConversionRules.h"
#include "compiler/services/GenericParamConstraints.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/Alternatives.h"
#include "compiler/types/Array.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/BasicNodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using Kind = ZorvType::Kind;
using parser::VarianceKind;

bool isOptional(const ZorvType& t) { return t.getKind() == Kind::OPTIONAL; }
bool isStruct(const ZorvType& t) { return t.getKind() == Kind::STRUCT; }
bool isMultiChoice(const ZorvType& t) { return t.getKind() == Kind::AMBIGUOUS_INTEGRAL; }

// A typed array, a mixed array or an empty array literal.
bool isArrayLike(const ZorvType& t) {
  return t.isNonEmptyTypedArray() || t.getKind() == Kind::MIXED_ARRAY || t.getKind() == Kind::EMPTY_ARRAY;
}

// Both typed arrays of one depth whose innermost element on either side is an
// open function generic parameter.
bool sameDepthArraysWithOpenElement(const ZorvType& a, const ZorvType& b, bool eitherSide) {
  if (!a.isNonEmptyTypedArray() || !b.isNonEmptyTypedArray() || a.countArrayDepth() != b.countArrayDepth()) {
    return false;
  }
  // The element of b always counts, that of a only with eitherSide. With T open, int[][] against
  // T[][] passes either way, T[][] against int[][] only with eitherSide, and int[] against T[][]
  // fails on depth.
  return b.getMultiArrayElementType().isUnmappedFuncGenericParam() ||
         (eitherSide && a.getMultiArrayElementType().isUnmappedFuncGenericParam());
}

// The implicit table is keyed by target and a row holds the sources, so this asks whether t
// converts to external by the table alone. The external row must exist for at().
bool externalRowHolds(const ZorvType& t) { return implicitRules().at(Types::EXTERNAL()).contains(t); }

// Needed where contravariance swaps parent and child: the source and target roles swap with them.
CastChecker::CastDirection opposite(CastChecker::CastDirection direction) {
  return direction == CastChecker::CastDirection::UPCAST ? CastChecker::CastDirection::DOWNCAST
                                                         : CastChecker::CastDirection::UPCAST;
}

}  // namespace

CastChecker::CastChecker(const WrapperManager& wrapperManager, const GlobalSymbolFinder& globalSymbolFinder,
                         const ITypeUtils& typeUtils)
    : wrapperManager(wrapperManager),
      globalSymbolFinder(globalSymbolFinder),
      typeUtils(typeUtils),
      commonTypes(std::make_unique<CommonTypeCache>()) {}

// Defaulted here, where the cache's header is included, because deleting the cache needs its
// complete type.
CastChecker::~CastChecker() = default;

// ---- Implicit conversions ----

namespace {

// What a walk over the alternatives of one side compares them with.
struct ImplicitTest {
  const CastChecker* checker;
  // The side that is not being walked: the target while the source's alternatives are tried, the
  // source while the target's are. It is borrowed for the length of the walk.
  const ZorvType* other;
  CastOpts options;
};

}  // namespace

// One converting alternative is enough on either side. If both sides are multi-choice, the source
// is walked first and each of its alternatives comes back here to walk the target, so the question
// becomes whether any pair converts.
bool CastChecker::isImplicit(const ZorvType& from, const ZorvType& to, CastOpts options) const {
  if (isMultiChoice(from)) {
    // An alternative that is the target, or the target's base when it is
    // optional, converts: a described set answers that without a walk.
    if (from.isDescribedMultiChoice() && !isMultiChoice(to)) {
      if (from.hasTypeAsMultiChoice(to) || (isOptional(to) && from.hasTypeAsMultiChoice(to.getOptionalBaseType()))) {
        return true;
      }
      // A negative answer means undecided, and the alternatives must then be tried below.
      if (const int answer = describedIsImplicit(from, to, options); answer >= 0) return answer == 1;
      // External always gets this far, since describedIsImplicit leaves it out of its primitive
      // branch and it is no plain array.
      if (to.isExternal()) {
        return from.getAlternatives()->anyToExternal(
            [&](const ZorvType& alternative) { return _isImplicit(alternative, to, options); });
      }
    }
    // The test captures one reference, so that std::function holds it without allocating.
    const ImplicitTest test{this, &to, options};
    return from.anyAlternative([&test](const ZorvType& alternative) {
      return test.checker->isImplicit(alternative, *test.other, test.options);
    });
  }
  if (isMultiChoice(to)) {
    // The source is a single type here, as a multi-choice one has returned above. Finding it in
    // the set is the identity case and saves the walk.
    if (to.isDescribedMultiChoice() && to.hasTypeAsMultiChoice(from)) return true;
    const ImplicitTest test{this, &from, options};
    return to.anyAlternative([&test](const ZorvType& alternative) {
      return test.checker->isImplicit(*test.other, alternative, test.options);
    });
  }
  return _isImplicit(from, to, options);
}

// The alternatives of a described multi-choice are arrays, System.Array and
// System.Dictionary classes, their optional forms, external, MIXED_ARRAY,
// MIXED_DICT and empty arrays. Of those, only external-like ones reach the
// primitive table, and a plain array type (no variance, no open generic
// element) takes only itself, its wrapper class and empty arrays no deeper.
int CastChecker::describedIsImplicit(const ZorvType& from, const ZorvType& to, CastOpts options) const {
  // The result is 1 for yes, 0 for no and -1 when the target is neither a primitive nor a plain
  // array; on -1 the caller has to try the alternatives itself.
  const ZorvType& target = to.getOptionalBaseType();
  if (target.isPrimitive() && !target.isExternal()) {
    // Optional forms and external never convert to an optional primitive.
    if (isOptional(to)) return 0;
    // The mask tells which external-like families occur in the set, so one representative of each
    // present family is tested instead of every alternative.
    const uint32_t kinds = from.getAlternatives()->externalKinds();
    const bool converts =
        ((kinds & type::Alternatives::EXTERNAL_OR_FUNC) != 0 && _isImplicit(Types::EXTERNAL(), to, options)) ||
        ((kinds & type::Alternatives::MIXED_ARRAY) != 0 && _isImplicit(Types::MIXED_ARRAY(), to, options)) ||
        ((kinds & type::Alternatives::MIXED_DICT) != 0 && _isImplicit(Types::MIXED_DICT(), to, options));
    return converts ? 1 : 0;
  }
  if (!isPlainArray(target)) return -1;
  // Mask for describedHasArrayOrWrapper, following the rule of checkImplicitOptionalToOptional. A
  // target of a single kind k accepts only that kind, bit 1 + k. A nullable and existent target
  // accepts all three: 7 << 1 is 14, and with bit 0 added below the mask is 15.
  int optionalKinds = 0;
  if (isOptional(to)) {
    const auto kind = to.getOptionalKind();
    optionalKinds = kind == ZorvType::OptionalKind::NULLABLE_AND_EXISTENT ? 7 : 1 << static_cast<int>(kind);
    optionalKinds <<= 1;
  }
  // Non-optional alternatives convert to an optional target as to its base.
  if (describedHasArrayOrWrapper(from, target, 1 | optionalKinds)) return 1;
  // The same depth rule as the last step of _isImplicit: a target of depth 2 is reached by empty
  // arrays of depth 0, 1 and 2, not by one of depth 3.
  for (uint32_t depth = 0; depth <= target.countArrayDepth(); ++depth) {
    if (from.hasTypeAsMultiChoice(ZorvType::createEmptyArray(depth))) return 1;
  }
  return 0;
}

// Beyond the implicit conversions, of the alternatives of a described set only
// the external-like ones convert explicitly to a primitive or a plain array
// type, and the optional forms of an array type to that type.
int CastChecker::describedIsExplicit(const ZorvType& from, const ZorvType& to, CastOpts options) const {
  // The target itself is tested, not its optional base, so an optional array type gives -1 and is
  // left to the caller's walk.
  const bool primitive = to.isPrimitive() && !to.isExternal();
  if (!primitive && !isPlainArray(to)) return -1;
  // A primitive target needs no such call: the loop below tests the same three families with
  // _isExplicit, which itself begins with the implicit check.
  if (!primitive && describedIsImplicit(from, to, options) == 1) return 1;
  const uint32_t kinds = from.getAlternatives()->externalKinds();
  // The representatives are listed as pointers to their accessor functions, so a type is fetched
  // only when its bit is set.
  for (const auto& [bit, kind] : {std::pair{type::Alternatives::EXTERNAL_OR_FUNC, &Types::EXTERNAL},
                                  std::pair{type::Alternatives::MIXED_ARRAY, &Types::MIXED_ARRAY},
                                  std::pair{type::Alternatives::MIXED_DICT, &Types::MIXED_DICT}}) {
    if ((kinds & bit) != 0 && _isExplicit(kind(), to, options) != CAST_NONE) return 1;
  }
  if (!primitive) {
    // Matches the step of _isExplicit that casts an optional type to exactly its base type.
    for (const auto kind : {ZorvType::OptionalKind::NULLABLE, ZorvType::OptionalKind::EXISTENT,
                            ZorvType::OptionalKind::NULLABLE_AND_EXISTENT}) {
      if (from.hasTypeAsMultiChoice(TypeCreator::createOptional(to, kind))) return 1;
    }
  }
  return 0;
}

// The shortcuts look up exact types in a set, which works only if few types can convert to the
// array. A variance would admit arrays of related classes and an open element any array of the
// same depth, so both are excluded.
bool CastChecker::isPlainArray(const ZorvType& type) const {
  return type.getKind() == Kind::ARRAY && type.getArrayVariance() == VarianceKind::NONE &&
         !type.getMultiArrayElementType().isUnmappedFuncGenericParam();
}

// Bit 0 of optionalKinds asks for the array or wrapper itself, bit 1 + k for
// its optional form of kind k.
bool CastChecker::describedHasArrayOrWrapper(const ZorvType& from, const ZorvType& array, int optionalKinds) const {
  // The forms are the array itself and, if the standard library and its array class are there, the
  // System.Array types that unwrap to it.
  std::vector<ZorvType> forms{array};
  if (globalSymbolFinder.isStdLibUsed()) {
    if (const auto arrayClass = globalSymbolFinder.getSystemArraySymbol()) {
      // Wrappers whose element lost its variance inside the array unwrap to it too.
      const uint32_t depth = array.countArrayDepth();
      const ZorvType& element = array.getMultiArrayElementType();
      // At depth 1 the wrapper's argument is the element itself, which has no array variance to
      // try. For int[][] the argument is an int[] of depth 1, which may carry any of the three
      // variances, so each gives a form of its own.
      if (depth == 1) {
        forms.push_back(TypeCreator::createStructWithSingleGenericArg(arrayClass, element, VarianceKind::NONE));
      } else {
        for (const VarianceKind variance :
             {VarianceKind::NONE, VarianceKind::COVARIANCE, VarianceKind::CONTRAVARIANCE}) {
          forms.push_back(TypeCreator::createStructWithSingleGenericArg(
              arrayClass, ZorvType(std::make_shared<type::Array>(element, depth - 1, variance)), VarianceKind::NONE));
        }
      }
    }
  }
  for (const ZorvType& form : forms) {
    if ((optionalKinds & 1) != 0 && from.hasTypeAsMultiChoice(form)) return true;
    // The counter is cast to OptionalKind, so the three kinds must keep the values 0 to 2, in step
    // with the shift that built the mask. For kind 1, 2 << 1 is 4, which is bit 2.
    for (int kind = 0; kind < 3; ++kind) {
      if ((optionalKinds & (2 << kind)) != 0 &&
          from.hasTypeAsMultiChoice(TypeCreator::createOptional(form, static_cast<ZorvType::OptionalKind>(kind)))) {
        return true;
      }
    }
  }
  return false;
}

bool CastChecker::isWrapperArrayOfExternal(const ZorvType& type) const {
  return wrapperManager.isWrapper(type) && wrapperManager.isArrayOfExternal(type);
}

// A step that returns false is as final as one that returns true: several exist to keep a later,
// more general step from accepting the pair. Multi-choice types are not expanded here, so callers
// pass single types.
bool CastChecker::_isImplicit(const ZorvType& from, const ZorvType& to, CastOpts options) const {
  // 1. Identity, auto and open function generic parameters.
  if (from == to || to.isAuto() || to.isUnmappedFuncGenericParam()) return true;
  // 2. External into a class: only System.RegExp, and System.Array over external below.
  if (from.isExternal() && isStruct(to) && !isWrapperArrayOfExternal(to)) {
    // Returning here keeps external from reaching the boxing and upcast steps for any other class.
    return globalSymbolFinder.isSystemRegExp(to);
  }
  // 3-5. System.RegExp and System.Array over external against external.
  if (isStruct(from) && globalSymbolFinder.isSystemRegExp(from) && to.isExternal()) return true;
  if (to.isExternal() && isWrapperArrayOfExternal(from)) return true;
  if ((from.isExternal() || from.getKind() == Kind::MIXED_ARRAY) && isWrapperArrayOfExternal(to)) return true;
  // 6. null and void into optional types.
  if (from.isNull() && to.isNullable()) return true;
  if (from.isVoid() && to.isExistent()) return true;
  // 7. Optional types.
  if (isOptional(from) && isOptional(to)) return checkImplicitOptionalToOptional(from, to, options);
  // Not implicit whatever the base type is; the explicit check unwraps the optional and tries its
  // base against external.
  if (isOptional(from) && to.isExternal()) return false;
  if (!isOptional(from) && isOptional(to)) {
    // A plain value converts to an optional type as it would to the base. External is held back
    // here and needs an explicit cast, where _isExplicit goes straight to the base type.
    return !from.isExternal() && _isImplicit(from, to.getOptionalBaseType(), options);
  }
  // 8-9. Arrays into System.Array.
  if (isArrayLike(from) && isWrapperArrayOfExternal(to)) return _isImplicit(from, Types::EXTERNAL(), options);
  // An empty literal has no element type that could clash, so System.Array over any element takes
  // it, and no depth is compared.
  if (from.getKind() == Kind::EMPTY_ARRAY && wrapperManager.isWrapper(to) && globalSymbolFinder.isSystemArray(to)) {
    return true;
  }
  // 10-12. Callables, and the wrappers of callables and arrays.
  if (from.getKind() == Kind::CALLABLE && to.getKind() == Kind::CALLABLE) return checkCallbackCast(from, to);
  if (globalSymbolFinder.isSystemFunction(from) && globalSymbolFinder.isSystemFunction(to)) {
    return _isImplicit(wrapperManager.getWrappedFor(from), wrapperManager.getWrappedFor(to), options);
  }
  // Wrappers of arrays convert as the arrays inside them do, which brings the variance rules of
  // checkImplicitArrayToArrayConversion to System.Array as well.
  if (globalSymbolFinder.isSystemArray(from) && globalSymbolFinder.isSystemArray(to)) {
    return _isImplicit(wrapperManager.getWrappedFor(from), wrapperManager.getWrappedFor(to), options);
  }
  // 13. Boxing into exactly the own wrapper class.
  if (wrapperManager.isWrapper(to) && wrapperManager.hasWrapper(from)) return wrapperManager.getWrappedFor(to) == from;
  // 14. Unboxing into exactly the wrapped type.
  if (wrapperManager.isWrapper(from)) {
    // A target that has a wrapper class must be exactly the wrapped type, so unboxing is not
    // chained with a second conversion. Another wrapper or a generic parameter is refused, and any
    // other target goes on to the steps below.
    if (wrapperManager.hasWrapper(to)) return wrapperManager.getWrappedFor(from) == to;
    if (wrapperManager.isWrapper(to) || to.getKind() == Kind::GENERIC_PARAMETER) return false;
  } else if (to.getKind() == Kind::GENERIC_PARAMETER) {
    // A generic parameter is no target for the later steps; identity and open function parameters
    // were already accepted in step 1.
    return false;
  }
  // 15. Generic parameters through their class constraints.
  if (from.getKind() == Kind::GENERIC_PARAMETER) return checkImplicitGenericParam(from, to);
  // 16-17. Dictionaries.
  if (checkImplicitDictCast(from, to)) return true;
  // Final for a mixed dictionary: beyond the earlier steps it fits only external and a dictionary
  // over external.
  if (from.getKind() == Kind::MIXED_DICT) return to.isExternal() || wrapperManager.isDictOfExternal(to);
  // 18. Into a class: boxing into a base class, or an upcast.
  if (isStruct(to)) {
    // The exact wrapper was settled in step 13, so this serves the types above it: the value is
    // taken as its wrapper class, and that class is then checked against the target.
    if (wrapperManager.hasWrapper(from)) return _isImplicit(wrapperManager.getWrapperOf(from), to, options);
    return isStruct(from) && isParentOfWithSameGenericArgs(to, from, CastDirection::UPCAST);
  }
  // 19. Arrays with variances.
  if (checkImplicitArrayToArrayConversion(from, to)) return true;
  // 20. Arrays and callables into external.
  if (to.isExternal()) {
    if (from.getKind() == Kind::MIXED_ARRAY) return true;
    // Depth plays no part: string[][] converts to external if string does.
    if (from.isNonEmptyTypedArray()) return _isImplicit(from.getMultiArrayElementType(), Types::EXTERNAL(), options);
    if (from.getKind() == Kind::CALLABLE) return isCallbackAllowedForExternal(from);
  }
  // 21. The primitive table.
  const ImplicitRuleTable& table = implicitRules();
  if (const auto row = table.find(to); row != table.end() && row->second.contains(from)) {
    // The option takes back just one kind of table entry, external into a primitive. External into
    // external is not affected, as step 1 has accepted it.
    if (options.test(CastOpt::NO_EXTERNAL_TO_PRIMITIVE) && to.isPrimitive()) return !from.isExternal();
    return true;
  }
  // 22. Empty array literals.
  if (from.getKind() == Kind::EMPTY_ARRAY) {
    if (to.isExternal()) return true;
    // The literal may be shallower than the target but not deeper: depth 1 fits an array of depth
    // 2, while depth 2 does not fit one of depth 1.
    if (isArrayLike(to)) return from.countArrayDepth() <= to.countArrayDepth();
  }
  return false;
}

bool CastChecker::checkImplicitOptionalToOptional(const ZorvType& from, const ZorvType& to, CastOpts options) const {
  const auto toKind = to.getOptionalKind();
  // The target must admit at least the absent values of the source. Nullable into nullable and
  // existent passes if the bases convert; the other way round fails here and is left to an
  // explicit cast.
  if (toKind == ZorvType::OptionalKind::NULLABLE_AND_EXISTENT || toKind == from.getOptionalKind()) {
    return _isImplicit(from.getOptionalBaseType(), to.getOptionalBaseType(), options);
  }
  return false;
}

bool CastChecker::checkCallbackCast(const ZorvType& from, const ZorvType& to) const {
  // Callables with a variadic parameter match only by identity, which _isImplicit has tested
  // before calling this.
  if (from.hasVariadicParam() || to.hasVariadicParam()) return false;
  if (!checkCallbackPair(from.getReturnType(), to.getReturnType(), true)) return false;
  const ZorvType::TypeList* fromParams = from.declaredParamTypes();
  const ZorvType::TypeList* toParams = to.declaredParamTypes();
  // A null list stands for no parameters, so it equals an empty one. The counts must agree before
  // the loop indexes both lists with one counter.
  const std::size_t fromCount = fromParams ? fromParams->size() : 0;
  const std::size_t toCount = toParams ? toParams->size() : 0;
  if (fromCount != toCount) return false;
  for (std::size_t i = 0; i < fromCount; ++i) {
    if (!checkCallbackPair((*fromParams)[i], (*toParams)[i], false)) return false;
  }
  return true;
}

// x belongs to the source callable, y to the target; a return type may narrow
// to a descendant, a parameter may widen to an ancestor.
bool CastChecker::checkCallbackPair(const ZorvType& x, const ZorvType& y, bool returnPosition) const {
  if (x == y || y.isUnmappedFuncGenericParam()) return true;
  if (sameDepthArraysWithOpenElement(x, y, false)) return true;
  // Only classes may differ. A source returning Dog fits a target returning Animal, and a source
  // taking Animal fits a target taking Dog, because every value handed over is then of a type the
  // receiver accepts. Types that are not classes had to match above.
  if (isStruct(x) && isStruct(y)) {
    return returnPosition ? isParentOfWithSameGenericArgs(y, x, CastDirection::UPCAST)
                          : isParentOfWithSameGenericArgs(x, y, CastDirection::DOWNCAST);
  }
  return false;
}

// Unfolds nested callables and arrays down to types that can be looked up in the external row. A
// single return or parameter type missing there rejects the whole callback.
bool CastChecker::isCallbackAllowedForExternal(const ZorvType& type) const {
  if (type.getKind() == Kind::CALLABLE) {
    if (!isCallbackAllowedForExternal(type.getReturnType())) return false;
    const ZorvType::TypeList* params = type.declaredParamTypes();
    if (params) {
      for (const ZorvType& param : *params) {
        if (!isCallbackAllowedForExternal(param)) return false;
      }
    }
    return true;
  }
  if (type.isNonEmptyTypedArray()) return isCallbackAllowedForExternal(type.getMultiArrayElementType());
  return externalRowHolds(type);
}

bool CastChecker::checkImplicitGenericParam(const ZorvType& from, const ZorvType& to) const {
  if (!isStruct(to) || to.isGeneric()) return false;
  for (const ZorvType& constraint : genericParameterConstraintTypes(from, globalSymbolFinder)) {
    // One suitable constraint is enough, since a value of the parameter's type meets all of them.
    // It must be the target class or a descendant of it.
    if (isStruct(constraint) && (constraint == to || to.isBaseOf(constraint))) return true;
  }
  return false;
}

bool CastChecker::checkImplicitDictCast(const ZorvType& from, const ZorvType& to) const {
  if (from.getKind() == Kind::EMPTY_DICT) return checkImplicitFromEmptyDict(from, to);
  // False is no refusal here: _isImplicit carries on with its later steps, where two dictionary
  // classes can still match as ordinary classes.
  if (!globalSymbolFinder.isSystemDictionary(from) || !globalSymbolFinder.isSystemDictionary(to)) return false;
  const ZorvType fromElement = wrapperManager.getDictElType(from);
  const ZorvType toElement = wrapperManager.getDictElType(to);
  const bool fromDict = globalSymbolFinder.isSystemDictionary(fromElement);
  const bool toDict = globalSymbolFinder.isSystemDictionary(toElement);
  // Peels one level off both sides. A dictionary of dictionaries of empty arrays against one of
  // int[] compares the inner dictionaries next, and then the array depths.
  if (fromDict && toDict) return checkImplicitDictCast(fromElement, toElement);
  if (!fromDict && !toDict && fromElement.getKind() == Kind::EMPTY_ARRAY && isArrayLike(toElement)) {
    return fromElement.countArrayDepth() <= toElement.countArrayDepth();
  }
  return false;
}

bool CastChecker::checkImplicitFromEmptyDict(const ZorvType& from, const ZorvType& to) const {
  if (to.isExternal() || to.getKind() == Kind::MIXED_DICT) return true;
  if (to.getKind() != Kind::EMPTY_DICT && !globalSymbolFinder.isSystemDictionary(to)) return false;
  // A literal nested less deeply than the target fits, a deeper one does not: empty depth 1 goes
  // into depth 2, but not the reverse. External and MIXED_DICT have taken any depth above.
  return wrapperManager.getDictDepth(to) >= from.getEmptyDictDepth();
}

bool CastChecker::isParentOfWithSameGenericArgs(const ZorvType& parent, const ZorvType& child,
                                                CastDirection direction) const {
  if (isOptional(parent) || isOptional(child)) {
    if (isOptional(parent) && isOptional(child)) {
      return isParentOfWithSameGenericArgs(parent.getOptionalBaseType(), child.getOptionalBaseType(), direction);
    }
    // If only one side is optional, it has to be the target of the cast: the parent in an upcast,
    // the child in a downcast. So Dog goes up to an optional Animal, but an optional Dog does not
    // go up to a plain Animal.
    if (direction == CastDirection::UPCAST) {
      return isOptional(parent) && isParentOfWithSameGenericArgs(parent.getOptionalBaseType(), child, direction);
    }
    return isOptional(child) && isParentOfWithSameGenericArgs(parent, child.getOptionalBaseType(), direction);
  }
  if (!isStruct(parent) || !isStruct(child)) return false;
  const auto& parentSymbol = parent.getStructSymbol();
  const auto& childSymbol = child.getStructSymbol();
  // The same class counts as its own parent here, so two instantiations of one generic class go on
  // to the comparison of their arguments.
  if (!parent.isBaseOf(child) && parentSymbol != childSymbol) return false;
  // Without generic arguments on the parent, inheritance alone decides.
  if (!parent.hasGenericArgs()) return true;

  const GenericArgsMapPtr parentMap = typeUtils.buildGenericArgsMap(parent);
  const GenericArgsMapPtr childMap = typeUtils.buildGenericArgsMap(child);
  // Each path maps the parent class's parameters to the types the child class gives them, which
  // may be the child's own parameters. entryPasses replaces those with the child's actual
  // arguments.
  const std::vector<GenericArgsMapPtr> paths =
      typeUtils.buildGenericArgsMapsFromAncestor(parentSymbol.get(), childSymbol.get());

  const auto entryPasses = [&](const ZorvType& param, const ZorvType& pathType) {
    if (!parentMap) return false;
    const auto parentEntry = parentMap->find(param);
    // The parent's map holds every parameter of its class; a missing one is
    // answered as a mismatch rather than a crash.
    if (parentEntry == parentMap->end()) return false;
    const ZorvType& parentArg = parentEntry->second.type;
    const VarianceKind parentVariance = parentEntry->second.variance;
    // With B<T> extending A<T>, comparing B<Dog> to A<Animal> finds B's T on the path and turns it
    // into Dog. A path type that is no key of the child's map stays as it is, without variance.
    ZorvType childArg = pathType;
    VarianceKind childVariance = VarianceKind::NONE;
    if (childMap) {
      if (const auto childEntry = childMap->find(pathType); childEntry != childMap->end()) {
        childArg = childEntry->second.type;
        childVariance = childEntry->second.variance;
      }
    }
    if (parentArg == childArg && parentVariance == childVariance) return true;
    if (childArg.isUnmappedFuncGenericParam() || parentArg.isUnmappedFuncGenericParam()) return true;
    if (sameDepthArraysWithOpenElement(childArg, parentArg, true)) return true;
    // From here on the arguments differ, and only classes or optional classes may do so, whatever
    // the variance.
    if (!parentArg.isStructOrOptionalStruct() || !childArg.isStructOrOptionalStruct()) return false;
    // Without variance both arguments must be instantiations of the same class, but their own
    // arguments are compared by these same rules, so a variance nested deeper still applies.
    if (parentVariance == VarianceKind::NONE && childVariance == VarianceKind::NONE) {
      return parentArg.hasGenericArgs() && childArg.hasGenericArgs() &&
             parentArg.getStructSymbol() == childArg.getStructSymbol() &&
             isParentOfWithSameGenericArgs(parentArg, childArg, direction);
    }
    // An argument without variance may enter a variant parent, but an existing variance cannot be
    // dropped or changed.
    if (childVariance != VarianceKind::NONE && parentVariance != childVariance) return false;
    if (parentVariance == VarianceKind::COVARIANCE) {
      return isParentOfWithSameGenericArgs(parentArg, childArg, direction);
    }
    // Contravariance reverses the relation: a parent over Dog accepts a child over Animal. The
    // direction is turned along with the swapped sides so that the rule for optional types still
    // favours the right one.
    return isParentOfWithSameGenericArgs(childArg, parentArg, opposite(direction));
  };

  // One passing path is enough when the ancestor is reached in several ways. A null path has
  // nothing to compare and passes; with no paths at all the answer is false.
  for (const GenericArgsMapPtr& path : paths) {
    bool passes = true;
    if (path) {
      for (const auto& [param, argument] : *path) {
        if (!entryPasses(param, argument.type)) {
          passes = false;
          break;
        }
      }
    }
    if (passes) return true;
  }
  return false;
}

bool CastChecker::checkImplicitArrayToArrayConversion(const ZorvType& from, const ZorvType& to) const {
  if (!from.isNonEmptyTypedArray() || !to.isNonEmptyTypedArray() || from.countArrayDepth() != to.countArrayDepth()) {
    return false;
  }
  const ZorvType& fromElement = from.getMultiArrayElementType();
  const ZorvType& toElement = to.getMultiArrayElementType();
  if (toElement.isUnmappedFuncGenericParam()) return true;
  const VarianceKind fromVariance = from.getArrayVariance();
  const VarianceKind toVariance = to.getArrayVariance();
  if (fromVariance == toVariance && fromElement == toElement) return true;
  // Elements may differ only if both are classes and the target has a variance. The source must
  // have the same variance or none.
  if (!isStruct(fromElement) || !isStruct(toElement) || toVariance == VarianceKind::NONE ||
      (fromVariance != VarianceKind::NONE && fromVariance != toVariance)) {
    return false;
  }
  // A covariant Animal array takes an array of Dog, a contravariant Dog array takes one of Animal.
  // The second case has the source element as the ancestor, hence the swapped arguments and the
  // downcast direction.
  if (toVariance == VarianceKind::COVARIANCE) {
    return isParentOfWithSameGenericArgs(toElement, fromElement, CastDirection::UPCAST);
  }
  return isParentOfWithSameGenericArgs(fromElement, toElement, CastDirection::DOWNCAST);
}

// ---- Explicit conversions ----

bool CastChecker::isExplicit(const ZorvType& from, const ZorvType& to, CastOpts options) const {
  // Unlike the implicit check, a multi-choice target is first reduced to one type, while every
  // alternative of a multi-choice source is still tried.
  if (isMultiChoice(to)) return isExplicit(from, to.reduceToSingleType(), options);
  if (isMultiChoice(from)) {
    if (from.isDescribedMultiChoice()) {
      if (from.hasTypeAsMultiChoice(to)) return true;
      if (const int answer = describedIsExplicit(from, to, options); answer >= 0) return answer == 1;
    }
    return from.anyAlternative(
        [&](const ZorvType& alternative) { return _isExplicit(alternative, to, options) != CAST_NONE; });
  }
  return _isExplicit(from, to, options) != CAST_NONE;
}

uint32_t CastChecker::getCastType(const ZorvType& from, const ZorvType& to, CastOpts options) const {
  // Both sides are reduced to one type because the result names a single way to cast. isExplicit
  // tries all alternatives of the source instead, so the two can answer differently.
  return _isExplicit(from.reduceToSingleType(), to.reduceToSingleType(), options);
}

uint32_t CastChecker::_isExplicit(const ZorvType& from, const ZorvType& to, CastOpts options) const {
  // 1. Every implicit conversion.
  if (_isImplicit(from, to, options)) return CAST_BUILT_IN;
  // 2-4. Enumerations: never with external, else through the underlying type.
  const bool fromEnum = from.getKind() == Kind::ENUM;
  const bool toEnum = to.getKind() == Kind::ENUM;
  // Must come before the steps below, which would otherwise replace the enumeration with its
  // underlying type and judge external against that.
  if ((fromEnum && to.isExternalOrExternalFunc()) || (toEnum && from.isExternalOrExternalFunc())) return CAST_NONE;
  // An enumeration over string casts to string because string casts to itself. Boolean is left out
  // in both directions and goes on to the later steps.
  if (fromEnum && to.isPrimitive() && !(to == Types::BOOLEAN())) {
    return _isExplicit(from.getEnumUnderlyingType(), to, options);
  }
  if (toEnum && from.isPrimitive() && !(from == Types::BOOLEAN())) {
    return _isExplicit(from, to.getEnumUnderlyingType(), options);
  }
  // 5. Generic parameters with a class constraint.
  if (from.getKind() == Kind::GENERIC_PARAMETER) return checkExplicitGenericParam(from, to) ? CAST_BUILT_IN : CAST_NONE;
  // 6-7. Optional types.
  if (isOptional(from) && isOptional(to)) return checkExplicitOptionalToOptional(from, to, options);
  if (isOptional(from) && to.isExternal()) return _isExplicit(from.getOptionalBaseType(), Types::EXTERNAL(), options);
  if (!isOptional(from) && isOptional(to)) return _isExplicit(from, to.getOptionalBaseType(), options);
  // Removing the optional is built in only for exactly the base type; another target has to be
  // accepted by a step below.
  if (isOptional(from) && from.getOptionalBaseType() == to) return CAST_BUILT_IN;
  // 8. Downcasts, and casts to any interface.
  if (isStruct(to) && isStruct(from)) {
    // An interface needs no known relation to the source class. A failed test here does not end
    // the check, so a conversion further down can still apply.
    if (to.isInterfaceObject() || isParentOfWithSameGenericArgs(from, to, CastDirection::DOWNCAST)) {
      return CAST_BUILT_IN;
    }
  }
  // 9. A class value into a generic parameter that may stand for a class.
  if (isStruct(from) && to.getKind() == Kind::GENERIC_PARAMETER && isCorrectExplicitCastToGenericParam(to)) {
    return CAST_BUILT_IN;
  }
  // 10-11. External and arrays. Only a typed array has an element type to read.
  if (from.isExternal() && isArrayLike(to)) {
    if (to.getKind() == Kind::EMPTY_ARRAY) return CAST_BUILT_IN;
    if (to.isNonEmptyTypedArray()) {
      // An array is judged by its innermost element with any optional removed: external casts to
      // int[] if the table lets external into int. The opposite direction below reads the external
      // row instead.
      const ImplicitRuleTable& table = implicitRules();
      const auto row = table.find(to.getMultiArrayElementType().toNonOptionalIfOptional());
      if (row != table.end() && row->second.contains(Types::EXTERNAL())) return CAST_BUILT_IN;
    }
  } else if (to.isExternal() && isArrayLike(from)) {
    if (from.getKind() == Kind::EMPTY_ARRAY) return CAST_BUILT_IN;
    if (from.isNonEmptyTypedArray() && externalRowHolds(from.getMultiArrayElementType().toNonOptionalIfOptional())) {
      return CAST_BUILT_IN;
    }
  } else if (from.isExternal() && to.getKind() == Kind::CALLABLE) {
    // 12. External into a callback whose types are all representable as external.
    return isCallbackAllowedForExternal(to) ? CAST_BUILT_IN : CAST_NONE;
  }
  // 13. The primitive table, by type text.
  const ExplicitRuleTable& table = explicitRules();
  // This table is keyed by source and its rows hold the targets, the reverse of the implicit
  // table, and both sides are looked up by their text.
  if (const auto row = table.find(from.toString()); row != table.end() && row->second.contains(to.toString())) {
    return CAST_BUILT_IN;
  }
  // 14. A class's own conversion rule.
  if ((isStruct(from) || isStruct(to)) && _canConvertViaConversionRule(from, to)) return CAST_VIA_RULE;
  return CAST_NONE;
}

uint32_t CastChecker::checkExplicitOptionalToOptional(const ZorvType& from, const ZorvType& to,
                                                      CastOpts options) const {
  const auto fromKind = from.getOptionalKind();
  const auto toKind = to.getOptionalKind();
  if (toKind == ZorvType::OptionalKind::NULLABLE_AND_EXISTENT || toKind == fromKind) {
    return _isExplicit(from.getOptionalBaseType(), to.getOptionalBaseType(), options);
  }
  // The bases must be equal when a kind is given up: nullable and existent string casts to
  // nullable string, but not to nullable int. Existent to nullable is refused even with equal
  // bases.
  if (fromKind == ZorvType::OptionalKind::NULLABLE_AND_EXISTENT) {
    return from.getOptionalBaseType() == to.getOptionalBaseType() ? CAST_BUILT_IN : CAST_NONE;
  }
  return CAST_NONE;
}

bool CastChecker::checkExplicitGenericParam(const ZorvType& from, const ZorvType& to) const {
  if (!isStruct(to) || to.isGeneric()) return false;
  for (const ZorvType& constraint : genericParameterConstraintTypes(from, globalSymbolFinder)) {
    // Any class constraint will do, related to the target or not; the implicit version demands the
    // relation.
    if (isStruct(constraint)) return true;
  }
  return false;
}

bool CastChecker::isCorrectExplicitCastToGenericParam(const ZorvType& to) const {
  return typeUtils.canGenericParamBeStruct(to);
}

std::shared_ptr<symbol_table::Symbol> CastChecker::getConversionRuleSym(const ZorvType& from,
                                                                        const ZorvType& to) const {
  return _getConvertSymViaConversionRule(from, to);
}

std::shared_ptr<symbol_table::Symbol> CastChecker::_getConvertSymViaConversionRule(const ZorvType& from,
                                                                                   const ZorvType& to) const {
  // Rules connect a class with external only. The class on the target side supplies the import
  // rule, the class on the source side the export rule; any other pair yields null, which
  // _isExplicit reads as no conversion.
  if (isStruct(to) && from.isExternal()) return _getConversionRuleTo(to);
  if (isStruct(from) && to.isExternal()) return _getConversionRuleFrom(from);
  return nullptr;
}

bool CastChecker::_canConvertViaConversionRule(const ZorvType& from, const ZorvType& to) const {
  return _getConvertSymViaConversionRule(from, to) != nullptr;
}

// Rules live on classes only, never on interfaces, and are not inherited.
std::shared_ptr<symbol_table::Symbol> CastChecker::_getConversionRuleTo(const ZorvType& to) const {
  const auto& symbol = to.getStructSymbol();
  if (!symbol || symbol->kind != symbol_table::Symbol::Kind::CLASS) return nullptr;
  return globalSymbolFinder.getImportConversionRuleOrNull(symbol.get());
}

std::shared_ptr<symbol_table::Symbol> CastChecker::_getConversionRuleFrom(const ZorvType& from) const {
  const auto& symbol = from.getStructSymbol();
  if (!symbol || symbol->kind != symbol_table::Symbol::Kind::CLASS) return nullptr;
  return globalSymbolFinder.getExportConversionRuleOrNull(symbol.get());
}

}  // namespace zorv::compiler
