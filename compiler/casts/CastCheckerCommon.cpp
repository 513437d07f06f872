// Common types: every type is expanded into its ancestor set, the ordered set
// of the types a value of it may be taken as; the common type of several types
// is the ordered intersection of their sets, the preferred member first. Each
// answer is remembered per pair or list of operands: the few distinct operands
// of a program build their ancestor sets once.

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/casts/CastChecker.h"
#include "compiler/casts/CommonTypeCache.h"
#include "compiler/casts/ConversionRules.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/Alternatives.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "symbol_table/StructAncestors.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using Kind = ZorvType::Kind;

bool isMultiChoice(const ZorvType& t) { return t.getKind() == Kind::AMBIGUOUS_INTEGRAL; }
bool isErrorOrNone(const ZorvType& t) { return t.getKind() == Kind::ERROR || t.getKind() == Kind::NONE; }

// The alternatives of m that keep() keeps, in order; of a described m, those
// among its first ALTERNATIVES_TRIED.
template <class Keep>
ZorvType::MultiChoiceSet keptAlternatives(const ZorvType& m, const Keep& keep) {
  ZorvType::MultiChoiceSet kept;
  size_t tried = 0;
  m.walkAlternatives([&](const ZorvType& alternative) {
    if (keep(alternative)) kept.insert_back(alternative);
    return ++tried < ZorvType::ALTERNATIVES_TRIED || !m.isDescribedMultiChoice();
  });
  return kept;
}

// The alternatives of a listed set that a described one holds, in the order
// of the described one: found by membership, ordered by a walk that stops once
// it has met them all (those it does not meet follow in the listed order).
ZorvType intersectDescribed(const ZorvType& described, const ZorvType& listed) {
  std::vector<ZorvType> held;
  for (const ZorvType& member : listed.splitMultiChoiceTypes()) {
    if (described.hasTypeAsMultiChoice(member)) held.push_back(member);
  }
  if (held.empty()) return Types::ERROR();
  ZorvType::MultiChoiceSet kept;
  if (held.size() > 1) {
    const ZorvType::MultiChoiceSet wanted(held.begin(), held.end());
    size_t tried = 0;
    described.walkAlternatives([&](const ZorvType& alternative) {
      if (wanted.contains(alternative)) kept.insert_back(alternative);
      return kept.size() < wanted.size() && ++tried < ZorvType::ALTERNATIVES_TRIED;
    });
  }
  for (const ZorvType& member : held) kept.insert_back(member);
  return TypeCreator::createMultiChoice(std::move(kept));
}

ZorvType filterAlternatives(const ZorvType& m, bool (*keep)(const ZorvType&)) {
  ZorvType::MultiChoiceSet kept = keptAlternatives(m, keep);
  return kept.empty() ? Types::ERROR() : TypeCreator::createMultiChoice(std::move(kept));
}

// What a remembered answer is of; the options make the rest of the key.
enum class CommonOperation : uint64_t {
  OF_TWO = 1,   // getCommonTypeOf
  OF_LIST = 2,  // getCommonTypeOfList
};

uint64_t operationOf(CommonOperation operation, CastChecker::CommonTypeOpts options) {
  return options.getBits() * 4 + static_cast<uint64_t>(operation);
}

}  // namespace

bool CastChecker::canBeNullable(const ZorvType& type) const {
  const Kind kind = type.getKind();
  return type.isRegularSingleType() && kind != Kind::EMPTY_ARRAY && kind != Kind::EMPTY_DICT && !type.isExternal() &&
         !type.isNull() && !type.isVoid();
}

bool CastChecker::canBeExistent(const ZorvType& type) const { return canBeNullable(type); }

