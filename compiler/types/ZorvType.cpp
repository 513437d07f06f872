/*
 * Builds static type values from type nodes, words or sets of alternatives, and answers the
 * questions about them that need a full node definition. Constructors and factories settle the
 * kind together with its content; accessors test the kind first and only then read the node,
 * giving a neutral answer otherwise. Array queries first step through a multi-choice to its first
 * alternative, while function queries step through class types to their first generic argument.
 * Many answers are references or pointers into the shared payload, so they last only while some
 * value still holds it. Equality and hashing follow the same identity rules and must be changed
 * together.
 */
#include "compiler/types/ZorvType.h"

#include <memory>
#include <ostream>
#include <stdexcept>

#include "common/InternalError.h"
#include "common/StringUtils.h"
#include "common/TypeNames.h"
#include "compiler/types/Alternatives.h"
#include "compiler/types/Array.h"
#include "compiler/types/Base.h"
#include "compiler/types/Callable.h"
#include "compiler/types/EnumObj.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/GenericParameter.h"
#include "compiler/types/Optional.h"
#include "compiler/types/StructObj.h"
#include "compiler/types/TypeHash.h"
#include "parser/ast/BasicNodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using BaseKind = type::Base::Kind;
using Kind = ZorvType::Kind;

constexpr uint32_t wordOf(BaseKind kind) { return static_cast<uint32_t>(kind); }

// Neutral answers of the accessors asked about another kind.
const ZorvType::TypeListPtr& noTypeList() {
  // Static because callers receive a reference to it; a local empty pointer would be gone on
  // return.
  static const ZorvType::TypeListPtr none;
  return none;
}

}  // namespace

namespace detail {
// The inline accessors in the header return these by reference. The default constructor of
// shared_ptr is constexpr, so both are ready before any dynamic initialization runs.
const ZorvType::GenericArgListPtr noGenericArgs;
const std::shared_ptr<symbol_table::Struct> noStruct;
}  // namespace detail

// The payloads of these kinds point at the leading part of their node (see ZorvType.h).
template <>
const type::Callable& ZorvType::node<type::Callable>() const {
  // The general node() casts the stored void pointer straight to the node type, which is right
  // only if that exact address was stored. Here the cast goes from void to the head and then down
  // to the node, so any offset of the head within the node is undone. These specializations must
  // stand before the first use of node() for their types.
  return static_cast<const type::Callable&>(genericArgsHead());
}

template <>
const type::StructObj& ZorvType::node<type::StructObj>() const {
  return static_cast<const type::StructObj&>(structHead());
}

template <>
const type::Optional& ZorvType::node<type::Optional>() const {
  return static_cast<const type::Optional&>(optionalHead());
}

// ---- Construction ----

ZorvType::ZorvType(Kind kind) : kind(kind) {
  // A payload kind without a node would make the destructor and copies follow a null payload, so
  // the value is set back to NONE before the error is raised.
  if (holdsPayload(kind)) {
    this->kind = Kind::NONE;
    common::internalError("ZorvType: this kind of type needs a type node");
  }
}

// The inline tests in the header compare plain numbers, so renumbering the base kinds has to stop
// the build here. For ranges only the ends are checked: isPrimitive() accepts each word from VOID
// (2) to CHAR (16), so a base kind inserted between them counts as primitive without further
// change.
ZorvType::ZorvType(type::Base base) noexcept : kind(Kind::BASE) {
  // The words of the base types that ZorvType.h tests inline.
  static_assert(ZorvType::BASE_EXTERNAL == wordOf(BaseKind::EXTERNAL) &&
                ZorvType::BASE_VOID == wordOf(BaseKind::VOID) && ZorvType::BASE_NULL == wordOf(BaseKind::NULL_T) &&
                ZorvType::BASE_BYTE == wordOf(BaseKind::BYTE) &&
                ZorvType::BASE_UNSIGNED_LONG == wordOf(BaseKind::UNSIGNED_LONG) &&
                ZorvType::BASE_CHAR == wordOf(BaseKind::CHAR) && ZorvType::BASE_AUTO == wordOf(BaseKind::AUTO) &&
                ZorvType::BASE_ANY == wordOf(BaseKind::ANY) &&
                ZorvType::BASE_CONSTRAINT_ANY == wordOf(BaseKind::CONSTRAINT_ANY) &&
                ZorvType::BASE_CONSTRAINT_ENUM == wordOf(BaseKind::CONSTRAINT_ENUM) &&
                ZorvType::BASE_CONSTRAINT_FUNCTION == wordOf(BaseKind::CONSTRAINT_FUNCTION));
  content.word = wordOf(base.getKind());
}

