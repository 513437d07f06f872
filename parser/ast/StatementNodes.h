#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "parser/ast/BasicNodes.h"

namespace zorv::parser {

class VariableDeclaration;

class EmptyStatement : public Statement {
  ZORV_AST_NODE(EmptyStatement)
  static constexpr uint32_t ID = 11;
};

// Stands where the tolerant parser skipped a statement that failed to parse.
class WrongStatement : public Statement {
  ZORV_AST_NODE(WrongStatement)
  static constexpr uint32_t ID = 12;
};

class ExpressionStatement : public Statement {
  ZORV_AST_NODE(ExpressionStatement)
  static constexpr uint32_t ID = 13;

  std::unique_ptr<Expression> expression;
};

// An expression in the head of a loop, where a declaration could also stand.
class ForHeaderStatement : public Statement {
  ZORV_AST_NODE(ForHeaderStatement)
  static constexpr uint32_t ID = 14;

  std::unique_ptr<Expression> expression;
};

class IfStatement : public Statement {
  ZORV_AST_NODE(IfStatement)
  static constexpr uint32_t ID = 15;

  std::unique_ptr<Expression> test;
  std::unique_ptr<Statement> consequent;
  std::unique_ptr<Statement> alternate;  // absent without "else"
};

class LabeledStatement : public Statement, public Symboled {
  ZORV_AST_NODE(LabeledStatement)
  static constexpr uint32_t ID = 16;

  std::unique_ptr<Identifier> label;
  std::unique_ptr<Statement> body;
};

class BreakStatement : public Statement {
  ZORV_AST_NODE(BreakStatement)
  static constexpr uint32_t ID = 17;

  std::unique_ptr<Identifier> label;  // absent for a plain "break"
};

class ContinueStatement : public Statement {
  ZORV_AST_NODE(ContinueStatement)
  static constexpr uint32_t ID = 18;

  std::unique_ptr<Identifier> label;  // absent for a plain "continue"
};

class WithStatement : public Statement {
  ZORV_AST_NODE(WithStatement)
  static constexpr uint32_t ID = 19;

  std::unique_ptr<Expression> object;
  std::unique_ptr<Statement> body;
};

// One "case" or "default" clause; not a statement.
class SwitchCase : public Node {
  ZORV_AST_NODE(SwitchCase)
  static constexpr uint32_t ID = 20;

  std::unique_ptr<Expression> test;  // absent for "default"
  std::vector<std::unique_ptr<Statement>> consequent;
};

class SwitchStatement : public Statement {
  ZORV_AST_NODE(SwitchStatement)
  static constexpr uint32_t ID = 21;

  std::unique_ptr<Expression> discriminant;
  std::vector<std::unique_ptr<SwitchCase>> cases;
};

class ReturnStatement : public Statement {
  ZORV_AST_NODE(ReturnStatement)
  static constexpr uint32_t ID = 22;

  std::unique_ptr<Expression> argument;  // absent for a bare "return"
};

class ThrowStatement : public Statement {
  ZORV_AST_NODE(ThrowStatement)
  static constexpr uint32_t ID = 23;

  std::unique_ptr<Expression> argument;
};

// One "catch" clause; not a statement.
class CatchClause : public Node {
  ZORV_AST_NODE(CatchClause)
  static constexpr uint32_t ID = 24;

  std::unique_ptr<FormalParameter> param;  // null for the catch-all clause
  std::unique_ptr<BlockStatement> body;
};

class TryStatement : public Statement {
  ZORV_AST_NODE(TryStatement)
  static constexpr uint32_t ID = 25;

  std::unique_ptr<BlockStatement> block;
  std::vector<std::unique_ptr<CatchClause>> handlers;
  std::unique_ptr<BlockStatement> finalizer;  // absent without "finally"
};

class WhileStatement : public Statement {
  ZORV_AST_NODE(WhileStatement)
  static constexpr uint32_t ID = 26;

  std::unique_ptr<Expression> test;
  std::unique_ptr<Statement> body;
};

class DoWhileStatement : public Statement {
  ZORV_AST_NODE(DoWhileStatement)
  static constexpr uint32_t ID = 27;

  std::unique_ptr<Statement> body;
  std::unique_ptr<Expression> test;
};

class ForStatement : public Statement {
  ZORV_AST_NODE(ForStatement)
  static constexpr uint32_t ID = 28;

  std::unique_ptr<Statement> init;  // VariableDeclaration, ForHeaderStatement or absent
  std::unique_ptr<Expression> test;
  std::unique_ptr<Expression> update;
  std::unique_ptr<Statement> body;
};

// The part shared by the two collection loops; not a node.
class ForEach {
 public:
  ForEach() = default;
  ForEach(const ForEach& other);
  ~ForEach();

  std::unique_ptr<Statement> left;  // VariableDeclaration or ForHeaderStatement
  std::unique_ptr<Expression> right;
  std::unique_ptr<Statement> body;
};

// for (left in right) body
class ForInStatement : public Statement, public ForEach {
  ZORV_AST_NODE(ForInStatement)
  static constexpr uint32_t ID = 29;
};

// foreach (left in right) body
class ForEachStatement : public Statement, public ForEach {
  ZORV_AST_NODE(ForEachStatement)
  static constexpr uint32_t ID = 30;
};

class DebuggerStatement : public Statement {
  ZORV_AST_NODE(DebuggerStatement)
  static constexpr uint32_t ID = 31;
};

// The alternative readings of a statement, until the link stage picks one.
class GlrForkStatement : public Statement {
  ZORV_AST_NODE(GlrForkStatement)
  static constexpr uint32_t ID = 32;

  std::vector<std::unique_ptr<Statement>> readings;
};

}  // namespace zorv::parser
