/*
 * Builds composite edits of a syntax tree: holder classes, synthesised functions and methods,
 * extra parameters, and loops whose tests or updates move into the body.
 * createInternalFreeFunctionsContainers has to run before a free member is requested, because such
 * members go into the holder classes it makes. A free member is handed out at once but stays in a
 * queued task until that task runs, whereas a method joins its class straight away. The loop
 * rewrites share building blocks that put a conditional break at the top of the body. Cast types
 * can be looked up by several threads, through a per-thread cache in front of a locked table.
 */
#include "compiler/astedit/AstModifyHelper.h"

#include <atomic>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

#include "common/InternalError.h"
#include "common/TaskTurn.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/astedit/ConditionalInlineChecker.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/astedit/FakeIdGen.h"
#include "compiler/astedit/IScopeUpdater.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::BlockStatement;
using parser::ClassDeclaration;
using parser::Node;
using parser::Statement;
using StructPtr = std::shared_ptr<symbol_table::Struct>;

namespace {

// The statement and its parents up to the nearest module declaration; null when
// there is none.
parser::ModuleDeclaration* enclosingModule(Node* node) {
  for (; node != nullptr; node = node->parent) {
    if (parser::isa<parser::ModuleDeclaration>(node)) return static_cast<parser::ModuleDeclaration*>(node);
  }
  return nullptr;
}

// Decides how far the main-file holder is moved down: statements of these kinds at the head of the
// main program stay in front of it.
bool isLeadingNonCode(const Statement* statement) {
  return parser::isa<parser::ExternalStatement>(statement) || parser::isa<parser::ImportStatement>(statement) ||
         parser::isa<parser::EmptyStatement>(statement);
}

// A reference to a variable whose symbol is in no scope (and so has no name of
// its own): it takes the declared placeholder name itself, not a name interned
// from its text, which a deferred placeholder does not have yet (FakeIdGen::Deferral).
std::unique_ptr<parser::Identifier> refToUnscopedVar(AstNodeCreator& nc,
                                                     const std::shared_ptr<symbol_table::Symbol>& symbol,
                                                     const std::shared_ptr<symbol_table::Scope>& scope) {
  // The casts are unchecked, so the symbol must be one whose node is a variable declarator.
  auto* declarator = static_cast<parser::VariableDeclarator*>(static_cast<Node*>(symbol->node));
  return nc.createNamedIdentifier(declarator->id->name, true, scope, TypeCreator::createFromSymbol(symbol), symbol);
}

// Unchecked as well: the symbol's node must be a class declaration, which callers ensure by
// passing the symbol of a class.
ClassDeclaration* declarationOf(const symbol_table::Symbol& symbol) {
  return static_cast<ClassDeclaration*>(static_cast<Node*>(symbol.node));
}

}  // namespace

// Lookups that find their entry take a lock shared with each other; making an entry
// or changing one takes it alone.
struct AstModifyHelper::UnsafeCastLock {
  // Guards unsafeCastTypes: a find holds it shared, an insertion holds it exclusively.
  std::shared_mutex lock;
  // Held, while the unsafe casts are shared, by a use of the converting constructors.
  std::shared_mutex constructors;
};

// The order of the members in the class matters here: fakeIdGen points into the object that
// nodeCreator owns, so nodeCreator has to be declared, and thus initialised, before it.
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
      fakeIdGen(&nodeCreator->getFakeIdGen()),
      unsafeCastName("unsafe_cast"),
      unsafeCastLock(std::make_unique<UnsafeCastLock>()) {
  closureThisVars.max_load_factor(1.0f);
}

// Defined in the source file because the header only forward-declares the types behind the unique
// pointers, and destroying them needs the complete types. The node creator goes last; from then on
// fakeIdGen dangles.
AstModifyHelper::~AstModifyHelper() {
  closureThisVars.clear();
  scopeUpdater.reset();
  condInlineChecker.reset();
  nodeCreator.reset();
}

// One cache per thread, common to all helpers that the thread works for. Constant initialisation
// leaves its number at 0 and its pointers null.
constinit thread_local AstModifyHelper::SharedLookupCache AstModifyHelper::lookups{};

namespace {
// Counts across the whole process, not per helper. If each helper counted for itself, two of them
// could both be at sharing 1, and a thread moving from one to the other would take the first one's
// cached pointers for its own.
std::atomic<std::uint64_t> sharings{0};
}  // namespace

void AstModifyHelper::setUnsafeCastsShared(bool shared) {
  unsafeCastsShared = shared;
  // Relaxed order is enough, since only the uniqueness of the number matters here. fetch_add
  // returns the old value, so the first sharing gets 0 + 1 = 1, and 0 stays reserved for the
  // unshared state. Passing true twice in a row also starts a new number, which makes the threads'
  // caches start empty.
  sharing = shared ? sharings.fetch_add(1, std::memory_order_relaxed) + 1 : 0;
}

