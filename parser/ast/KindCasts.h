#pragma once

// Tests and casts of syntax-tree nodes by their kind tag instead of run-time type
// information. Every node class has a static classof(const NodeBase*): a concrete
// class compares the kind with its ID, an abstract family (Statement, Declaration,
// Expression, Literal, Parameter, Type) looks the kind up in a table generated from
// the kind list. A cast is then a compare and a static_cast.
//
//   isa<T>(p)      p is non-null and a T (p may also be the node's owning unique_ptr)
//   dyn_cast<T>(p) p as a T, or null when p is null or no T
//   cast<T>(p)     p as a T; p must be a T (or null)
//
// Builds without NDEBUG check every answer against dynamic_cast.

#include <array>
#include <cassert>
#include <cstdint>
#include <memory>

#include "parser/ast/NodeKinds.h"
#include "symbol_table/NodeBase.h"

namespace zorv::parser {

class Node;
class Statement;
class Declaration;
class Expression;
class Literal;
class Parameter;
class Type;

namespace kind_family {

// The abstract families a kind belongs to, as bits; a Declaration is also a
// Statement and a Literal also an Expression.
enum : uint8_t {
  STATEMENT = 1,
  DECLARATION = 2,
  EXPRESSION = 4,
  LITERAL = 8,
  PARAMETER = 16,
  TYPE = 32,
};

// The bits of a kind whose first base is Family.
template <class Family>
inline constexpr uint8_t bitsOf = 0;
template <>
inline constexpr uint8_t bitsOf<Statement> = STATEMENT;
template <>
inline constexpr uint8_t bitsOf<Declaration> = STATEMENT | DECLARATION;
template <>
inline constexpr uint8_t bitsOf<Expression> = EXPRESSION;
template <>
inline constexpr uint8_t bitsOf<Literal> = EXPRESSION | LITERAL;
template <>
inline constexpr uint8_t bitsOf<Parameter> = PARAMETER;
template <>
inline constexpr uint8_t bitsOf<Type> = TYPE;

inline constexpr std::array<uint8_t, ZORV_AST_NODE_KIND_COUNT> TABLE = [] {
  std::array<uint8_t, ZORV_AST_NODE_KIND_COUNT> table{};
#define ZORV_KIND_FAMILY_BITS(K, ID_, BASES, ...) table[ID_] = bitsOf<ZORV_PP_FIRST_IN(BASES)>;
  ZORV_AST_NODE_KINDS(ZORV_KIND_FAMILY_BITS)
#undef ZORV_KIND_FAMILY_BITS
  return table;
}();

// True when the node's kind is in one of the families of bits.
inline bool in(const symbol_table::NodeBase* node, uint8_t bits) {
  return node->kindId < ZORV_AST_NODE_KIND_COUNT && (TABLE[node->kindId] & bits) != 0;
}

}  // namespace kind_family

namespace kind_cast_detail {

// Compares a kind cast's answer with dynamic_cast's.
template <class T, class From>
inline void check([[maybe_unused]] const From* from, [[maybe_unused]] const T* result) {
#ifndef NDEBUG
  assert(result == dynamic_cast<const T*>(from) && "kind cast differs from dynamic_cast");
#endif
}

}  // namespace kind_cast_detail

template <class T, class From>
bool isa(const From* from) {
  const bool result = from != nullptr && T::classof(from);
  kind_cast_detail::check<T>(from, result ? static_cast<const T*>(from) : nullptr);
  return result;
}

template <class T, class From>
bool isa(const std::unique_ptr<From>& from) {
  return isa<T>(from.get());
}

template <class T, class From>
T* dyn_cast(From* from) {
  T* result = from != nullptr && T::classof(from) ? static_cast<T*>(from) : nullptr;
  kind_cast_detail::check<T>(from, result);
  return result;
}

template <class T, class From>
const T* dyn_cast(const From* from) {
  const T* result = from != nullptr && T::classof(from) ? static_cast<const T*>(from) : nullptr;
  kind_cast_detail::check<T>(from, result);
  return result;
}

template <class T, class From>
T* cast(From* from) {
  assert((from == nullptr || T::classof(from)) && "cast to a kind the node does not have");
  T* result = static_cast<T*>(from);
  kind_cast_detail::check<T>(from, result);
  return result;
}

template <class T, class From>
const T* cast(const From* from) {
  assert((from == nullptr || T::classof(from)) && "cast to a kind the node does not have");
  const T* result = static_cast<const T*>(from);
  kind_cast_detail::check<T>(from, result);
  return result;
}

}  // namespace zorv::parser
