#pragma once

// The node utilities that consult the symbol tables: signatures under the
// qualified names their scopes hold, and the symbols of dotted member names.

#include <cstdint>
#include <memory>
#include <string>

#include "common/EnumBitSet.h"
#include "parser/ast/ExpressionNodes.h"

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::parser {

class ConstructorDeclaration;
class FunctionDeclaration;
class IdentifierType;

namespace nodeutils::lookups {

enum class MemLookupOpt : uint32_t {
  // Search a module like a class, through lookupMemberedProperty.
  LOOKUP_MODULE_AS_MEMBERED = 0,
};
using MemLookupOpts = common::EnumBitSet<MemLookupOpt>;

// Signatures, "<return type> <name>(<type> <param>, ...)": a declared function or
// constructor is named by the qualified name of its symbol, else by its own name.
std::string funcSignatureAsString(const FunctionDeclaration* f);
std::string funcSignatureAsString(const FunctionExpression* f);
std::string funcSignatureAsString(const ConstructorDeclaration* c);

// Whether the name is followed by a member path, that is whether its dotted name
// adds to the name: a non-computed access through an identifier for an
// identifier, a membered type (past generic instantiations) for a type name.
bool hasMemberPath(const Named* n);
inline bool hasMemberPath(const Identifier* id) {
  const Node* p = id->parent;
  if (p == nullptr || !isa<MemberExpression>(p)) return false;
  const auto* member = static_cast<const MemberExpression*>(p);
  return !member->computed && member->property && isa<Identifier>(member->property);
}
bool hasMemberPath(const IdentifierType* type);

// Symbol lookups of dotted names.
std::shared_ptr<symbol_table::Symbol> foundLastProperty(const Named* n, const std::shared_ptr<symbol_table::Symbol>& s,
                                                        MemLookupOpts options);
std::shared_ptr<symbol_table::Symbol> foundLastProperty(const Named* n, MemLookupOpts options);
bool canFoundAllMembers(Named* n, const std::shared_ptr<symbol_table::Symbol>& s, MemLookupOpts options);

}  // namespace nodeutils::lookups

namespace Utils {
using namespace nodeutils::lookups;
}  // namespace Utils

}  // namespace zorv::parser
