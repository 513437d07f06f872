#pragma once

// The value of a static type. Kept light: compiler/diagnostics/ErrorLog.h includes it, so the
// type nodes are only declared here and live in their own headers.

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/LinkedHashSet.h"

namespace zorv::parser {
enum class VarianceKind : uint32_t;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
class Struct;
class Enum;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class GenericArgType;
class GlobalSymbolFinder;

namespace detail {
struct BuiltInTypes;
}  // namespace detail

namespace type {
class Base;
class Array;
class Callable;
class StructObj;
class EnumObj;
class GenericParameter;
class Optional;
class Alternatives;
class GenericArgsHead;
class StructHead;
class OptionalHead;
}  // namespace type

// A static type: a kind tag plus either one inline 32-bit word or a shared,
// immutable payload (a type node, or the ordered alternatives of a multi-choice
// type). Copies share the payload; comparison, hashing and printing go by value.
// A value is 16 bytes: the payload is reached through one pointer to a counted
// share of the type node, so that the records and containers holding types by the
// hundred thousand stay small.
class ZorvType {
 public:
  enum class Kind : uint32_t {
    NONE = 0,
    ARRAY = 1,              // type::Array
    BASE = 2,               // word: type::Base::Kind
    CALLABLE = 3,           // type::Callable
    STRUCT = 4,             // type::StructObj
    ENUM = 5,               // type::EnumObj
    GENERIC_PARAMETER = 6,  // type::GenericParameter
    OPTIONAL = 7,           // type::Optional
    ERROR = 8,
    MODULE = 9,
    OVERLOAD = 10,
    LABEL = 11,
    MIXED_ARRAY = 12,
    EMPTY_ARRAY = 13,  // word: depth
    EMPTY_DICT = 14,   // word: depth
    MIXED_DICT = 15,
    AMBIGUOUS_INTEGRAL = 16,  // the alternatives, the first one preferred
  };

  enum class OptionalKind : uint32_t {
    NULLABLE = 0,               // "?"
    EXISTENT = 1,               // "+"
    NULLABLE_AND_EXISTENT = 2,  // "?+"
  };

  using TypeList = std::vector<ZorvType>;
  using TypeListPtr = std::shared_ptr<const TypeList>;
  using GenericArgList = std::vector<GenericArgType>;
  using GenericArgListPtr = std::shared_ptr<const GenericArgList>;
  using MultiChoiceSet = common::LinkedHashSet<ZorvType>;

  // NONE.
  ZorvType() noexcept {}
  // A kind that holds nothing (NONE, ERROR, MODULE, OVERLOAD, LABEL, MIXED_ARRAY,
  // MIXED_DICT); a kind that needs a node throws std::invalid_argument.
  explicit ZorvType(Kind kind);
  explicit ZorvType(type::Base base) noexcept;
  // Each takes the node over (the argument is left empty); a null node throws
  // std::invalid_argument.
  explicit ZorvType(std::shared_ptr<type::Array>&& node);
  explicit ZorvType(std::shared_ptr<type::Callable>&& node);
  explicit ZorvType(std::shared_ptr<type::EnumObj>&& node);
  explicit ZorvType(std::shared_ptr<type::GenericParameter>&& node);
  explicit ZorvType(std::shared_ptr<type::Optional>&& node);
  // The kind must be STRUCT.
  ZorvType(Kind kind, std::shared_ptr<type::StructObj>&& node);

  static ZorvType createEmptyArray(uint32_t depth) noexcept;
  static ZorvType createEmptyDict(uint32_t depth) noexcept;
  // One alternative gives that alternative, none gives NONE, more give a
  // multi-choice type. The set is left empty.
  static ZorvType createAmbiguousIntegral(MultiChoiceSet&& alternatives);

  // Copies, moves and clears are inline: most values hold no payload, and then
  // they are a few register moves. Only payloads are handled out of line.
  ZorvType(const ZorvType& other) noexcept : content(other.content), kind(other.kind) {
    if (holdsPayload(kind)) content.payload->refs.fetch_add(1, std::memory_order_relaxed);
  }
  // Moving takes the payload over and leaves the source NONE.
  ZorvType(ZorvType&& other) noexcept { takeFrom(other); }
  // The source is taken over before this value lets go of its payload: the
  // source may live inside that payload (t = t.getOptionalBaseType()).
  ZorvType& operator=(const ZorvType& other) noexcept {
    if (this != &other) {
      ZorvType copy(other);
      clear();
      takeFrom(copy);
    }
    return *this;
  }
  ZorvType& operator=(ZorvType&& other) noexcept {
    if (this != &other) {
      ZorvType taken(std::move(other));
      clear();
      takeFrom(taken);
    }
    return *this;
  }
  ~ZorvType() { clear(); }

