#include "compiler/astedit/PendingStatementsWalk.h"

#include <functional>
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

void PendingStatementsWalk::walkList(Statements& list, Node* owner) { walk(list, owner, nullptr); }

void PendingStatementsWalk::walkSelected(Statements& list, Node* owner, const Select& select) {
  walk(list, owner, &select);
}

void PendingStatementsWalk::walk(Statements& list, Node* owner, const Select* select) {
  Place place(*this, &list, owner, nullptr);
  // A short list, where an insertion moves few statements, and a list with a
  // tracked slot in it (a walk of a list already being walked) are walked in
  // place. Positions, not addresses: the list grows while it is walked.
  constexpr std::size_t SHORT_LIST = 32;
  if (list.size() <= SHORT_LIST || tracksSlotIn(list)) {
    for (currentIndex = 0; currentIndex < list.size(); ++currentIndex) {
      if (select != nullptr) {
        if (!(*select)(list[currentIndex].get())) continue;
        const std::size_t size = list.size();
        const std::size_t at = currentIndex;
        visitNode(list[currentIndex]);
        insertPendingStatements();
        // Past the statement and all that its walk put around it.
        currentIndex = at + (list.size() - size);
        continue;
      }
      visitNode(list[currentIndex]);
      insertPendingStatements();
    }
    return;
  }
  // Otherwise the statements not reached yet wait outside the list, which is
  // rebuilt in order: what goes before the current statement is then inserted
  // near the end of the list instead of ahead of all that follows, and a long
  // list is walked in linear time. The list holds what the walk has reached, as
  // it would in place. No tracked slot points into it between two visits, so
  // it may move as it grows.
  Statements rest = std::move(list);
  list.clear();
  list.reserve(rest.size());
  std::size_t next = 0;
  if (select != nullptr) {
    // What a visit puts after its statement is passed by.
    while (next < rest.size()) {
      list.push_back(std::move(rest[next++]));
      currentIndex = list.size() - 1;
      if (!(*select)(list[currentIndex].get())) continue;
      visitNode(list[currentIndex]);
      insertPendingStatements();
    }
    return;
  }
  // What a visit puts after its statement is visited next.
  for (currentIndex = 0;; ++currentIndex) {
    if (currentIndex == list.size()) {
      if (next == rest.size()) break;
      list.push_back(std::move(rest[next++]));
    }
    visitNode(list[currentIndex]);
    insertPendingStatements();
  }
}

bool PendingStatementsWalk::tracksSlotIn(const Statements& list) const {
  const std::unique_ptr<Statement>* begin = list.data();
  const std::unique_ptr<Statement>* end = begin + list.size();
  for (const auto* slot : stmtSlots) {
    if (slot >= begin && slot < end) return true;
  }
  return false;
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
