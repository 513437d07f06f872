#pragma once

// A walk that passes the leaf expressions (isLeafExpression) by instead of
// dispatching to them, for walks whose visits of them do little or nothing.

#include <memory>
#include <type_traits>
#include <vector>

#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::parser {

// A walk over expressions and statements that enters the children of the most
// frequent kinds itself, in the order of visitChildren, and hands each leaf it meets
// to Derived::leaf instead of dispatching to it. leaf does nothing unless Derived
// declares its own, which must do what the leaf's visit would. Derived overrides any
// of the visits to add its work around the children. Type syntax is skipped unless
// WalkTypes is set.
template <class Derived, bool WalkTypes = false>
class LeafSkippingWalk : public std::conditional_t<WalkTypes, VisitorVisitChildrenByDefault,
                                                   SkipTypeAnnotations<VisitorVisitChildrenByDefault>> {
  using Base =
      std::conditional_t<WalkTypes, VisitorVisitChildrenByDefault, SkipTypeAnnotations<VisitorVisitChildrenByDefault>>;

 public:
  using Base::visit;

  void visit(BinaryExpression* node) override {
    descend(node->left);
    descend(node->right);
  }
  void visit(LogicalExpression* node) override {
    descend(node->left);
    descend(node->right);
  }
  void visit(AssignmentExpression* node) override {
    descend(node->right);
    descend(node->left);
  }
  void visit(ConditionalExpression* node) override {
    descend(node->test);
    descend(node->consequent);
    descend(node->alternate);
  }
  void visit(UnaryExpression* node) override { descend(node->argument); }
  void visit(UpdateExpression* node) override { descend(node->argument); }
  void visit(GroupExpression* node) override { descend(node->expression); }
  void visit(ArrayExpression* node) override { descendAll(node->elements); }
  void visit(CallExpression* node) override {
    descend(node->callee);
    descendAll(node->arguments);
  }
  void visit(NewExpression* node) override {
    descend(node->callee);
    descendAll(node->arguments);
  }
  void visit(MemberExpression* node) override {
    descend(node->object);
    descend(node->property);
  }
  void visit(ExpressionStatement* node) override { descend(node->expression); }
  void visit(ReturnStatement* node) override { descend(node->argument); }
  void visit(VariableDeclarator* node) override {
    if (node->id) self().leaf(node->id.get());
    descend(node->init);
  }
  // Without type syntax its declarators are all a declaration holds: they are visited
  // directly.
  void visit(VariableStatement* node) override {
    if constexpr (WalkTypes) {
      Base::visit(node);
    } else if (node->declaration) {
      visit(node->declaration.get());
    }
  }
  void visit(VariableDeclaration* node) override {
    if constexpr (WalkTypes) {
      Base::visit(node);
    } else {
      const size_t length = node->declarators.size();
      for (size_t i = 0; i < length && i < node->declarators.size(); ++i) {
        if (node->declarators[i]) visit(node->declarators[i].get());
      }
    }
  }

  // What the walk does at a leaf.
  void leaf(Expression* /*leaf*/) {}

 protected:
  void descend(std::unique_ptr<Expression>& slot) {
    if (!slot) return;
    if (isLeafExpression(slot.get())) {
      self().leaf(slot.get());
    } else {
      slot->accept(this);
    }
  }

  // The length is taken once and each element read afresh, as visitChildren does.
  void descendAll(std::vector<std::unique_ptr<Expression>>& list) {
    const size_t length = list.size();
    for (size_t i = 0; i < length && i < list.size(); ++i) descend(list[i]);
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

}  // namespace zorv::parser
