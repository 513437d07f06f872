/*
 * Translates between value types (keyword types, arrays, callables, enumerations) and the library
 * classes that wrap them, and reads the element types of containers. The constructor enters the
 * pairs of the keyword types; pairs for the other types are derived on demand and stored by the
 * const queries while recording is set. isWrapper and hasWrapper decide whether a translation
 * applies, and the unwrap and autobox methods ask them before translating, returning other types
 * unchanged. The optional variants do the same for the type inside an optional. A translation that
 * finds no counterpart answers NONE.
 */
#include "compiler/services/WrapperManager.h"

#include <algorithm>
#include <utility>

#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TypeFactory.h"
#include "parser/ast/BasicNodes.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using Kind = ZorvType::Kind;
using SymbolKind = symbol_table::Symbol::Kind;
using parser::VarianceKind;

// Entries have the form Class.method and match exactly, including case.
const std::unordered_set<std::string> WrapperManager::POLYFILLED_METHODS = {
    "Array.indexOf", "Array.lastIndexOf", "Array.forEach", "Array.every",       "Array.some",
    "Array.filter",  "Array.map",         "Array.reduce",  "Array.reduceRight", "String.trim",
};

namespace {

// The first generic argument of a class type; null without one.
const ZorvType* firstArg(const ZorvType& type) {
  // The result points into the type's own argument list, so it is valid only while that list
  // lives.
  if (!type.hasGenericArgs()) return nullptr;
  const auto& args = type.getGenericArgs();
  return args->empty() ? nullptr : &args->front().type;
}

}  // namespace

WrapperManager::WrapperManager(const GlobalSymbolFinder& finder) : finder(finder) {
  using Getter = GlobalSymbolFinder::ClassGetter;
  const std::pair<Getter, const ZorvType&> primitives[] = {
      {&GlobalSymbolFinder::getSystemBooleanSymbol, Types::BOOLEAN()},
      {&GlobalSymbolFinder::getSystemCharacterSymbol, Types::CHAR()},
      {&GlobalSymbolFinder::getSystemDoubleSymbol, Types::DOUBLE()},
      {&GlobalSymbolFinder::getSystemInteger8Symbol, Types::SIGNED_BYTE()},
      {&GlobalSymbolFinder::getSystemInteger16Symbol, Types::SHORT()},
      {&GlobalSymbolFinder::getSystemInteger32Symbol, Types::INT()},
      {&GlobalSymbolFinder::getSystemUInteger8Symbol, Types::BYTE()},
      {&GlobalSymbolFinder::getSystemUInteger16Symbol, Types::UNSIGNED_SHORT()},
      {&GlobalSymbolFinder::getSystemUInteger32Symbol, Types::UNSIGNED_INT()},
      {&GlobalSymbolFinder::getSystemStringSymbol, Types::STRING()},
  };
  for (const auto& [getter, wrapped] : primitives) {
    const auto symbol = (finder.*getter)();
    // A class the library lacks leaves its keyword type without a table entry, so hasWrapper later
    // answers false for it.
    if (!symbol) continue;
    const ZorvType wrapper = TypeFactory::createStruct(symbol);
    // The wrapped types differ, so the inverse keeps every pair; built in row
    // order rather than by walking the hash map.
    if (wrappedFor.emplace(wrapper, wrapped).second) {
      // The index is not checked here, so a type added to the rows above must have a value word
      // below BASE_WORDS. If two rows gave the same class, the first would keep it and the second
      // type would get no wrapper.
      wrapperOfBase[wrapped.valueWord()] = wrapper;
      primitiveWrapperClasses.push_back(wrapper.getStructSymbol().get());
    }
  }
}

// Reads an array slot instead of hashing the type. The reference points into the table, and a
// keyword type without a row yields NONE.
const ZorvType& WrapperManager::baseWrapper(const ZorvType& type) const {
  // Every keyword number is below BASE_WORDS; the table's NONE answers any other.
  const uint32_t word = type.valueWord();
  return wrapperOfBase[word < BASE_WORDS ? word : 0];
}

WrapperManager::~WrapperManager() = default;

// Tries the table first and derives the answer only on a miss. A class that wraps nothing is not
// stored, so it is examined again on each call.
ZorvType WrapperManager::getWrappedFor(const ZorvType& type) const {
  if (type.getKind() != Kind::STRUCT) return Types::NONE();
  if (auto it = wrappedFor.find(type); it != wrappedFor.end()) return it->second;
  std::optional<ZorvType> wrapped = wrappedOutsideTable(type);
  if (!wrapped) return Types::NONE();
  if (recording) wrappedFor.emplace(type, *wrapped);
  // The table received a copy, so the local value can be given away; without the move the
  // dereferenced optional would be copied.
  return std::move(*wrapped);
}

