/*
 * Sets up and tears down the helper that the tree rewriting passes share, runs tree edits that
 * were postponed, and passes scope changes on to the scope updater. The services and the
 * dependency graph come from the caller and are not owned here, while the node creator, the inline
 * checker and the scope updater are made by the constructor and live as long as the helper. A
 * postponed edit is moved out of its slot before it runs, so it may queue more edits while the
 * list is being worked through.
 */
#include "compiler/transform/AstModifyHelper.h"

#include <stdexcept>

#include "common/InternalError.h"
#include "compiler/dce/DceResult.h"
#include "compiler/transform/AstNodeCreator.h"
#include "compiler/transform/AstTransformUtils.h"
#include "compiler/transform/ConditionalInlineChecker.h"
#include "compiler/transform/FakeIdGen.h"
#include "compiler/transform/IScopeUpdater.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

// Marked noreturn so that a function with a result can end in this call without a return
// statement. It leaves by a std::logic_error, so nothing after a call to it is reached.
[[noreturn]] void notBuiltYet() { throw std::logic_error("not built yet"); }

}  // namespace

// The initializer of fakeIdGen reads nodeCreator, so the class must declare nodeCreator before
// fakeIdGen: members are initialized in the order of their declaration, whatever the order of this
// list. Inside the list, typeUtils and transformUtils as arguments mean the constructor's
// parameters, so the node creator does not depend on the members of the same names being set
// first.
AstModifyHelper::AstModifyHelper(GlobalSymbolFinder* finder, const NodeModifiersManager& modifiers,
                                 const WrapperManager& wrappers, const ITypeUtils& typeUtils,
                                 const AstTransformUtils& transformUtils, Graph* dependencyGraph)
    : gsf(finder),
      wrapperManager(wrappers),
      modifiersManager(modifiers),
      typeUtils(typeUtils),
      transformUtils(transformUtils),
      dependencyGraph(dependencyGraph),
      nodeCreator(std::make_unique<AstNodeCreator>(finder, wrappers, modifiers, typeUtils, transformUtils)),
      condInlineChecker(std::make_unique<ConditionalInlineChecker>()),
      scopeUpdater(IScopeUpdater::create()),
      fakeIdGen(&nodeCreator->getFakeIdGen()) {
  // At most one entry per bucket on average: with 8 buckets the ninth entry makes the table grow
  // and rehash, which invalidates iterators but not pointers to the entries.
  closureThisVars.max_load_factor(1.0f);
}

// Defined here and not in the header, because a unique_ptr can delete only a complete type and the
// header merely forward-declares the owned classes. The owned objects are released in the reverse
// of the order in which the constructor lists them.
AstModifyHelper::~AstModifyHelper() {
  closureThisVars.clear();
  scopeUpdater.reset();
  condInlineChecker.reset();
  // Released last of the owned objects: fakeIdGen was obtained from it and must not be read after
  // this line.
  nodeCreator.reset();
}

void AstModifyHelper::createInternalFreeFunctionsContainers(Programs* /*programs*/,
                                                            Maybe<parser::Program*> /*mainProgram*/) {}

AstModifyHelper::ScopePtr AstModifyHelper::getInternalGlobalHolderScope() const { notBuiltYet(); }

AstModifyHelper::ScopePtr AstModifyHelper::getInternalMainFileHolderScope() const { notBuiltYet(); }

// Runs one postponed edit at most once. The pointer itself must not be null; an empty task is
// allowed and does nothing.
void AstModifyHelper::execQueuedTask(QueuedTask* task) {
  if (!*task) return;
  // Emptied before running, so that a task that reaches itself finds it empty.
  QueuedTask running = std::move(*task);
  // The local keeps the closure and what it captured alive until the call returns, even if the
  // edit stores a new task in the same slot.
  running();
}

// The size is read again on each round and entries are reached by index, since an append can
// invalidate iterators. With two tasks of which the first appends one, the size becomes 3 and the
// round with i = 2 runs the new task before the list is emptied.
void AstModifyHelper::execQueuedTasks(QueuedTasks* tasks) {
  // A task may queue further tasks (the vector may grow and move): each runs
  // from a local after being moved out, and appended tasks run too.
  for (size_t i = 0; i < tasks->size(); ++i) {
    QueuedTask task = std::move((*tasks)[i]);
    // Goes through the single-task function, so empty entries in the list are skipped.
    execQueuedTask(&task);
  }
  // Emptied only after the loop, as erasing entries earlier would shift the indexes still to be
  // visited. An exception from a task skips this line, so the tasks that had not yet run remain in
  // the list.
  tasks->clear();
}

parser::VariableDeclarator* AstModifyHelper::createFreeInternalVariable(HolderType, const ZorvType&,
                                                                        Maybe<DceResult*>, QueuedTask*) {
  notBuiltYet();
}

