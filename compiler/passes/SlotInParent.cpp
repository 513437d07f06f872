#include "compiler/passes/SlotInParent.h"

#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::compiler {

namespace {

using parser::Expression;
using parser::Node;

// Enters the parent only: each child visited is compared with the node and left.
class _SlotFinder final : public parser::VisitorNothingByDefault {
 public:
  explicit _SlotFinder(const Expression* child) : child(child) { trackExprSlots = true; }

#define ZORV_SLOT_FINDER_VISIT(K, ...) \
  void visit(parser::K* node) override { onVisit(node); }
  ZORV_AST_NODE_KINDS(ZORV_SLOT_FINDER_VISIT)
#undef ZORV_SLOT_FINDER_VISIT

  std::unique_ptr<Expression>* found = nullptr;

 private:
  template <class N>
  void onVisit(N* node) {
    if (!inParent) {
      inParent = true;
      visitChildren(node);
    } else if (found == nullptr && static_cast<const Node*>(node) == child && !exprSlots.empty() &&
               exprSlots.back()->get() == child) {
      found = exprSlots.back();
    }
  }

  const Expression* child;
  bool inParent = false;
};

}  // namespace

std::unique_ptr<Expression>* slotInParent(Expression* node) {
  if (node == nullptr || node->parent == nullptr) return nullptr;
  _SlotFinder finder(node);
  node->parent->accept(&finder);
  return finder.found;
}

}  // namespace zorv::compiler
