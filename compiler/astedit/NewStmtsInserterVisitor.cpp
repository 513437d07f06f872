/*
 * Walks a syntax tree and splices queued statements into the lists they belong to. Each generated
 * visit either handles a node's lists and bodies here or just descends into its children. The list
 * walk hands a slot to the subclass hook, which fills two queues; these are emptied into the
 * current list once the element has been visited, or earlier by a nested list or body. The list
 * and position in force are shared state, saved and restored around each nested list.
 */
#include "compiler/astedit/NewStmtsInserterVisitor.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

// A kind listed here needs a matching visitContainer overload. A kind left out gets visitChildren,
// which by itself offers no statement to the hook.
template <class T>
constexpr bool IS_CONTAINER = std::is_same_v<T, parser::Program> || std::is_same_v<T, parser::BlockStatement> ||
                              std::is_same_v<T, parser::SwitchCase> || std::is_same_v<T, parser::ClassDeclaration> ||
                              std::is_same_v<T, parser::ModuleDeclaration> || std::is_same_v<T, parser::IfStatement> ||
                              std::is_same_v<T, parser::LabeledStatement> || std::is_same_v<T, parser::WithStatement> ||
                              std::is_same_v<T, parser::WhileStatement> ||
                              std::is_same_v<T, parser::DoWhileStatement> || std::is_same_v<T, parser::ForStatement> ||
                              std::is_same_v<T, parser::ForInStatement> || std::is_same_v<T, parser::ForEachStatement>;

}  // namespace

// Appending keeps the order of the calls: queueing a and then b before s gives a, b, s.
void NewStmtsInserterVisitor::Inserter::insertBefore(std::unique_ptr<parser::Statement> statement) {
  visitor.beforeQueue.push_back(std::move(statement));
}

void NewStmtsInserterVisitor::Inserter::insertAfter(std::unique_ptr<parser::Statement> statement) {
  visitor.afterQueue.push_back(std::move(statement));
}

NewStmtsInserterVisitor::NewStmtsInserterVisitor(AstModifyHelper& helper)
    : nodeCreator(&helper.getNodeCreator()), helper(&helper) {}

NewStmtsInserterVisitor::~NewStmtsInserterVisitor() {
  // Statements still queued (after an exception) go the after-queue first.
  afterQueue.clear();
  beforeQueue.clear();
}

// The branch is chosen at compile time, so it sits in a generic lambda.
#define ZORV_DEFINE_VISIT(K, ...)                                       \
  void NewStmtsInserterVisitor::visit(parser::K* node) {                \
    [this](auto* n) {                                                   \
      if constexpr (IS_CONTAINER<std::remove_pointer_t<decltype(n)>>) { \
        visitContainer(n);                                              \
      } else {                                                          \
        visitChildren(n);                                               \
      }                                                                 \
    }(node);                                                            \
  }
// In a plain function both branches would have to compile, and visitContainer has no overload for
// the other kinds.
ZORV_AST_NODE_KINDS(ZORV_DEFINE_VISIT)
#undef ZORV_DEFINE_VISIT

void NewStmtsInserterVisitor::visitStatements(Statements& statements) {
  ListPlace place(*this, &statements);
  // The size is read again on every turn because the splices below lengthen the list.
  while (position < statements.size()) {
    Inserter inserter(*this);
    if (processStatement(&statements[position], inserter) == 1) {
      // The slot is read again, since the hook may have put another statement there.
      visitNode(static_cast<parser::Node*>(statements[position].get()));
    }
    // The before-queue must go first, because it leaves position on the processed statement. With
    // position 2, one statement before and two after: the first lands at 2 and position becomes 3,
    // the others land at 4 and 5 and position becomes 5, and the increment moves on to 6, past
    // everything new.
    if (!beforeQueue.empty()) insertNewStatements(StmtInsertPos::BEFORE, beforeQueue);
    if (!afterQueue.empty()) insertNewStatements(StmtInsertPos::AFTER, afterQueue);
    ++position;
  }
}

