#pragma once

// Small steps over the syntax tree shared by the AstUtils query files and the type values.

#include <memory>
#include <vector>

#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::tree_steps {

// The first ancestor that is no StatementModifier; null when the root is passed.
inline parser::Node* firstNonModifierAncestor(const parser::Node* node) {
  parser::Node* p = node != nullptr ? node->parent : nullptr;
  while (parser::isa<parser::StatementModifier>(p)) p = p->parent;
  return p;
}

// Whether the node stands in a class body, under any statement modifiers: a variable
// statement there declares class fields.
inline bool standsInClassBody(const parser::Node* node) {
  return node != nullptr && parser::isa<parser::ClassDeclaration>(firstNonModifierAncestor(node));
}

// The nearest ancestor of kind T, searched from the parent; null when none.
template <class T>
T* nearestAncestor(const parser::Node* node) {
  for (parser::Node* p = node != nullptr ? node->parent : nullptr; p != nullptr; p = p->parent) {
    if (isa<T>(p)) return static_cast<T*>(p);
  }
  return nullptr;
}

// The nearest ancestor that is a parser::Declaration, searched from the parent.
inline parser::Node* nearestDeclaration(const parser::Node* node) {
  for (parser::Node* p = node != nullptr ? node->parent : nullptr; p != nullptr; p = p->parent) {
    if (parser::isa<parser::Declaration>(p)) return p;
  }
  return nullptr;
}

// The declaring node of a symbol; null for a null symbol or one without node.
inline parser::Node* nodeOf(const symbol_table::Symbol* symbol) {
  return symbol != nullptr ? parser::dyn_cast<parser::Node>(symbol->node) : nullptr;
}

// The declaring node of a symbol when its kind is one of Kinds; else null.
template <class... Kinds>
parser::Node* nodeOfKind(const symbol_table::Symbol* symbol) {
  symbol_table::NodeBase* base = symbol != nullptr ? symbol->node : nullptr;
  if (base == nullptr || (!Kinds::classof(base) && ...)) return nullptr;
  return parser::cast<parser::Node>(base);
}

// The declaring node of a symbol as T when it is one; else null.
template <class T>
T* nodeAs(const symbol_table::Symbol* symbol) {
  return symbol != nullptr ? parser::dyn_cast<T>(symbol->node) : nullptr;
}

// The generic parameters declared by a class, interface or function symbol;
// null for any other symbol and for a declaration without them.
inline std::vector<std::unique_ptr<parser::GenericParameter>>* genericParameterBlock(
    const symbol_table::Symbol* symbol) {
  parser::Node* node =
      nodeOfKind<parser::InterfaceDeclaration, parser::ClassDeclaration, parser::FunctionDeclaration>(symbol);
  if (node == nullptr) return nullptr;
  switch (node->kindId) {
    case parser::InterfaceDeclaration::ID:
    case parser::ClassDeclaration::ID:
      return node->asStructure()->genericParams.get();
    case parser::FunctionDeclaration::ID:
      return static_cast<parser::FunctionDeclaration*>(node)->genericParams.get();
    default:
      return nullptr;
  }
}

// The first function of an overload set, any other symbol itself.
inline symbol_table::Symbol* firstIfOverload(symbol_table::Symbol* symbol) {
  if (symbol == nullptr || symbol->kind != symbol_table::Symbol::Kind::OVERLOAD) return symbol;
  const auto& funcs = symbol->getAllOverloadedFuncs();
  return funcs.empty() ? nullptr : funcs.begin()->get();
}

// The VariableStatement holding a declarator; null when it stands elsewhere.
inline parser::VariableStatement* statementOfDeclarator(const parser::VariableDeclarator* declarator) {
  const parser::Node* declaration = declarator != nullptr ? declarator->parent : nullptr;
  return declaration != nullptr ? parser::dyn_cast<parser::VariableStatement>(declaration->parent) : nullptr;
}

}  // namespace zorv::compiler::tree_steps
