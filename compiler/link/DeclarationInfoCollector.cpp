/*
 * Marks class and interface members with the struct that encloses them. The visitor holds the
 * innermost struct in one field: entering a class or interface sets it, leaving puts the former
 * value back, and the member visits read it. The walks of different programs do not depend on each
 * other, so they run either in turn or as tasks.
 */
#include "compiler/link/DeclarationInfoCollector.h"

#include "common/Guard.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using StructPtr = std::shared_ptr<symbol_table::Struct>;

class _Visitor : public parser::VisitorNothingByDefault {
 public:
  using parser::VisitorNothingByDefault::visit;

  void visit(parser::Program* node) override { visitChildren(node); }
  void visit(parser::ModuleDeclaration* node) override { visitChildren(node); }
  void visit(parser::StatementModifier* node) override { visitChildren(node); }
  void visit(parser::ClassDeclaration* node) override {
    visitStruct(node, astutils::node_symbols::getSymbolOfNode(node));
  }
  void visit(parser::InterfaceDeclaration* node) override {
    visitStruct(node, astutils::node_symbols::getSymbolOfNode(node));
  }

  // Members record the innermost enclosing struct; their bodies are not walked.
  void visit(parser::ConstructorDeclaration* node) override { global_annotation::setStructSymbol(node, currentStruct); }
  void visit(parser::ConversionRule* node) override { global_annotation::setStructSymbol(node, currentStruct); }
  void visit(parser::FunctionDeclaration* node) override {
    if (currentStruct) global_annotation::setStructSymbol(node, currentStruct);
  }

 private:
  // For a class B nested in A, currentStruct goes from null to A to B, then back to A for the
  // members of A that follow B.
  template <class Declaration>
  void visitStruct(Declaration* node, StructPtr symbol) {
    // The enclosing struct comes back on every way out, exceptions included.
    common::VarGuard<StructPtr> restore(&currentStruct, std::exchange(currentStruct, std::move(symbol)));
    visitChildren(node);
  }

  StructPtr currentStruct;
};

}  // namespace

void DeclarationInfoCollector::collect(const std::vector<std::unique_ptr<parser::Program>>& programs,
                                       const common::TaskRunner& runTasks) {
  if (runTasks && programs.size() > 1) {
    runTasks(programs.size(), [&programs](size_t index) {
      // Each task needs its own visitor, because currentStruct changes during a walk.
      _Visitor visitor;
      visitor.visitNode(programs[index].get());
    });
    return;
  }
  // One visitor serves all programs here, since currentStruct is null again after each walk.
  _Visitor visitor;
  for (const auto& program : programs) visitor.visitNode(program.get());
}

}  // namespace zorv::compiler
