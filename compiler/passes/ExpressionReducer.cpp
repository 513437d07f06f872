#include <string_view>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/passes/IExpressionReducer.h"
#include "compiler/passes/ProgramWalks.h"
#include "compiler/passes/SlotInParent.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/LeafSkippingWalk.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::compiler {

namespace {

using namespace parser;
using BinOp = BinaryExpression::Op;
using UnOp = UnaryExpression::Op;

// The expression without transparent calls, parentheses and casts around it. Any
// other kind, such as a name, a member or a literal, wraps nothing: it is itself.
Expression* unwrapped(Expression* expression) {
  if (expression == nullptr) return nullptr;
  switch (expression->kindId) {
    case CallExpression::ID:
    case GroupExpression::ID:
    case CastExpression::ID:
      return astutils::expressions::unwrapNopExpr(expression, {astutils::expressions::UnwrapNopExprOpt::CAST});
    default:
      return expression;
  }
}

// The value of a literal of more than one digit, by the general parse.
[[gnu::noinline]] Maybe<long long> parsedIntValue(NumericLiteral* literal) {
  return AstModifyHelper::getIntValue(literal);
}

// The value of an integer literal; nothing for any other expression. A one-digit
// text, the most common one, is read without the general parse.
inline Maybe<long long> intLiteralValue(Expression* expression) {
  auto* literal = dyn_cast<NumericLiteral>(expression);
  if (literal == nullptr) return {};
  const std::string_view text = literal->value;
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') {
    return Maybe<long long>(static_cast<long long>(text[0] - '0'));
  }
  return parsedIntValue(literal);
}

bool isIntLiteral(Expression* expression, long long value) {
  const Maybe<long long> read = intLiteralValue(expression);
  return read && *read == value;
}

// The binary expression `e op value` seen through wrappers, or null.
BinaryExpression* binaryByLiteral(Expression* expression, BinOp op, long long value) {
  auto* binary = dyn_cast<BinaryExpression>(unwrapped(expression));
  return binary && binary->op == op && isIntLiteral(binary->right.get(), value) ? binary : nullptr;
}

// Folds string literal concatenations, drops a coercion applied twice in a row
// and simplifies repeated unary plus and logical negation. Each rule sees
// operands that are already reduced, since the children are visited first.
class ExpressionReducerVisitor final : public parser::LeafSkippingWalk<ExpressionReducerVisitor> {
 public:
  // Most rules replace an operand through the node that holds it; the two that
  // replace the node itself look its slot up in the parent, so the walk tracks
  // no slots.
  explicit ExpressionReducerVisitor(AstNodeCreator& creator) : creator(creator) {}

  using LeafSkippingWalk::visit;

  void visit(BinaryExpression* node) override {
    // The operands in the walk's order. A literal, such as the constant of nearly every
    // conversion, or a name has no children and nothing to reduce: it is not visited.
    descend(node->left);
    descend(node->right);
    switch (node->op) {
      case BinOp::ADD:
        reduceConcatenation(node);
        break;
      case BinOp::BIT_AND:
        if (const Maybe<long long> mask = intLiteralValue(node->right.get()); mask && (*mask == 255 || *mask == 65535))
          dropInner(node, binaryByLiteral(node->left.get(), BinOp::BIT_AND, *mask));
        break;
      case BinOp::BIT_OR:
      case BinOp::USHR:
        if (isIntLiteral(node->right.get(), 0)) dropInner(node, binaryByLiteral(node->left.get(), node->op, 0));
        break;
      case BinOp::SHR:
        if (const Maybe<long long> shift = intLiteralValue(node->right.get()); shift && (*shift == 16 || *shift == 24))
          reduceShiftPair(node, *shift);
        break;
      default:
        break;
    }
  }

  // An identifier has no children and nothing to reduce.
  void visit(Identifier* /*node*/) override {}

  void visit(UnaryExpression* node) override {
    descend(node->argument);
    if (node->op != UnOp::PLUS && node->op != UnOp::NOT) return;
    Expression* operand = unwrapped(node->argument.get());
    if (operand == nullptr) return;
    if (node->op == UnOp::PLUS) {
      auto* inner = dyn_cast<UnaryExpression>(operand);
      if (inner && inner->op == UnOp::PLUS) {
        replaceOperand(node->argument, node, std::move(inner->argument));
      } else if (dyn_cast<NumericLiteral>(operand) != nullptr) {
        // The operand, wrappers included, takes the place of the unary plus.
        if (auto* slot = ownSlot(node)) replaceOperand(*slot, node->parent, std::move(node->argument));
      }
    } else if (node->op == UnOp::NOT) {
      auto* middle = dyn_cast<UnaryExpression>(operand);
      if (middle == nullptr || middle->op != UnOp::NOT) return;
      auto* innermost = dyn_cast<UnaryExpression>(unwrapped(middle->argument.get()));
      if (innermost && innermost->op == UnOp::NOT) replaceOperand(node->argument, node, std::move(innermost->argument));
    }
  }