ZorvType::ZorvType(std::shared_ptr<type::Array>&& node) { setPayload(Kind::ARRAY, std::move(node)); }

// Converts to the head before the type is erased to void, so that the stored address is the one
// genericArgsHead() expects. The shared_ptr keeps its original deleter, so the whole node is still
// destroyed, not just its head.
ZorvType::ZorvType(std::shared_ptr<type::Callable>&& node) {
  setPayload(Kind::CALLABLE, std::shared_ptr<const type::GenericArgsHead>(std::move(node)));
}

ZorvType::ZorvType(std::shared_ptr<type::EnumObj>&& node) { setPayload(Kind::ENUM, std::move(node)); }

ZorvType::ZorvType(std::shared_ptr<type::GenericParameter>&& node) {
  setPayload(Kind::GENERIC_PARAMETER, std::move(node));
}

ZorvType::ZorvType(std::shared_ptr<type::Optional>&& node) {
  setPayload(Kind::OPTIONAL, std::shared_ptr<const type::OptionalHead>(std::move(node)));
}

// The payload points at the same kind of head as a CALLABLE's, which lets getGenericArgs() read
// both kinds through one cast.
ZorvType::ZorvType(Kind kind, std::shared_ptr<type::StructObj>&& node) {
  if (kind != Kind::STRUCT) common::internalError("ZorvType: a class type node makes a STRUCT type");
  setPayload(Kind::STRUCT, std::shared_ptr<const type::GenericArgsHead>(std::move(node)));
}

// The value must not hold a payload yet, as the old one would be overwritten without being
// released. The kind is set last: if the allocation throws, the value is still NONE and its
// destructor has nothing to release.
void ZorvType::setPayload(Kind payloadKind, std::shared_ptr<const void>&& payload) {
  if (!payload) common::internalError("ZorvType: empty type node");
  content.payload = new Payload(std::move(payload));
  kind = payloadKind;
}

// Meant for kinds that hold a word. With a payload kind the destructor would take the number for a
// pointer.
ZorvType ZorvType::withWord(Kind kind, uint32_t word) noexcept {
  ZorvType result;
  result.kind = kind;
  result.content.word = word;
  return result;
}

ZorvType ZorvType::createEmptyArray(uint32_t depth) noexcept { return withWord(Kind::EMPTY_ARRAY, depth); }

ZorvType ZorvType::createEmptyDict(uint32_t depth) noexcept { return withWord(Kind::EMPTY_DICT, depth); }

// The order of the set matters, since its first element answers for the whole type. For example,
// {int, long} becomes a multi-choice that prints as int, while {int} becomes plain int.
ZorvType ZorvType::createAmbiguousIntegral(MultiChoiceSet&& alternatives) {
  // A multi-choice without alternatives would have no first one to answer for.
  if (alternatives.empty()) return ZorvType();
  if (alternatives.size() == 1) {
    // Copied out before the clear, because front() refers to an element that the clear destroys.
    ZorvType only = alternatives.front();
    alternatives.clear();
    return only;
  }
  ZorvType result;
  result.setPayload(Kind::AMBIGUOUS_INTEGRAL, std::make_shared<type::Alternatives>(std::move(alternatives)));
  return result;
}

// Unlike createAmbiguousIntegral(), this does not reduce a single alternative to itself; the node
// is stored as given and must not be null.
ZorvType ZorvType::createDescribedMultiChoice(std::shared_ptr<type::Alternatives>&& alternatives) {
  ZorvType result;
  result.setPayload(Kind::AMBIGUOUS_INTEGRAL, std::move(alternatives));
  return result;
}

// Reached from releasePayload() when the last sharing value lets go. Deleting the payload gives up
// one shared_ptr share, so the node itself lives on if other code still holds a share.
void ZorvType::destroyPayload(Payload* payload) noexcept { delete payload; }