  // Releases the payload; the value becomes NONE.
  void clear() noexcept {
    const bool hadPayload = holdsPayload(kind);
    kind = Kind::NONE;
    if (hadPayload) releasePayload();
    content.payload = nullptr;
  }

  Kind getKind() const { return kind; }
  // What makes a value of a kind without a payload, together with the kind: its word
  // (0 for a kind without one). NO_WORD for a kind with a payload.
  static constexpr uint32_t NO_WORD = 0xFFFFFFFFu;
  uint32_t valueWord() const noexcept {
    if (holdsPayload(kind)) return NO_WORD;
    return holdsWord(kind) ? content.word : 0;
  }

  // ---- Tests ----
  // ARRAY to OPTIONAL, MIXED_ARRAY to MIXED_DICT.
  bool isRegularSingleType() const {
    return (kind >= Kind::ARRAY && kind <= Kind::OPTIONAL) || (kind >= Kind::MIXED_ARRAY && kind <= Kind::MIXED_DICT);
  }
  bool canBeSubType() const { return isRegularSingleType(); }
  // The base types are tested by their word, inline (the words are type::Base::Kind).
  bool isExternal() const { return isBase(BASE_EXTERNAL); }
  bool isVoid() const { return isBase(BASE_VOID); }
  bool isNull() const { return isBase(BASE_NULL); }
  bool isAuto() const { return isBase(BASE_AUTO); }
  bool isAny() const { return isBase(BASE_ANY); }
  bool isConstraintAny() const { return isBase(BASE_CONSTRAINT_ANY); }
  bool isConstraintEnum() const { return isBase(BASE_CONSTRAINT_ENUM); }
  bool isConstraintFunction() const { return isBase(BASE_CONSTRAINT_FUNCTION); }
  bool isPrimitive() const { return kind == Kind::BASE && isPrimitiveWord(content.word); }
  bool isPrimitiveOrExternal() const { return isExternal() || isPrimitive(); }
  bool isAnySizeInteger() const { return kind == Kind::BASE && isAnySizeIntegerWord(content.word); }
  // A callable whose return type, followed through nested callables, is external.
  bool isExternalFunc() const { return kind == Kind::CALLABLE && returnsExternal(); }
  bool isExternalOrExternalFunc() const { return isExternal() || isExternalFunc(); }
  // External, an external callable, MIXED_ARRAY or MIXED_DICT; never a multi-choice.
  bool isExternalLike() const {
    return kind == Kind::MIXED_ARRAY || kind == Kind::MIXED_DICT || isExternalOrExternalFunc();
  }
  bool isStructOrOptionalStruct() const;
  bool isClassObject() const;
  bool isInterfaceObject() const;
  bool isNullable() const { return kind == Kind::OPTIONAL && getOptionalKind() != OptionalKind::EXISTENT; }
  bool isExistent() const { return kind == Kind::OPTIONAL && getOptionalKind() != OptionalKind::NULLABLE; }
  bool isNullableAndExistent() const { return getOptionalKind() == OptionalKind::NULLABLE_AND_EXISTENT; }
  bool isUnmappedFuncGenericParam() const;
  bool isCallbackWithGenericParams() const;
  // A generic class, interface or callable that has not been given arguments.
  bool isGeneric() const {
    return (kind == Kind::STRUCT || kind == Kind::CALLABLE) && getGenericArgs() == nullptr && declaresGenericParams();
  }
  // A CALLABLE or STRUCT with an argument list (an empty one counts).
  bool hasGenericArgs() const { return getGenericArgs() != nullptr; }

