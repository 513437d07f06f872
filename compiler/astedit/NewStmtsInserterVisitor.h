#pragma once

// The base of passes that add statements next to the statement they rewrite (a
// temporary before it, a write-back after it). The subclass implements
// processStatement, which is called for every statement of every statement list
// that the walk reaches (program, block, switch case, class and module bodies;
// not interface bodies) and queues new statements through the Inserter. The
// base splices them in once the statement has been processed, so no list changes
// while one of its elements is being worked on and the new statements never reach
// the hook. A single-statement body (an if branch, a loop body) is made a block
// when statements wait to be placed around it.
//
// The queues are shared by all levels of the walk: a statement queued anywhere
// during a descent lands at the insertion point that is current at the next
// splice. Statements queued while a loop test or a `for` header is visited thus
// land inside the loop body, not before the loop. Subclasses therefore queue only
// from processStatement, and rewrite loops whose test or update needs statements
// with the loop rewrites of AstModifyHelper.

#include <cstdint>
#include <memory>
#include <vector>

#include "parser/ast/Visitor.h"

namespace zorv::parser {
class ForEach;
}

namespace zorv::compiler {

class AstModifyHelper;
class AstNodeCreator;

class NewStmtsInserterVisitor : public parser::Visitor {
 public:
  using Statements = std::vector<std::unique_ptr<parser::Statement>>;

  enum class StmtInsertPos : uint32_t {
    BEFORE = 0,  // at the current position
    AFTER = 1,   // right after the statement at the current position
  };

  // The hook's handle for queueing statements around the current one.
  class Inserter {
   public:
    explicit Inserter(NewStmtsInserterVisitor& visitor) : visitor(visitor) {}
    void insertBefore(std::unique_ptr<parser::Statement> statement);
    void insertAfter(std::unique_ptr<parser::Statement> statement);

   private:
    NewStmtsInserterVisitor& visitor;
  };

  // The helper must outlive the visitor.
  explicit NewStmtsInserterVisitor(AstModifyHelper& helper);
  ~NewStmtsInserterVisitor() override;

  // Called with the slot of each list element in turn. The hook may replace or
  // change the statement and queue statements; returning 1 visits what the slot
  // then holds, anything else skips it.
  virtual int processStatement(std::unique_ptr<parser::Statement>* slot, Inserter& inserter) = 0;

#define ZORV_DECLARE_VISIT(K, ...) void visit(parser::K* node) override;
  ZORV_AST_NODE_KINDS(ZORV_DECLARE_VISIT)
#undef ZORV_DECLARE_VISIT

 protected:
  // Offers each element of the list to the hook, visits it, splices the queues.
  void visitStatements(Statements& statements);
  // Splices the queue at the current insertion point (nothing without a current list).
  void insertNewStatements(StmtInsertPos position, Statements& queue);
  // The before-queue, then the after-queue.
  void insertNewStatements();
  // Visits the body; when statements wait, makes it a block and splices them around
  // its first statement.
  void visitMaybeBlockStmt(std::unique_ptr<parser::Statement>& body);
  void visitForEach(parser::ForEach* loop);
  // Makes the list current at position 0 while it lives; the previous insertion
  // point comes back when it ends.
  class ListPlace {
   public:
    ListPlace(NewStmtsInserterVisitor& visitor, Statements* statements)
        : visitor(visitor), list(visitor.currentList), position(visitor.position) {
      visitor.currentList = statements;
      visitor.position = 0;
    }
    ListPlace(const ListPlace&) = delete;
    ListPlace& operator=(const ListPlace&) = delete;
    ~ListPlace() {
      visitor.currentList = list;
      visitor.position = position;
    }

   private:
    NewStmtsInserterVisitor& visitor;
    Statements* list;
    uint32_t position;
  };

  AstNodeCreator* nodeCreator;
  AstModifyHelper* helper;
  Statements beforeQueue;
  Statements afterQueue;
  uint32_t position = 0;
  Statements* currentList = nullptr;

 private:
  // The kinds whose statement lists or bodies the walk handles itself.
  void visitContainer(parser::Program* node);
  void visitContainer(parser::BlockStatement* node);
  void visitContainer(parser::SwitchCase* node);
  void visitContainer(parser::ClassDeclaration* node);
  void visitContainer(parser::ModuleDeclaration* node);
  void visitContainer(parser::IfStatement* node);
  void visitContainer(parser::LabeledStatement* node);
  void visitContainer(parser::WithStatement* node);
  void visitContainer(parser::WhileStatement* node);
  void visitContainer(parser::DoWhileStatement* node);
  void visitContainer(parser::ForStatement* node);
  void visitContainer(parser::ForInStatement* node);
  void visitContainer(parser::ForEachStatement* node);
};

}  // namespace zorv::compiler
