/*
 * Maps a declaration node to its name identifier, and an identifier to the symbol of the
 * declaration directly above it. Each direction makes a fresh visitor per call, dispatches once
 * through accept and reads the single result field, which stays empty when no override fills it.
 * Neither visitor descends into children. A new kind of named declaration has to be added to both
 * visitors to work in both directions.
 */
#include "compiler/services/DeclarationIdGetter.h"

#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::compiler {

using namespace zorv::parser;

namespace {

class LocalVisitor : public VisitorAssertByDefault {
 public:
  using VisitorAssertByDefault::visit;

  void visit(FormalParameter* node) override { id = node->id.get(); }
  void visit(GenericParameter* node) override { id = node->id.get(); }
  void visit(LabeledStatement* node) override { id = node->label.get(); }
  void visit(EnumDeclaration* node) override { id = node->id.get(); }
  void visit(Enumerator* node) override { id = node->id.get(); }
  void visit(InterfaceDeclaration* node) override { id = node->id.get(); }
  void visit(ClassDeclaration* node) override { id = node->id.get(); }
  void visit(ModuleDeclaration* node) override { id = node->id.get(); }
  void visit(FunctionDeclaration* node) override { id = node->id.get(); }
  void visit(VariableDeclarator* node) override { id = node->id.get(); }
  void visit(ExternalDeclarator* node) override { id = node->id.get(); }
  void visit(FunctionExpression* node) override { id = node->id.get(); }

  Identifier* id = nullptr;
};

// Handles two kinds that LocalVisitor does not: constructors and function links. It builds on the
// do-nothing visitor because an identifier may stand under a node that declares nothing, and then
// the symbol simply stays empty.
class _DeclIdGetter : public VisitorNothingByDefault {
 public:
  using VisitorNothingByDefault::visit;

  void visit(FormalParameter* node) override { symbol = node->symbol; }
  void visit(GenericParameter* node) override { symbol = node->symbol; }
  void visit(LabeledStatement* node) override { symbol = node->symbol; }
  void visit(EnumDeclaration* node) override { symbol = node->symbol; }
  void visit(Enumerator* node) override { symbol = node->symbol; }
  void visit(InterfaceDeclaration* node) override { symbol = node->symbol; }
  void visit(ClassDeclaration* node) override { symbol = node->symbol; }
  void visit(ConstructorDeclaration* node) override { symbol = node->symbol; }
  void visit(ModuleDeclaration* node) override { symbol = node->symbol; }
  void visit(FunctionDeclaration* node) override { symbol = node->symbol; }
  void visit(VariableDeclarator* node) override { symbol = node->symbol; }
  void visit(ExternalDeclarator* node) override { symbol = node->symbol; }
  void visit(FunctionExpression* node) override { symbol = node->symbol; }
  void visit(FunctionDeclarationLink* node) override {
    // A link without a target leaves the symbol empty.
    if (node->target != nullptr) symbol = node->target->symbol;
  }

  std::shared_ptr<symbol_table::Symbol> symbol;
};

}  // namespace

Identifier* DeclarationIdGetter::get(Node* node) {
  if (node == nullptr) return nullptr;
  LocalVisitor visitor;
  node->accept(&visitor);
  return visitor.id;
}

std::shared_ptr<symbol_table::Symbol> SymbolOfDeclIdGetter::getSymbol(Identifier* identifier) const {
  if (identifier == nullptr || identifier->parent == nullptr) return nullptr;
  _DeclIdGetter visitor;
  // Only the parent link is followed; whether the identifier really is the parent's name is not
  // checked, so the caller must pass a name identifier.
  identifier->parent->accept(&visitor);
  return std::move(visitor.symbol);
}

}  // namespace zorv::compiler