ZorvType CastChecker::getCommonTypeOf(const ZorvType& a, const ZorvType& b, CommonTypeOpts options) const {
  const std::array<ZorvType, 2> operands{a, b};
  return commonTypes
      ->answer(operationOf(CommonOperation::OF_TWO, options), operands,
               [&] {
                 ZorvType common = _getCommonOf(toFullMultiChoiceAncestors(a, options),
                                                toFullMultiChoiceAncestors(b, options), options);
                 if (common.getKind() != Kind::ERROR) return CommonTypeCache::Answer{std::move(common)};
                 if (isImplicit(a, Types::EXTERNAL()) && isImplicit(b, Types::EXTERNAL())) {
                   return CommonTypeCache::Answer{Types::EXTERNAL()};
                 }
                 return CommonTypeCache::Answer{Types::ERROR()};
               })
      .type;
}

ZorvType CastChecker::getCommonTypeOfList(const std::vector<ZorvType>& types, CommonTypeOpts options,
                                          CommonTypeOptOuts* out) const {
  const CommonTypeCache::Answer answer =
      commonTypes->answer(operationOf(CommonOperation::OF_LIST, options), types, [&] {
        CommonTypeOptOuts flags;
        ZorvType common = foldCommonTypeOfList(types, options, flags);
        return CommonTypeCache::Answer{std::move(common), flags.getBits()};
      });
  if (out != nullptr) *out = CommonTypeOptOuts(answer.flags);
  return answer.type;
}

ZorvType CastChecker::foldCommonTypeOfList(const std::vector<ZorvType>& types, CommonTypeOpts options,
                                           CommonTypeOptOuts& flags) const {
  if (types.empty() || types.front().getKind() == Kind::ERROR) {
    flags.set(CommonTypeOptOut::ERROR_ELEMENT);
    return Types::ERROR();
  }
  if (std::all_of(types.begin(), types.end(), [&](const ZorvType& type) {
        return type.getKind() == Kind::STRUCT && !wrapperManager.isWrapper(type);
      })) {
    return commonTypeOfStructs(types, options, flags);
  }
  // A list repeats few element types (literals of a kind): the ancestor set of each
  // distinct type is built once. Looked up only, never iterated.
  std::unordered_map<ZorvType, ZorvType> ancestorsOf;
  auto ancestors = [&](const ZorvType& type) -> const ZorvType& {
    auto [entry, added] = ancestorsOf.try_emplace(type);
    if (added) entry->second = toFullMultiChoiceAncestors(type, options);
    return entry->second;
  };
  bool allToExternal = isImplicit(types.front(), Types::EXTERNAL());
  ZorvType common = ancestors(types.front());
  for (std::size_t i = 1; i < types.size(); ++i) {
    const ZorvType& element = types[i];
    if (element.getKind() == Kind::ERROR) {
      flags.set(CommonTypeOptOut::ERROR_ELEMENT);
      return Types::ERROR();
    }
    allToExternal = allToExternal && isImplicit(element, Types::EXTERNAL());
    common = _getCommonOf(common, ancestors(element), options);
    if (!allToExternal && isErrorOrNone(common)) return common;
  }
  if (!allToExternal) return common;
  flags.set(CommonTypeOptOut::ALL_TO_EXTERNAL);
  return isErrorOrNone(common) ? Types::EXTERNAL() : common;
}