AstModifyHelper::SharedLookupCache& AstModifyHelper::lookupsOfThisSharing() const {
  SharedLookupCache& cache = lookups;
  // A differing number means that the pointers were stored under another sharing, perhaps for a
  // helper that is already destroyed, so they must not even be read.
  if (cache.sharing != sharing) [[unlikely]] {
    cache = SharedLookupCache{};
    // Set after the reset, which puts the number back to 0.
    cache.sharing = sharing;
  }
  return cache;
}

// Tries three places, cheapest first: the thread's own cache without a lock, the table under the
// shared lock, and last the making of the entry under the exclusive lock. The returned reference
// points into the table and stays valid as the table grows.
const ZorvType& AstModifyHelper::sharedUnsafeCastTypeOf(const ZorvType& target, const ZorvType& source) {
  const size_t hash = TypePairHash::of(target, source);
  // The mask picks the low bits, which works because SIZE is a power of two: with 256 slots, hash
  // 0x1234 falls into slot 0x34. The slot is held by reference, so the assignments below fill the
  // cache.
  auto& cached = lookupsOfThisSharing().unsafeCasts[hash & (SharedLookupCache::SIZE - 1)];
  // Pairs whose hashes share the low eight bits compete for one slot, so a filled slot proves
  // nothing until the full hash and both types match.
  if (cached != nullptr && UnsafeCastEqual()(cached->first, UnsafeCastProbe{target, source, hash})) {
    return cached->second;
  }
  {
    // The inner block ends this shared lock before the exclusive one is requested. A
    // std::shared_mutex cannot be upgraded, and asking for it again in the same thread while
    // holding it is undefined behaviour and may deadlock.
    const std::shared_lock<std::shared_mutex> reading(unsafeCastLock->lock);
    if (auto found = unsafeCastTypes.find(UnsafeCastProbe{target, source, hash}); found != unsafeCastTypes.end()) {
      // Keeping the address is sound because an unordered_map does not move its elements when it
      // rehashes.
      cached = &*found;
      return found->second;
    }
  }
  // Another thread may have made the same entry between the two locks, so the entry can already
  // exist when unsafeCastTypeOf runs.
  const std::lock_guard<std::shared_mutex> hold(unsafeCastLock->lock);
  const ZorvType& made = unsafeCastTypeOf(target, source);
  // unsafeCastTypeOf returns just the mapped type, while the cache needs the key beside it for its
  // comparison, hence the second find. It relies on the entry being in the table by now.
  cached = &*unsafeCastTypes.find(UnsafeCastProbe{target, source, hash});
  return made;
}

// The caller must keep the returned object alive for as long as it uses the constructors' entries.
// While nothing is shared the result owns no mutex, so single-threaded work takes no lock.
std::unique_lock<std::shared_mutex> AstModifyHelper::holdConstructors() {
  return unsafeCastsShared ? std::unique_lock<std::shared_mutex>(unsafeCastLock->constructors)
                           : std::unique_lock<std::shared_mutex>();
}

// Locks whether or not sharing is on, unlike holdConstructors. A thread has to let go of this lock
// before it calls holdConstructors on a shared table, since both use the same mutex.
std::shared_lock<std::shared_mutex> AstModifyHelper::readConstructors() {
  return std::shared_lock<std::shared_mutex>(unsafeCastLock->constructors);
}

// ---- Holders ----