// ---- Tests ----

bool ZorvType::returnsExternal() const {
  // Follows return types until one is not a callable: a function returning a function that returns
  // external answers true.
  const ZorvType* returned = this;
  while (returned->kind == Kind::CALLABLE) returned = &returned->node<type::Callable>().getReturnType();
  return returned->isExternal();
}

bool ZorvType::isStructOrOptionalStruct() const {
  // Looks through one optional only; an optional whose base is another optional answers false.
  return kind == Kind::STRUCT || (kind == Kind::OPTIONAL && node<type::Optional>().getBaseType().kind == Kind::STRUCT);
}

bool ZorvType::isClassObject() const {
  // Reads through the symbol without a test, so a STRUCT node has to carry one.
  return kind == Kind::STRUCT && node<type::StructObj>().getSymbol()->kind == symbol_table::Symbol::Kind::CLASS;
}

bool ZorvType::isInterfaceObject() const {
  return kind == Kind::STRUCT && node<type::StructObj>().getSymbol()->kind == symbol_table::Symbol::Kind::INTERFACE;
}

bool ZorvType::isUnmappedFuncGenericParam() const {
  return kind == Kind::GENERIC_PARAMETER && node<type::GenericParameter>().isUnmapped();
}

bool ZorvType::isCallbackWithGenericParams() const {
  // Tests for the presence of a list, so an empty but non-null list counts.
  return kind == Kind::CALLABLE && node<type::Callable>().getGenericParams() != nullptr;
}

bool ZorvType::declaresGenericParams() const {
  if (kind == Kind::STRUCT) return node<type::StructObj>().isGeneric();
  if (kind == Kind::CALLABLE) return node<type::Callable>().isGeneric();
  return false;
}

// ---- Queries through a multi-choice ----

const ZorvType& ZorvType::firstAlternative() const {
  // A loop, because an alternative may itself be a multi-choice. The result is never a
  // multi-choice; it is this value itself or lies inside its payload.
  const ZorvType* reached = this;
  while (reached->kind == Kind::AMBIGUOUS_INTEGRAL) reached = &reached->node<type::Alternatives>().front();
  return *reached;
}

uint32_t ZorvType::countArrayDepth() const {
  // MIXED_ARRAY has no known depth and answers 0, like a type that is no array.
  const ZorvType& reached = firstAlternative();
  if (reached.kind == Kind::EMPTY_ARRAY) return reached.content.word;
  if (reached.kind == Kind::ARRAY) return reached.node<type::Array>().getDepth();
  return 0;
}

parser::VarianceKind ZorvType::getArrayVariance() const {
  const ZorvType& reached = firstAlternative();
  return reached.kind == Kind::ARRAY ? reached.node<type::Array>().getVariance() : parser::VarianceKind::NONE;
}

ZorvType ZorvType::getArrayElementType() const {
  // Peels one dimension. An EMPTY_ARRAY of depth 2 gives depth 1, that one gives depth 0, and
  // asking the depth 0 value gives ERROR.
  const ZorvType& reached = firstAlternative();
  switch (reached.kind) {
    case Kind::ARRAY:
      return reached.node<type::Array>().getArrayElType();
    case Kind::EMPTY_ARRAY:
      // Depth 0 is no array: its depth must not wrap around.
      return reached.content.word > 0 ? createEmptyArray(reached.content.word - 1) : Types::ERROR();
    case Kind::MIXED_ARRAY:
      return Types::EXTERNAL();
    default:
      return reached.isExternalOrExternalFunc() ? Types::EXTERNAL() : Types::ERROR();
  }
}

const ZorvType& ZorvType::getMultiArrayElementType() const {
  // An EMPTY_ARRAY of any depth falls through to the last line and is returned as it is, as no
  // element type is known for it. The reference may be to this very value, so it must not be kept
  // past a change to it.
  const ZorvType& reached = firstAlternative();
  if (reached.kind == Kind::ARRAY) return reached.node<type::Array>().getElementType();
  if (reached.kind == Kind::MIXED_ARRAY || reached.isExternalOrExternalFunc()) return Types::EXTERNAL();
  return reached;
}