// The ancestor set of a class type t is t, the plain types of the ancestors of its
// struct, then the optional forms of those. The forms follow from the class
// types alone, so the ordered intersection of such sets is the intersection of
// the class parts, in the order of the first, with the forms added as they are
// to one set. The class parts are walked over the structs' ancestor lists; no
// set of types is built but the answer.
ZorvType CastChecker::commonTypeOfStructs(const std::vector<ZorvType>& types, CommonTypeOpts options,
                                          CommonTypeOptOuts& flags) const {
  using symbol_table::Struct;
  const symbol_table::StructAncestors& structAncestors = globalSymbolFinder.getStructAncestors();
  const ZorvType& first = types.front();
  const Struct* firstStruct = first.getStructSymbol().get();
  const bool firstPlain = first.getGenericArgs() == nullptr;

  // The class part of the first set: the first type (when kept), then the
  // plain types of kept, in order and each once.
  bool keepFirst = true;
  std::vector<Struct*> kept;
  structAncestors.forEach(firstStruct, [&](Struct* ancestor) {
    kept.push_back(ancestor);
    return true;
  });
  {
    // The struct comes again in its own list only when a cycle leads back. A
    // short list is searched in place; a long one takes a hash set.
    constexpr size_t SHORT_LIST = 32;
    if (kept.size() <= SHORT_LIST) {
      size_t count = 0;
      for (Struct* ancestor : kept) {
        const bool again = (firstPlain && ancestor == firstStruct) ||
                           std::find(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(count), ancestor) !=
                               kept.begin() + static_cast<std::ptrdiff_t>(count);
        if (!again) kept[count++] = ancestor;
      }
      kept.resize(count);
    } else {
      std::unordered_set<const Struct*> seen;
      if (firstPlain) seen.insert(firstStruct);
      std::erase_if(kept, [&](const Struct* ancestor) { return !seen.insert(ancestor).second; });
    }
  }

  bool allToExternal = isImplicit(first, Types::EXTERNAL());
  std::vector<const Struct*> ancestors;  // of the element, sorted: looked up only
  for (size_t i = 1; i < types.size(); ++i) {
    const ZorvType& element = types[i];
    allToExternal = allToExternal && isImplicit(element, Types::EXTERNAL());
    if (!keepFirst && kept.empty()) continue;
    const Struct* elementStruct = element.getStructSymbol().get();
    const bool elementPlain = element.getGenericArgs() == nullptr;
    ancestors.clear();
    structAncestors.forEach(elementStruct, [&](Struct* ancestor) {
      ancestors.push_back(ancestor);
      return true;
    });
    std::sort(ancestors.begin(), ancestors.end());
    // Whether the plain type of s is in the element's class part.
    const auto holdsPlain = [&](const Struct* s) {
      return (elementPlain && s == elementStruct) || std::binary_search(ancestors.begin(), ancestors.end(), s);
    };
    if (keepFirst) keepFirst = first == element || (firstPlain && holdsPlain(firstStruct));
    std::erase_if(kept, [&](const Struct* ancestor) { return !holdsPlain(ancestor); });
  }

  TypeSet set;
  if (keepFirst) set.insert_back(first);
  for (Struct* ancestor : kept) set.insert_back(TypeCreator::createStruct(ancestor->asStructShared()));
  ZorvType common = Types::ERROR();
  if (!set.empty()) {
    addNullableAsAncestorsToList(set, options);
    addExistentAsAncestorsToList(set, options);
    common = TypeCreator::createMultiChoice(std::move(set));
  }
  if (!allToExternal) return common;
  flags.set(CommonTypeOptOut::ALL_TO_EXTERNAL);
  return isErrorOrNone(common) ? Types::EXTERNAL() : common;
}

void CastChecker::forgetCommonTypes() const { commonTypes->clear(); }

ZorvType CastChecker::toFullMultiChoiceAncestors(const ZorvType& t, CommonTypeOpts options) const {
  if (const type::Alternatives* described = t.getAlternatives(); described != nullptr && !described->isListed()) {
    // The ancestors of nested containers are described as such; ancestors with
    // existent forms hold those without.
    const bool existent = !options.test(CommonTypeOpt::NO_EXISTENT);
    if (described->getForm() != type::Alternatives::Form::ANCESTORS) {
      type::Alternatives::StructPtr arrayClass;
      if (globalSymbolFinder.isStdLibUsed()) arrayClass = globalSymbolFinder.getSystemArraySymbol();
      return ZorvType::createDescribedMultiChoice(std::make_shared<type::Alternatives>(
          type::Alternatives::Form::ANCESTORS, t, std::move(arrayClass), existent));
    }
    if (described->getFlag() || !existent) return t;
    return ZorvType::createDescribedMultiChoice(std::make_shared<type::Alternatives>(
        type::Alternatives::Form::ANCESTORS, described->getInner(), described->getContainerClass(), true));
  }
  if (isMultiChoice(t)) {
    TypeSet set = t.splitMultiChoiceTypes();
    addWrappersForPrimitives(set, options);
    return TypeCreator::createMultiChoice(std::move(set));
  }
  if (t.getKind() == Kind::STRUCT) return addStructAncestors(t, options);
  if (t.isPrimitive()) return addPrimitiveAncestors(t, options);
  if (!wrapperManager.hasWrapper(t)) return addOptionalAsAncestors(t, options);
  TypeSet set{t};
  addWrappersForPrimitives(set, options);
  return TypeCreator::createMultiChoice(std::move(set));
}

