/*
 * Collects new statements for a tree walk in two queues of the visitor, one for statements that go
 * before and one for those that go after. An Inserter is the way in: it moves each statement to
 * the end of a queue, which takes ownership. The visits and list operations throw
 * std::logic_error.
 */
#include "compiler/transform/NewStmtsInserterVisitor.h"

#include <stdexcept>

#include "compiler/transform/AstModifyHelper.h"
#include "compiler/transform/AstNodeCreator.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

[[noreturn]] void notBuiltYet() { throw std::logic_error("not built yet"); }

}  // namespace

void NewStmtsInserterVisitor::Inserter::insertBefore(std::unique_ptr<parser::Statement> statement) {
  visitor.beforeQueue.push_back(std::move(statement));
}

void NewStmtsInserterVisitor::Inserter::insertAfter(std::unique_ptr<parser::Statement> statement) {
  visitor.afterQueue.push_back(std::move(statement));
}

// Both pointers lead to the helper or into it, so the helper must outlive the visitor.
NewStmtsInserterVisitor::NewStmtsInserterVisitor(AstModifyHelper& helper)
    : nodeCreator(&helper.getNodeCreator()), helper(&helper) {}

NewStmtsInserterVisitor::~NewStmtsInserterVisitor() = default;

// Expands to one visit overload for each kind in ZORV_AST_NODE_KINDS.
#define ZORV_DEFINE_VISIT(K, ...) \
  void NewStmtsInserterVisitor::visit(parser::K*) { notBuiltYet(); }
ZORV_AST_NODE_KINDS(ZORV_DEFINE_VISIT)
#undef ZORV_DEFINE_VISIT

void NewStmtsInserterVisitor::visitStatements(Statements&) { notBuiltYet(); }

void NewStmtsInserterVisitor::insertNewStatements(StmtInsertPos, Statements&) { notBuiltYet(); }

void NewStmtsInserterVisitor::insertNewStatements() { notBuiltYet(); }

void NewStmtsInserterVisitor::visitMaybeBlockStmt(std::unique_ptr<parser::Statement>&) { notBuiltYet(); }

void NewStmtsInserterVisitor::visitForEach(parser::ForEach*) { notBuiltYet(); }

common::Guard NewStmtsInserterVisitor::saveStatementsList(Statements*) { notBuiltYet(); }

}  // namespace zorv::compiler