parser::FunctionDeclaration* AstModifyHelper::createFreeEmptyBodyInternalFunc(HolderType, const ZorvType&,
                                                                              Maybe<DceResult*>, QueuedTask*) {
  notBuiltYet();
}

AstModifyHelper::SymbolPtr AstModifyHelper::createMethodWithUniqId(const ZorvType&,
                                                                   const std::shared_ptr<symbol_table::Class>&,
                                                                   const MethodBodyCallback&, MethodCreateOpts) {
  notBuiltYet();
}

AstModifyHelper::SymbolPtr AstModifyHelper::createOverrideMethodWithUniqId(parser::FunctionDeclaration*,
                                                                           const std::shared_ptr<symbol_table::Class>&,
                                                                           const MethodBodyCallback&) {
  notBuiltYet();
}

AstModifyHelper::SymbolPtr AstModifyHelper::createInterfaceMethodWithUniqId(
    const ZorvType&, const std::shared_ptr<symbol_table::Interface>&) {
  notBuiltYet();
}

AstModifyHelper::SymbolPtr AstModifyHelper::convertToStaticMethod(parser::ConversionRule*) { notBuiltYet(); }

std::unique_ptr<parser::FunctionExpression> AstModifyHelper::createFuncExpr(const ZorvType&,
                                                                            const FuncExprBodyCallback&,
                                                                            const WeakScopePtr&) {
  notBuiltYet();
}

template <class T>
AstModifyHelper::SymbolPtr AstModifyHelper::addUniqNameParamTo(T*, const ZorvType&) {
  notBuiltYet();
}
// The template's body is visible only in this source file, so each node type that other files use
// it with needs an explicit instantiation here; without one the call compiles but fails to link.
template AstModifyHelper::SymbolPtr AstModifyHelper::addUniqNameParamTo(parser::ConstructorDeclaration*,
                                                                        const ZorvType&);
template AstModifyHelper::SymbolPtr AstModifyHelper::addUniqNameParamTo(parser::FunctionDeclaration*,
                                                                        const ZorvType&);

void AstModifyHelper::addParamToSymAssignment(const SymbolPtr&, const SymbolPtr&, parser::ConstructorDeclaration*) {
  notBuiltYet();
}

std::unique_ptr<parser::VariableStatement> AstModifyHelper::transformParamToVarStmt(
    std::unique_ptr<parser::FormalParameter>, std::unique_ptr<parser::Expression>, const WeakScopePtr&) {
  notBuiltYet();
}

parser::BlockStatement* AstModifyHelper::toBlockStmt(std::unique_ptr<parser::Statement>*) { notBuiltYet(); }

// Which nodes below the root receive the scope is decided by the scope updater; the helper adds no
// check of its own on the root or the scope.
void AstModifyHelper::updateScopeRecursively(parser::Node* root, const WeakScopePtr& scope) {
  scopeUpdater->updateScope(root, scope);
}

std::unique_ptr<parser::Statement> AstModifyHelper::extractAsVarStmt(std::unique_ptr<parser::Expression>*,
                                                                     const ZorvType&) {
  notBuiltYet();
}

void AstModifyHelper::extractWhileLoopTest(parser::WhileStatement*, Statements&&) { notBuiltYet(); }

void AstModifyHelper::extractDoWhileLoopTest(parser::DoWhileStatement*, Statements&&, Statements&, unsigned int*) {
  notBuiltYet();
}

void AstModifyHelper::extractForLoopExpr(parser::ForStatement*, Statements&&, Statements&&, Statements&,
                                         unsigned int*) {
  notBuiltYet();
}

void AstModifyHelper::extractLoopTest(std::unique_ptr<parser::Expression>&, std::unique_ptr<parser::Statement>&,
                                      Statements&&) {
  notBuiltYet();
}

std::unique_ptr<parser::Statement> AstModifyHelper::generateSeparatedStopLoopTest(
    std::unique_ptr<parser::Expression>&) {
  notBuiltYet();
}

std::pair<std::unique_ptr<parser::Statement>, AstModifyHelper::SymbolPtr>
AstModifyHelper::addFirstLoopIterationFlagVar(parser::Node*, Statements&, unsigned int*, const WeakScopePtr&) {
  notBuiltYet();
}

void AstModifyHelper::addToBeginningOfBody(std::unique_ptr<parser::Statement>&, std::unique_ptr<parser::Statement>&&,
                                           std::unique_ptr<parser::Statement>&&) {
  notBuiltYet();
}

void AstModifyHelper::addToBeginningOfBody(std::unique_ptr<parser::Statement>&, Statements&&) { notBuiltYet(); }

parser::ClassDeclaration* AstModifyHelper::getHolder(HolderType) const { notBuiltYet(); }

void AstModifyHelper::queueFreeMember(HolderType, std::unique_ptr<parser::Statement>, parser::Node*,
                                      const SymbolPtr&, Maybe<DceResult*>, QueuedTask*) {
  notBuiltYet();
}

}  // namespace zorv::compiler