ZorvType CastChecker::_getCommonOf(const ZorvType& a, const ZorvType& b, CommonTypeOpts options) const {
  const bool aMulti = isMultiChoice(a);
  const bool bMulti = isMultiChoice(b);
  if (!aMulti && !bMulti) return getCommonOfNonMultiChoice(a, b, options);
  if (!aMulti) return _getCommonOf(b, a, options);
  if (a == b) return a;
  if (bMulti) {
    // The order of a, unless a starts with a class and b does not: then a
    // primitive or other non-class type leads.
    const bool followB =
        a.reduceToSingleType().getKind() == Kind::STRUCT && b.reduceToSingleType().getKind() != Kind::STRUCT;
    const ZorvType& walked = followB ? b : a;
    const ZorvType& other = followB ? a : b;
    if (walked.isDescribedMultiChoice() && !other.isDescribedMultiChoice()) return intersectDescribed(walked, other);
    TypeSet kept = keptAlternatives(walked, [&](const ZorvType& member) { return other.hasTypeAsMultiChoice(member); });
    return kept.empty() ? Types::ERROR() : TypeCreator::createMultiChoice(std::move(kept));
  }
  if (b.getKind() == Kind::EMPTY_ARRAY && a.isNonEmptyTypedArray() && b.countArrayDepth() <= a.countArrayDepth()) {
    return a;
  }
  if (b.getKind() == Kind::EMPTY_DICT) {
    const ZorvType first = a.reduceToSingleType();
    if (first.isExternal() || first.getKind() == Kind::MIXED_DICT) return a;
    if ((first.getKind() == Kind::EMPTY_DICT || globalSymbolFinder.isSystemDictionary(first)) &&
        wrapperManager.getDictDepth(first) >= b.getEmptyDictDepth()) {
      return a;
    }
  }
  if (b.isNull()) return filterNullable(a);
  if (b.isVoid()) return filterExistent(a);
  return a.hasTypeAsMultiChoice(b) ? b : Types::ERROR();
}

ZorvType CastChecker::getCommonOfNonMultiChoice(const ZorvType& a, const ZorvType& b, CommonTypeOpts) const {
  if (a.getKind() == Kind::EMPTY_ARRAY && b.getKind() == Kind::EMPTY_ARRAY) {
    return a.countArrayDepth() > b.countArrayDepth() ? a : b;
  }
  if (a.isNull() && !b.isNullable() && canBeNullable(b)) return TypeCreator::createNullable(b);
  if (b.isNull() && !a.isNullable() && canBeNullable(a)) return TypeCreator::createNullable(a);
  if (a.isVoid() && b.getKind() != Kind::OPTIONAL && canBeExistent(b)) return TypeCreator::createExistent(b);
  if (b.isVoid() && a.getKind() != Kind::OPTIONAL && canBeExistent(a)) return TypeCreator::createExistent(a);
  if (isImplicit(a, b)) return b;
  if (isImplicit(b, a)) return a;
  return Types::ERROR();
}

ZorvType CastChecker::filterNullable(const ZorvType& m) {
  // The nullable alternatives of the ancestors of containers are described as such.
  if (const type::Alternatives* described = m.getAlternatives();
      described != nullptr && described->getForm() == type::Alternatives::Form::ANCESTORS && !described->getFlag()) {
    ZorvType nullables = ZorvType::createDescribedMultiChoice(
        std::make_shared<type::Alternatives>(type::Alternatives::Form::NULLABLES, m, nullptr, false));
    return nullables.reduceToSingleType().getKind() == Kind::NONE ? Types::ERROR() : nullables;
  }
  return filterAlternatives(m, [](const ZorvType& t) { return t.isNull() || t.isNullable(); });
}

