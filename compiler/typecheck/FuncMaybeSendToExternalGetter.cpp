#include "compiler/typecheck/FuncMaybeSendToExternalGetter.h"

#include <memory>

#include "compiler/casts/CastChecker.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::compiler {

namespace {

// Collects the functions an expression can yield as its value; kinds that yield
// none are not entered.
class _CallInlineVisitor : public parser::VisitorAssertByDefault {
 public:
  explicit _CallInlineVisitor(const CastChecker& castChecker) : castChecker(castChecker) {}

  using VisitorAssertByDefault::visit;

  void visit(parser::Identifier* node) override {
    if (node->isReference()) addNamedFunction(node);
  }
  void visit(parser::MemberExpression* node) override {
    if (!node->computed) addNamedFunction(node);
  }
  void visit(parser::FunctionExpression* node) override {
    if (castChecker.isCallbackAllowedForExternal(TypeCreator::getTypeOfNode(node))) funcs.push_back(node);
  }
  void visit(parser::GroupExpression* node) override { visitNode(node->expression.get()); }
  void visit(parser::ExpressionModifier* node) override { visitNode(node->wrapped.get()); }
  void visit(parser::ArrayExpression* node) override {
    for (auto& element : node->elements) visitNode(element.get());
  }
  void visit(parser::SequenceExpression* node) override {
    if (!node->expressions.empty()) visitNode(node->expressions.back().get());
  }
  void visit(parser::AssignmentExpression* node) override { visitNode(node->right.get()); }
  void visit(parser::LogicalExpression* node) override { visitNode(node->right.get()); }
  void visit(parser::ConditionalExpression* node) override {
    visitNode(node->alternate.get());
    visitNode(node->consequent.get());
  }
  void visit(parser::GlrForkExpression* node) override {
    for (auto& reading : node->readings) visitNode(reading.get());
  }

  std::vector<parser::Node*> funcs;

 private:
  // A name of a declared function or function expression whose type may cross
  // into external code.
  void addNamedFunction(parser::Expression* name) {
    symbol_table::Symbol* symbol = global_annotation::getSymbolPtrOfDecl(name);
    parser::Node* declaration = tree_steps::nodeOf(symbol);
    if (!parser::isa<parser::FunctionDeclaration>(declaration) &&
        !parser::isa<parser::FunctionExpression>(declaration)) {
      return;
    }
    if (castChecker.isCallbackAllowedForExternal(TypeCreator::createFromSymbol(symbol))) funcs.push_back(declaration);
  }

  const CastChecker& castChecker;
};

// Whether the collector enters an expression of the node's kind: most expressions
// (literals, operators, calls) yield no function and need no walk.
bool mayYieldFunctions(const parser::Expression* expression) {
  switch (expression->kindId) {
    case parser::Identifier::ID:
    case parser::MemberExpression::ID:
    case parser::FunctionExpression::ID:
    case parser::GroupExpression::ID:
    case parser::ExpressionModifier::ID:
    case parser::ArrayExpression::ID:
    case parser::SequenceExpression::ID:
    case parser::AssignmentExpression::ID:
    case parser::LogicalExpression::ID:
    case parser::ConditionalExpression::ID:
    case parser::GlrForkExpression::ID:
      return true;
    default:
      return false;
  }
}

// Whether the collector finds nothing in a name it reads without a walk: one that is
// no reference, a bracket access, or one whose symbol leads to no function. Most
// arguments and values are such names.
bool namesNoFunction(const parser::Expression* expression) {
  if (const auto* identifier = parser::dyn_cast<parser::Identifier>(expression)) {
    if (!identifier->isReference()) return true;
  } else if (const auto* member = parser::dyn_cast<parser::MemberExpression>(expression)) {
    if (member->computed) return true;
  } else {
    return false;
  }
  const parser::Node* declaration = tree_steps::nodeOf(global_annotation::getSymbolPtrOfDecl(expression));
  return !parser::isa<parser::FunctionDeclaration>(declaration) &&
         !parser::isa<parser::FunctionExpression>(declaration);
}

}  // namespace

FuncMaybeSendToExternalGetter::FuncMaybeSendToExternalGetter(const CastChecker& castChecker)
    : castChecker(castChecker) {}

void FuncMaybeSendToExternalGetter::markAllFuncs(parser::Expression* expression) const {
  if (expression == nullptr || !mayYieldFunctions(expression) || namesNoFunction(expression)) return;
  const std::vector<parser::Node*> functions = getAllFuncsFromExpr(expression);
  if (deferred != nullptr) {
    deferred->insert(deferred->end(), functions.begin(), functions.end());
    return;
  }
  for (parser::Node* function : functions) annotation::markAsMaybeSendToExternal(function);
}

std::vector<parser::Node*> FuncMaybeSendToExternalGetter::getAllFuncsFromExpr(parser::Expression* expression) const {
  if (expression == nullptr || !mayYieldFunctions(expression) || namesNoFunction(expression)) return {};
  _CallInlineVisitor visitor(castChecker);
  expression->accept(&visitor);
  return std::move(visitor.funcs);
}

}  // namespace zorv::compiler