// Reads the payload without testing the kind; the caller must know that this is a multi-choice.
const ZorvType& ZorvType::firstOfMultiChoice() const { return node<type::Alternatives>().front(); }

// ---- Accessors by kind ----

uint32_t ZorvType::getFormalParamsNumber() const {
  return kind == Kind::CALLABLE ? node<type::Callable>().getFormalParamsNumber() : 0;
}

int ZorvType::getVariadicParamIndx() const {
  // The -1 for other kinds is what makes hasVariadicParam() answer false for them.
  return kind == Kind::CALLABLE ? node<type::Callable>().getVariadicParamIndx() : -1;
}

std::pair<uint32_t, uint32_t> ZorvType::getMinMaxArity() const {
  // The (0, 0) for other kinds does not show that the value can be called with no arguments;
  // matchArity() answers false for them even with a count of 0.
  return kind == Kind::CALLABLE ? node<type::Callable>().getMinMaxArity() : std::pair<uint32_t, uint32_t>(0, 0);
}

bool ZorvType::matchArity(uint32_t count) const {
  return kind == Kind::CALLABLE && node<type::Callable>().matchArity(count);
}

const std::vector<std::string>& ZorvType::getParamNames() const {
  static const std::vector<std::string> noNames;
  return kind == Kind::CALLABLE ? node<type::Callable>().getParamNames() : noNames;
}

const ZorvType::TypeListPtr& ZorvType::getCallbackGenericParams() const {
  return kind == Kind::CALLABLE ? node<type::Callable>().getGenericParams() : noTypeList();
}

namespace {

// A class type standing for a function type (the function wrapper class) answers
// the function questions through its first generic argument, past nested class types;
// null when a class type on the way has no generic arguments.
const ZorvType* throughClassTypesOrNull(const ZorvType& type) {
  // With a class type whose first argument is another class type whose first argument is a
  // callable, the loop takes two steps and returns the callable. The result need not be a function
  // type: a first argument of int ends the loop at int. The pointer refers to the given type or
  // into its argument lists, so that type must stay alive.
  const ZorvType* reached = &type;
  while (reached->getKind() == ZorvType::Kind::STRUCT) {
    const auto& args = reached->getGenericArgs();
    if (!args || args->empty()) return nullptr;
    reached = &args->front().type;
  }
  return reached;
}

// Relies on internalError() not returning, since the null pointer would be dereferenced right
// after it.
const ZorvType& throughClassTypes(const ZorvType& type, common::CodeLocation where = common::CodeLocation::current()) {
  const ZorvType* reached = throughClassTypesOrNull(type);
  if (reached == nullptr) common::internalError("ZorvType: class type without generic arguments", where);
  return *reached;
}

}  // namespace

const ZorvType& ZorvType::getReturnType() const {
  // The last line returns the type reached, not the starting one: a class type with the first
  // argument int answers int.
  const ZorvType& reached = throughClassTypes(*this);
  if (reached.kind == Kind::CALLABLE) return reached.node<type::Callable>().getReturnType();
  if (reached.isExternal()) return Types::EXTERNAL();
  return reached;
}

// An empty list and a null pointer mean different things here: external asked for -1 or 0
// arguments gives an empty list, while a type that cannot answer as a function gives null. For a
// count of 3, external gives three EXTERNAL entries.
ZorvType::TypeListPtr ZorvType::getParamTypes(int count) const {
  const ZorvType& reached = throughClassTypes(*this);
  if (reached.kind == Kind::CALLABLE) return reached.node<type::Callable>().getParamTypes(count);
  if (reached.isExternal()) {
    return std::make_shared<const TypeList>(count < 1 ? 0 : static_cast<size_t>(count), Types::EXTERNAL());
  }
  return nullptr;
}

const ZorvType::TypeList* ZorvType::declaredParamTypes() const {
  const ZorvType& reached = throughClassTypes(*this);
  if (reached.kind == Kind::CALLABLE) return reached.node<type::Callable>().declaredParamTypesFor(-1);
  if (reached.isExternal()) {
    // Static so that the returned pointer stays valid; null is kept for types that are no
    // function.
    static const TypeList none;
    return &none;
  }
  return nullptr;
}