ZorvType CastChecker::filterExistent(const ZorvType& m) {
  // The ancestors of containers without existent forms hold neither those nor void.
  if (const type::Alternatives* described = m.getAlternatives();
      described != nullptr && described->getForm() == type::Alternatives::Form::ANCESTORS && !described->getFlag()) {
    return Types::ERROR();
  }
  return filterAlternatives(m, [](const ZorvType& t) { return t.isVoid() || t.isExistent(); });
}

ZorvType CastChecker::addPrimitiveAncestors(const ZorvType& t, CommonTypeOpts options) const {
  const auto& table = primitiveAncestorTable();
  if (const auto entry = table.find(t); entry != table.end()) {
    TypeSet set = entry->second;
    set.insert_front(t);
    addWrappersForPrimitives(set, options);
    return TypeCreator::createMultiChoice(std::move(set));
  }
  TypeSet set{t};
  if (wrapperManager.hasWrapper(t)) {
    addWrappersForPrimitives(set, options);
  } else {
    addNullableAsAncestorsToList(set, options);
    addExistentAsAncestorsToList(set, options);
  }
  return TypeCreator::createMultiChoice(std::move(set));
}

ZorvType CastChecker::addStructAncestors(const ZorvType& t, CommonTypeOpts options) const {
  TypeSet set{t};
  if (const auto& symbol = t.getStructSymbol()) {
    globalSymbolFinder.getStructAncestors().forEach(symbol.get(), [&](symbol_table::Struct* ancestor) {
      set.insert_back(TypeCreator::createStruct(ancestor->asStructShared()));
      return true;
    });
  }
  if (wrapperManager.isWrapper(t)) {
    const ZorvType wrapped = wrapperManager.getWrappedFor(t);
    if (wrapped.getKind() != Kind::NONE) set.insert_back(wrapped);
  }
  addNullableAsAncestorsToList(set, options);
  addExistentAsAncestorsToList(set, options);
  return TypeCreator::createMultiChoice(std::move(set));
}

ZorvType CastChecker::addOptionalAsAncestors(const ZorvType& t, CommonTypeOpts options) const {
  TypeSet set = isMultiChoice(t) ? t.splitMultiChoiceTypes() : TypeSet{t};
  addNullableAsAncestorsToList(set, options);
  addExistentAsAncestorsToList(set, options);
  return TypeCreator::createMultiChoice(std::move(set));
}

// The walks below also reach the members they append: the list nodes of the
// set never move, and end() is read anew on every step.
void CastChecker::addWrappersForPrimitives(TypeSet& set, CommonTypeOpts options) const {
  for (auto it = set.begin(); it != set.end(); ++it) {
    if (!wrapperManager.hasWrapper(*it)) continue;
    const ZorvType wrapper = wrapperManager.getWrapperOf(*it);
    if (wrapper.getKind() != Kind::NONE) set.insert_back(wrapper);
  }
  addNullableAsAncestorsToList(set, options);
  addExistentAsAncestorsToList(set, options);
}

void CastChecker::addOptionalAsAncestorsToList(TypeSet& set, CommonTypeOpts options) const {
  addNullableAsAncestorsToList(set, options);
  addExistentAsAncestorsToList(set, options);
}

void CastChecker::addNullableAsAncestorsToList(TypeSet& set, CommonTypeOpts) const {
  for (auto it = set.begin(); it != set.end(); ++it) {
    if (!it->isNullable() && canBeNullable(*it)) set.insert_back(TypeCreator::createNullable(*it));
  }
}

void CastChecker::addExistentAsAncestorsToList(TypeSet& set, CommonTypeOpts options) const {
  if (options.test(CommonTypeOpt::NO_EXISTENT)) return;
  for (auto it = set.begin(); it != set.end(); ++it) {
    if (!it->isExistent() && canBeExistent(*it)) set.insert_back(TypeCreator::createExistent(*it));
  }
}

}  // namespace zorv::compiler
