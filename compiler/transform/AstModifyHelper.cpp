#include "compiler/transform/AstModifyHelper.h"

#include "compiler/transform/ConditionalInlineChecker.h"
#include "compiler/transform/IScopeUpdater.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

AstModifyHelper::AstModifyHelper(GlobalSymbolFinder* finder, const NodeModifiersManager& modifiers,
                                 const WrapperManager& wrappers, const ITypeUtils& typeUtils,
                                 const AstTransformUtils& transformUtils, Graph* dependencyGraph)
    : gsf(finder),
      wrapperManager(wrappers),
      modifiersManager(modifiers),
      typeUtils(typeUtils),
      transformUtils(transformUtils),
      dependencyGraph(dependencyGraph),
      condInlineChecker(std::make_unique<ConditionalInlineChecker>()),
      scopeUpdater(IScopeUpdater::create()) {
  closureThisVars.max_load_factor(1.0f);
}

AstModifyHelper::~AstModifyHelper() {
  closureThisVars.clear();
  scopeUpdater.reset();
  condInlineChecker.reset();
}

void AstModifyHelper::createInternalFreeFunctionsContainers(Programs& /*programs*/,
                                                            Maybe<parser::Program*> /*mainProgram*/) {}

void AstModifyHelper::execQueuedTasks(QueuedTasks& tasks) {
  // A task may queue further tasks; run by index so that appended ones run too.
  for (size_t i = 0; i < tasks.size(); ++i) {
    QueuedTask task = std::move(tasks[i]);
    task();
  }
  tasks.clear();
}

void AstModifyHelper::updateScopeRecursively(parser::Node* root, const std::shared_ptr<symbol_table::Scope>& scope) {
  scopeUpdater->updateScope(root, scope);
}

}  // namespace zorv::compiler