  // ---- Queries that answer for the first alternative of a multi-choice ----
  bool isNonEmptyTypedArray() const {
    return kind == Kind::ARRAY || (kind == Kind::AMBIGUOUS_INTEGRAL && firstAlternative().kind == Kind::ARRAY);
  }
  uint32_t countArrayDepth() const;
  parser::VarianceKind getArrayVariance() const;
  // One dimension less; EXTERNAL for MIXED_ARRAY and external-like callables or
  // external; ERROR for a type that is no array (EMPTY_ARRAY of depth 0 included).
  ZorvType getArrayElementType() const;
  // The innermost element of an array; EXTERNAL for external, MIXED_ARRAY and
  // external callables; any other type is its own innermost element.
  const ZorvType& getMultiArrayElementType() const;
  // The first alternative of a multi-choice (one step), else a copy of this value.
  ZorvType reduceToSingleType() const { return kind == Kind::AMBIGUOUS_INTEGRAL ? firstOfMultiChoice() : *this; }

  // ---- Accessors by kind; another kind gets an empty or neutral answer ----
  const ZorvType& getOptionalBaseType() const;  // this value when not OPTIONAL
  OptionalKind getOptionalKind() const;         // NULLABLE when not OPTIONAL
  const ZorvType& toNonOptionalIfOptional() const { return getOptionalBaseType(); }

  uint32_t getFormalParamsNumber() const;
  int getVariadicParamIndx() const;
  bool hasVariadicParam() const { return getVariadicParamIndx() != -1; }
  std::pair<uint32_t, uint32_t> getMinMaxArity() const;
  bool matchArity(uint32_t count) const;
  const std::vector<std::string>& getParamNames() const;
  const TypeListPtr& getCallbackGenericParams() const;
  // Of a STRUCT or a CALLABLE; the pointer may be empty.
  const GenericArgListPtr& getGenericArgs() const;
  // CALLABLE: its return type; external: EXTERNAL; STRUCT: the answer for its
  // first generic argument (an internal error without one); else this value.
  const ZorvType& getReturnType() const;
  // CALLABLE: the parameter types for count arguments (-1: as declared);
  // external: count times EXTERNAL; STRUCT: as getReturnType(); else empty.
  TypeListPtr getParamTypes(int count) const;
  // As getParamTypes, but empty for a class type without a function type behind it.
  TypeListPtr findParamTypes(int count) const;
  // The list getParamTypes(count) gives, or null for none, without taking a share
  // of it: a list the function type holds is read in place, one built for the
  // count (or for an external) is kept in *built, which the answer points into.
  const TypeList* paramTypesFor(int count, TypeListPtr* built) const;
  // The list getParamTypes(-1) gives, read in place (an external's is empty), or null.
  const TypeList* declaredParamTypes() const;

  // The class or interface of a STRUCT or of an OPTIONAL over a STRUCT.
  const std::shared_ptr<symbol_table::Struct>& getStructSymbol() const;
  // Both STRUCT, and this class or interface is an ancestor of the other's.
  bool isBaseOf(const ZorvType& other) const;

  const std::shared_ptr<symbol_table::Enum>& getEnumObjSymbol() const;
  const ZorvType& getEnumUnderlyingType() const;

  std::shared_ptr<symbol_table::Symbol> getGenericParameterSymbol() const;

  uint32_t getEmptyDictDepth() const { return kind == Kind::EMPTY_DICT ? content.word : 0; }

  // The alternatives of a multi-choice type; an empty set for other kinds. A
  // described multi-choice (see type::Alternatives) is listed on first use, at
  // the cost of all its alternatives: prefer the walks below.
  const MultiChoiceSet& splitMultiChoiceTypes() const;
  // The alternatives of a multi-choice type, null for other kinds.
  const type::Alternatives* getAlternatives() const;
  // Whether the multi-choice is described rather than listed.
  bool isDescribedMultiChoice() const;
  // Visits the alternatives of a multi-choice type in order until visit returns
  // false (then false); nothing for other kinds.
  bool walkAlternatives(const std::function<bool(const ZorvType&)>& visit) const;
  // Some alternative passes the test, trying them in order. Of a described
  // multi-choice at most ALTERNATIVES_TRIED are tried (more than the whole
  // sets of literals of numbers nested seven levels), so that a failing test
  // costs a bounded time.
  static constexpr size_t ALTERNATIVES_TRIED = size_t{1} << 18;
  bool anyAlternative(const std::function<bool(const ZorvType&)>& test) const;
  // A described multi-choice of the form over inner (see type::Alternatives).
  static ZorvType createDescribedMultiChoice(std::shared_ptr<type::Alternatives>&& alternatives);

