#pragma once

// A walk that passes the leaf expressions (parser::isLeafExpression) by instead of
// dispatching to them, for walks whose visits of them do little or nothing.

#include <memory>
#include <vector>

#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::compiler {

// A walk over expressions and statements, type syntax skipped, that enters the
// children of the most frequent kinds itself, in the order of visitChildren, and
// hands each leaf it meets to Derived::leaf instead of dispatching to it. leaf does
// nothing unless Derived declares its own, which must do what the leaf's visit
// would. Derived overrides any of the visits to add its work around the children.
template <class Derived>
class LeafSkippingWalk : public parser::SkipTypeAnnotations<parser::VisitorVisitChildrenByDefault> {
 public:
  using parser::SkipTypeAnnotations<parser::VisitorVisitChildrenByDefault>::visit;

  void visit(parser::BinaryExpression* node) override {
    descend(node->left);
    descend(node->right);
  }
  void visit(parser::LogicalExpression* node) override {
    descend(node->left);
    descend(node->right);
  }
  void visit(parser::AssignmentExpression* node) override {
    descend(node->right);
    descend(node->left);
  }
  void visit(parser::ConditionalExpression* node) override {
    descend(node->test);
    descend(node->consequent);
    descend(node->alternate);
  }
  void visit(parser::UnaryExpression* node) override { descend(node->argument); }
  void visit(parser::UpdateExpression* node) override { descend(node->argument); }
  void visit(parser::GroupExpression* node) override { descend(node->expression); }
  void visit(parser::ArrayExpression* node) override { descendAll(node->elements); }
  void visit(parser::CallExpression* node) override {
    descend(node->callee);
    descendAll(node->arguments);
  }
  void visit(parser::NewExpression* node) override {
    descend(node->callee);
    descendAll(node->arguments);
  }
  void visit(parser::MemberExpression* node) override {
    descend(node->object);
    descend(node->property);
  }
  void visit(parser::ExpressionStatement* node) override { descend(node->expression); }
  void visit(parser::ReturnStatement* node) override { descend(node->argument); }
  void visit(parser::VariableDeclarator* node) override {
    if (node->id) self().leaf(node->id.get());
    descend(node->init);
  }
  // The declaration's type is skipped anyway: its declarators are visited directly.
  void visit(parser::VariableStatement* node) override {
    if (node->declaration) visit(node->declaration.get());
  }
  void visit(parser::VariableDeclaration* node) override {
    const size_t length = node->declarators.size();
    for (size_t i = 0; i < length && i < node->declarators.size(); ++i) {
      if (node->declarators[i]) visit(node->declarators[i].get());
    }
  }

  // What the walk does at a leaf.
  void leaf(parser::Expression* /*leaf*/) {}

 protected:
  void descend(std::unique_ptr<parser::Expression>& slot) {
    if (!slot) return;
    if (parser::isLeafExpression(slot.get())) {
      self().leaf(slot.get());
    } else {
      slot->accept(this);
    }
  }

  // The length is taken once and each element read afresh, as visitChildren does.
  void descendAll(std::vector<std::unique_ptr<parser::Expression>>& list) {
    const size_t length = list.size();
    for (size_t i = 0; i < length && i < list.size(); ++i) descend(list[i]);
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

}  // namespace zorv::compiler
