#pragma once

// A walk for passes whose work is in expressions and function bodies only: over
// LeafSkippingWalk, it enters the frequent statement and declaration kinds itself,
// in the order of visitChildren, without a dispatch through accept, and passes by
// the names, parameters and generic parameters of declarations, which hold no
// expression (their types are skipped anyway). Derived overrides any of the
// visits; a function is entered through Derived's visit of its body block.

#include <cstddef>
#include <memory>
#include <vector>

#include "parser/ast/LeafSkippingWalk.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

template <class Derived>
class StatementWalk : public parser::LeafSkippingWalk<Derived> {
 public:
  using parser::LeafSkippingWalk<Derived>::visit;

  void visit(parser::Program* node) override { statements(node->body); }
  void visit(parser::ModuleDeclaration* node) override { statements(node->body); }
  void visit(parser::ClassDeclaration* node) override { statements(node->body); }
  void visit(parser::InterfaceDeclaration* node) override { statements(node->body); }
  void visit(parser::BlockStatement* node) override { statements(node->body); }
  void visit(parser::StatementModifier* node) override { statement(node->wrapped); }
  void visit(parser::IfStatement* node) override {
    this->descend(node->test);
    statement(node->consequent);
    statement(node->alternate);
  }
  void visit(parser::ForStatement* node) override {
    statement(node->init);
    this->descend(node->test);
    this->descend(node->update);
    statement(node->body);
  }
  void visit(parser::WhileStatement* node) override {
    this->descend(node->test);
    statement(node->body);
  }
  void visit(parser::ConstructorDeclaration* node) override { enterBody(node); }
  void visit(parser::FunctionDeclaration* node) override { enterBody(node); }
  void visit(parser::FunctionExpression* node) override { enterBody(node); }

  // A run of a program's top-level statements, each as the visit of the program
  // walks it.
  void visitRun(const parser::nodeutils::StatementRange& run) {
    for (size_t i = run.begin; i < run.end; ++i) statement(run.program->body[i]);
  }

 protected:
  // The length is taken once and each statement read afresh, as visitChildren does.
  void statements(std::vector<std::unique_ptr<parser::Statement>>& list) {
    const size_t length = list.size();
    for (size_t i = 0; i < length && i < list.size(); ++i) statement(list[i]);
  }

  void statement(std::unique_ptr<parser::Statement>& slot) {
    parser::Statement* node = slot.get();
    if (node == nullptr) return;
    switch (node->kindId) {
      case parser::StatementModifier::ID:
        return self().visit(static_cast<parser::StatementModifier*>(node));
      case parser::ExpressionStatement::ID:
        return self().visit(static_cast<parser::ExpressionStatement*>(node));
      case parser::VariableStatement::ID:
        return self().visit(static_cast<parser::VariableStatement*>(node));
      case parser::ReturnStatement::ID:
        return self().visit(static_cast<parser::ReturnStatement*>(node));
      case parser::BlockStatement::ID:
        return self().visit(static_cast<parser::BlockStatement*>(node));
      case parser::IfStatement::ID:
        return self().visit(static_cast<parser::IfStatement*>(node));
      case parser::ForStatement::ID:
        return self().visit(static_cast<parser::ForStatement*>(node));
      case parser::WhileStatement::ID:
        return self().visit(static_cast<parser::WhileStatement*>(node));
      case parser::FunctionDeclaration::ID:
        return self().visit(static_cast<parser::FunctionDeclaration*>(node));
      default:
        node->accept(this);
    }
  }

  // A function's body, the only part of it that holds expressions.
  template <class Function>
  void enterBody(Function* function) {
    if (function->body) self().visit(function->body.get());
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

}  // namespace zorv::compiler
