#include "parser/ast/Visitor.h"

#include <type_traits>

#include "parser/ast/Nodes.h"

namespace zorv::parser {

namespace {

// How a child is reached follows from its declared type: an Expression or Statement
// slot through visitNode (tracked), a Type or Parameter through accept, a concrete
// class directly through the visit operation of that class.
template <class T>
void walkChild(Visitor& visitor, std::unique_ptr<T>& child) {
  if constexpr (std::is_same_v<T, Expression> || std::is_same_v<T, Statement>) {
    visitor.visitNode(child);
  } else if constexpr (std::is_same_v<T, Type>) {
    if (child && !visitor.passOverTypes) child->accept(&visitor);
  } else if constexpr (std::is_same_v<T, Parameter>) {
    if (child) child->accept(&visitor);
  } else {
    static_assert(!std::is_abstract_v<T>, "a child of a family class must be reached through a slot or accept");
    if (child) visitor.visit(child.get());
  }
}

// The length is taken once; each element is read afresh at its turn, so a visit may
// replace the element it is visiting or let the storage move.
template <class T>
void walkChild(Visitor& visitor, std::vector<std::unique_ptr<T>>& list) {
  // A list of types is passed over whole, not entry by entry.
  if constexpr (std::is_same_v<T, Type>) {
    if (visitor.passOverTypes) return;
  }
  const size_t length = list.size();
  for (size_t i = 0; i < length && i < list.size(); ++i) walkChild(visitor, list[i]);
}

template <class T>
void walkChild(Visitor& visitor, std::unique_ptr<std::vector<std::unique_ptr<T>>>& list) {
  if (list) walkChild(visitor, *list);
}

// The target of a function declaration link, which it does not own.
void walkChild(Visitor& visitor, FunctionDeclaration* target) {
  if (target) target->accept(&visitor);
}

void walkChild(Visitor& visitor, Structure* structure) {
  if (structure) visitor.visitChildren(structure);
}

// Growing a slot stack is rare. Out of line, and with the push known to have
// room afterwards, it leaves the tracked visits without the register saves its
// code would need.
template <class T>
[[gnu::noinline]] void grow(std::vector<T*>& stack) {
  stack.reserve(stack.capacity() < 16 ? 16 : stack.capacity() * 2);
}

template <class T>
void push(std::vector<T*>& stack, T* slot) {
  if (stack.size() == stack.capacity()) grow(stack);
  if (stack.size() == stack.capacity()) __builtin_unreachable();
  stack.push_back(slot);
}

}  // namespace

Visitor::~Visitor() = default;

// A visit may turn tracking off, so the slot is popped only while it is on.
void Visitor::visitTrackedSlot(std::unique_ptr<Expression>& slot) {
  push(exprSlots, &slot);
  if (slot) slot->accept(this);
  if (trackExprSlots) exprSlots.pop_back();
}

void Visitor::visitTrackedSlot(std::unique_ptr<Statement>& slot) {
  push(stmtSlots, &slot);
  if (slot) slot->accept(this);
  if (trackStmtSlots) stmtSlots.pop_back();
}

#define ZORV_WALK_CHILD(field) walkChild(*this, node->field);
#define ZORV_DEFINE_VISIT_CHILDREN(K, ID_, BASES, COPIED, LINKED, WALKED) \
  void Visitor::visitChildren(K* node) {                                  \
    (void)node;                                                           \
    ZORV_PP_FOR_EACH_IN(ZORV_WALK_CHILD, WALKED)                          \
  }
ZORV_AST_NODE_KINDS(ZORV_DEFINE_VISIT_CHILDREN)

void Visitor::visitChildren(Structure* node) {
  walkChild(*this, node->id);
  walkChild(*this, node->body);
  walkChild(*this, node->inherits);
  walkChild(*this, node->genericParams);
}

VisitorVisitChildrenByDefault::~VisitorVisitChildrenByDefault() = default;
VisitorAssertByDefault::~VisitorAssertByDefault() = default;
VisitorNothingByDefault::~VisitorNothingByDefault() = default;

#define ZORV_DEFINE_DEFAULT_VISITS(K, ...)                                    \
  void VisitorVisitChildrenByDefault::visit(K* node) { visitChildren(node); } \
  void VisitorAssertByDefault::visit(K*) {}                                   \
  void VisitorNothingByDefault::visit(K*) {}
ZORV_AST_NODE_KINDS(ZORV_DEFINE_DEFAULT_VISITS)

template class VisitorWithResult<Maybe<long long>, DumpOnAfterVisitObj<Maybe<long long>>>;
template class VisitorWithResult<bool, DumpOnAfterVisitObj<bool>>;

}  // namespace zorv::parser
