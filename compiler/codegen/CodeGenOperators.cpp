// Operator expressions. No source parentheses are kept: every expression decides
// from the precedence context whether it needs them. Operators are written
// without spaces except where two operators would fuse or a keyword needs one.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/InternalError.h"
#include "compiler/codegen/CodeGenImpl.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/WrapperManager.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace parser;

namespace {

using Op = ExprOrder::Op;

// Whether the expression's value is thrown away: it forms a whole expression
// statement, a "for" header part or the update of a "for" loop (groups around
// it passed over).
bool isValueDiscarded(const Expression* expression) {
  const Node* child = expression;
  const Node* parent = expression->parent;
  while (isa<GroupExpression>(parent)) {
    child = parent;
    parent = parent->parent;
  }
  if (parent == nullptr) return false;
  if (isa<ExpressionStatement>(parent) || isa<ForHeaderStatement>(parent)) return true;
  return isa<ForStatement>(parent) && static_cast<const ForStatement*>(parent)->update.get() == child;
}

// Reading the operand has no effect: "typeof" may leave it out.
bool isEffectFree(Expression* operand) {
  Expression* inner = astutils::expressions::unpackGroupExpressions(operand);
  if (inner == nullptr) return true;
  return isa<ThisExpression>(inner) || isa<Literal>(inner) || astutils::expressions::isIdentifierExpression(inner);
}

// The symbol of the target is a variable that dead-code elimination removed.
bool targetsEliminatedVariable(const AssignmentExpression* node, const DceResult& dceResult) {
  if (!node->left) return false;
  // Read through a pointer: the symbol outlives the writing.
  const symbol_table::Symbol* symbol = global_annotation::getSymbolPtrOfDecl(node->left.get());
  return symbol != nullptr && isa<VariableDeclarator>(symbol->node) &&
         !dceResult.isUsed(static_cast<const Node*>(static_cast<const VariableDeclarator*>(symbol->node)));
}

// The text of an operator, from a table made once of the parser's texts: the
// parser's own lookup hashes the operator on every call.
template <class Operator, uint32_t COUNT>
[[gnu::always_inline]] inline const std::string& operatorText(Operator op) {
  static const auto texts = [] {
    std::array<std::string, COUNT> table;
    for (uint32_t i = 0; i < COUNT; ++i) table[i] = to_string(static_cast<Operator>(i));
    return table;
  }();
  const auto index = static_cast<uint32_t>(op);
  return index < COUNT ? texts[index] : to_string(op);
}

[[gnu::always_inline]] inline const std::string& textOf(UnaryExpression::Op op) {
  return operatorText<UnaryExpression::Op, static_cast<uint32_t>(UnaryExpression::Op::TYPEID) + 1>(op);
}

[[gnu::always_inline]] inline const std::string& textOf(BinaryExpression::Op op) {
  return operatorText<BinaryExpression::Op, static_cast<uint32_t>(BinaryExpression::Op::IN) + 1>(op);
}

[[gnu::always_inline]] inline const std::string& textOf(AssignmentExpression::Op op) {
  return operatorText<AssignmentExpression::Op, static_cast<uint32_t>(AssignmentExpression::Op::COALESCE_ASSIGN) + 1>(
      op);
}

[[gnu::always_inline]] inline const std::string& textOf(UpdateExpression::Op op) {
  return operatorText<UpdateExpression::Op, static_cast<uint32_t>(UpdateExpression::Op::DECREMENT) + 1>(op);
}

[[gnu::always_inline]] inline const std::string& textOf(LogicalExpression::Op op) {
  return operatorText<LogicalExpression::Op, static_cast<uint32_t>(LogicalExpression::Op::OR) + 1>(op);
}

}  // namespace

void CodeGenImpl::visit(UnaryExpression* node) {
  ParenGuard parens = wrapByGroupExprIfNeeded(ExprOrder::getOrderOf(node));
  NodeGuard bracket = callNodeListener(node);
  const auto writeOperand = [&] {
    ExprOrderGuard order = setExprOrder(Op::UNARY);
    visitNode(node->argument);
  };
  switch (node->op) {
    case UnaryExpression::Op::PLUS:
    case UnaryExpression::Op::MINUS:
      // The space keeps "- -a" and "+ +a" from fusing into "--" and "++".
      out << " " << textOf(node->op);
      writeOperand();
      break;
    case UnaryExpression::Op::BIT_NOT:
    case UnaryExpression::Op::NOT:
      out << textOf(node->op);
      writeOperand();
      break;
    case UnaryExpression::Op::DELETE:
    case UnaryExpression::Op::TYPEID:
      out << textOf(node->op) << " ";
      writeOperand();
      break;
    case UnaryExpression::Op::TYPEOF: {
      const ZorvType* type = node->argument ? global_annotation::getValidZorvType(node->argument.get()) : nullptr;
      if (type != nullptr && type->isExternalOrExternalFunc()) {
        out << "typeof ";
        writeOperand();
      } else if (!node->argument || isEffectFree(node->argument.get())) {
        out << "\"internal\"";
      } else {
        // The operand is still evaluated for its effects.
        out << "(";
        {
          ExprOrderGuard order = setExprOrder(Op::COMMA);
          visitNode(node->argument);
        }
        out << ",\"internal\")";
      }
      break;
    }
  }
}

void CodeGenImpl::visit(BinaryExpression* node) {
  if (nodeListener != nullptr) [[unlikely]] {
    writeBinary<true>(node);
  } else {
    writeBinary<false>(node);
  }
}

