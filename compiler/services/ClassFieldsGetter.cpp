/*
 * Collects the variable declarators of a class body by sending each member through a visitor. The
 * path runs from modifiers to the statement, its declaration and then its declarators, where the
 * walk ends, so initial values are not entered.
 */
#include "compiler/services/ClassFieldsGetter.h"

#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::compiler {

using namespace zorv::parser;

namespace {

class _CallInlineVisitor : public VisitorAssertByDefault {
 public:
  using VisitorAssertByDefault::visit;

  // Modifiers are peeled off one visit at a time, so a statement under several of them is still
  // reached.
  void visit(StatementModifier* node) override { visitNode(node->wrapped.get()); }
  void visit(VariableStatement* node) override { visitNode(node->declaration.get()); }
  void visit(VariableDeclaration* node) override {
    for (const auto& declarator : node->declarators) visitNode(declarator.get());
  }
  void visit(VariableDeclarator* node) override { fields.push_back(node); }

  // Nested declarations and function bodies hold no fields of this class.
  void visit(ClassDeclaration*) override {}
  // The empty bodies are what stops the walk from descending into these members.
  void visit(InterfaceDeclaration*) override {}
  void visit(ConstructorDeclaration*) override {}
  void visit(FunctionDeclaration*) override {}
  void visit(ConversionRule*) override {}

  std::vector<VariableDeclarator*> fields;
};

}  // namespace

std::vector<VariableDeclarator*> ClassFieldsGetter::getFieldsOfClass(ClassDeclaration* declaration) {
  if (declaration == nullptr) return {};
  _CallInlineVisitor visitor;
  for (const auto& member : declaration->body) visitor.visitNode(member.get());
  // A member of a local object is not moved implicitly on return; without std::move the vector
  // would be copied. The pointers in it do not own their nodes.
  return std::move(visitor.fields);
}

}  // namespace zorv::compiler