void AstModifyHelper::createInternalFreeFunctionsContainers(Programs* programs, Maybe<parser::Program*> mainProgram) {
  AstNodeCreator& nc = *nodeCreator;
  std::unique_ptr<parser::Program> fakeProgram = nc.createEmptyProgramNode();
  ScopePtr moduleScope = fakeProgram->scope.lock()->createChildScope("");
  std::unique_ptr<parser::ModuleDeclaration> module = nc.createEmptyModule(moduleScope);
  // The holder is created in the module's internal scope, so the module has to exist first.
  std::unique_ptr<ClassDeclaration> holder =
      nc.createEmptyUniqNameClassDecl(transformUtils.getInternalScopeOf(module.get()));
  // The raw pointer is taken before ownership moves on, first to the module and then, through the
  // program, to the list. The node itself stays at its address, so the pointer lasts as long as
  // that program keeps it.
  internalGlobalHolder = holder.get();
  nc.setParent(module.get(), holder.get());
  module->body.push_back(std::move(holder));
  nc.setParent(fakeProgram.get(), module.get());
  fakeProgram->body.push_back(std::move(module));
  programs->push_back(std::move(fakeProgram));
  // The holder gets its graph node now, before it has any members; queueFreeMember later adds the
  // edges to them.
  dependencyGraph->addNodeIfNotExist(internalGlobalHolder->symbol.get());

  // Without a main program internalMainFileHolder stays null, and getHolder reports a request for
  // it.
  if (!mainProgram) return;
  parser::Program* main = *mainProgram;
  // The holder shares the scope of the first statement, so that it sits in the same scope as its
  // neighbours. An empty program has no statement to take it from and gets a new child scope.
  ScopePtr scope = main->body.empty() ? main->scope.lock()->createChildScope("") : main->body.front()->scope.lock();
  std::unique_ptr<ClassDeclaration> mainHolder = nc.createEmptyUniqNameClassDecl(scope);
  internalMainFileHolder = mainHolder.get();
  nc.setParent(main, mainHolder.get());
  // Stops at the first statement of another kind. For the body import, empty statement, class A,
  // import, the holder goes in at index 2, and the later import stays behind class A.
  auto position = main->body.begin();
  while (position != main->body.end() && isLeadingNonCode(position->get())) ++position;
  main->body.insert(position, std::move(mainHolder));
}

AstModifyHelper::ScopePtr AstModifyHelper::getInternalGlobalHolderScope() const {
  return transformUtils.getInternalScopeOf(getHolder(HolderType::GLOBAL));
}

AstModifyHelper::ScopePtr AstModifyHelper::getInternalMainFileHolderScope() const {
  return transformUtils.getInternalScopeOf(getHolder(HolderType::MAIN_FILE));
}

ClassDeclaration* AstModifyHelper::getHolder(HolderType holder) const {
  // Without a main program (possible only in testing setups) there is no
  // main-file holder; a request for it is a compiler fault.
  if (holder == HolderType::MAIN_FILE) {
    if (internalMainFileHolder == nullptr)
      common::internalError(
          "Internal Error 60: Expected the main-file holder class, but the compilation has no main program.");
    return internalMainFileHolder;
  }
  // Every value but MAIN_FILE ends up here. Callers may use the result without a null test,
  // because a missing holder is reported as an internal error.
  if (internalGlobalHolder == nullptr)
    common::internalError(
        "Internal Error 61: Expected the program-wide holder class, but the internal holders are not made yet.");
  return internalGlobalHolder;
}

// ---- Deferred tasks ----

void AstModifyHelper::execQueuedTask(QueuedTask* task) {
  // The wait comes before the first look at the task.
  common::TaskTurn::awaitTurn();
  if (!*task) return;
  // Emptied before running, so that the task finds itself empty if it looks.
  QueuedTask running = std::move(*task);
  // What the action still owns is destroyed with this local when the function returns.
  running();
}

void AstModifyHelper::execQueuedTasks(QueuedTasks* tasks) {
  common::TaskTurn::awaitTurn();
  // A task may append tasks (and so move the vector): each runs from a local,
  // and appended ones run too.
  for (size_t i = 0; i < tasks->size(); ++i) {
    // If a task throws, clear is not reached, but the slots up to it are already empty. Another
    // call would skip those and go on with the task after the one that threw.
    QueuedTask task = std::move((*tasks)[i]);
    execQueuedTask(&task);
  }
  tasks->clear();
}

// ---- Free internal members ----

parser::VariableDeclarator* AstModifyHelper::createFreeInternalVariable(HolderType holder, const ZorvType& type,
                                                                        Maybe<DceResult*> dceResult, QueuedTask* task) {
  common::TaskTurn::awaitTurn();
  // Checked before anything is built: with no task there would be nothing to own the new member
  // until it is inserted.
  if (task == nullptr) common::internalError("a free internal variable needs a task to insert it");
  ClassDeclaration* holderDecl = getHolder(holder);
  // The null argument is the initialiser, so the variable is declared without a value.
  auto [statement, symbol] =
      nodeCreator->createVarStmtAndSym(nullptr, type, transformUtils.getInternalScopeOf(holderDecl));
  // Taken before the statement is moved away. The pointer returned to the caller stays good only
  // while the task, or after its run the holder, owns the node; dropping the task unrun leaves it
  // dangling.
  parser::VariableDeclarator* declarator = statement->declaration->declarators.front().get();
  queueFreeMember(holder, std::move(statement), declarator, symbol, dceResult, task);
  return declarator;
}