  // ---- Multi-choice membership; false for every other kind ----
  bool hasTypeAsMultiChoice(const ZorvType& type) const;
  bool hasMixedArrayAsMultiChoice() const;
  bool hasMixedDictAsMultiChoice() const;
  bool hasExternalLikeAsMultiChoice() const;
  bool hasAnyIntegerTypeAsMultiChoice() const;

  // ---- Value semantics ----
  // Kinds without a payload compare inline; payloads are compared out of line.
  bool operator==(const ZorvType& other) const {
    if (kind != other.kind) return false;
    if (!holdsPayload(kind)) return !holdsWord(kind) || content.word == other.content.word;
    return this == &other || equalPayloads(other);
  }
  uint32_t hashCode() const;
  // The text used in diagnostics and generated code.
  std::string toString() const;
  // As toString(), but marker kinds by name and every alternative of a multi-choice.
  std::string toDebugString() const;

 private:
  // A type node shared by the values that hold it; the last one to let go of the
  // share destroys it.
  struct Payload {
    explicit Payload(std::shared_ptr<const void>&& node) noexcept : node(std::move(node)) {}
    std::shared_ptr<const void> node;
    std::atomic<uint32_t> refs{1};
  };
  // Which alternative of Content is live follows from the kind alone. Both are
  // plain values, so that a copy or a move copies the word without asking which.
  union Content {
    uint32_t word;
    Payload* payload;
  };

  // The kinds whose content is a payload, one bit per kind.
  static constexpr uint32_t PAYLOAD_KINDS =
      (1u << static_cast<uint32_t>(Kind::ARRAY)) | (1u << static_cast<uint32_t>(Kind::CALLABLE)) |
      (1u << static_cast<uint32_t>(Kind::STRUCT)) | (1u << static_cast<uint32_t>(Kind::ENUM)) |
      (1u << static_cast<uint32_t>(Kind::GENERIC_PARAMETER)) | (1u << static_cast<uint32_t>(Kind::OPTIONAL)) |
      (1u << static_cast<uint32_t>(Kind::AMBIGUOUS_INTEGRAL));
  static constexpr bool holdsPayload(Kind kind) {
    const auto bit = static_cast<uint32_t>(kind);
    return bit < 32 && ((PAYLOAD_KINDS >> bit) & 1u) != 0;
  }
  // The kinds whose word takes part in equality and hashing.
  static constexpr uint32_t WORD_KINDS = (1u << static_cast<uint32_t>(Kind::BASE)) |
                                         (1u << static_cast<uint32_t>(Kind::EMPTY_ARRAY)) |
                                         (1u << static_cast<uint32_t>(Kind::EMPTY_DICT));
  static constexpr bool holdsWord(Kind kind) {
    const auto bit = static_cast<uint32_t>(kind);
    return bit < 32 && ((WORD_KINDS >> bit) & 1u) != 0;
  }
  // Equality of two values of the same payload kind.
  bool equalPayloads(const ZorvType& other) const;
  static ZorvType withWord(Kind kind, uint32_t word) noexcept;
  // Stores the node as the payload of the kind; a null node throws std::invalid_argument.
  void setPayload(Kind payloadKind, std::shared_ptr<const void>&& payload);
  // Takes the source's content over; this value must hold no payload.
  void takeFrom(ZorvType& source) noexcept {
    content = source.content;
    source.content.payload = nullptr;
    kind = source.kind;
    source.kind = Kind::NONE;
  }
  // Lets go of this value's share of the payload held in the content.
  void releasePayload() noexcept {
    if (content.payload->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) destroyPayload(content.payload);
  }
  static void destroyPayload(Payload* payload) noexcept;
  template <class Node>
  const Node& node() const {
    return *static_cast<const Node*>(content.payload->node.get());
  }
  // This value, or the first alternative reached through nested multi-choices.
  const ZorvType& firstAlternative() const;
  // The first alternative of this multi-choice (one step).
  const ZorvType& firstOfMultiChoice() const;
  bool isBase(uint32_t baseKind) const { return kind == Kind::BASE && content.word == baseKind; }
  // The words of the base types tested inline; ZorvType.cpp checks them against type::Base::Kind.
  static constexpr uint32_t BASE_EXTERNAL = 1;
  static constexpr uint32_t BASE_VOID = 2;
  static constexpr uint32_t BASE_NULL = 3;
  static constexpr uint32_t BASE_BYTE = 6;
  static constexpr uint32_t BASE_UNSIGNED_LONG = 13;
  static constexpr uint32_t BASE_CHAR = 16;
  static constexpr uint32_t BASE_AUTO = 17;
  static constexpr uint32_t BASE_ANY = 18;
  static constexpr uint32_t BASE_CONSTRAINT_ANY = 19;
  static constexpr uint32_t BASE_CONSTRAINT_ENUM = 20;
  static constexpr uint32_t BASE_CONSTRAINT_FUNCTION = 21;
  // As type::Base::isPrimitive() and isAnySizeInteger() of the word.
  static constexpr bool isPrimitiveWord(uint32_t word) { return word >= BASE_VOID && word <= BASE_CHAR; }
  static constexpr bool isAnySizeIntegerWord(uint32_t word) {
    return (word >= BASE_BYTE && word <= BASE_UNSIGNED_LONG) || word == BASE_CHAR;
  }
  // Of a CALLABLE: its return type, followed through nested callables, is external.
  bool returnsExternal() const;
  // Of a STRUCT or CALLABLE without arguments: its declaration has generic parameters.
  bool declaresGenericParams() const;
  // The leading part of the node of a CALLABLE or STRUCT (the payload points at it),
  // of a STRUCT and of an OPTIONAL.
  const type::GenericArgsHead& genericArgsHead() const {
    return *static_cast<const type::GenericArgsHead*>(content.payload->node.get());
  }
  const type::StructHead& structHead() const;
  const type::OptionalHead& optionalHead() const {
    return *static_cast<const type::OptionalHead*>(content.payload->node.get());
  }