// The caller passes a non-null built and keeps both it and this value alive while reading the
// answer, which may point into either. When the function type already holds a fitting list, or
// there is no answer, *built is left untouched.
const ZorvType::TypeList* ZorvType::paramTypesFor(int count, TypeListPtr* built) const {
  const ZorvType& reached = throughClassTypes(*this);
  if (reached.kind == Kind::CALLABLE) {
    const auto& callable = reached.node<type::Callable>();
    // Asks for a held list first, which avoids the allocation and the reference counting; a new
    // list is requested only when there is none for this count.
    if (const TypeList* declared = callable.declaredParamTypesFor(count)) return declared;
    *built = callable.getParamTypes(count);
    return built->get();
  }
  if (reached.isExternal()) {
    *built = std::make_shared<const TypeList>(count < 1 ? 0 : static_cast<size_t>(count), Types::EXTERNAL());
    return built->get();
  }
  return nullptr;
}

ZorvType::TypeListPtr ZorvType::findParamTypes(int count) const {
  const ZorvType* reached = throughClassTypesOrNull(*this);
  // The only difference from getParamTypes(): a class type without generic arguments gives null
  // here, where the other raises an internal error.
  if (reached == nullptr) return nullptr;
  if (reached->kind == Kind::CALLABLE) return reached->node<type::Callable>().getParamTypes(count);
  if (reached->isExternal()) {
    return std::make_shared<const TypeList>(count < 1 ? 0 : static_cast<size_t>(count), Types::EXTERNAL());
  }
  return nullptr;
}

bool ZorvType::isBaseOf(const ZorvType& other) const {
  // Optionals are not unwrapped, so an optional class type is neither base nor derived here.
  return kind == Kind::STRUCT && other.kind == Kind::STRUCT &&
         node<type::StructObj>().isBaseOf(other.node<type::StructObj>());
}

const std::shared_ptr<symbol_table::Enum>& ZorvType::getEnumObjSymbol() const {
  static const std::shared_ptr<symbol_table::Enum> noEnum;
  return kind == Kind::ENUM ? node<type::EnumObj>().getSymbol() : noEnum;
}

const ZorvType& ZorvType::getEnumUnderlyingType() const {
  return kind == Kind::ENUM ? node<type::EnumObj>().getUnderlyingType() : Types::NONE();
}

std::shared_ptr<symbol_table::Symbol> ZorvType::getGenericParameterSymbol() const {
  return kind == Kind::GENERIC_PARAMETER ? node<type::GenericParameter>().getSymbol() : nullptr;
}

const ZorvType::MultiChoiceSet& ZorvType::splitMultiChoiceTypes() const {
  static const MultiChoiceSet noAlternatives;
  return kind == Kind::AMBIGUOUS_INTEGRAL ? node<type::Alternatives>().listed() : noAlternatives;
}

const type::Alternatives* ZorvType::getAlternatives() const {
  return kind == Kind::AMBIGUOUS_INTEGRAL ? &node<type::Alternatives>() : nullptr;
}

bool ZorvType::isDescribedMultiChoice() const {
  return kind == Kind::AMBIGUOUS_INTEGRAL && !node<type::Alternatives>().isListed();
}

bool ZorvType::walkAlternatives(const std::function<bool(const ZorvType&)>& visit) const {
  // True means that the walk was not stopped, so a kind without alternatives answers true although
  // nothing was visited.
  return kind != Kind::AMBIGUOUS_INTEGRAL || node<type::Alternatives>().walk(visit);
}

// Other kinds answer false even if the type itself would pass the test; a caller that wants that
// must test the value separately.
bool ZorvType::anyAlternative(const std::function<bool(const ZorvType&)>& test) const {
  if (kind != Kind::AMBIGUOUS_INTEGRAL) return false;
  const auto& alternatives = node<type::Alternatives>();
  if (alternatives.isListed()) {
    for (const ZorvType& alternative : alternatives.listed()) {
      if (test(alternative)) return true;
    }
    return false;
  }
  // The limit is 262144 alternatives. When the last permitted one fails, tried reaches the limit
  // and the walk stops, so false may mean that later alternatives were never tested. A success
  // stops the walk at once, so found is not overwritten by a later failure.
  size_t tried = 0;
  bool found = false;
  alternatives.walk([&](const ZorvType& alternative) {
    found = test(alternative);
    return !found && ++tried < ALTERNATIVES_TRIED;
  });
  return found;
}

