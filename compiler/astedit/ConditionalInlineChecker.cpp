/*
 * Decides eligibility by evaluating one if test at compile time. `isEligible` reads the literal
 * argument, finds the parameter it stands for and hands both to `_Visitor`, which walks the test
 * and folds it bottom up. Truth values are the integers 1 and 0, so comparisons, logic and
 * negation share one value type. An empty value means "not a constant"; it spreads upwards through
 * each operator and in the end makes the call ineligible.
 */
#include "compiler/astedit/ConditionalInlineChecker.h"

#include <charconv>
#include <memory>
#include <string>
#include <system_error>

#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/TransformationAnnotations.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using Value = Maybe<long long>;

// No node kind is a constant unless the evaluator below says so.
class _NoValue : public parser::VisitorWithResult<Value, parser::DumpOnAfterVisitObj<Value>> {
 public:
// Expands to one override per node kind in the list, each returning an empty value. A kind added
// to that list is thus not constant until `_Visitor` overrides it.
#define ZORV_NO_VALUE(K, ...) \
  Value visitRes(parser::K*) override { return {}; }
  ZORV_AST_NODE_KINDS(ZORV_NO_VALUE)
#undef ZORV_NO_VALUE
};

// Folds an expression to a constant with one parameter bound to a value.
// Only literals, the bound parameter, grouping, ! and unary -, comparisons and
// && / || fold; everything else gives no value.
class _Visitor final : public _NoValue {
 public:
  using _NoValue::visitRes;

  _Visitor(std::shared_ptr<symbol_table::Symbol> bound, long long value) : bound(std::move(bound)), value(value) {}

  // The visitor hands its answer back through the shared `result`, so it is emptied before each
  // visit to keep an earlier node's value from leaking out. Nested calls overwrite it, which is
  // why the callers copy each operand into a local before they evaluate the next.
  Value eval(parser::Node* node) {
    if (!node) return {};
    result = {};
    visitNode(node);
    return result;
  }

  Value visitRes(parser::NumericLiteral* node) override { return ConditionalInlineChecker::readLiteral(node); }
  Value visitRes(parser::Identifier* node) override { return ofSymbol(global_annotation::getSymbolOfDecl(node)); }
  Value visitRes(parser::MemberExpression* node) override {
    return ofSymbol(global_annotation::getSymbolOfDecl(static_cast<const parser::Expression*>(node)));
  }
  Value visitRes(parser::GroupExpression* node) override { return eval(node->expression.get()); }

  Value visitRes(parser::UnaryExpression* node) override {
    Value operand = eval(node->argument.get());
    if (!operand) return {};
    switch (node->op) {
      case parser::UnaryExpression::Op::NOT:
        // Any non-zero operand counts as true: 0 becomes 1, and 5 becomes 0.
        return Value(*operand == 0 ? 1LL : 0LL);
      case parser::UnaryExpression::Op::MINUS:
        // Two's complement negation: the lowest value stays itself.
        return Value(static_cast<long long>(0ULL - static_cast<unsigned long long>(*operand)));
      default:
        return {};
    }
  }

  Value visitRes(parser::BinaryExpression* node) override {
    using Op = parser::BinaryExpression::Op;
    Value left = eval(node->left.get());
    if (!left || !node->right) return {};
    Value right = eval(node->right.get());
    if (!right) return {};
    const long long l = *left;
    const long long r = *right;
    switch (node->op) {
      // Loose and strict equality give the same answer because both operands are already plain
      // integers at this point.
      case Op::EQ:
      case Op::STRICT_EQ:
        return truth(l == r);
      case Op::NE:
      case Op::STRICT_NE:
        return truth(l != r);
      case Op::LT:
        return truth(l < r);
      case Op::GT:
        return truth(l > r);
      case Op::LE:
        return truth(l <= r);
      case Op::GE:
        return truth(l >= r);
      default:
        return {};
    }
  }

