#include "parser/ast/NestedModuleCorrector.h"

#include <memory>
#include <vector>

#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::parser {

namespace {

using StatementList = std::vector<std::unique_ptr<Statement>>;

// Walks top-level statements and module bodies only; classes, functions and
// every other kind are left alone.
class _Visitor : public VisitorNothingByDefault {
 public:
  using VisitorNothingByDefault::visit;

  void visit(Program* node) override { correctList(node->body); }
  void visit(ModuleDeclaration* node) override { correctList(node->body); }
  void visit(StatementModifier* node) override { visitChildren(node); }

  // Corrects the leading module declarations of a list; the first statement
  // that is neither a module nor modifiers around one ends the correction.
  void correctList(StatementList& list) {
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
      Statement* statement = list[i].get();
      if (statement == nullptr) return;
      if (isa<StatementModifier>(statement)) {
        auto* innermostWrapper = static_cast<StatementModifier*>(statement);
        while (innermostWrapper->wrapped && isa<StatementModifier>(innermostWrapper->wrapped)) {
          innermostWrapper = static_cast<StatementModifier*>(innermostWrapper->wrapped.get());
        }
        Statement* declared = innermostWrapper->wrapped.get();
        if (declared == nullptr || !isa<ModuleDeclaration>(declared)) return;
        visitNode(list[i]);
        if (static_cast<ModuleDeclaration*>(declared)->wrapsNestedModule) moveModifiers(list[i], innermostWrapper);
      } else if (isa<ModuleDeclaration>(statement)) {
        visitNode(list[i]);
      } else {
        return;
      }
    }
  }

 private:
  // slot holds the outermost wrapper O, whose chain ends in innermostWrapper W
  // around the outermost module M. Afterwards slot holds M, and the chain
  // wraps the innermost module I in I's former slot.
  static void moveModifiers(std::unique_ptr<Statement>& slot, StatementModifier* innermostWrapper) {
    // Follow the first body statements down to the module whose flag is clear.
    // A chain that does not have that shape (the parser never builds one) is
    // left as it is.
    auto* enclosing = static_cast<ModuleDeclaration*>(innermostWrapper->wrapped.get());
    std::unique_ptr<Statement>* innermostSlot = nullptr;
    while (innermostSlot == nullptr) {
      if (enclosing->body.empty() || !enclosing->body.front() || !isa<ModuleDeclaration>(enclosing->body.front())) {
        return;
      }
      std::unique_ptr<Statement>& first = enclosing->body.front();
      auto* next = static_cast<ModuleDeclaration*>(first.get());
      if (next->wrapsNestedModule) {
        enclosing = next;
      } else {
        innermostSlot = &first;
      }
    }

    Node* listOwner = slot->parent;
    std::unique_ptr<Statement> outermostWrapper = std::move(slot);
    std::unique_ptr<Statement> outermostModule = std::move(innermostWrapper->wrapped);
    std::unique_ptr<Statement> innermostModule = std::move(*innermostSlot);

    outermostWrapper->parent = enclosing;
    *innermostSlot = std::move(outermostWrapper);
    innermostModule->parent = innermostWrapper;
    innermostWrapper->wrapped = std::move(innermostModule);
    outermostModule->parent = listOwner;
    slot = std::move(outermostModule);
  }
};

}  // namespace

void NestedModuleCorrector::correct(Program* program) {
  if (program == nullptr) return;
  _Visitor visitor;
  visitor.correctList(program->body);
}

}  // namespace zorv::parser
