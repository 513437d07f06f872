#include "compiler/astedit/PendingStatementsWalk.h"

#include <iterator>
#include <utility>

#include "compiler/astedit/AstModifyHelper.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

using parser::BlockStatement;
using parser::Node;
using parser::Statement;

// Saves the walk's place and what is pending, and gives both back when it ends;
// what was produced meanwhile and not placed stays pending after the saved statements.
class PendingStatementsWalk::Place {
 public:
  Place(PendingStatementsWalk& walk, Statements* newList, Node* newOwner, std::unique_ptr<Statement>* newBranch)
      : walk(walk),
        list(walk.currentList),
        index(walk.currentIndex),
        owner(walk.currentOwner),
        branch(walk.currentBranch),
        outer(std::move(walk.pending)) {
    walk.pending.clear();
    walk.currentList = newList;
    walk.currentOwner = newOwner;
    walk.currentBranch = newBranch;
  }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place() {
    walk.currentList = list;
    walk.currentIndex = index;
    walk.currentOwner = owner;
    walk.currentBranch = branch;
    for (auto& statement : walk.pending) outer.push_back(std::move(statement));
    walk.pending = std::move(outer);
  }

 private:
  PendingStatementsWalk& walk;
  Statements* list;
  std::size_t index;
  Node* owner;
  std::unique_ptr<Statement>* branch;
  Statements outer;
};

PendingStatementsWalk::~PendingStatementsWalk() = default;

void PendingStatementsWalk::visit(parser::IfStatement* node) {
  visitHead(node->test, node);
  insertPendingStatements();
  visitBranch(node->consequent);
  visitBranch(node->alternate);
}

void PendingStatementsWalk::visit(parser::WithStatement* node) {
  visitHead(node->object, node);
  insertPendingStatements();
  visitBranch(node->body);
}

void PendingStatementsWalk::visit(parser::WhileStatement* node) {
  visitHead(node->test, node);
  visitBranch(node->body);
}

void PendingStatementsWalk::visit(parser::DoWhileStatement* node) {
  visitBranch(node->body);
  visitHead(node->test, node);
}

void PendingStatementsWalk::visit(parser::ForStatement* node) {
  visitNode(node->init);
  visitHead(node->test, node);
  visitHead(node->update, node);
  visitBranch(node->body);
}

void PendingStatementsWalk::visit(parser::LabeledStatement* node) {
  if (node->body == nullptr) return;
  switch (node->body->kindId) {
    case parser::WhileStatement::ID:
    case parser::DoWhileStatement::ID:
    case parser::ForStatement::ID:
    case parser::ForInStatement::ID:
    case parser::ForEachStatement::ID:
    case parser::LabeledStatement::ID:
      visitNode(node->body);
      return;
    default:
      visitBranch(node->body);
  }
}

void PendingStatementsWalk::visitHead(std::unique_ptr<parser::Expression>& slot, Statement* /*owner*/) {
  visitNode(slot);
}

void PendingStatementsWalk::walkList(Statements& list, Node* owner) {
  Place place(*this, &list, owner, nullptr);
  // Positions, not addresses: the list grows while it is walked.
  for (currentIndex = 0; currentIndex < list.size(); ++currentIndex) {
    visitNode(list[currentIndex]);
    insertPendingStatements();
  }
}

void PendingStatementsWalk::walkStatement(Statements& list, Node* owner, std::size_t index) {
  Place place(*this, &list, owner, nullptr);
  currentIndex = index;
  visitNode(list[currentIndex]);
  insertPendingStatements();
}

void PendingStatementsWalk::visitBranch(std::unique_ptr<Statement>& slot) {
  if (!slot) return;
  if (isa<BlockStatement>(slot)) {
    visitNode(slot);
    return;
  }
  Place place(*this, nullptr, currentOwner, &slot);
  visitNode(slot);
  insertPendingStatements();
}

void PendingStatementsWalk::insertPendingStatements() {
  if (pending.empty()) return;
  if (currentList == nullptr && currentBranch != nullptr) openBranch();
  if (currentList == nullptr || currentIndex > currentList->size()) return;

  std::vector<std::pair<std::size_t, std::size_t>> tracked;  // stack position, list index
  const std::unique_ptr<Statement>* begin = currentList->data();
  const std::unique_ptr<Statement>* end = begin + currentList->size();
  for (std::size_t i = 0; i < stmtSlots.size(); ++i) {
    if (stmtSlots[i] >= begin && stmtSlots[i] < end) tracked.emplace_back(i, stmtSlots[i] - begin);
  }

  const std::size_t count = pending.size();
  for (auto& statement : pending) statement->parent = currentOwner;
  const auto at = currentList->begin() + static_cast<std::ptrdiff_t>(currentIndex);
  currentList->insert(at, std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
  pending.clear();
  for (const auto& [position, index] : tracked) {
    stmtSlots[position] = &(*currentList)[index >= currentIndex ? index + count : index];
  }
  currentIndex += count;
}

void PendingStatementsWalk::openBranch() {
  BlockStatement* block = blocks.toBlockStmt(currentBranch);
  for (auto& entry : stmtSlots) {
    if (entry == currentBranch) entry = &block->body.front();
  }
  currentList = &block->body;
  currentOwner = block;
  currentIndex = 0;
}

}  // namespace zorv::compiler