// Derives the wrapped type from the generic argument alone and writes nothing, which lets the
// non-recording query share it.
std::optional<ZorvType> WrapperManager::wrappedOutsideTable(const ZorvType& type) const {
  if (!type.hasGenericArgs()) return std::nullopt;
  const auto& args = *type.getGenericArgs();
  const auto& symbol = type.getStructSymbol();
  if (finder.isSystemArray(symbol)) {
    if (args.empty()) return std::nullopt;
    // The wrapper's argument becomes the element and its variance becomes that of the array: Array
    // with argument INT gives a one-level array of INT.
    return TypeFactory::createArrayType(args.front().type, 1, args.front().variance);
  }
  // Arrays are dealt with before this test because they alone may carry a variance; any other
  // class with one on its first argument wraps nothing.
  if (!args.empty() && args.front().variance != VarianceKind::NONE) return std::nullopt;
  if (finder.isSystemEnumeration(symbol) || finder.isSystemFunction(symbol)) {
    if (args.empty()) return std::nullopt;
    return args.front().type;
  }
  return std::nullopt;
}

ZorvType WrapperManager::getWrapperOf(const ZorvType& type) const {
  if (!finder.isStdLibUsed()) return Types::NONE();
  // A keyword type has its wrapper from the constructor or none; only arrays,
  // callables and enumerations have wrappers made on demand.
  if (type.getKind() == Kind::BASE) return baseWrapper(type);
  if (!type.isNonEmptyTypedArray() && type.getKind() != Kind::CALLABLE && type.getKind() != Kind::ENUM) {
    return Types::NONE();
  }
  if (auto it = wrapperOf.find(type); it != wrapperOf.end()) return it->second;

  // The wrapper class and its argument; a class the library lacks wraps nothing.
  GlobalSymbolFinder::ClassPtr wrapperClass;
  // For a callable or an enumeration the whole type stays the argument; only an array replaces it
  // by its element type.
  ZorvType argument = type;
  VarianceKind variance = VarianceKind::NONE;
  // An array of INT gives the Array class with argument INT and the array's variance. An array of
  // arrays of INT has depth 2, so the argument is the inner array and the wrapper gets no
  // variance.
  if (type.isNonEmptyTypedArray()) {
    wrapperClass = finder.getSystemArraySymbol();
    argument = type.getArrayElementType();
    // The variance of a nested array stays with the inner array.
    if (type.countArrayDepth() == 1) variance = type.getArrayVariance();
  } else if (type.getKind() == Kind::CALLABLE) {
    wrapperClass = finder.getSystemFunctionSymbol();
  } else if (type.getKind() == Kind::ENUM) {
    wrapperClass = finder.getSystemEnumerationSymbol();
  }
  // Leaves before the store, so a missing class is never entered as an answer.
  if (!wrapperClass) return Types::NONE();

  ZorvType wrapper = TypeFactory::createStructWithSingleGenericArg(wrapperClass, argument, variance);
  if (recording) wrapperOf.emplace(type, wrapper);
  return wrapper;
}

// The kind test comes first because the struct symbol is read right after it. The pointer search
// covers at most ten classes and spares other types the hash lookup.
bool WrapperManager::isWrapper(const ZorvType& type) const {
  if (type.getKind() != Kind::STRUCT) return false;
  // The table holds the primitive wrappers' class types and instances of the
  // classes the finder tests name.
  const symbol_table::Struct* symbol = type.getStructSymbol().get();
  const bool primitiveWrapper = std::find(primitiveWrapperClasses.begin(), primitiveWrapperClasses.end(), symbol) !=
                                primitiveWrapperClasses.end();
  return (primitiveWrapper && wrappedFor.contains(type)) || finder.isSystemArray(type) ||
         finder.isSystemFunction(type) || finder.isSystemEnumeration(type);
}

// Keyword types are checked against the classes actually found, but callables, enumerations and
// arrays are judged by kind alone. For those, getWrapperOf can still answer NONE when the library
// lacks the class.
bool WrapperManager::hasWrapper(const ZorvType& type) const {
  if (!finder.isStdLibUsed()) return false;
  switch (type.getKind()) {
    case Kind::BASE:
      return baseWrapper(type).getKind() != Kind::NONE;
    case Kind::CALLABLE:
    case Kind::ENUM:
      return true;
    default:
      return type.isNonEmptyTypedArray();
  }
}