// ---- Multi-choice membership ----

bool ZorvType::hasTypeAsMultiChoice(const ZorvType& type) const {
  return kind == Kind::AMBIGUOUS_INTEGRAL && node<type::Alternatives>().contains(type);
}

bool ZorvType::hasMixedArrayAsMultiChoice() const { return hasTypeAsMultiChoice(Types::MIXED_ARRAY()); }

bool ZorvType::hasMixedDictAsMultiChoice() const { return hasTypeAsMultiChoice(Types::MIXED_DICT()); }

bool ZorvType::hasExternalLikeAsMultiChoice() const {
  // Asks the node for its summary of external kinds and so does not depend on the limit in
  // anyAlternative().
  return kind == Kind::AMBIGUOUS_INTEGRAL && node<type::Alternatives>().externalKinds() != 0;
}

bool ZorvType::hasAnyIntegerTypeAsMultiChoice() const {
  // Subject to the limit of anyAlternative() when the multi-choice is described.
  return anyAlternative([](const ZorvType& alternative) { return alternative.isAnySizeInteger(); });
}

// ---- Equality, hash, text ----

bool ZorvType::equalPayloads(const ZorvType& other) const {
  // Both values must have the same payload kind, which operator== has checked. Two values may own
  // separate payloads around one node, so the node addresses are compared, saving the deep
  // comparison when they match.
  if (content.payload->node == other.content.payload->node) return true;
  switch (kind) {
    case Kind::ARRAY:
      return node<type::Array>() == other.node<type::Array>();
    case Kind::CALLABLE:
      return node<type::Callable>() == other.node<type::Callable>();
    case Kind::STRUCT:
      return node<type::StructObj>() == other.node<type::StructObj>();
    case Kind::ENUM:
      // Enums are equal only if they share the same symbol object, and hashCode() uses that
      // symbol's address to match.
      return node<type::EnumObj>().getSymbol() == other.node<type::EnumObj>().getSymbol();
    case Kind::GENERIC_PARAMETER:
      return node<type::GenericParameter>() == other.node<type::GenericParameter>();
    case Kind::OPTIONAL:
      return node<type::Optional>() == other.node<type::Optional>();
    case Kind::AMBIGUOUS_INTEGRAL:
      return node<type::Alternatives>() == other.node<type::Alternatives>();
    // Not reached for the payload kinds, which all have a case above. A new payload kind needs its
    // own case, or any two of its values would compare equal.
    default:
      return true;
  }
}

// Equal values must hash alike, as the type is used as a key in hashed sets. A change to what
// equality compares has to be carried over here.
uint32_t ZorvType::hashCode() const {
  // Payloads that keep a hash keep the whole type's (type::hashOfKindAndPayload).
  switch (kind) {
    case Kind::ARRAY:
      return node<type::Array>().hashCode();
    case Kind::CALLABLE:
      return node<type::Callable>().hashCode();
    case Kind::STRUCT:
      return node<type::StructObj>().hashCode();
    case Kind::OPTIONAL:
      return node<type::Optional>().hashCode();
    default:
      break;
  }
  uint32_t seed = type::HASH_SEED;
  // Mixing in the kind separates values with the same word, such as an empty array and an empty
  // dictionary of depth 1. Kinds without content, such as ERROR, are hashed by this alone.
  common::hashCombine(&seed, static_cast<uint32_t>(kind));
  switch (kind) {
    case Kind::BASE:
    case Kind::EMPTY_ARRAY:
    case Kind::EMPTY_DICT:
      common::hashCombine(&seed, content.word);
      break;
    case Kind::ENUM:
      common::hashCombine(&seed, type::hashOfAddress(node<type::EnumObj>().getSymbol().get()));
      break;
    case Kind::GENERIC_PARAMETER:
      // This hash covers the parameter only, so it is combined with the kind instead of being
      // returned directly.
      common::hashCombine(&seed, node<type::GenericParameter>().hashCode());
      break;
    case Kind::AMBIGUOUS_INTEGRAL: {
      // A listed set answers the whole hash of this type, kept from its first use.
      const auto& described = node<type::Alternatives>();
      if (described.isListed()) return described.hashCode();
      common::hashCombine(&seed, described.hashCode());
      break;
    }
    default:
      break;
  }
  return seed;
}

