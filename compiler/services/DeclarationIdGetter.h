#pragma once

// From a declaration to the identifier that names it, and from such a name
// identifier back to the symbol of its declaration.

#include <memory>

namespace zorv::parser {
class Node;
class Identifier;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class DeclarationIdGetter {
 public:
  DeclarationIdGetter() = delete;

  // The name identifier of a parameter, generic parameter, label, enumeration,
  // enumerator, interface, class, module, function, declarator or function
  // expression; null for any other node, an unnamed function expression and null.
  static parser::Identifier* get(parser::Node* node);
};

class SymbolOfDeclIdGetter {
 public:
  // The symbol of the declaration that is the identifier's parent (the linked
  // function of a link); empty when the parent declares nothing, or there is no parent.
  std::shared_ptr<symbol_table::Symbol> getSymbol(parser::Identifier* identifier) const;
};

}  // namespace zorv::compiler
