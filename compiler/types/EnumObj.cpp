#include "compiler/types/EnumObj.h"

#include <stdexcept>
#include <utility>

#include "compiler/types/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::type {

EnumObj::EnumObj(std::shared_ptr<symbol_table::Enum> symbol)
    : symbol(std::move(symbol)) {
  if (!this->symbol) throw std::invalid_argument("EnumObj: empty symbol");
  // The type of the declaration's underlying-type annotation; NONE for a symbol
  // without its declaration.
  auto* declaration = parser::dyn_cast<parser::EnumDeclaration>(this->symbol->node);
  underlyingType = std::make_shared<ZorvType>(
      declaration != nullptr && declaration->underlyingType
          ? TypeCreator::createFromTypeAnnotation(declaration->underlyingType.get())
          : ZorvType());
}

const std::string& EnumObj::toString() const { return symbol->fqn; }

}  // namespace zorv::compiler::type
