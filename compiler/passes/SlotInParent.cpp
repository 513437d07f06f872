#include "compiler/passes/SlotInParent.h"

#include <type_traits>
#include <vector>

#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

using parser::Expression;
using ExprSlot = std::unique_ptr<Expression>;

// Compares the walked fields of the parent, in the walk's order, with the child:
// only an expression slot (alone or in a list) can hold it. Every other field
// (statements, types, parameters, links, structure parts) is passed over.
template <class T>
void scan(std::unique_ptr<T>& slot, const Expression* child, ExprSlot*& found) {
  if constexpr (std::is_same_v<T, Expression>) {
    if (found == nullptr && slot.get() == child) found = &slot;
  }
}

template <class T>
void scan(std::vector<std::unique_ptr<T>>& list, const Expression* child, ExprSlot*& found) {
  if constexpr (std::is_same_v<T, Expression>) {
    for (auto& slot : list) {
      if (found == nullptr && slot.get() == child) found = &slot;
    }
  }
}

template <class T>
void scan(std::unique_ptr<std::vector<std::unique_ptr<T>>>& list, const Expression* child, ExprSlot*& found) {
  if (list) scan(*list, child, found);
}

template <class T>
void scan(T* /*link or structure part*/, const Expression* /*child*/, ExprSlot*& /*found*/) {}

}  // namespace

std::unique_ptr<Expression>* slotInParent(Expression* node) {
  if (node == nullptr || node->parent == nullptr) return nullptr;
  parser::Node* parent = node->parent;
  ExprSlot* found = nullptr;
#define ZORV_SCAN_FIELD(field) scan(owner->field, node, found);
#define ZORV_SCAN_KIND(K, ID_, BASES, COPIED, LINKED, WALKED)       \
  case parser::K::ID: {                                             \
    [[maybe_unused]] auto* owner = static_cast<parser::K*>(parent); \
    ZORV_PP_FOR_EACH_IN(ZORV_SCAN_FIELD, WALKED)                    \
    break;                                                          \
  }
  switch (parent->kindId) {
    ZORV_AST_NODE_KINDS(ZORV_SCAN_KIND)
    default:
      break;
  }
#undef ZORV_SCAN_KIND
#undef ZORV_SCAN_FIELD
  return found;
}

}  // namespace zorv::compiler
