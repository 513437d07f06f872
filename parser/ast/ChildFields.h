#pragma once

// Copying and parent linking of child fields by their declared type; used by the
// code generated from the kind table. Private to the syntax-tree sources.

#include <concepts>
#include <memory>
#include <vector>

#include "parser/ast/Node.h"

namespace zorv::parser::detail {

template <class T>
concept NodeClass = std::derived_from<T, Node>;

// A clone of the node converted to the field's declared class, or null.
template <NodeClass T>
std::unique_ptr<T> cloneAs(const std::unique_ptr<T>& source) {
  if (!source) return nullptr;
  return std::unique_ptr<T>(static_cast<T*>(source->clone().release()));
}

template <NodeClass T>
void copyField(std::unique_ptr<T>& target, const std::unique_ptr<T>& source) {
  target = cloneAs(source);
}

// Same length and order, null entries kept in place.
template <NodeClass T>
void copyField(std::vector<std::unique_ptr<T>>& target, const std::vector<std::unique_ptr<T>>& source) {
  target.clear();
  target.reserve(source.size());
  for (const auto& entry : source) target.push_back(cloneAs(entry));
}

// An absent optional list stays absent.
template <NodeClass T>
void copyField(std::unique_ptr<std::vector<std::unique_ptr<T>>>& target,
               const std::unique_ptr<std::vector<std::unique_ptr<T>>>& source) {
  if (!source) {
    target.reset();
    return;
  }
  target = std::make_unique<std::vector<std::unique_ptr<T>>>();
  copyField(*target, *source);
}

inline void copyField(std::unique_ptr<std::vector<uint32_t>>& target,
                      const std::unique_ptr<std::vector<uint32_t>>& source) {
  target = source ? std::make_unique<std::vector<uint32_t>>(*source) : nullptr;
}

// Plain values, texts, non-owning links and shared pointers are copied as they are.
template <class T>
void copyField(T& target, const T& source) {
  target = source;
}

template <NodeClass T>
void linkField(Node* parent, const std::unique_ptr<T>& child) {
  if (child) child->parent = parent;
}

template <NodeClass T>
void linkField(Node* parent, const std::vector<std::unique_ptr<T>>& children) {
  for (const auto& child : children)
    if (child) child->parent = parent;
}

template <NodeClass T>
void linkField(Node* parent, const std::unique_ptr<std::vector<std::unique_ptr<T>>>& children) {
  if (children) linkField(parent, *children);
}

}  // namespace zorv::parser::detail
