/*
 * Checks the declarations of enums, interfaces, classes and modules, and the modifiers around
 * statements, expressions and parameters, as the semantic walk reaches them. A visit checks the
 * declared name first in most cases, then walks the children, for structures and modules inside a
 * named scope that a guard closes on return. Steps that touch the shared dependency graph or
 * validate inheritance are passed as closures to inProgramOrder and work on the `owner` they are
 * given, not on the visitor that queued them. The current class and module are visitor state,
 * saved on entry and restored by guards on every exit.
 */
#include <stdexcept>

#include "compiler/semantic/SemanticAnalysisImpl.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/validators/IGenericConstraintValidator.h"
#include "compiler/validators/IStructInheritanceValidator.h"
#include "compiler/validators/IUnsupportedGenericValidator.h"
#include "compiler/validators/ModifiersValidator.h"
#include "compiler/validators/StaticDependencyValidator.h"
#include "compiler/validators/VirtualMethodChecker.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using symbol_table::Symbol;

// The answer of checkRedeclaration is dropped, so a duplicate enum still has its enumerators
// visited.
bool SemanticAnalysisImpl::visitRes(parser::EnumDeclaration* node) {
  checkRedeclaration(node, node->id.get());
  visitChildren(node);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::Enumerator* node) {
  visitChildren(node);
  checkRedeclaration(node, node->id.get());
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::InterfaceDeclaration* node) {
  std::shared_ptr<symbol_table::Interface> symbol = astutils::node_symbols::getSymbolOfNode(node);
  checkDeclaration(node, node->id.get());
  // A duplicate interface skips the inheritance, constraint and base type checks and is not added
  // to the unit's structures, but its members are still walked below.
  if (checkRedeclaration(node, node->id.get())) {
    inProgramOrder([node](SemanticAnalysisImpl& owner) {
      owner.inheritanceValidator->validateInheritance(node);
      owner.virtualMethodChecker->checkAbstractMethods(node);
    });
    if (unit != nullptr) unit->structures.push_back(node);
    if (node->genericParams)
      genericConstraintValidator->validateConstraintDeclarations(symbol.get(), *node->genericParams);
    unsupportedGenericValidator->validateBaseTypes(node);
  }
  common::Guard scope = enterNamedScope(node->id ? node->id->name : std::string());
  visitChildren(node);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::ClassDeclaration* node) {
  symbol_table::Class* savedClass = currentClass;
  common::Guard restoreClass([this, savedClass] { currentClass = savedClass; });
  // A missing symbol, or one that is no class, sets null rather than keeping the outer class, so
  // members are not credited to the class around this one.
  currentClass = node->symbol && node->symbol->kind == Symbol::Kind::CLASS ? node->symbol->asClass() : nullptr;
  std::shared_ptr<symbol_table::Class> symbol = astutils::node_symbols::getSymbolOfNode(node);
  checkDeclaration(node, node->id.get());
  if (checkRedeclaration(node, node->id.get())) {
    const bool inModuleFile = astutils::declarations::ifInModuleFile(node);
    // The enclosing module or class is found here, on the unit's thread.
    symbol_table::Symbol* parent = inModuleFile ? StaticDependencyValidator::parentOf(node) : nullptr;
    // The closure holds raw pointers while `symbol` is released when this visit returns, so the
    // symbol table and the tree must keep both alive until the closure has run.
    inProgramOrder([node, parent, member = symbol.get()](SemanticAnalysisImpl& owner) {
      // Outside a module file the parent is null and no dependency is set. A reported cycle also
      // stops the graph from growing, but the inheritance and abstract method checks below still
      // run.
      if (parent != nullptr && !owner.cyclicDependencyReported) {
        owner.staticDependencyValidator->setDependencyOnParent(node, member, parent);
      }
      owner.inheritanceValidator->validateInheritance(node);
      owner.virtualMethodChecker->checkAbstractMethods(node);
    });
    if (unit != nullptr) unit->structures.push_back(node);
    if (node->genericParams)
      genericConstraintValidator->validateConstraintDeclarations(symbol.get(), *node->genericParams);
    unsupportedGenericValidator->validateBaseTypes(node);
  }
  common::Guard scope = enterNamedScope(node->id ? node->id->name : std::string());
  visitChildren(node);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::ModuleDeclaration* node) {
  parser::ModuleDeclaration* savedModule = currentModule;
  common::Guard restoreModule([this, savedModule] { currentModule = savedModule; });
  currentModule = node;
  checkDeclaration(node, node->id.get());
  // Unlike a duplicate class, a duplicate module is not walked at all: neither its children nor
  // the graph step below are reached.
  if (!checkRedeclaration(node, node->id.get())) return false;
  std::shared_ptr<symbol_table::Scope> scope = node->scope.lock();
  std::shared_ptr<Symbol> module = scope ? scope->lookupLocally(node->id->name) : nullptr;
  if (!module || module->kind != Symbol::Kind::MODULE) return false;

  inProgramOrder([moduleSymbol = module.get()](SemanticAnalysisImpl& owner) {
    // Every module is in the table after linking; one missing adds nothing here.
    const ModuleInfo* info =
        owner.cyclicDependencyReported ? nullptr : owner.globalSymbolFinder.findModuleInfo(moduleSymbol->fqn);
    // Only the module's main part enters it; parts in other files add nothing.
    if (info == nullptr || info->fileParts.empty() || info->fileParts.front().node != tree_steps::nodeOf(moduleSymbol))
      return;
    DependencyGraph& graph = *owner.dependencyGraph;
    const auto id = graph.addNodeIfNotExist(moduleSymbol);
    // An empty parent name means there is no enclosing module to look up, so the node is added
    // without an incoming edge.
    const std::string parent = astutils::expressions::getScopeName(moduleSymbol->fqn);
    // The enclosing module's main part may live in a file analysed later.
    if (const ModuleInfo* parentInfo = parent.empty() ? nullptr : owner.globalSymbolFinder.findModuleInfo(parent)) {
      const auto from = graph.addNodeIfNotExist(parentInfo->fileParts.front().module.get());
      // The count must be read before addEdge, because noteEdgesInto is given the state from
      // before the insertion. The edge runs from the enclosing module to this one.
      const uint64_t additionsBefore = graph.getEdgeAdditions();
      graph.addEdge(from, id);
      owner.staticDependencyValidator->noteEdgesInto(additionsBefore, id);
    }
  });

  common::Guard named = enterNamedScope(node->id->name);
  visitChildren(node);
  return true;
}

// The three modifier visits share one pattern: the validator looks at the modifier, then the walk
// goes on into what it modifies. They answer true whatever the validator finds.
bool SemanticAnalysisImpl::visitRes(parser::StatementModifier* node) {
  modifiersValidator->validateStatementModifier(node);
  visitChildren(node);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::ExpressionModifier* node) {
  modifiersValidator->validateExpressionModifier(node);
  visitChildren(node);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::ParameterModifier* node) {
  modifiersValidator->validateParameterModifier(node);
  visitChildren(node);
  return true;
}

}  // namespace zorv::compiler