  // A value of a kind without payload, made at compile time: the built-in values.
  friend struct detail::BuiltInTypes;
  constexpr ZorvType(Kind kind, uint32_t word) noexcept : content{.word = word}, kind(kind) {}

  Content content{.payload = nullptr};
  Kind kind = Kind::NONE;
};

namespace detail {
// The neutral answers of the accessors inline below, for another kind.
extern const ZorvType::GenericArgListPtr noGenericArgs;
extern const std::shared_ptr<symbol_table::Struct> noStruct;
}  // namespace detail

namespace type {

// The leading parts of the type nodes that ZorvType reads inline, without a call: the
// nodes derive from them (Callable.h, StructObj.h, Optional.h), and the payload of a
// CALLABLE or STRUCT points at its GenericArgsHead, that of an OPTIONAL at its
// OptionalHead.
class GenericArgsHead {
 public:
  // The pointer may be empty.
  const ZorvType::GenericArgListPtr& getGenericArgs() const { return genericArgs; }

 protected:
  GenericArgsHead() noexcept = default;
  explicit GenericArgsHead(ZorvType::GenericArgListPtr&& genericArgs) noexcept : genericArgs(std::move(genericArgs)) {}
  ~GenericArgsHead() = default;

  ZorvType::GenericArgListPtr genericArgs;
};

class StructHead : public GenericArgsHead {
 public:
  const std::shared_ptr<symbol_table::Struct>& getSymbol() const { return symbol; }

 protected:
  StructHead(std::shared_ptr<symbol_table::Struct>&& symbol, ZorvType::GenericArgListPtr&& genericArgs) noexcept
      : GenericArgsHead(std::move(genericArgs)), symbol(std::move(symbol)) {}
  ~StructHead() = default;

  std::shared_ptr<symbol_table::Struct> symbol;
};

class OptionalHead {
 public:
  using Kind = ZorvType::OptionalKind;
  const ZorvType& getBaseType() const { return base; }
  Kind getKind() const { return kind; }

 protected:
  OptionalHead(ZorvType&& base, Kind kind) noexcept : base(std::move(base)), kind(kind) {}
  ~OptionalHead() = default;