template <bool LISTENING>
void CodeGenImpl::writeBinary(BinaryExpression* node) {
  NodeBracket<LISTENING> bracket = bracketNode<LISTENING>(node);
  const Op own = ExprOrder::levelOfBinaryOperator(static_cast<uint32_t>(node->op));

  if (node->op == BinaryExpression::Op::INSTANCEOF && node->right) {
    std::shared_ptr<symbol_table::Symbol> target = global_annotation::getSymbolOfDecl(node->right.get());
    if (target && target->kind == symbol_table::Symbol::Kind::INTERFACE) {
      // No JavaScript test exists for an interface; the test must have been
      // rewritten wherever its value is used.
      if (!isValueDiscarded(node)) {
        common::internalError("Internal Error: an instanceof test against the interface \"" + target->fqn +
                              "\" reached the code generator in a value position.");
      }
      return;
    }
  }

  if (node->op == BinaryExpression::Op::IN && node->right) {
    // A dictionary's key test; its right operand may have become the backing object.
    const ZorvType* rightType = global_annotation::getValidZorvType(node->right.get());
    if (annotation::getSystemDictElementType(node).getKind() != ZorvType::Kind::NONE ||
        (rightType != nullptr && !rightType->isExternalLike() && wrapperManager.isDictLike(*rightType))) {
      ParenGuard parens = wrapByGroupExprIfNeeded(own);
      out << idGenerator.getCachedHasOwnPropertyName() << ".call(";
      {
        ExprOrderGuard order = setExprOrderWrappingEqual(Op::COMMA, true);
        visitNode(node->right);
        out << ",";
        visitNode(node->left);
      }
      out << ")";
      return;
    }
  }

  ParenGuard parens = wrapByGroupExprIfNeeded(own);
  {
    ExprOrderGuard order = setExprOrder(own);
    visitNode(node->left);
  }
  const bool keyword = node->op == BinaryExpression::Op::INSTANCEOF || node->op == BinaryExpression::Op::IN;
  if (keyword) {
    out << " " << textOf(node->op) << " ";
  } else {
    out << textOf(node->op);
  }
  // A number, most often the constant of a conversion ("| 0", "& 255"), is written here
  // as its own visit writes it: with no listener it has no guard, and as an operator's
  // operand it never needs a second dot.
  Expression* right = node->right.get();
  if (right != nullptr && right->kindId == NumericLiteral::ID && !LISTENING) {
    writeNumberValue(static_cast<NumericLiteral*>(right)->value);
    return;
  }
  {
    ExprOrderGuard order = setExprOrderWrappingEqual(own, true);
    visitNode(node->right);
  }
}

void CodeGenImpl::visit(AssignmentExpression* node) {
  if (targetsEliminatedVariable(node, dceResult)) {
    // Nothing remains of a statement that only stored into the variable; where the
    // value is used, the value (and its effects) stays.
    if (!isValueDiscarded(node)) visitNode(node->right);
    return;
  }
  if (nodeListener != nullptr) [[unlikely]] {
    writeAssignment<true>(node);
  } else {
    writeAssignment<false>(node);
  }
}

template <bool LISTENING>
void CodeGenImpl::writeAssignment(AssignmentExpression* node) {
  ParenGuard parens = wrapByGroupExprIfNeeded(Op::ASSIGN);
  NodeBracket<LISTENING> bracket = bracketNode<LISTENING>(node);
  ExprOrderGuard order = setExprOrder(Op::ASSIGN);
  if (node->op == AssignmentExpression::Op::COALESCE_ASSIGN) {
    visitNode(node->left);
    out << "=";
    visitNode(node->left);
    out << "!=null?";
    visitNode(node->left);
    out << ":(";
    visitNode(node->right);
    out << ")";
    return;
  }
  visitNode(node->left);
  out << textOf(node->op);
  visitNode(node->right);
}

void CodeGenImpl::visit(UpdateExpression* node) {
  const Op own = ExprOrder::getOrderOf(node);
  ParenGuard parens = wrapByGroupExprIfNeeded(own);
  NodeGuard bracket = callNodeListener(node);
  ExprOrderGuard order = setExprOrder(own);
  // The spaces keep "a+ ++b" and "a++ +b" from fusing into longer operators.
  if (node->prefix) {
    out << " " << textOf(node->op);
    visitNode(node->argument);
  } else {
    visitNode(node->argument);
    out << textOf(node->op) << " ";
  }
}

void CodeGenImpl::visit(LogicalExpression* node) {
  const Op own = ExprOrder::getOrderOf(node);
  ParenGuard parens = wrapByGroupExprIfNeeded(own);
  NodeGuard bracket = callNodeListener(node);
  {
    ExprOrderGuard order = setExprOrder(own);
    visitNode(node->left);
  }
  out << textOf(node->op);
  {
    ExprOrderGuard order = setExprOrderWrappingEqual(own, true);
    visitNode(node->right);
  }
}

void CodeGenImpl::visit(ConditionalExpression* node) {
  // A conditional inside a conditional is always parenthesised.
  ParenGuard parens = wrapByGroupExprIf(exprOrder >= Op::CONDITIONAL);
  NodeGuard bracket = callNodeListener(node);
  ExprOrderGuard order = setExprOrder(Op::CONDITIONAL);
  visitNode(node->test);
  out << "?";
  visitNode(node->consequent);
  out << ":";
  visitNode(node->alternate);
}

void CodeGenImpl::visit(SequenceExpression* node) {
  ParenGuard parens = wrapByGroupExprIfNeeded(ExprOrder::getOrderOf(node));
  NodeGuard bracket = callNodeListener(node);
  ExprOrderGuard order = setExprOrder(Op::COMMA);
  bool first = true;
  for (auto& expression : node->expressions) {
    if (!first) out << ",";
    first = false;
    visitNode(expression);
  }
}

void CodeGenImpl::visit(GroupExpression* node) { visitNode(node->expression); }

}  // namespace zorv::compiler