parser::FunctionDeclaration* AstModifyHelper::createFreeEmptyBodyInternalFunc(HolderType holder, const ZorvType& type,
                                                                              Maybe<DceResult*> dceResult,
                                                                              QueuedTask* task) {
  common::TaskTurn::awaitTurn();
  if (task == nullptr) common::internalError("a free internal function needs a task to insert it");
  ClassDeclaration* holderDecl = getHolder(holder);
  ScopePtr scope = transformUtils.getInternalScopeOf(holderDecl);
  // The body gets a child scope of its own below the holder's scope, unlike the methods made by
  // createEmptyMethodWithUniqId, whose body uses the class scope itself.
  auto body = nodeCreator->createBlockStmt({}, scope->createChildScope(""));
  std::unique_ptr<parser::FunctionDeclaration> function = nodeCreator->createFuncDecl(type, std::move(body), scope);
  global_annotation::setStructSymbol(function.get(), StructPtr(astutils::node_symbols::getSymbolOfNode(holderDecl)));
  // The node and its symbol are read here because the next call moves the function out.
  parser::FunctionDeclaration* declaration = function.get();
  SymbolPtr symbol = function->symbol;
  queueFreeMember(holder, std::move(function), declaration, symbol, dceResult, task);
  return declaration;
}

void AstModifyHelper::queueFreeMember(HolderType holder, std::unique_ptr<Statement> declaration, Node* declNode,
                                      const SymbolPtr& symbol, Maybe<DceResult*> dceResult, QueuedTask* task) {
  ClassDeclaration* holderDecl = getHolder(holder);
  const bool global = holder == HolderType::GLOBAL;
  // The edge is added when the member is created, not when the task runs, so the graph knows the
  // member while it is still waiting.
  if (global) dependencyGraph->addNodesAndEdge(holderDecl->symbol.get(), symbol.get());
  // The member knows its holder at once, but joins its member list only when the
  // task runs; until then the task owns it.
  auto box = std::make_shared<std::unique_ptr<Statement>>(
      nodeCreator->createStatementModifier(parser::Modifiers::STATIC, std::move(declaration)));
  (*box)->parent = holderDecl;
  // Stays null for MAIN_FILE even if a result was passed, so the task marks modules only on behalf
  // of the global holder.
  DceResult* result = global && dceResult ? *dceResult : nullptr;
  *task = QueuedTask([box, holderDecl, declNode, result] {
    // std::function needs a copyable callable, which a captured unique pointer would prevent, so
    // the member sits in a shared box. Copies of the callable share that box; the first run
    // empties it, and a later run stops here.
    if (!*box) return;
    (*box)->parent = holderDecl;
    holderDecl->body.push_back(std::move(*box));
    // Asked when the task runs, so a use recorded after the member was created still counts.
    if (result != nullptr && result->isUsed(declNode)) {
      if (parser::ModuleDeclaration* module = enclosingModule(holderDecl->parent)) result->markAsUsed(module);
    }
  });
}

// ---- Synthesised methods ----

AstModifyHelper::SymbolPtr AstModifyHelper::createMethodWithUniqId(
    const ZorvType& type, const std::shared_ptr<symbol_table::Class>& classSymbol, const MethodBodyCallback& body,
    MethodCreateOpts options) {
  common::TaskTurn::awaitTurn();
  // Checked first, so that a failing call leaves no half-made method behind.
  if (!body) throw std::bad_function_call();
  AstNodeCreator& nc = *nodeCreator;
  ScopePtr scope = classSymbol->scope;
  std::unique_ptr<parser::FunctionDeclaration> function =
      nc.createFuncDecl(type, nc.createBlockStmt({}, scope), scope, !options.test(MethodCreateOpt::UNLISTED));
  // The method is not in the class's member list yet, and addMethod sets its struct symbol and
  // options later, so the callback must not depend on either.
  function->body = body(function.get(), scope);
  nc.setParent(function.get(), function->body.get());
  return addMethod(std::move(function), classSymbol, options);
}

AstModifyHelper::SymbolPtr AstModifyHelper::createEmptyMethodWithUniqId(
    const ZorvType& type, const std::shared_ptr<symbol_table::Class>& classSymbol, MethodCreateOpts options) {
  AstNodeCreator& nc = *nodeCreator;
  const ScopePtr& scope = classSymbol->scope;
  return addMethod(
      nc.createFuncDecl(type, nc.createBlockStmt({}, scope), scope, !options.test(MethodCreateOpt::UNLISTED)),
      classSymbol, options);
}

