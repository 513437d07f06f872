/*
 * Checks variable declarations, externals and conversion rules, and enters static fields and
 * initialised externals into the dependency graph. A variable statement's declaration looks up the
 * modifiers once and leaves them in members that its declarators read. A declarator checks its
 * name first, then asks for its graph entry, and only then walks its initialiser, so the entry
 * precedes the dependencies found inside. Meanwhile the current static field or external is held
 * in a member, which addInitialiserDependency captures. Graph work goes through inProgramOrder and
 * may run well after the walk that asked for it.
 */
#include <algorithm>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/semantic/SemanticAnalysisImpl.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "compiler/validators/ModifiersValidator.h"
#include "compiler/validators/StaticDependencyValidator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::Modifiers;
using symbol_table::Symbol;
using tree_steps::nodeOf;

bool SemanticAnalysisImpl::visitRes(parser::VariableDeclaration* node) {
  common::VarGuard<StaticMemberKind> restoreKind(&staticMemberKind);
  // A declaration that is not directly under a variable statement leaves statementDeclaration as
  // it was, so its declarators fail the parent comparison in their own visit and look up their
  // modifiers themselves.
  if (!parser::isa<parser::VariableStatement>(node->parent)) {
    visitChildren(node);
    return true;
  }
  common::VarGuard<const parser::VariableDeclaration*> restoreDeclaration(&statementDeclaration);
  common::VarGuard<NodeModifiers> restoreModifiers(&statementModifiers);
  // The statement's modifiers. Only a declaration or a declarator without a statement
  // gets an entry of its own, so fromNode answers this declaration and each of its
  // declarators with the statement's.
  statementModifiers = nodeModifiersManager.fromNode(node);
  statementDeclaration = node;
  // Without STATIC the kind stays that of the enclosing member; it is not reset to NONE.
  if (statementModifiers.modifiers.test(Modifiers::STATIC)) staticMemberKind = StaticMemberKind::FIELD;
  visitChildren(node);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::VariableDeclarator* node) {
  // A declarator of the statement being walked takes the statement's modifiers,
  // found once for all of them; the walk leaves the trees' shape as it is.
  const NodeModifiers modifiers = node->parent != nullptr && node->parent == statementDeclaration
                                      ? statementModifiers
                                      : nodeModifiersManager.fromNode(node);
  const bool staticField = astutils::declarations::ifClassField(node) && modifiers.modifiers.test(Modifiers::STATIC);
  // A static field is emitted as a global object: the later passes ask about each one.
  astutils::declarations::rememberCompiledAsGlobalObject(node, staticField, nodeModifiersManager);
  common::VarGuard<bool> restoreStatic(&inStaticContext);
  common::VarGuard<parser::VariableDeclarator*> restoreField(&currentStaticFieldDeclarator);
  // The two members behave differently when declarators nest. For a local variable inside a
  // function in a static field's initialiser, the context stays static, but the current field
  // becomes null until that local's visit ends and the guard puts the outer field back.
  inStaticContext = inStaticContext || staticField;
  currentStaticFieldDeclarator = staticField ? node : nullptr;

  checkDeclaration(node, node->id.get());
  checkRedeclaration(node, node->id.get());
  if (modifiers.modifiers.test(Modifiers::FINAL)) {
    errorLog->error(ErrorCode::FreeText, {parser::nodeutils::getLocationWithModifier(node, Modifiers::FINAL)},
                    {{"text", "Final variables and fields are not supported yet"}});
  }
  if (node->id) result = visitRes(node->id.get());
  if (staticField) {
    // The declaration's parent is worked out during the walk, but the graph is touched only in the
    // step. The cyclic flag is read from `owner` inside the step, because an earlier step may have
    // set it there, and in a unit's walk this analysis is not the one that owns the graph.
    parser::Node* declaration = nodeOf(node->symbol.get());
    if (declaration != nullptr && astutils::declarations::ifInModuleFile(declaration)) {
      inProgramOrder([declaration, member = node->symbol.get(),
                      parent = StaticDependencyValidator::parentOf(declaration)](SemanticAnalysisImpl& owner) {
        if (!owner.cyclicDependencyReported) {
          owner.staticDependencyValidator->setDependencyOnParent(declaration, member, parent);
        }
      });
    }
  }
  walkExpression(node->init);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::ExternalDeclarator* node) {
  checkDeclaration(node, node->id.get());
  checkRedeclaration(node, node->id.get());
  // The initialiser is looked for on the symbol's declaration, not on `node`; a symbol declared by
  // another kind of node adds nothing to the graph. In a module file the external hangs on its
  // parent, elsewhere it becomes a node of its own.
  auto* declaration = parser::dyn_cast<parser::ExternalDeclarator>(nodeOf(node->symbol.get()));
  if (declaration != nullptr && declaration->init) {
    const bool inModuleFile = astutils::declarations::ifInModuleFile(declaration);
    symbol_table::Symbol* parent = inModuleFile ? StaticDependencyValidator::parentOf(declaration) : nullptr;
    inProgramOrder([declaration, inModuleFile, parent, member = node->symbol.get()](SemanticAnalysisImpl& owner) {
      if (owner.cyclicDependencyReported) return;
      if (inModuleFile) {
        owner.staticDependencyValidator->setDependencyOnParent(declaration, member, parent);
      } else {
        owner.dependencyGraph->addNodeIfNotExist(member);
      }
    });
  }
  // The name is visited before currentExternalDeclarator is set, so that only the initialiser is
  // walked as belonging to this external.
  if (node->id) node->id->accept(this);
  // Externals do not nest: the field is cleared, not restored.
  common::Guard clear([this] { currentExternalDeclarator = nullptr; });
  currentExternalDeclarator = node;
  visitNode(node->init);
  return true;
}

