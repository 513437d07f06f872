#pragma once

// The base of passes whose visits produce statements that must run before the
// statement being walked (temporaries, declarations). A visit queues them in
// `pending`; they go into the current statement list ahead of the current
// statement after each statement of the list, and wherever the pass calls
// insertPendingStatements. A single-statement branch or body (of an if, a loop,
// a with or a label) has no list of its own: the first statements produced
// inside it make it a block, which then holds them ahead of the statement.
// Tracked statement slots that point into a list follow their statements when
// the list grows.

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "parser/ast/Visitor.h"

namespace zorv::compiler {

class AstModifyHelper;

class PendingStatementsWalk : public parser::VisitorVisitChildrenByDefault {
 public:
  using Statements = std::vector<std::unique_ptr<parser::Statement>>;

  // The helper must outlive the walk.
  explicit PendingStatementsWalk(AstModifyHelper& helper) : blocks(helper) {}
  ~PendingStatementsWalk() override;

  using VisitorVisitChildrenByDefault::visit;
  // The test or object first, whose statements go before the statement, then the branches.
  void visit(parser::IfStatement* node) override;
  void visit(parser::WithStatement* node) override;
  // What a loop's test or update produces goes before the loop.
  void visit(parser::WhileStatement* node) override;
  void visit(parser::DoWhileStatement* node) override;
  void visit(parser::ForStatement* node) override;
  // A label must stay directly on its loop, so what a loop's header produces goes
  // before the label; any other labelled statement is a branch.
  void visit(parser::LabeledStatement* node) override;

 protected:
  // Visits an expression of a statement's head (a test, an update, a with's
  // object); what it produces is left pending.
  virtual void visitHead(std::unique_ptr<parser::Expression>& slot, parser::Statement* owner);

  // Visits every statement of the list, each followed by what it produced. What
  // was pending before waits until the list is done.
  void walkList(Statements& list, parser::Node* owner);
  // The same for the statements of the list that `select` accepts when the walk
  // reaches them; what the visit of one puts after it is not visited.
  using Select = std::function<bool(const parser::Statement*)>;
  void walkSelected(Statements& list, parser::Node* owner, const Select& select);
  // The same for the one statement at the index.
  void walkStatement(Statements& list, parser::Node* owner, std::size_t index);
  // Visits a branch or loop body; what its visit produces goes into it, made a block.
  void visitBranch(std::unique_ptr<parser::Statement>& slot);
  // Moves the pending statements before the current statement: into the current
  // list, or into the branch being visited, which then becomes a block.
  void insertPendingStatements();
  // Runs the visit with nothing pending and returns what it produced; what was
  // pending before is pending again afterwards.
  template <class Visit>
  Statements producedBy(Visit&& visit) {
    Statements outer = std::move(pending);
    pending.clear();
    visit();
    Statements produced = std::move(pending);
    pending = std::move(outer);
    return produced;
  }
  // Whether the walk is inside a single-statement branch (made a block or not).
  bool inBranch() const { return currentBranch != nullptr; }

  Statements pending;
  Statements* currentList = nullptr;
  std::size_t currentIndex = 0;

 private:
  class Place;

  // The branch being visited becomes a block whose list is the current one, with
  // the branch statement at index 0.
  void openBranch();
  void walk(Statements& list, parser::Node* owner, const Select* select);
  // Whether a tracked statement slot points into the list.
  bool tracksSlotIn(const Statements& list) const;

  AstModifyHelper& blocks;
  parser::Node* currentOwner = nullptr;
  // The slot of the single-statement branch being visited.
  std::unique_ptr<parser::Statement>* currentBranch = nullptr;
};

}  // namespace zorv::compiler
