/*
 * Ties an enumeration symbol to its underlying type and prints as the symbol's name.
 */
#include "compiler/types/EnumObj.h"

#include <stdexcept>
#include <utility>

#include "common/InternalError.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::type {

EnumObj::EnumObj(std::shared_ptr<symbol_table::Enum> symbol, ZorvType underlyingType)
    : symbol(std::move(symbol)), underlyingType(std::make_shared<ZorvType>(std::move(underlyingType))) {
  // The parameter of the same name is already moved from, so the member is tested.
  if (!this->symbol) common::internalError("EnumObj: empty symbol");
}

const std::string& EnumObj::toString() const { return symbol->fqn; }

}  // namespace zorv::compiler::type