std::string ZorvType::toString() const {
  switch (kind) {
    case Kind::NONE:
      return "<NONE>";
    case Kind::ARRAY:
      return node<type::Array>().toString();
    case Kind::BASE:
      return type::Base(static_cast<BaseKind>(content.word)).toString();
    case Kind::CALLABLE:
      return node<type::Callable>().toString();
    case Kind::STRUCT:
      return node<type::StructObj>().toString();
    case Kind::ENUM:
      return node<type::EnumObj>().toString();
    case Kind::GENERIC_PARAMETER:
      return node<type::GenericParameter>().toString();
    case Kind::OPTIONAL:
      return node<type::Optional>().toString();
    case Kind::ERROR:
      return common::type::ERROR;
    case Kind::MODULE:
      return common::type::MODULE;
    case Kind::OVERLOAD:
      return common::type::OVERLOAD;
    case Kind::LABEL:
      return common::type::LABEL;
    case Kind::MIXED_ARRAY:
      return "external[]";
    case Kind::EMPTY_ARRAY:
      // Depth 2 prints "[][]", and depth 0 prints nothing.
      return common::multiply("[]", content.word);
    case Kind::EMPTY_DICT: {
      // Depth 0 prints a lone "{"; the inner openings must not wrap around.
      const uint32_t depth = content.word;
      // Depth 1 prints "{}" and depth 2 prints "{_: {}}": one plain opening, one "_: {" for each
      // further level, and a closing brace per level.
      return "{" + common::multiply("_: {", depth > 0 ? depth - 1 : 0) + common::multiply("}", depth);
    }
    case Kind::MIXED_DICT:
      return "System.Dictionary<external>";
    case Kind::AMBIGUOUS_INTEGRAL:
      // Only the preferred alternative is shown, so different multi-choices can print the same
      // text; toDebugString() tells them apart. The call ends after one step because
      // firstAlternative() never returns a multi-choice.
      return firstAlternative().toString();
    default:
      return "";
  }
}

std::string ZorvType::toDebugString() const {
  switch (kind) {
    case Kind::MIXED_ARRAY:
      return common::type::MIXED_ARRAY;
    case Kind::MIXED_DICT:
      return "<MIXED_DICT>";
    case Kind::AMBIGUOUS_INTEGRAL: {
      std::string text;
      // Lists a described multi-choice in full, without the limit of anyAlternative(), so the cost
      // grows with the number of alternatives.
      for (const auto& alternative : splitMultiChoiceTypes()) {
        // The comma depends on text already written, not on position, giving "int,long" without a
        // leading comma.
        if (!text.empty()) text += ",";
        text += alternative.toDebugString();
      }
      return text;
    }
    default:
      return toString();
  }
}

std::ostream& operator<<(std::ostream& os, ZorvType::Kind kind) {
  // Indexed by the numeric value of the kind, from NONE at 0 to AMBIGUOUS_INTEGRAL at 16. A new
  // kind needs its name at the matching position.
  static const char* const NAMES[] = {"NONE",
                                      "ARRAY",
                                      "BASE",
                                      "CALLABLE",
                                      "STRUCT",
                                      "ENUM",
                                      "GENERIC_PARAMETER",
                                      "OPTIONAL",
                                      "ERROR",
                                      "MODULE",
                                      "OVERLOAD",
                                      "LABEL",
                                      "MIXED_ARRAY",
                                      "EMPTY_ARRAY",
                                      "EMPTY_DICT",
                                      "MIXED_DICT",
                                      "AMBIGUOUS_INTEGRAL"};
  const auto value = static_cast<uint32_t>(kind);
  // The bounds check covers numbers cast to the enumeration: 17 prints "<ERROR>", while the real
  // ERROR kind prints "ERROR" without brackets.
  return os << (value < std::size(NAMES) ? NAMES[value] : "<ERROR>");
}

}  // namespace zorv::compiler
