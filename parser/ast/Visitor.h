#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "common/Maybe.h"
#include "parser/ast/Node.h"
#include "parser/ast/NodeKinds.h"

namespace zorv::parser {

class Structure;

#define ZORV_DECLARE_NODE_CLASS(K, ...) class K;
ZORV_AST_NODE_KINDS(ZORV_DECLARE_NODE_CLASS)
#undef ZORV_DECLARE_NODE_CLASS

// The base of every pass over a syntax tree: one visit operation per node kind,
// reached through the node's accept. A pass that replaces the node it visits turns
// on slot tracking in its constructor and moves the replacement into the slot on
// top of the matching stack.
class Visitor {
 public:
  Visitor() = default;
  Visitor(const Visitor&) = default;
  Visitor& operator=(const Visitor&) = default;
  virtual ~Visitor();

#define ZORV_DECLARE_VISIT(K, ...) virtual void visit(K* node) = 0;
  ZORV_AST_NODE_KINDS(ZORV_DECLARE_VISIT)
#undef ZORV_DECLARE_VISIT

  // Visits the node held in the slot; while tracking is on, the slot is on top of
  // exprSlots (stmtSlots) for the duration of the visit, also when it is empty.
  // Every walk goes through these, so the untracked case is inline.
  void visitNode(std::unique_ptr<Expression>& slot) {
    if (trackExprSlots) {
      visitTrackedSlot(slot);
    } else if (slot) {
      slot->accept(this);
    }
  }
  void visitNode(std::unique_ptr<Statement>& slot) {
    if (trackStmtSlots) {
      visitTrackedSlot(slot);
    } else if (slot) {
      slot->accept(this);
    }
  }
  // Visits the node, if any, without tracking a slot.
  void visitNode(Node* node) {
    if (node) node->accept(this);
  }

  // Visits the children of the node in the kind's fixed order, never the node itself.
#define ZORV_DECLARE_VISIT_CHILDREN(K, ...) void visitChildren(K* node);
  ZORV_AST_NODE_KINDS(ZORV_DECLARE_VISIT_CHILDREN)
#undef ZORV_DECLARE_VISIT_CHILDREN
  // The walk shared by interface and class declarations.
  void visitChildren(Structure* node);

  bool trackExprSlots = false;
  bool trackStmtSlots = false;
  // Set by passes whose visits of type nodes do nothing: the walk then does not
  // enter the type children of a node at all.
  bool passOverTypes = false;
  std::vector<std::unique_ptr<Expression>*> exprSlots;
  std::vector<std::unique_ptr<Statement>*> stmtSlots;

 private:
  void visitTrackedSlot(std::unique_ptr<Expression>& slot);
  void visitTrackedSlot(std::unique_ptr<Statement>& slot);
};

// Every visit it does not override walks the node's children.
class VisitorVisitChildrenByDefault : public Visitor {
 public:
  ~VisitorVisitChildrenByDefault() override;
#define ZORV_DECLARE_VISIT(K, ...) void visit(K* node) override;
  ZORV_AST_NODE_KINDS(ZORV_DECLARE_VISIT)
#undef ZORV_DECLARE_VISIT
};

// Every visit it does not override does nothing.
class VisitorAssertByDefault : public Visitor {
 public:
  ~VisitorAssertByDefault() override;
#define ZORV_DECLARE_VISIT(K, ...) void visit(K* node) override;
  ZORV_AST_NODE_KINDS(ZORV_DECLARE_VISIT)
#undef ZORV_DECLARE_VISIT
};

// Every visit it does not override does nothing.
class VisitorNothingByDefault : public Visitor {
 public:
  ~VisitorNothingByDefault() override;
#define ZORV_DECLARE_VISIT(K, ...) void visit(K* node) override;
  ZORV_AST_NODE_KINDS(ZORV_DECLARE_VISIT)
#undef ZORV_DECLARE_VISIT
};

// The visitor policy of passes that never enter a type annotation: every visit of
// a kind of the Type family does nothing, and is final so that no pass can make it
// do something; the walk passes over type children without visiting them. Every
// other visit stays Base's. Expanded from the kind list, so a new type kind is
// skipped without further edits.
#define ZORV_SKIP_IN_FAMILY_Type(K) \
  void visit(K*) final {}
#define ZORV_SKIP_IN_FAMILY_Node(K)
#define ZORV_SKIP_IN_FAMILY_Statement(K)
#define ZORV_SKIP_IN_FAMILY_Declaration(K)
#define ZORV_SKIP_IN_FAMILY_Expression(K)
#define ZORV_SKIP_IN_FAMILY_Literal(K)
#define ZORV_SKIP_IN_FAMILY_Parameter(K)
#define ZORV_SKIP_IN_FAMILY(FAMILY, K) ZORV_SKIP_IN_FAMILY_(FAMILY, K)
#define ZORV_SKIP_IN_FAMILY_(FAMILY, K) ZORV_SKIP_IN_FAMILY_##FAMILY(K)
#define ZORV_SKIP_TYPE_ANNOTATION(K, ID_, BASES, ...) ZORV_SKIP_IN_FAMILY(ZORV_PP_FIRST_IN(BASES), K)

template <class Base>
class SkipTypeAnnotations : public Base {
 public:
  template <class... Args>
  explicit SkipTypeAnnotations(Args&&... args) : Base(std::forward<Args>(args)...) {
    this->passOverTypes = true;
  }
  using Base::visit;
  ZORV_AST_NODE_KINDS(ZORV_SKIP_TYPE_ANNOTATION)
};

#undef ZORV_SKIP_TYPE_ANNOTATION
#undef ZORV_SKIP_IN_FAMILY_
#undef ZORV_SKIP_IN_FAMILY
#undef ZORV_SKIP_IN_FAMILY_Parameter
#undef ZORV_SKIP_IN_FAMILY_Literal
#undef ZORV_SKIP_IN_FAMILY_Expression
#undef ZORV_SKIP_IN_FAMILY_Declaration
#undef ZORV_SKIP_IN_FAMILY_Statement
#undef ZORV_SKIP_IN_FAMILY_Node
#undef ZORV_SKIP_IN_FAMILY_Type

// The after-visit policy that ignores the node and its result.
template <class R>
struct DumpOnAfterVisitObj {
  template <class N>
  void onAfterVisit(N* /*node*/, const R& /*result*/) const {}
};

// A visitor that computes a value per node: a pass defines one visitRes per kind, and
// each visit stores its result in `result`, where the code that started the visit reads
// it, then hands node and result to the after-visit policy.
template <class R, class OnAfterVisit>
class VisitorWithResult : public Visitor {
 public:
#define ZORV_DEFINE_RESULT_VISIT(K, ...)       \
  void visit(K* node) override {               \
    result = visitRes(node);                   \
    OnAfterVisit{}.onAfterVisit(node, result); \
  }
  ZORV_AST_NODE_KINDS(ZORV_DEFINE_RESULT_VISIT)
#undef ZORV_DEFINE_RESULT_VISIT

#define ZORV_DECLARE_VISIT_RES(K, ...) virtual R visitRes(K* node) = 0;
  ZORV_AST_NODE_KINDS(ZORV_DECLARE_VISIT_RES)
#undef ZORV_DECLARE_VISIT_RES

  // The result of the most recent visit.
  R result{};
};

extern template class VisitorWithResult<Maybe<long long>, DumpOnAfterVisitObj<Maybe<long long>>>;
extern template class VisitorWithResult<bool, DumpOnAfterVisitObj<bool>>;

}  // namespace zorv::parser
