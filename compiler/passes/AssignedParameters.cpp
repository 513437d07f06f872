/*
 * Answers the question from a set of written parameters, built by walking the function nearest to
 * the parameter's declaration. The set is kept under that function's node, so a write added to the
 * tree after the first question goes unseen.
 */
#include "compiler/passes/AssignedParameters.h"

#include <utility>

#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using namespace parser;

// The parameters of one function that some assignment or update in it (nested
// functions included) writes.
class _AssignedParamsCollector final : public VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  std::unordered_set<const symbol_table::Symbol*> params;

  void visit(AssignmentExpression* node) override {
    note(node->left.get());
    // The walk goes on into the operands, so `a = b = 1` notes both a and b.
    visitChildren(node);
  }
  void visit(UpdateExpression* node) override {
    note(node->argument.get());
    visitChildren(node);
  }

 private:
  void note(Expression* target) {
    target = astutils::expressions::unpackGroupExpressions(target);
    // `(p) = 1` counts as a write of p, but `p.x = 1` does not: it leaves the parameter itself
    // unchanged.
    if (!isa<Identifier>(target)) return;
    const auto symbol = global_annotation::getSymbolOfDecl(target);
    // Parameters of nested or enclosing functions may get in too; the lookup by symbol keeps them
    // apart.
    if (isa<FormalParameter>(tree_steps::nodeOf(symbol.get()))) params.insert(symbol.get());
  }
};

}  // namespace

bool AssignedParameters::isAssigned(const symbol_table::Symbol* symbol, Node* declaration) {
  if (!isa<FormalParameter>(declaration)) return false;
  Node* function = declaration->parent;
  while (function != nullptr && !isa<FunctionDeclaration>(function) && !isa<FunctionExpression>(function) &&
         !isa<ConstructorDeclaration>(function) && !isa<ConversionRule>(function)) {
    function = function->parent;
  }
  if (function == nullptr) return false;
  auto found = byFunction.find(function);
  if (found == byFunction.end()) {
    _AssignedParamsCollector collector;
    function->accept(&collector);
    // An empty set is stored as well, so a function without such writes is not walked again.
    found = byFunction.emplace(function, std::move(collector.params)).first;
  }
  return found->second.count(symbol) != 0;
}

}  // namespace zorv::compiler