void NewStmtsInserterVisitor::insertNewStatements(StmtInsertPos where, Statements& queue) {
  // Without a current list the statements stay queued for a later splice.
  if (queue.empty() || currentList == nullptr) return;
  Statements& list = *currentList;
  // In an empty list (a wrapped empty block) the caller has set the parents.
  if (!list.empty()) {
    for (auto& statement : queue) nodeCreator->setParent(list.front()->parent, statement.get());
  }
  const size_t count = queue.size();
  // The clamp matters for an empty list, where position + 1 would lie past the end.
  size_t at = std::min<size_t>(where == StmtInsertPos::BEFORE ? position : position + 1, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(queue.begin()),
              std::make_move_iterator(queue.end()));
  queue.clear();
  position += static_cast<uint32_t>(count);
}

void NewStmtsInserterVisitor::insertNewStatements() {
  insertNewStatements(StmtInsertPos::BEFORE, beforeQueue);
  insertNewStatements(StmtInsertPos::AFTER, afterQueue);
}

// A body that is not a block is visited directly, without being offered to the hook itself.
void NewStmtsInserterVisitor::visitMaybeBlockStmt(std::unique_ptr<parser::Statement>& body) {
  visitNode(body);
  if (!body || (beforeQueue.empty() && afterQueue.empty())) return;
  parser::BlockStatement* block = helper->toBlockStmt(&body);
  // The parents are set here because an empty block has no first statement to copy them from.
  for (auto& statement : beforeQueue) nodeCreator->setParent(block, statement.get());
  for (auto& statement : afterQueue) nodeCreator->setParent(block, statement.get());
  ListPlace place(*this, &block->body);
  insertNewStatements();
}

void NewStmtsInserterVisitor::visitForEach(parser::ForEach* loop) {
  visitNode(loop->left);
  visitNode(loop->right);
  // Splices what the header queued into the enclosing list, before the body can take it.
  insertNewStatements();
  visitMaybeBlockStmt(loop->body);
}

void NewStmtsInserterVisitor::visitContainer(parser::Program* node) { visitStatements(node->body); }

void NewStmtsInserterVisitor::visitContainer(parser::BlockStatement* node) { visitStatements(node->body); }

// Statements queued by the test wait for the first splice in the consequent; with an empty
// consequent they stay queued.
void NewStmtsInserterVisitor::visitContainer(parser::SwitchCase* node) {
  visitNode(node->test);
  visitStatements(node->consequent);
}

void NewStmtsInserterVisitor::visitContainer(parser::ClassDeclaration* node) { visitStatements(node->body); }

void NewStmtsInserterVisitor::visitContainer(parser::ModuleDeclaration* node) { visitStatements(node->body); }

void NewStmtsInserterVisitor::visitContainer(parser::IfStatement* node) {
  visitNode(node->test);
  // Without this splice, statements queued by the test would end up inside the first branch, and
  // the other branch would run without them.
  insertNewStatements();
  visitMaybeBlockStmt(node->consequent);
  visitMaybeBlockStmt(node->alternate);
}

void NewStmtsInserterVisitor::visitContainer(parser::LabeledStatement* node) { visitMaybeBlockStmt(node->body); }

void NewStmtsInserterVisitor::visitContainer(parser::WithStatement* node) {
  visitNode(node->object);
  visitMaybeBlockStmt(node->body);
}

void NewStmtsInserterVisitor::visitContainer(parser::WhileStatement* node) {
  visitNode(node->test);
  visitMaybeBlockStmt(node->body);
}

// The test is visited last, so what it queues is still waiting on return and goes to the next
// splice outside this body.
void NewStmtsInserterVisitor::visitContainer(parser::DoWhileStatement* node) {
  visitMaybeBlockStmt(node->body);
  visitNode(node->test);
}

void NewStmtsInserterVisitor::visitContainer(parser::ForStatement* node) {
  visitNode(node->init);
  visitNode(node->test);
  visitNode(node->update);
  visitMaybeBlockStmt(node->body);
}

void NewStmtsInserterVisitor::visitContainer(parser::ForInStatement* node) { visitForEach(node); }

void NewStmtsInserterVisitor::visitContainer(parser::ForEachStatement* node) { visitForEach(node); }

}  // namespace zorv::compiler
