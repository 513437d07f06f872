/*
 * Represents a class or interface type by its symbol and an optional list of generic arguments.
 * Equality, hash and text all keep an absent list apart from a present one. The hash is cached, so
 * the symbol and the arguments must not change once it has been read.
 */
#include "compiler/types/StructObj.h"

#include <stdexcept>
#include <utility>

#include "common/InternalError.h"
#include "common/StringUtils.h"
#include "common/TypeNames.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/TypeHash.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::type {

StructObj::StructObj(std::shared_ptr<symbol_table::Struct> symbol) : StructObj(std::move(symbol), nullptr) {}

StructObj::StructObj(std::shared_ptr<symbol_table::Struct> symbol, GenericArgListPtr genericArgs)
    : StructHead(std::move(symbol), std::move(genericArgs)) {
  if (!this->symbol) common::internalError("StructObj: empty symbol");
}

const std::string& StructObj::getFqn() const { return symbol->fqn; }

// The question is turned round: the other's symbol is asked whether it descends from this one.
bool StructObj::isBaseOf(const StructObj& other) const { return other.symbol->isChildOf(symbol.get()); }

bool StructObj::isGeneric() const {
  // A present list, even an empty one, makes the type count as instantiated.
  return genericArgs == nullptr && tree_steps::genericParameterBlock(symbol.get()) != nullptr;
}

bool StructObj::operator==(const StructObj& other) const {
  if (symbol != other.symbol) return false;
  // Covers a shared list and two absent ones, so from here on at most one list is absent.
  if (genericArgs == other.genericArgs) return true;
  if (hash.differs(other.hash)) return false;
  if (!genericArgs || !other.genericArgs) return false;
  // The element by element comparison comes last, as nested arguments can make it deep.
  return *genericArgs == *other.genericArgs;
}

uint32_t StructObj::calcHashCode() const {
  uint32_t seed = HASH_SEED;
  common::hashCombine(&seed, hashOfAddress(symbol.get()));
  if (genericArgs) {
    // Hashing the size lets an empty list add something to the seed, where an absent one adds
    // nothing.
    common::hashCombine(&seed, static_cast<uint32_t>(genericArgs->size()));
    for (const auto& arg : *genericArgs) common::hashCombine(&seed, arg.hashCode());
  }
  return hashOfKindAndPayload(static_cast<uint32_t>(ZorvType::Kind::STRUCT), seed);
}

std::string StructObj::toString() const {
  if (!genericArgs) return symbol->fqn;
  return symbol->fqn + "<" +
         common::join(genericArgs->begin(), genericArgs->end(), ",",
                      [](const GenericArgType& arg) { return arg.toString(); }) +
         ">";
}

}  // namespace zorv::compiler::type
