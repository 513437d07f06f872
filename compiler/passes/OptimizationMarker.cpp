#include "compiler/passes/OptimizationMarker.h"

#include <algorithm>

#include "compiler/generators/IConversionGenerator.h"
#include "compiler/passes/ProgramWalks.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using namespace parser;
using global_annotation::StructPtr;
using global_annotation::SymbolPtr;

// Walks down to the constructors of classes (through modules and modifiers) and
// lists those whose whole work is to store their one parameter into a field. It
// changes no node, so that finders of several programs may run at the same time.
class PureSetConstructorFinder final : public VisitorNothingByDefault {
 public:
  // A constructor to mark: its parameter at `param` is stored into `field`.
  struct Found {
    ConstructorDeclaration* constructor;
    size_t param;
    SymbolPtr field;
  };

  PureSetConstructorFinder(const NodeModifiersManager& modifiers, const IConversionGenerator& conversions,
                           std::vector<Found>& found)
      : modifiers(modifiers), conversions(conversions), found(found) {}

  void visit(Program* node) override { visitChildren(node); }
  void visit(ModuleDeclaration* node) override { visitChildren(node); }
  void visit(ClassDeclaration* node) override { visitChildren(node); }
  void visit(StatementModifier* node) override { visitChildren(node); }
  void visit(ConstructorDeclaration* node) override { examine(node); }

 private:
  void examine(ConstructorDeclaration* constructor) const {
    const StructPtr* owner = global_annotation::getStructSymbol(constructor);
    if (owner == nullptr || !*owner || !constructor->body) return;

    // Parameters that passes added (type information) come before the own one.
    size_t added = 0;
    if (annotation::hasOrigFuncType(constructor)) {
      const size_t original = annotation::getOrigFuncType(constructor).getFormalParamsNumber();
      if (constructor->params.size() > original) added = constructor->params.size() - original;
    }
    if (constructor->params.size() != added + 1) return;
    FormalParameter* param = nodeutils::getFormalParameter(constructor->params[added].get());
    if (param == nullptr) return;

    const auto& statements = constructor->body->body;
    if (statements.size() != 2 || !statements[1] || !isa<ExpressionStatement>(statements[1])) return;
    Expression* expression = static_cast<ExpressionStatement*>(statements[1].get())->expression.get();
    if (expression == nullptr || !isa<AssignmentExpression>(expression)) return;
    auto* assignment = static_cast<AssignmentExpression*>(expression);
    if (assignment->op != AssignmentExpression::Op::ASSIGN || !assignment->left || !assignment->right) return;

    Expression* value = astutils::expressions::unwrapNopExpr(assignment->right.get(), {});
    SymbolPtr valueSymbol = value != nullptr ? global_annotation::getSymbolOfDecl(value) : nullptr;
    if (!valueSymbol && value != nullptr) {
      // A conversion that keeps the parameter's type still stores the parameter.
      if (Expression* unconverted = conversions.getUnconvertedExpr(value)) {
        valueSymbol = global_annotation::getSymbolOfDecl(unconverted);
      }
    }
    const SymbolPtr paramSymbol = astutils::node_symbols::getSymbolOfNode(static_cast<const Symboled*>(param));
    if (!valueSymbol || valueSymbol != paramSymbol) return;

    const SymbolPtr field = global_annotation::getSymbolOfDecl(assignment->left.get());
    if (!field) return;
    // The class's fields are gathered last, for the few constructors of this shape.
    const auto fields = astutils::symbols::getNonStaticFieldsList(owner->get(), modifiers);
    if (fields.size() != 1 && !annotation::isMarkedAsPureSetConstr(constructor)) return;
    if (std::find(fields.begin(), fields.end(), field) == fields.end()) return;

    found.push_back({constructor, added, field});
  }

  const NodeModifiersManager& modifiers;
  const IConversionGenerator& conversions;
  std::vector<Found>& found;
};

}  // namespace

void OptimizationMarker::mark(Programs& programs, const NodeModifiersManager& modifiers,
                              const IConversionGenerator& conversions, const TaskRunner& runTasks) {
  // What each program (each run of a long program's statements on threads) holds,
  // marked after in program order.
  std::vector<std::vector<PureSetConstructorFinder::Found>> found;
  if (runTasks) {
    const StatementRuns runs = statementRuns(programs);
    const std::vector<size_t> order = parser::nodeutils::longestRangesFirst(runs);
    found.resize(runs.size());
    runTasks(runs.size(), [&](size_t task) {
      const nodeutils::StatementRange& run = runs[order[task]];
      PureSetConstructorFinder finder(modifiers, conversions, found[order[task]]);
      for (size_t i = run.begin; i < run.end; ++i) finder.visitNode(run.program->body[i]);
    });
  } else {
    found.resize(programs.size());
    for (size_t index = 0; index < programs.size(); ++index) {
      PureSetConstructorFinder finder(modifiers, conversions, found[index]);
      finder.visitNode(programs[index].get());
    }
  }
  for (const auto& list : found) {
    for (const auto& [constructor, param, field] : list) {
      transformation_annotation::markPureSetting(constructor, param, field);
    }
  }
}

}  // namespace zorv::compiler