// Sets the annotations on the bare function, wraps it in its modifiers and puts the outermost
// wrapper into the class.
AstModifyHelper::SymbolPtr AstModifyHelper::addMethod(std::unique_ptr<parser::FunctionDeclaration> function,
                                                      const std::shared_ptr<symbol_table::Class>& classSymbol,
                                                      MethodCreateOpts options) {
  AstNodeCreator& nc = *nodeCreator;
  if (options.test(MethodCreateOpt::FORCE_INLINE)) annotation::markAsForceInline(function.get());
  global_annotation::setStructSymbol(function.get(), StructPtr(classSymbol));
  SymbolPtr symbol = function->symbol;
  if (options.test(MethodCreateOpt::CANT_CAUSE_SPLIT)) annotation::markAsCantCauseSplit(function.get());

  // Kept because the function disappears into wrappers below, while the annotation for static
  // methods belongs on the function itself.
  parser::FunctionDeclaration* functionNode = function.get();
  std::unique_ptr<Statement> member = std::move(function);
  // The order of these tests fixes the nesting, with PROPERTY innermost and STATIC outermost.
  // PROPERTY together with STATIC gives static(property(function)).
  if (options.test(MethodCreateOpt::PROPERTY)) {
    member = nc.createStatementModifier(parser::Modifiers::PROPERTY, std::move(member));
  }
  if (options.test(MethodCreateOpt::OVERRIDE)) {
    member = nc.createStatementModifier(parser::Modifiers::OVERRIDE, std::move(member));
  }
  if (options.test(MethodCreateOpt::STATIC)) {
    annotation::markAsNoGenericRttiParams(functionNode);
    member = nc.createStatementModifier(parser::Modifiers::STATIC, std::move(member));
    // Instance methods get no edge here; a static one is linked from its class.
    dependencyGraph->addNodesAndEdge(classSymbol.get(), symbol.get());
  }

  ClassDeclaration* classDecl = declarationOf(*classSymbol);
  nc.setParent(classDecl, member.get());
  // Each ADD_FIRST call inserts at the very front, so of two methods added this way the later one
  // comes first.
  if (options.test(MethodCreateOpt::ADD_FIRST)) {
    classDecl->body.insert(classDecl->body.begin(), std::move(member));
  } else {
    classDecl->body.push_back(std::move(member));
  }
  return symbol;
}

AstModifyHelper::SymbolPtr AstModifyHelper::createOverrideMethodWithUniqId(
    parser::FunctionDeclaration* overridden, const std::shared_ptr<symbol_table::Class>& classSymbol,
    const MethodBodyCallback& body) {
  const ZorvType type = TypeCreator::createFromSymbol(overridden->symbol);
  // An empty callback throws here, before either side of the override relation has been recorded.
  SymbolPtr symbol = createMethodWithUniqId(type, classSymbol, body, {MethodCreateOpt::OVERRIDE});
  // The symbol's node is the function declaration, not the override modifier that now wraps it in
  // the class body.
  auto* method = static_cast<parser::FunctionDeclaration*>(static_cast<Node*>(symbol->node));
  global_annotation::addParentOverrideMethod(method, overridden->symbol);
  global_annotation::insertChildOverrideMethod(overridden, symbol.get());
  return symbol;
}

AstModifyHelper::SymbolPtr AstModifyHelper::createInterfaceMethodWithUniqId(
    const ZorvType& type, const std::shared_ptr<symbol_table::Interface>& interfaceSymbol) {
  // The null body marks a mere signature. It goes into the interface directly, with no modifier
  // wrapper and no graph edge.
  std::unique_ptr<parser::FunctionDeclaration> function =
      nodeCreator->createFuncDecl(type, nullptr, interfaceSymbol->scope);
  global_annotation::setStructSymbol(function.get(), StructPtr(interfaceSymbol));
  SymbolPtr symbol = function->symbol;
  auto* interfaceDecl = static_cast<parser::InterfaceDeclaration*>(static_cast<Node*>(interfaceSymbol->node));
  nodeCreator->setParent(interfaceDecl, function.get());
  interfaceDecl->body.push_back(std::move(function));
  return symbol;
}

AstModifyHelper::SymbolPtr AstModifyHelper::convertToStaticMethod(parser::ConversionRule* rule) {
  common::TaskTurn::awaitTurn();
  AstNodeCreator& nc = *nodeCreator;
  // Read while the rule still has its parameters and body, which are moved out below.
  const ZorvType type = TypeCreator::getTypeOfNode(rule);
  ScopePtr scope = rule->scope.lock();
  // The rule must already carry a struct symbol, because the result is dereferenced without a
  // test.
  StructPtr owner = *global_annotation::getStructSymbol(rule);
  std::unique_ptr<parser::FunctionDeclaration> function =
      nc.createFuncDecl(type, nc.createFakeTypeAnnotation(type.getReturnType(), scope), std::move(rule->params),
                        std::move(rule->body), scope);
  // A moved-from vector is valid but its content is unspecified; clearing it makes the rule
  // reliably parameterless.
  rule->params.clear();
  global_annotation::setStructSymbol(function.get(), owner);
  SymbolPtr symbol = function->symbol;
  std::unique_ptr<Statement> member = nc.createStatementModifier(parser::Modifiers::STATIC, std::move(function));
  ClassDeclaration* classDecl = declarationOf(*owner);
  nc.setParent(classDecl, member.get());
  classDecl->body.push_back(std::move(member));
  // The code generator writes a static method of a module file's class only in the
  // dependency order, after its class; one of a main-file class stays in the class.
  if (astutils::declarations::ifInModuleFile(classDecl)) dependencyGraph->addNodesAndEdge(owner.get(), symbol.get());
  return symbol;
}

