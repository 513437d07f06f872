#pragma once

// Shared by the accessor functions of the annotation record families: readers
// never create a record, writers create it with all defaults at the first write.

#include "parser/ast/Node.h"

namespace zorv::compiler::records {

// The node's record of family T; null when it has none or its key holds another class.
template <class T>
const T* find(const parser::Node* node) {
  return node->getAnnotation<T>();
}

// The node's record of family T, created with all defaults when absent.
template <class T>
T* findOrMake(parser::Node* node) {
  T* record = node->getAnnotation<T>();
  return record ? record : node->makeAnnotation<T>();
}

}  // namespace zorv::compiler::records
