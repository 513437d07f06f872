// The symbols of declarations, and the class that encloses a member.

#include "compiler/services/AstUtilsNodeSymbols.h"

#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::astutils::node_symbols {

using namespace zorv::parser;
using symbol_table::Symbol;

namespace {

// The node's symbol when it is of the kind; a symbol of another kind (or none)
// gives empty, so the unchecked conversions below never see a wrong class.
std::shared_ptr<Symbol> symbolOfKind(const Symboled* node, Symbol::Kind kind) {
  // A null node is treated like a node without a symbol. The conditional produces a temporary
  // shared pointer, which the const reference keeps alive until the return.
  const auto& symbol = node != nullptr ? node->symbol : nullptr;
  return symbol && symbol->kind == kind ? symbol : nullptr;
}

}  // namespace

template <class T>
std::tuple<ClassDeclaration*, std::shared_ptr<symbol_table::Class>> getParentClassNodeAndSymbol(T* node) {
  // The search starts at the parent and stops at the nearest class, so a member of a nested class
  // gets the inner one. The declaration may come back with an empty symbol if none of kind CLASS
  // is attached.
  for (Node* ancestor = node != nullptr ? node->parent : nullptr; ancestor != nullptr; ancestor = ancestor->parent) {
    if (isa<ClassDeclaration>(ancestor)) {
      auto* declaration = static_cast<ClassDeclaration*>(ancestor);
      return {declaration, getSymbolOfNode(declaration)};
    }
  }
  return {nullptr, nullptr};
}

// The template's body is in this source file, so other files can link only against the node types
// instantiated here. A new node type needs its own line.
template std::tuple<ClassDeclaration*, std::shared_ptr<symbol_table::Class>> getParentClassNodeAndSymbol(
    FunctionDeclaration* node);
template std::tuple<ClassDeclaration*, std::shared_ptr<symbol_table::Class>> getParentClassNodeAndSymbol(
    ConstructorDeclaration* node);

std::shared_ptr<symbol_table::Class> getSymbolOfNode(const ClassDeclaration* node) {
  // classSymbolOf does the null and kind checks, which must pass before the shared conversion.
  return classSymbolOf(node) != nullptr ? static_cast<const Symboled*>(node)->symbol->asClassShared() : nullptr;
}

// The raw pointer does not own the symbol; use getSymbolOfNode where the symbol must outlive the
// node's reference to it.
symbol_table::Class* classSymbolOf(const ClassDeclaration* node) {
  Symbol* symbol = node != nullptr ? static_cast<const Symboled*>(node)->symbol.get() : nullptr;
  return symbol != nullptr && symbol->kind == Symbol::Kind::CLASS ? symbol->asClass() : nullptr;
}

std::shared_ptr<symbol_table::Interface> getSymbolOfNode(const InterfaceDeclaration* node) {
  const auto symbol = symbolOfKind(node, Symbol::Kind::INTERFACE);
  return symbol ? symbol->asInterfaceShared() : nullptr;
}

std::shared_ptr<symbol_table::Enum> getSymbolOfNode(const EnumDeclaration* node) {
  const auto symbol = symbolOfKind(node, Symbol::Kind::ENUM);
  return symbol ? symbol->asEnumShared() : nullptr;
}

// Unlike the overloads for classes, interfaces and enumerations, this one does not filter by kind.
std::shared_ptr<Symbol> getSymbolOfNode(const Symboled* node) { return node ? node->symbol : nullptr; }

std::shared_ptr<Symbol> getSymbolOfNode(const FormalParameter* node) { return node ? node->symbol : nullptr; }

std::shared_ptr<Symbol> getSymbolOfNode(const Parameter* node) {
  // If no formal parameter is found, the null pointer reaches the overload above, which returns an
  // empty symbol.
  return getSymbolOfNode(nodeutils::getFormalParameter(node));
}

}  // namespace zorv::compiler::astutils::node_symbols