std::unique_ptr<parser::FunctionExpression> AstModifyHelper::createFuncExpr(const ZorvType& type,
                                                                            const FuncExprBodyCallback& body,
                                                                            const WeakScopePtr& scope) {
  // Tested before any node is made, as in createMethodWithUniqId; the real body replaces an empty
  // one in the same way too.
  if (!body) throw std::bad_function_call();
  ScopePtr s = scope.lock();
  std::unique_ptr<parser::FunctionExpression> function =
      nodeCreator->createAnonymousFuncExpr(type, nodeCreator->createBlockStmt({}, s), s);
  function->body = body(function.get(), scope);
  nodeCreator->setParent(function.get(), function->body.get());
  return function;
}

// ---- Parameters ----

template <class T>
AstModifyHelper::SymbolPtr AstModifyHelper::addUniqNameParamTo(T* declaration, const ZorvType& type) {
  common::TaskTurn::awaitTurn();
  // Must be read before insertType overwrites the recorded type. Adding B to (a: A) => R records
  // (p: B, a: A) => R; adding C then records (q: C, p: B, a: A) => R, while the original type
  // remains (a: A) => R.
  const ZorvType before = TypeCreator::getTypeOfNode(declaration);
  // The parameter is created in the scope of the body, so the declaration must have one.
  std::unique_ptr<parser::FormalParameter> param =
      nodeCreator->createFormalParam(type, false, declaration->body->scope.lock());
  SymbolPtr symbol = param->symbol;
  nodeCreator->setParent(declaration, param.get());
  // The front position has to agree with the index 0 passed for the type below; otherwise
  // parameters and recorded type would disagree.
  declaration->params.insert(declaration->params.begin(), std::move(param));
  global_annotation::insertType(declaration, TypeCreator::createFunctionTypeWithExtraParam(before, type, 0));
  if (!annotation::hasOrigFuncType(declaration)) annotation::setOrigFuncType(declaration, before);
  return symbol;
}
// The template is defined in this source file, so other files can link only against the
// instantiations listed here. A further declaration type needs a line of its own.
template AstModifyHelper::SymbolPtr AstModifyHelper::addUniqNameParamTo(parser::ConstructorDeclaration*,
                                                                        const ZorvType&);
template AstModifyHelper::SymbolPtr AstModifyHelper::addUniqNameParamTo(parser::FunctionDeclaration*, const ZorvType&);

void AstModifyHelper::addParamToSymAssignment(const SymbolPtr& fieldSymbol, const SymbolPtr& paramSymbol,
                                              parser::ConstructorDeclaration* constructor) {
  common::TaskTurn::awaitTurn();
  AstNodeCreator& nc = *nodeCreator;
  BlockStatement* body = constructor->body.get();
  ScopePtr scope = body->scope.lock();
  SymbolPtr owner = *global_annotation::getStructSymbol(constructor);
  auto target = nc.createMemberExpression(nc.createThisExpr(owner, scope), fieldSymbol, Types::NONE());
  auto assignment = nc.createAssignmentExpression(parser::AssignmentExpression::Op::ASSIGN, std::move(target),
                                                  nc.createIdentifier(paramSymbol, scope), Types::NONE());
  std::unique_ptr<Statement> statement = nc.createExprStmt(std::move(assignment));
  nc.setParent(body, statement.get());
  // An assignment to this has to follow the call of the other constructor, which is taken to be
  // the first statement. super(x); f(); becomes super(x); this.a = p; f(); and without such a call
  // the assignment goes to index 0. Repeated calls insert at the same index, so the last one added
  // runs first.
  const size_t index = astutils::expressions::getAnotherConstrCall(constructor) != nullptr ? 1 : 0;
  body->body.insert(body->body.begin() + static_cast<std::ptrdiff_t>(index), std::move(statement));
}

