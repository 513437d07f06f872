#pragma once

// Small steps over the syntax tree shared by the AstUtils query files.

#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::tree_steps {

// The node as T when its kind is T's; else null.
template <class T>
T* as(parser::Node* node) {
  return node != nullptr && node->kindId == T::ID ? static_cast<T*>(node) : nullptr;
}

template <class T>
const T* as(const parser::Node* node) {
  return node != nullptr && node->kindId == T::ID ? static_cast<const T*>(node) : nullptr;
}

template <class T>
bool is(const parser::Node* node) {
  return node != nullptr && node->kindId == T::ID;
}

// The first ancestor that is no StatementModifier; null when the root is passed.
inline parser::Node* firstNonModifierAncestor(const parser::Node* node) {
  parser::Node* p = node != nullptr ? node->parent : nullptr;
  while (p != nullptr && p->kindId == parser::StatementModifier::ID) p = p->parent;
  return p;
}

// The nearest ancestor of kind T, searched from the parent; null when none.
template <class T>
T* nearestAncestor(const parser::Node* node) {
  for (parser::Node* p = node != nullptr ? node->parent : nullptr; p != nullptr; p = p->parent) {
    if (p->kindId == T::ID) return static_cast<T*>(p);
  }
  return nullptr;
}

// The nearest ancestor that is a parser::Declaration, searched from the parent.
inline parser::Node* nearestDeclaration(const parser::Node* node) {
  for (parser::Node* p = node != nullptr ? node->parent : nullptr; p != nullptr; p = p->parent) {
    if (dynamic_cast<parser::Declaration*>(p) != nullptr) return p;
  }
  return nullptr;
}

// The declaring node of a symbol; null for a null symbol or one without node.
inline parser::Node* nodeOf(const symbol_table::Symbol* symbol) {
  return symbol != nullptr ? dynamic_cast<parser::Node*>(symbol->node) : nullptr;
}

// The declaring node of a symbol when its kind tag is one of Kinds'; else null. The
// tag is read first, so the costly cast runs only for nodes of those kinds.
template <class... Kinds>
parser::Node* nodeOfKind(const symbol_table::Symbol* symbol) {
  const symbol_table::NodeBase* base = symbol != nullptr ? symbol->node : nullptr;
  if (base == nullptr || ((base->kindId != Kinds::ID) && ...)) return nullptr;
  return dynamic_cast<parser::Node*>(symbol->node);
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
  return declaration != nullptr ? as<parser::VariableStatement>(declaration->parent) : nullptr;
}

}  // namespace zorv::compiler::tree_steps