ZorvType WrapperManager::unwrapIfWrapper(const ZorvType& type) const {
  return isWrapper(type) ? getWrappedFor(type) : type;
}

// Gives the same answer as unwrapIfWrapper but leaves wrappedFor untouched even while recording is
// set.
ZorvType WrapperManager::unwrapIfWrapperWithoutRecording(const ZorvType& type) const {
  if (!isWrapper(type)) return type;
  // isWrapper holds only for class types.
  if (auto it = wrappedFor.find(type); it != wrappedFor.end()) return it->second;
  // A wrapper without a derivable wrapped type becomes NONE, not the type passed in.
  return wrappedOutsideTable(type).value_or(Types::NONE());
}

ZorvType WrapperManager::autoboxIfWrapperExist(const ZorvType& type) const {
  return hasWrapper(type) ? getWrapperOf(type) : type;
}

// isWrapper rejects an optional by its kind, so the base type has to be tested separately. Only
// one optional level is opened.
bool WrapperManager::isMaybeOptionalWrapper(const ZorvType& type) const {
  return isWrapper(type) || (type.getKind() == Kind::OPTIONAL && isWrapper(type.getOptionalBaseType()));
}

bool WrapperManager::hasWrapperOfMaybeOptional(const ZorvType& type) const {
  return hasWrapper(type) || (type.getKind() == Kind::OPTIONAL && hasWrapper(type.getOptionalBaseType()));
}

ZorvType WrapperManager::unwrapMaybeOptionalIfWrapper(const ZorvType& type) const {
  if (!isMaybeOptionalWrapper(type)) return type;
  // The test above has shown that the base type is a wrapper. An optional of the class for INT
  // becomes an optional of INT, with the same optional kind.
  if (type.getKind() == Kind::OPTIONAL) {
    return TypeFactory::createOptional(getWrappedFor(type.getOptionalBaseType()), type.getOptionalKind());
  }
  return getWrappedFor(type);
}

ZorvType WrapperManager::autoboxMaybeOptionalIfWrapperExist(const ZorvType& type) const {
  if (!hasWrapperOfMaybeOptional(type)) return type;
  // The optional stays outside and only its base is boxed, so an optional INT becomes an optional
  // of the INT wrapper class.
  if (type.getKind() == Kind::OPTIONAL) {
    return TypeFactory::createOptional(getWrapperOf(type.getOptionalBaseType()), type.getOptionalKind());
  }
  return getWrapperOf(type);
}

// Runs the whole search for the wrapper; a caller that also needs the type can call
// autoBoxingWrapper once and compare with NONE.
bool WrapperManager::isAutoBoxingRequired(parser::MemberExpression* access) const {
  return autoBoxingWrapper(access).getKind() != Kind::NONE;
}

// Rules out accesses that need no boxing step by step, then looks up the wrapper of the object's
// type. Computed accesses and members without a recorded symbol are never boxed.
ZorvType WrapperManager::autoBoxingWrapper(parser::MemberExpression* access) const {
  if (!finder.isStdLibUsed() || access == nullptr || access->computed) return Types::NONE();
  if (!global_annotation::getSymbolOfDecl(static_cast<const parser::Expression*>(access))) return Types::NONE();

  parser::Expression* object = access->object.get();
  if (object == nullptr) return Types::NONE();
  // The member of a module, a type or a generic parameter is no member of a value.
  if (const auto& objectSymbol = global_annotation::getSymbolOfDecl(static_cast<const parser::Expression*>(object))) {
    switch (objectSymbol->kind) {
      case SymbolKind::MODULE:
      case SymbolKind::CLASS:
      case SymbolKind::INTERFACE:
      case SymbolKind::ENUM:
      case SymbolKind::GENERIC_PARAM:
        return Types::NONE();
      default:
        break;
    }
  }
  const ZorvType* objectType = global_annotation::getValidZorvType(object);
  if (objectType == nullptr) return Types::NONE();
  // NONE for a type without a wrapper as for one whose wrapper class the library lacks.
  ZorvType wrapper = getWrapperOf(*objectType);
  // Must precede the read of the struct symbol below, which needs a class type.
  if (wrapper.getKind() == Kind::NONE) return wrapper;
  // A force-inline wrapper class has its members inlined on the bare value.
  auto* declaration = parser::dyn_cast<parser::Declaration>(wrapper.getStructSymbol()->node);
  if (declaration != nullptr && annotation::isMarkedAsForceInline(declaration)) return Types::NONE();
  return wrapper;
}