std::unique_ptr<parser::VariableStatement> AstModifyHelper::transformParamToVarStmt(
    std::unique_ptr<parser::FormalParameter> param, std::unique_ptr<parser::Expression> init,
    const WeakScopePtr& scope) {
  AstNodeCreator& nc = *nodeCreator;
  ScopePtr s = scope.lock();
  // Taken from the parameter's type annotation, which therefore has to be present and typed.
  const ZorvType type = global_annotation::getZorvType(param->type.get());
  std::vector<std::unique_ptr<parser::VariableDeclarator>> declarators;
  // The variable takes over the parameter's symbol instead of a new one, so references bound to
  // that symbol need no rewriting.
  declarators.push_back(nc.createVarDeclaratorWithSymbol(param->symbol, type, std::move(init), s));
  auto declaration = nc.createVarDeclaration(std::move(declarators), nc.createFakeTypeAnnotation(type, s));
  return nc.createVarStmt(std::move(declaration));
}

// ---- Structural services ----

BlockStatement* AstModifyHelper::toBlockStmt(std::unique_ptr<Statement>* slot) {
  // The slot must hold a statement; an absent branch or body has to be dealt with by the caller.
  Statement* statement = slot->get();
  if (isa<BlockStatement>(statement)) return static_cast<BlockStatement*>(statement);
  // Read before the statement is handed over, because the new block takes its place under this
  // parent.
  Node* parent = statement->parent;
  ScopePtr scope = statement->scope.lock();
  std::vector<std::unique_ptr<Statement>> only;
  only.push_back(std::move(*slot));
  std::unique_ptr<BlockStatement> block = nodeCreator->createBlockStmt(std::move(only), scope);
  block->parent = parent;
  BlockStatement* result = block.get();
  *slot = std::move(block);
  return result;
}

void AstModifyHelper::updateScopeRecursively(Node* root, const WeakScopePtr& scope) {
  scopeUpdater->updateScope(root, scope);
}

// ---- Loop rewrites ----

std::unique_ptr<Statement> AstModifyHelper::extractAsVarStmt(std::unique_ptr<parser::Expression>* slot,
                                                             const ZorvType& type) {
  // Saved before the expression moves into the variable, so that the reference can be hung in the
  // same place. For f(a + b) with the argument's slot, the result is var t = a + b; and the call
  // becomes f(t). The caller has to put the returned statement where it runs before that use.
  Node* parent = (*slot)->parent;
  // The variable's symbol is in no scope: the reference takes the declared name.
  auto [statement, id] = nodeCreator->createTemporary(std::move(*slot), type);
  id->parent = parent;
  *slot = std::move(id);
  // The move has to be written out: a structured binding is not moved implicitly on return, and a
  // unique pointer cannot be copied.
  return std::move(statement);
}

// For the test i < n this returns if (!(i < n)) break; and leaves true in the slot. The break has
// to land in the body of the same loop, since inside a nested loop it would end that one instead.
// The slot must not be empty.
std::unique_ptr<Statement> AstModifyHelper::generateSeparatedStopLoopTest(std::unique_ptr<parser::Expression>& test) {
  AstNodeCreator& nc = *nodeCreator;
  // Parent and scope are read first, because the negation takes the test and leaves the slot null
  // until it is refilled.
  Node* parent = test->parent;
  ScopePtr scope = test->scope.lock();
  auto stop = nc.createBreakStmt(nullptr, scope);
  auto negation = nc.createUnaryExpression(parser::UnaryExpression::Op::NOT, std::move(test));
  auto ifStatement = nc.createIfStmt(std::move(negation), std::move(stop), nullptr);
  test = nc.createBoolLiteral(true, scope);
  test->parent = parent;
  return ifStatement;
}

void AstModifyHelper::addToBeginningOfBody(std::unique_ptr<Statement>& body, std::unique_ptr<Statement>&& first,
                                           std::unique_ptr<Statement>&& second) {
  // Filled by push_back, as an initializer list would have to copy its elements and unique
  // pointers cannot be copied.
  Statements stmts;
  stmts.push_back(std::move(first));
  stmts.push_back(std::move(second));
  addToBeginningOfBody(body, std::move(stmts));
}

void AstModifyHelper::addToBeginningOfBody(std::unique_ptr<Statement>& body, Statements&& stmts) {
  // A body that is a single statement gets braces first: x; with the statements a; and b; becomes
  // { a; b; x; }.
  BlockStatement* block = toBlockStmt(&body);
  for (auto& statement : stmts) nodeCreator->setParent(block, statement.get());
  block->body.insert(block->body.begin(), std::make_move_iterator(stmts.begin()), std::make_move_iterator(stmts.end()));
  // The moved elements are null by now; clearing leaves the caller's list empty instead of full of
  // null pointers.
  stmts.clear();
}

void AstModifyHelper::extractLoopTest(std::unique_ptr<parser::Expression>& test, std::unique_ptr<Statement>& body,
                                      Statements&& stmts) {
  // The stop test goes last, because its condition may read variables that the other statements
  // declare.
  stmts.push_back(generateSeparatedStopLoopTest(test));
  addToBeginningOfBody(body, std::move(stmts));
}