  ZorvType base;
  Kind kind;
};

}  // namespace type

inline const type::StructHead& ZorvType::structHead() const {
  return static_cast<const type::StructHead&>(genericArgsHead());
}

inline const ZorvType& ZorvType::getOptionalBaseType() const {
  return kind == Kind::OPTIONAL ? optionalHead().getBaseType() : *this;
}

inline ZorvType::OptionalKind ZorvType::getOptionalKind() const {
  return kind == Kind::OPTIONAL ? optionalHead().getKind() : OptionalKind::NULLABLE;
}

inline const ZorvType::GenericArgListPtr& ZorvType::getGenericArgs() const {
  return kind == Kind::STRUCT || kind == Kind::CALLABLE ? genericArgsHead().getGenericArgs() : detail::noGenericArgs;
}

inline const std::shared_ptr<symbol_table::Struct>& ZorvType::getStructSymbol() const {
  if (kind == Kind::STRUCT) return structHead().getSymbol();
  if (kind == Kind::OPTIONAL) {
    const ZorvType& base = optionalHead().getBaseType();
    if (base.kind == Kind::STRUCT) return base.structHead().getSymbol();
  }
  return detail::noStruct;
}

// "NONE" ... "AMBIGUOUS_INTEGRAL"; "<ERROR>" for a value outside the enumeration.
std::ostream& operator<<(std::ostream& os, ZorvType::Kind kind);

namespace detail {

// The built-in values without payload, in the order of their slots: KIND for a kind
// without payload or word, BASE for a base type.
// clang-format off
#define ZORV_BUILT_IN_TYPES(KIND, BASE) \
  KIND(NONE)                            \
  KIND(ERROR)                           \
  KIND(MODULE)                          \
  KIND(OVERLOAD)                        \
  KIND(LABEL)                           \
  KIND(MIXED_ARRAY)                     \
  KIND(MIXED_DICT)                      \
  BASE(EXTERNAL)                        \
  BASE(VOID)                            \
  BASE(NULL_T)                          \
  BASE(STRING)                          \
  BASE(BOOLEAN)                         \
  BASE(BYTE)                            \
  BASE(SIGNED_BYTE)                     \
  BASE(SHORT)                           \
  BASE(UNSIGNED_SHORT)                  \
  BASE(INT)                             \
  BASE(UNSIGNED_INT)                    \
  BASE(LONG)                            \
  BASE(UNSIGNED_LONG)                   \
  BASE(FLOAT)                           \
  BASE(DOUBLE)                          \
  BASE(CHAR)                            \
  BASE(AUTO)                            \
  BASE(ANY)                             \
  BASE(CONSTRAINT_ANY)
// clang-format on

enum class BuiltInType : uint32_t {
#define ZORV_BUILT_IN_SLOT(NAME) NAME,
  ZORV_BUILT_IN_TYPES(ZORV_BUILT_IN_SLOT, ZORV_BUILT_IN_SLOT)
#undef ZORV_BUILT_IN_SLOT
      COUNT
};

// The built-in values, made at compile time (Types.cpp) and never destroyed: they
// hold no payload, and code run at exit may still read them. Reading one is a load
// from a fixed place, without a guard of first use.
struct BuiltInTypes {
  constexpr BuiltInTypes() noexcept;
  ~BuiltInTypes() {}  // NOLINT: the values are left as they are
  BuiltInTypes(const BuiltInTypes&) = delete;
  BuiltInTypes& operator=(const BuiltInTypes&) = delete;

  union {
    ZorvType values[static_cast<uint32_t>(BuiltInType::COUNT)];
  };
};

extern BuiltInTypes builtInTypes;

}  // namespace detail

// The built-in values; the two callables are built on first use and kept for the
// process's life.
class Types {
 public:
#define ZORV_BUILT_IN_ACCESSOR(NAME)                                                      \
  static const ZorvType& NAME() {                                                         \
    return detail::builtInTypes.values[static_cast<uint32_t>(detail::BuiltInType::NAME)]; \
  }
  ZORV_BUILT_IN_TYPES(ZORV_BUILT_IN_ACCESSOR, ZORV_BUILT_IN_ACCESSOR)
#undef ZORV_BUILT_IN_ACCESSOR
  // void() and string(): no parameters, no variadic parameter, not generic.
  static const ZorvType& VOID_NO_ARG_CB();
  static const ZorvType& STRING_NO_ARG_CB();
};

}  // namespace zorv::compiler

template <>
struct std::hash<zorv::compiler::ZorvType> {
  size_t operator()(const zorv::compiler::ZorvType& t) const noexcept { return t.hashCode(); }
};

// The set of alternatives is compiled once, in TypeContainers.cpp.
extern template class zorv::common::LinkedHashSet<zorv::compiler::ZorvType>;