// ---- Containers ----

bool WrapperManager::isArrayOfExternal(const ZorvType& type) const {
  // Looks at the first generic argument only; an Array class without arguments answers false.
  const ZorvType* element = finder.isSystemArray(type) ? firstArg(type) : nullptr;
  return element != nullptr && element->isExternal();
}

bool WrapperManager::isDictOfExternal(const ZorvType& type) const {
  const ZorvType* element = finder.isSystemDictionary(type) ? firstArg(type) : nullptr;
  return element != nullptr && element->isExternal();
}

bool WrapperManager::isContainerOfExternals(const ZorvType& type) const {
  // An external value or external function counts by itself, without being a container. Elements
  // that are external functions are accepted as well, which the two tests above do not ask about.
  if (type.isExternalOrExternalFunc()) return true;
  if (!finder.isSystemArray(type) && !finder.isSystemDictionary(type)) return false;
  const ZorvType* element = firstArg(type);
  return element != nullptr && element->isExternalOrExternalFunc();
}

bool WrapperManager::isDictLike(const ZorvType& type) const {
  switch (type.getKind()) {
    case Kind::EMPTY_DICT:
    case Kind::MIXED_DICT:
      return true;
    case Kind::AMBIGUOUS_INTEGRAL:
      if (type.hasMixedDictAsMultiChoice()) return true;
      // One dictionary-like alternative is enough, and the recursion also opens alternatives that
      // are ambiguous themselves.
      return type.anyAlternative([this](const ZorvType& alternative) { return isDictLike(alternative); });
    default:
      return finder.isSystemDictionary(type);
  }
}

// Accepts both forms of an array, the library class and the typed array, and answers NONE for
// anything else.
ZorvType WrapperManager::getArrayElType(const ZorvType& type) const {
  if (finder.isSystemArray(type)) {
    const ZorvType* element = firstArg(type);
    return element != nullptr ? *element : Types::NONE();
  }
  return type.isNonEmptyTypedArray() ? type.getArrayElementType() : Types::NONE();
}

ZorvType WrapperManager::getDictElType(const ZorvType& type) const {
  switch (type.getKind()) {
    case Kind::EMPTY_DICT:
    case Kind::MIXED_DICT:
      return Types::EXTERNAL();
    case Kind::AMBIGUOUS_INTEGRAL:
      // The type is reduced first and then asked again, so the recursion ends once the reduced
      // type is no longer ambiguous.
      return getDictElType(type.reduceToSingleType());
    default:
      break;
  }
  const ZorvType* element = finder.isSystemDictionary(type) ? firstArg(type) : nullptr;
  return element != nullptr ? *element : Types::NONE();
}

// Works for any type with generic arguments, not just arrays and dictionaries, and takes the first
// one. Failure is ERROR here, where the two getters above answer NONE; an empty dictionary without
// generic arguments also ends in ERROR.
ZorvType WrapperManager::getSingleArgumentContainerElement(const ZorvType& type) const {
  if (type.getKind() == Kind::MIXED_ARRAY || type.getKind() == Kind::EMPTY_ARRAY || type.isNonEmptyTypedArray()) {
    return type.getArrayElementType();
  }
  if (type.hasGenericArgs()) {
    const ZorvType* element = firstArg(type);
    return element != nullptr ? *element : Types::ERROR();
  }
  return type.getKind() == Kind::MIXED_DICT ? Types::EXTERNAL() : Types::ERROR();
}

// Counts nested dictionary classes along their first arguments. A dictionary of dictionaries of
// INT starts at 1, reaches 2 at the inner dictionary and stops at INT. An element that is no
// system dictionary ends the count and adds no depth of its own.
uint32_t WrapperManager::getDictDepth(const ZorvType& type) const {
  if (type.getKind() == Kind::AMBIGUOUS_INTEGRAL) return getDictDepth(type.reduceToSingleType());
  if (type.getKind() == Kind::EMPTY_DICT) return type.getEmptyDictDepth();
  if (!finder.isSystemDictionary(type)) return 0;
  uint32_t depth = 1;
  for (const ZorvType* element = firstArg(type); element != nullptr && finder.isSystemDictionary(*element);
       element = firstArg(*element)) {
    ++depth;
  }
  return depth;
}

}  // namespace zorv::compiler