void AstModifyHelper::extractWhileLoopTest(parser::WhileStatement* loop, Statements&& testStmts) {
  // With the test at the top of the body, a continue still leads through it: the loop goes back to
  // true and enters the body from the start.
  extractLoopTest(loop->test, loop->body, std::move(testStmts));
}

std::pair<std::unique_ptr<Statement>, AstModifyHelper::SymbolPtr> AstModifyHelper::addFirstLoopIterationFlagVar(
    Node* parent, Statements& list, unsigned int* index, const WeakScopePtr& scope) {
  AstNodeCreator& nc = *nodeCreator;
  ScopePtr s = scope.lock();
  auto [declaration, flag] = nc.createVarStmtAndSym(nc.createBoolLiteral(false, s), Types::BOOLEAN(), s);
  // The list is a plain vector with no node of its own, so the parent has to be set by hand.
  declaration->parent = parent;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(*index), std::move(declaration));
  // Keeps the index on the statement it pointed to before: with index 3 the flag goes to 3, what
  // stood there moves to 4, and the index becomes 4.
  ++*index;
  // Built but not inserted; the caller has to place it in the body, or the flag stays false for
  // good.
  auto assignment =
      nc.createAssignmentExpression(parser::AssignmentExpression::Op::ASSIGN, refToUnscopedVar(nc, flag, s),
                                    nc.createBoolLiteral(true, s), Types::NONE());
  return {nc.createExprStmt(std::move(assignment)), flag};
}

void AstModifyHelper::extractDoWhileLoopTest(parser::DoWhileStatement* loop, Statements&& testStmts, Statements& list,
                                             unsigned int* index) {
  AstNodeCreator& nc = *nodeCreator;
  ScopePtr scope = loop->scope.lock();
  // The declaration in front of the loop sets the flag to false each time it is executed, so a
  // do-while nested in another loop starts afresh on every entry.
  auto [setFlag, flag] = addFirstLoopIterationFlagVar(loop->parent, list, index, scope);
  // Last in the guarded block, after the statements that prepare the test.
  testStmts.push_back(generateSeparatedStopLoopTest(loop->test));
  auto guarded = nc.createBlockStmt(std::move(testStmts), scope);
  testStmts.clear();
  auto guard = nc.createIfStmt(refToUnscopedVar(nc, flag, scope), std::move(guarded), nullptr);
  // The guard precedes the assignment. In the first pass the flag is false, so the test is
  // skipped, the flag is set and the body runs; from the second pass on the test comes first.
  // Swapping the two would test before the first pass. The test sits at the top and not at the
  // end, where a continue in the body would jump over it.
  addToBeginningOfBody(loop->body, std::move(guard), std::move(setFlag));
}

void AstModifyHelper::extractForLoopExpr(parser::ForStatement* loop, Statements&& testStmts, Statements&& updateStmts,
                                         Statements& list, unsigned int* index) {
  if (testStmts.empty() && updateStmts.empty()) return;
  AstNodeCreator& nc = *nodeCreator;
  // A loop without a test runs until a break: it needs no stop test, and its
  // test slot stays empty; the test's statements still open the body.
  if (loop->test) {
    // Done even when there are update statements but no test statements. The update moves into the
    // body, and a test left in the loop header would then run before the update instead of after
    // it.
    extractLoopTest(loop->test, loop->body, std::move(testStmts));
  } else if (!testStmts.empty()) {
    addToBeginningOfBody(loop->body, std::move(testStmts));
  }
  // With nothing to put before the update, it stays in the loop header and no flag is made.
  if (updateStmts.empty()) return;
  ScopePtr scope = loop->scope.lock();
  auto [setFlag, flag] = addFirstLoopIterationFlagVar(loop->parent, list, index, scope);
  // The original update follows the statements split out of it, and moving it leaves the header's
  // update slot empty, so it does not run twice.
  if (loop->update) updateStmts.push_back(nc.createExprStmt(std::move(loop->update)));
  auto guarded = nc.createBlockStmt(std::move(updateStmts), scope);
  updateStmts.clear();
  auto guard = nc.createIfStmt(refToUnscopedVar(nc, flag, scope), std::move(guarded), nullptr);
  // Inserted after the test was, and thus in front of it. For i = 0; i < 2; i++ the first pass
  // skips the update, tests 0 and runs the body; the second updates to 1, tests and runs; the
  // third updates to 2 and breaks.
  addToBeginningOfBody(loop->body, std::move(guard), std::move(setFlag));
}

}  // namespace zorv::compiler