  // There is no short circuit: both sides must fold. With n bound to 0, `n && other` has no value
  // when `other` does not fold, although the left side alone would settle it.
  Value visitRes(parser::LogicalExpression* node) override {
    Value left = eval(node->left.get());
    if (!left || !node->right) return {};
    Value right = eval(node->right.get());
    if (!right) return {};
    if (node->op == parser::LogicalExpression::Op::AND) return truth(*left != 0 && *right != 0);
    return truth(*left != 0 || *right != 0);
  }

 private:
  static Value truth(bool value) { return Value(value ? 1LL : 0LL); }
  Value ofSymbol(const std::shared_ptr<symbol_table::Symbol>& symbol) const {
    // Symbols are matched by identity, not by name, so a different symbol with the same name does
    // not fold. A null symbol never matches.
    if (symbol && symbol == bound) return Value(value);
    return {};
  }

  std::shared_ptr<symbol_table::Symbol> bound;
  long long value;
};

parser::FunctionDeclaration* asFunction(symbol_table::NodeBase* node) {
  if (!node || !parser::isa<parser::FunctionDeclaration>(node)) return nullptr;
  return parser::dyn_cast<parser::FunctionDeclaration>(node);
}

}  // namespace

// For the text " -12.5" the blank is skipped, the sign sets `negative`, the digit scan stops at
// the point, and "-12" is converted to -12.
Maybe<long long> ConditionalInlineChecker::readLiteral(const parser::NumericLiteral* literal) {
  const std::string& text = literal->value;
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  size_t end = pos;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == pos) return {};
  // Read with the sign in place so that the lowest value is in range.
  std::string digits = (negative ? "-" : "") + text.substr(pos, end - pos);
  long long value = 0;
  auto [ptr, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // An out-of-range number is rejected, not clamped: 9223372036854775808 gives no value, while the
  // same digits after a minus sign fit.
  if (error != std::errc() || ptr != digits.data() + digits.size()) return {};
  return Value(value);
}

parser::IfStatement* ConditionalInlineChecker::getConditionalFuncIfStmt(parser::FunctionDeclaration* function) const {
  if (!function || !function->body) return nullptr;
  for (const auto& statement : function->body->body) {
    if (statement && parser::isa<parser::IfStatement>(statement))
      return static_cast<parser::IfStatement*>(statement.get());
  }
  return nullptr;
}

// With the test `n > 0`, an argument of 0 folds to 0 and the call is eligible; an argument of 3
// folds to 1 and it is not.
bool ConditionalInlineChecker::isEligible(parser::FunctionDeclaration* function, parser::Expression* argument) const {
  if (!function || !argument || !parser::isa<parser::NumericLiteral>(argument)) return false;
  Value value = readLiteral(static_cast<parser::NumericLiteral*>(argument));
  if (!value) return false;

  parser::FunctionDeclaration* tested = function;
  size_t paramIndex = 0;
  // For a function marked as a pure alias, both the if statement and the parameter come from the
  // twin function. The call's first argument then stands for the twin's second parameter, hence
  // index 1; a twin with fewer than two parameters makes the call ineligible.
  if (transformation_annotation::isMarkAsPureAlias(function)) {
    auto twin = transformation_annotation::getOptimizationFreeFuncSym(function);
    tested = twin ? asFunction(twin->node) : nullptr;
    paramIndex = 1;
  }
  if (!tested || tested->params.size() <= paramIndex) return false;
  auto symbol = astutils::node_symbols::getSymbolOfNode(tested->params[paramIndex].get());
  parser::IfStatement* ifStatement = getConditionalFuncIfStmt(tested);
  if (!symbol || !ifStatement || !ifStatement->test) return false;

  _Visitor evaluator(symbol, *value);
  Value folded = evaluator.eval(ifStatement->test.get());
  // A test that did not fold is kept apart from one that folded to 0; only the latter makes the
  // call eligible.
  return folded && *folded == 0;
}

}  // namespace zorv::compiler