 private:
  // 'a' + 'b' becomes 'ab'; (x + 'a') + 'b' becomes x + 'ab'. Along a chain the literal
  // of one fold is the operand of the next: its text is taken over and grown in place
  // (its raw text is the quoted value there), not copied, so the chain folds in linear time.
  void reduceConcatenation(BinaryExpression* node) {
    // The literal operand is tested first: it is rarer than the type and cheaper to read.
    auto* right = dyn_cast<StringLiteral>(node->right.get());
    if (right == nullptr || global_annotation::getZorvType(node) != Types::STRING()) return;
    Expression* left = unwrapped(node->left.get());
    if (auto* literal = dyn_cast<StringLiteral>(left)) {
      auto* slot = ownSlot(node);
      if (slot == nullptr) return;
      if (literal == folded && node->left.get() == literal) {
        std::unique_ptr<Expression> grown = std::move(node->left);
        AstNodeCreator::appendStringValue(literal, right->value);
        grown->scope = node->scope;
        replaceOperand(*slot, node->parent, std::move(grown));
        return;
      }
      std::unique_ptr<StringLiteral> made =
          creator.createStringLiteral(literal->value + right->value, node->scope.lock());
      folded = made.get();
      replaceOperand(*slot, node->parent, std::move(made));
    } else if (auto* inner = dyn_cast<BinaryExpression>(left); inner && inner->op == BinOp::ADD) {
      auto* tail = dyn_cast<StringLiteral>(inner->right.get());
      if (tail == nullptr) return;
      if (tail == folded) {
        std::string own = std::move(right->value);
        right->value = std::move(tail->value);
        right->raw = std::move(tail->raw);
        AstNodeCreator::appendStringValue(right, own);
      } else {
        AstNodeCreator::assignNewStringValue(right, tail->value + right->value);
      }
      folded = right;
      replaceOperand(node->left, node, std::move(inner->left));
    }
  }

  // (x op c) op c keeps one application: the inner operand replaces the outer left operand.
  void dropInner(BinaryExpression* node, BinaryExpression* inner) {
    if (inner != nullptr) replaceOperand(node->left, node, std::move(inner->left));
  }

  // (((x << n) >> n) << n) >> n becomes (x << n) >> n.
  void reduceShiftPair(BinaryExpression* node, long long shift) {
    BinaryExpression* outerShl = binaryByLiteral(node->left.get(), BinOp::SHL, shift);
    if (outerShl == nullptr) return;
    BinaryExpression* middleShr = binaryByLiteral(outerShl->left.get(), BinOp::SHR, shift);
    if (middleShr == nullptr || binaryByLiteral(middleShr->left.get(), BinOp::SHL, shift) == nullptr) return;
    replaceOperand(node->left, node, std::move(middleShr->left));
  }

  // The old operand, and everything of it that was not moved out, is destroyed.
  void replaceOperand(std::unique_ptr<Expression>& slot, Node* parent, std::unique_ptr<Expression> replacement) {
    std::unique_ptr<Expression> old = std::move(slot);
    slot = std::move(replacement);
    creator.setParent(parent, slot.get());
  }

  // The slot that holds the node being visited; null when its parent holds it in none.
  static std::unique_ptr<Expression>* ownSlot(Expression* node) { return slotInParent(node); }

  AstNodeCreator& creator;
  // The literal that the latest fold made or filled: its raw text is its quoted value.
  StringLiteral* folded = nullptr;
};

// Each program, or run of a long program's statements, is walked by a visitor of its
// own: a fold only ever continues one of the same expression. The node creator only
// makes nodes, which come from the arena of the thread that makes them.
class ExpressionReducer final : public IExpressionReducer {
 public:
  explicit ExpressionReducer(AstModifyHelper& helper) : creator(helper.getNodeCreator()) {}

  void reduce(Programs& programs) override {
    for (auto& program : programs) ExpressionReducerVisitor(creator).visitNode(program.get());
  }

  void reduce(Programs& programs, const TaskRunner& runTasks) override {
    if (!runTasks) {
      reduce(programs);
      return;
    }
    // A long program is reduced in runs of its statements, a visitor for each: a fold
    // continues only a literal of the same expression, so the runs fold as one walk.
    const StatementRuns runs = statementRuns(programs);
    const std::vector<size_t> order = parser::nodeutils::longestRangesFirst(runs);
    runTasks(runs.size(), [&](size_t task) {
      const parser::nodeutils::StatementRange& run = runs[order[task]];
      ExpressionReducerVisitor visitor(creator);
      for (size_t i = run.begin; i < run.end; ++i) visitor.visitNode(run.program->body[i]);
    });
  }

 private:
  AstNodeCreator& creator;
};

}  // namespace

std::unique_ptr<IExpressionReducer> IExpressionReducer::create(const GlobalSymbolFinder& /*finder*/,
                                                               AstModifyHelper& helper) {
  return std::make_unique<ExpressionReducer>(helper);
}

}  // namespace zorv::compiler
