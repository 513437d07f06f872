/*
 * Identifies a generic parameter by its symbol object and its unmapped flag.
 */
#include "compiler/types/GenericParameter.h"

#include <stdexcept>
#include <utility>

#include "common/InternalError.h"
#include "common/TypeNames.h"
#include "compiler/types/TypeHash.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::type {

GenericParameter::GenericParameter(std::shared_ptr<symbol_table::Symbol> symbol, Type type)
    : symbol(std::move(symbol)), unmapped(type == Type::UNMAPPED) {
  // Tests the member, as the parameter has been moved from.
  if (!this->symbol) common::internalError("GenericParameter: empty symbol");
}

bool GenericParameter::operator==(const GenericParameter& other) const {
  return symbol == other.symbol && unmapped == other.unmapped;
}

uint32_t GenericParameter::hashCode() const {
  uint32_t seed = HASH_SEED;
  // The address matches the pointer comparison in operator==: two symbol objects with the same
  // name are different parameters, so the name would be the wrong key.
  common::hashCombine(&seed, hashOfAddress(symbol.get()));
  common::hashCombine(&seed, unmapped ? 1 : 0);
  return seed;
}

const std::string& GenericParameter::toString() const { return symbol->fqn; }

}  // namespace zorv::compiler::type
