#include "compiler/types/StructObj.h"

#include <stdexcept>
#include <utility>

#include "common/StringUtils.h"
#include "common/TypeNames.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TypeHash.h"
#include "parser/ast/DeclarationNodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::type {

namespace {

// Whether the symbol's class, interface or function declaration has a
// generic-parameter list (an empty one counts).
bool declaresGenericParams(const symbol_table::Symbol& symbol) {
  const auto* node = dynamic_cast<const parser::Node*>(symbol.node);
  if (node == nullptr) return false;
  switch (node->kindId) {
    case parser::ClassDeclaration::ID:
    case parser::InterfaceDeclaration::ID:
      return node->asStructure()->genericParams != nullptr;
    case parser::FunctionDeclaration::ID:
      return static_cast<const parser::FunctionDeclaration*>(node)->genericParams != nullptr;
    default:
      return false;
  }
}

}  // namespace

StructObj::StructObj(std::shared_ptr<symbol_table::Struct> symbol) : StructObj(std::move(symbol), nullptr) {}

StructObj::StructObj(std::shared_ptr<symbol_table::Struct> symbol, GenericArgListPtr genericArgs)
    : symbol(std::move(symbol)), genericArgs(std::move(genericArgs)) {
  if (!this->symbol) throw std::invalid_argument("StructObj: empty symbol");
}

const std::string& StructObj::getFqn() const { return symbol->fqn; }

bool StructObj::isBaseOf(const StructObj& other) const { return other.symbol->isChildOf(symbol.get()); }

bool StructObj::isGeneric() const { return genericArgs == nullptr && declaresGenericParams(*symbol); }

bool StructObj::operator==(const StructObj& other) const {
  if (symbol != other.symbol) return false;
  if (genericArgs == other.genericArgs) return true;
  if (!genericArgs || !other.genericArgs) return false;
  return *genericArgs == *other.genericArgs;
}

uint32_t StructObj::hashCode() const {
  uint32_t seed = HASH_SEED;
  common::hashCombine(&seed, hashOfAddress(symbol.get()));
  if (genericArgs) {
    common::hashCombine(&seed, static_cast<uint32_t>(genericArgs->size()));
    for (const auto& arg : *genericArgs) common::hashCombine(&seed, arg.hashCode());
  }
  return seed;
}

std::string StructObj::toString() const {
  if (!genericArgs) return symbol->fqn;
  return symbol->fqn + "<" +
         common::join(genericArgs->begin(), genericArgs->end(), ",",
                      [](const GenericArgType& arg) { return arg.toString(); }) +
         ">";
}

}  // namespace zorv::compiler::type