// Nothing below an export statement is walked, and the result is false where the other visits here
// return true.
bool SemanticAnalysisImpl::visitRes(parser::ExportStatement*) { return false; }

bool SemanticAnalysisImpl::visitRes(parser::ConversionRule* node) {
  const bool savedStatic = inStaticContext;
  common::Guard restore([this, savedStatic] { inStaticContext = savedStatic; });
  // A conversion rule is analysed as static code; the guard above puts the old value back after
  // the children have been walked.
  inStaticContext = true;

  const auto* owner = global_annotation::getStructSymbol(node);
  symbol_table::Struct* ownerSymbol = owner != nullptr ? owner->get() : nullptr;
  const std::string ownerName = ownerSymbol != nullptr ? ownerSymbol->fqn : std::string();
  // With no parameter or with two, only the count is reported: the type checks below need exactly
  // one.
  if (node->params.size() != 1) {
    errorLog->error(ErrorCode::ConversionParameterCount, {node->getLoc()});
  } else {
    parser::Parameter* parameter = node->params.front().get();
    parser::FormalParameter* formal = parser::nodeutils::getFormalParameter(parameter);
    if (formal != nullptr && formal->isVariadic) {
      errorLog->error(ErrorCode::VariadicConversion, {parameter->getLoc()});
    } else {
      const ZorvType type = formal != nullptr ? global_annotation::getExistingZorvType(formal) : ZorvType();
      if (node->direction == parser::ConversionRule::Direction::IMPORT) {
        if (!type.isExternal()) errorLog->error(ErrorCode::ImportParameterType, {parameter->getLoc()});
      } else if (type.getKind() != ZorvType::Kind::STRUCT || ownerSymbol == nullptr ||
                 type.getStructSymbol().get() != ownerSymbol) {
        errorLog->error(ErrorCode::ExportParameterType, {parameter->getLoc()}, {{"className", ownerName}});
      }
    }
  }
  modifiersValidator->validateConversionRuleModifiers(node);

  if (node->loc) {
    std::shared_ptr<symbol_table::Scope> scope = node->scope.lock();
    std::shared_ptr<Symbol> rules = scope ? scope->lookupLocally(node->getSymTableName()) : nullptr;
    if (rules && rules->kind == Symbol::Kind::OVERLOAD) {
      ErrorLog::Locations locations;
      bool reportedByEarlier = false;
      // One error covers the whole set. With rules A, B and C in file order, the visit of A finds
      // none before it and reports all three locations; the visits of B and C meet an earlier rule
      // and stay silent.
      for (const auto& member : rules->getLocalOverloadedFuncs()) {
        parser::Node* rule = nodeOf(member.get());
        if (rule != nullptr && rule != node && rule->isBefore(*node)) {
          reportedByEarlier = true;
          break;
        }
        locations.push_back(rule != nullptr ? rule->getLoc() : parser::SourceLocation::FAKE_LOCATION);
      }
      if (!reportedByEarlier) {
        parser::nodeutils::sortLocations(locations);
        errorLog->error(ErrorCode::DuplicateConversion, locations,
                        {{"export_or_import", parser::to_string(node->direction)}, {"fqn", ownerName}});
      }
    }
  }
  // Errors found above do not stop the walk: the rule's body is analysed regardless.
  visitChildren(node);
  return true;
}

}  // namespace zorv::compiler
