/*
 * A builder gathers the parts of a callable type and hands them over to an object that then
 * answers arity, equality, hash and text queries. Parameter and generic lists sit behind shared
 * pointers, so copying a callable through the builder shares them. One parameter may be variadic:
 * arity checks relax around it, and getParamTypes repeats its type to fit a call.
 */
#include "compiler/types/Callable.h"

#include <limits>
#include <utility>

#include "common/StringUtils.h"
#include "common/TypeNames.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TypeHash.h"

namespace zorv::compiler::type {

// ---- Builder ----

Callable::Builder& Callable::Builder::setReturnType(ZorvType type) {
  returnType = std::move(type);
  return *this;
}

Callable::Builder& Callable::Builder::setParamTypes(TypeListPtr types) {
  paramTypes = std::move(types);
  return *this;
}

Callable::Builder& Callable::Builder::setParamNames(std::vector<std::string> names) {
  paramNames = std::move(names);
  return *this;
}

Callable::Builder& Callable::Builder::setVariadicParamIndx(int index) {
  variadicParamIndx = index;
  return *this;
}

Callable::Builder& Callable::Builder::setGenericParams(TypeListPtr params) {
  genericParams = std::move(params);
  return *this;
}

Callable::Builder& Callable::Builder::setGenericArgs(GenericArgListPtr args) {
  genericArgs = std::move(args);
  return *this;
}

// Setters called after this replace single parts, which gives a changed copy of an existing
// callable. The cached hash is not taken over, since those parts may still change.
Callable::Builder& Callable::Builder::copyFrom(const Callable& callable) {
  returnType = callable.returnType;
  paramTypes = callable.paramTypes;
  paramNames = callable.paramNames;
  variadicParamIndx = callable.variadicParamIndx;
  genericParams = callable.genericParams;
  genericArgs = callable.genericArgs;
  return *this;
}

// The constructor moves the lists, names and return type out of the builder, so fill it again
// before another build.
std::shared_ptr<Callable> Callable::Builder::build() { return std::make_shared<Callable>(*this); }

// ---- Callable ----

Callable::Callable(Builder& builder)
    : GenericArgsHead(std::move(builder.genericArgs)),
      returnType(std::move(builder.returnType)),
      paramTypes(std::move(builder.paramTypes)),
      paramNames(std::move(builder.paramNames)),
      variadicParamIndx(builder.variadicParamIndx),
      genericParams(std::move(builder.genericParams)) {
  // Hashing, printing and expansion dereference the list unchecked, so a callable without
  // parameters holds an empty list, not null.
  if (!paramTypes) paramTypes = std::make_shared<const ZorvType::TypeList>();
}

// The source's parameter list becomes null, so assign to it before using it again.
Callable::Callable(Callable&& other) noexcept
    : GenericArgsHead(std::move(other.genericArgs)),
      returnType(std::move(other.returnType)),
      paramTypes(std::move(other.paramTypes)),
      paramNames(std::move(other.paramNames)),
      variadicParamIndx(other.variadicParamIndx),
      genericParams(std::move(other.genericParams)) {
  hash.takeFrom(other.hash);
}

Callable& Callable::operator=(Callable&& other) noexcept {
  if (this != &other) {
    returnType = std::move(other.returnType);
    paramTypes = std::move(other.paramTypes);
    paramNames = std::move(other.paramNames);
    variadicParamIndx = other.variadicParamIndx;
    genericParams = std::move(other.genericParams);
    genericArgs = std::move(other.genericArgs);
    hash.takeFrom(other.hash);
  }
  return *this;
}

Callable::~Callable() = default;

std::pair<uint32_t, uint32_t> Callable::getMinMaxArity() const {
  const auto count = getFormalParamsNumber();
  // A variadic parameter may take no arguments: with 3 formal parameters the range is 2 to the
  // uint32_t maximum, otherwise exactly 3 to 3.
  if (validVariadicIndx() == -1) return {count, count};
  return {count - 1, std::numeric_limits<uint32_t>::max()};
}

bool Callable::matchArity(uint32_t count) const {
  const auto [min, max] = getMinMaxArity();
  return min <= count && count <= max;
}

Callable::TypeListPtr Callable::getParamTypes(int count) const {
  if (declaredParamTypesFor(count) != nullptr) return paramTypes;
  const int variadic = validVariadicIndx();
  const auto declared = static_cast<int64_t>(paramTypes->size());
  const auto& params = *paramTypes;
  auto expanded = std::make_shared<ZorvType::TypeList>();
  expanded->reserve(static_cast<size_t>(count));
  expanded->insert(expanded->end(), params.begin(), params.begin() + variadic);
  // The variadic type fills whatever the other parameters leave. For (A, ...B, C) and a count of
  // 5, that is 5 - (3 - 1) = 3 copies, giving A, B, B, B, C; a count of 2 gives A, C. The count
  // must not be below the declared number less one.
  expanded->insert(expanded->end(), static_cast<size_t>(count - (declared - 1)), params[variadic]);
  expanded->insert(expanded->end(), params.begin() + variadic + 1, params.end());
  return expanded;
}

// Once arguments are bound the callable no longer counts as generic, though it may keep its
// parameter list.
bool Callable::isGeneric() const { return genericParams != nullptr && genericArgs == nullptr; }

namespace {

// Both absent, the same list, or equal lengths with equal entries.
template <class ListPtr>
bool equalLists(const ListPtr& a, const ListPtr& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

}  // namespace

bool Callable::operator==(const Callable& other) const {
  if (this == &other) return true;
  if (hash.differs(other.hash)) return false;
  // Parameter names are left out here and in calcHashCode, so callables that differ only in names
  // are equal. An absent generic list differs from an empty one.
  return returnType == other.returnType && equalLists(paramTypes, other.paramTypes) &&
         variadicParamIndx == other.variadicParamIndx && equalLists(genericParams, other.genericParams) &&
         equalLists(genericArgs, other.genericArgs);
}

uint32_t Callable::calcHashCode() const {
  uint32_t seed = HASH_SEED;
  common::hashCombine(&seed, returnType.hashCode());
  // Each list's length goes in before its entries, which marks where one list ends and the next
  // part begins. Absent generic lists add nothing.
  common::hashCombine(&seed, static_cast<uint32_t>(paramTypes->size()));
  for (const auto& param : *paramTypes) common::hashCombine(&seed, param.hashCode());
  common::hashCombine(&seed, static_cast<uint32_t>(variadicParamIndx));
  if (genericParams) {
    common::hashCombine(&seed, static_cast<uint32_t>(genericParams->size()));
    for (const auto& param : *genericParams) common::hashCombine(&seed, param.hashCode());
  }
  if (genericArgs) {
    common::hashCombine(&seed, static_cast<uint32_t>(genericArgs->size()));
    for (const auto& arg : *genericArgs) common::hashCombine(&seed, arg.hashCode());
  }
  return hashOfKindAndPayload(static_cast<uint32_t>(ZorvType::Kind::CALLABLE), seed);
}

std::string Callable::toString() const {
  // An external return type prints as the function keyword. Bound generic arguments take
  // precedence over generic parameters. A void callable with an int named a and a variadic string
  // named rest reads "void(int a, ...string rest)".
  std::string text = returnType.isExternal() ? common::type::FUNCTION_KEYWORD : returnType.toString();
  if (genericArgs) {
    text += "<" +
            common::join(genericArgs->begin(), genericArgs->end(), ",",
                         [](const GenericArgType& arg) { return arg.toString(); }) +
            ">";
  } else if (genericParams) {
    text += "<" +
            common::join(genericParams->begin(), genericParams->end(), ",",
                         [](const ZorvType& param) { return param.toString(); }) +
            ">";
  }
  text += "(";
  for (size_t i = 0; i < paramTypes->size(); ++i) {
    if (i > 0) text += ", ";
    // A negative index matches no position, so no parameter gets the dots.
    if (static_cast<int64_t>(i) == variadicParamIndx) text += "...";
    text += (*paramTypes)[i].toString();
    // A missing name counts as empty.
    if (i < paramNames.size() && !paramNames[i].empty()) text += " " + paramNames[i];
  }
  return text + ")";
}

}  // namespace zorv::compiler::type
