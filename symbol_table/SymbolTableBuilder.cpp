#include "symbol_table/SymbolTableBuilder.h"

#include <type_traits>

#include "parser/ast/NodeUtils.h"
#include "parser/ast/NodeUtilsLookups.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/ParserAnnotations.h"
#include "symbol_table/NameText.h"
#include "symbol_table/Pooled.h"

namespace zorv::parser {

using symbol_table::Overloaded;
using symbol_table::Scope;
using symbol_table::Symbol;
using Kind = symbol_table::Symbol::Kind;

// Nodes that only take the current scope and pass the walk on to their children.
// clang-format off
#define ZORV_PLAIN_KINDS(V)   \
  V(MemberedType)             \
  V(NullableType)             \
  V(ExistentType)             \
  V(ArrayType)                \
  V(GenericInstantiationType) \
  V(DocComment)               \
  V(EmptyStatement)           \
  V(WrongStatement)           \
  V(ExpressionStatement)      \
  V(ForHeaderStatement)       \
  V(BreakStatement)           \
  V(ContinueStatement)        \
  V(SwitchCase)               \
  V(ReturnStatement)          \
  V(ThrowStatement)           \
  V(TryStatement)             \
  V(DoWhileStatement)         \
  V(DebuggerStatement)        \
  V(StatementModifier)        \
  V(ExpressionModifier)       \
  V(ParameterModifier)        \
  V(VariableStatement)        \
  V(ExternalStatement)        \
  V(ExportStatement)          \
  V(GenericInstantiation)     \
  V(CastExpression)           \
  V(ThisExpression)           \
  V(SuperExpression)          \
  V(ArrayExpression)          \
  V(Property)                 \
  V(ObjectExpression)         \
  V(GroupExpression)          \
  V(SequenceExpression)       \
  V(UnaryExpression)          \
  V(BinaryExpression)         \
  V(AssignmentExpression)     \
  V(UpdateExpression)         \
  V(LogicalExpression)        \
  V(ConditionalExpression)    \
  V(NewExpression)            \
  V(CallExpression)           \
  V(MemberExpression)         \
  V(NullLiteral)              \
  V(UndefinedLiteral)         \
  V(RegExpLiteral)            \
  V(StringLiteral)            \
  V(CharLiteral)              \
  V(NumericLiteral)           \
  V(BooleanLiteral)
// clang-format on

// Statements whose parts lie in an unnamed scope of their own.
// clang-format off
#define ZORV_UNNAMED_SCOPE_KINDS(V) \
  V(IfStatement)                    \
  V(WithStatement)                  \
  V(SwitchStatement)                \
  V(CatchClause)                    \
  V(WhileStatement)                 \
  V(ForStatement)                   \
  V(ForInStatement)                 \
  V(ForEachStatement)
// clang-format on

// Nodes the walk does not enter: a link's target is visited where it is declared,
// and generated code has no names to record.
#define ZORV_SKIPPED_KINDS(V) V(FunctionDeclarationLink) V(RawExpression) V(IllegalExpression)

void SymbolTableBuilder::buildFor(Program* program) {
  SymbolTableBuilder builder;
  builder.visit(program);
}

// ---- the walk ----

void SymbolTableBuilder::dispatch(Node* node) {
  switch (node->kindId) {
#define ZORV_DISPATCH_KIND(K, ID, ...) \
  case ID:                             \
    visit(static_cast<K*>(node));      \
    return;
    ZORV_AST_NODE_KINDS(ZORV_DISPATCH_KIND)
#undef ZORV_DISPATCH_KIND
    default:
      node->accept(this);
  }
}

// A child of a family class is dispatched on its kind; one of a concrete class goes
// to the visit of that class.
template <class T>
void SymbolTableBuilder::walkChild(std::unique_ptr<T>& child) {
  if (!child) return;
  if constexpr (std::is_abstract_v<T>) {
    dispatch(child.get());
  } else {
    visit(child.get());
  }
}

// No visit of the builder adds, removes or replaces a child, so the list is walked
// with its bounds read once.
template <class T>
void SymbolTableBuilder::walkChild(std::vector<std::unique_ptr<T>>& list) {
  for (std::unique_ptr<T>& child : list) walkChild(child);
}

template <class T>
void SymbolTableBuilder::walkChild(std::unique_ptr<std::vector<std::unique_ptr<T>>>& list) {
  if (list) walkChild(*list);
}

void SymbolTableBuilder::walkChild(FunctionDeclaration* target) {
  if (target) dispatch(target);
}

void SymbolTableBuilder::walkChild(Structure* structure) {
  if (structure) walkChildren(structure);
}

#define ZORV_WALK_CHILD(field) walkChild(node->field);
#define ZORV_DEFINE_WALK_CHILDREN(K, ID_, BASES, COPIED, LINKED, WALKED) \
  void SymbolTableBuilder::walkChildren(K* node) {                       \
    (void)node;                                                          \
    ZORV_PP_FOR_EACH_IN(ZORV_WALK_CHILD, WALKED)                         \
  }
ZORV_AST_NODE_KINDS(ZORV_DEFINE_WALK_CHILDREN)
#undef ZORV_DEFINE_WALK_CHILDREN
#undef ZORV_WALK_CHILD

void SymbolTableBuilder::walkChildren(Structure* node) {
  walkChild(node->id);
  walkChild(node->body);
  walkChild(node->inherits);
  walkChild(node->genericParams);
}

SymbolTableBuilder::SymbolTableBuilder() : symbolTable(std::make_shared<symbol_table::SymbolTable>()) {
  trackExprSlots = false;
  trackStmtSlots = false;
  scopeStack.push_back({symbolTable->fileScope.get(), 0});
}

SymbolTableBuilder::~SymbolTableBuilder() = default;

// ---- scope stack and records ----

void SymbolTableBuilder::setScope(Node* node) { node->scope = ScopeLink(curScope()); }

namespace {
// The name of an unnamed scope; a constant at namespace scope, read with no guard.
const std::string UNNAMED_SCOPE;
}  // namespace

SymbolTableBuilder::ScopeGuard SymbolTableBuilder::enterScope(Node* /*node*/) { return pushNamedScope(UNNAMED_SCOPE); }

SymbolTableBuilder::ScopeGuard SymbolTableBuilder::pushNamedScope(const std::string& name) {
  scopeStack.push_back({symbol_table::SymbolTable::newChildScope(*curScope(), name), 0});
  return ScopeGuard(this, false);
}

SymbolTableBuilder::ScopeGuard SymbolTableBuilder::enterScope(EnumDeclaration* node) {
  return pushNamedScope(node->id->name);
}
SymbolTableBuilder::ScopeGuard SymbolTableBuilder::enterScope(InterfaceDeclaration* node) {
  return pushNamedScope(node->id->name);
}
SymbolTableBuilder::ScopeGuard SymbolTableBuilder::enterScope(ClassDeclaration* node) {
  return pushNamedScope(node->id->name);
}

// A module name met again in the same file continues the scope of its first declaration.
SymbolTableBuilder::ScopeGuard SymbolTableBuilder::enterScope(ModuleDeclaration* node) {
  static const std::string NO_FQN;
  const auto parent = node->scope.lock();
  const std::string fqn = symbol_table::composeFqn(parent ? parent->fqn : NO_FQN, node->id->name);
  auto known = moduleScopes.find(fqn);
  if (known == moduleScopes.end()) {
    scopeStack.push_back({symbol_table::SymbolTable::newChildScope(*curScope(), node->id->name), 0});
    moduleScopes.emplace(fqn, curScope()->shared_from_this());
    return ScopeGuard(this, false);
  }
  // Declared below another scope than the current one: the stack no longer
  // mirrors the parent links until it is left.
  const bool detached = known->second->parent.lock().get() != curScope();
  scopeStack.push_back({known->second.get(), ~uint64_t{0}});
  if (detached) ++detachedScopes;
  return ScopeGuard(this, detached);
}

void SymbolTableBuilder::popScope() { scopeStack.pop_back(); }

void SymbolTableBuilder::setDeclaredBit(uint64_t hash) {
  ++declaredCount;
  const uint64_t bit = hash % DECLARED_BITS;
  declaredBits[bit / 64] |= uint64_t{1} << (bit % 64);
}

bool SymbolTableBuilder::hasDeclaredBit(const symbol_table::NameKey& key) const {
  const uint64_t bit = key.hash() % DECLARED_BITS;
  return (declaredBits[bit / 64] >> (bit % 64) & 1) != 0;
}

void SymbolTableBuilder::addUsedId(const common::Name& name) { addUsedId(name, symbol_table::NameKey(name)); }

void SymbolTableBuilder::addNewUsedId(const common::Name& name, const symbol_table::NameKey& key, const void*& seen) {
  symbolTable->addUsedIdentifier(key);
  seen = name.id();
}
void SymbolTableBuilder::addIdToRelocateList(Identifier* id) { idsToRelocate.push_back(id); }
void SymbolTableBuilder::addIdToRelocateList(IdentifierType* type) { idTypesToRelocate.push_back(type); }
void SymbolTableBuilder::addNodeToCheckForConflictList(const std::unique_ptr<Identifier>& name) {
  nodesToCheckForConflict.push_back(name.get());
}
void SymbolTableBuilder::addStructToInheritanceLookupList(Declaration* declaration) {
  structsToLookupInheritance.push_back(declaration);
}

// ---- declaration symbols ----

// The new symbol is moved into the node (as setSymbol would store it), not copied.
template <class T>
void SymbolTableBuilder::insertTypedSymbol(T* node) {
  noteDeclared(node->id->name);
  node->symbol = curScope()->insertSymbol(node->id->name, Kind::TYPED, node);
}

// A second function-like declaration of a name turns the entry into an overload set;
// a name held by anything else keeps it, and the function's symbol stays with its node.
template <class T>
void SymbolTableBuilder::insertFuncDeclSymbol(T* node, const common::Name& name) {
  Scope* scope = curScope();
  noteDeclared(name);
  auto symbol = symbol_table::makePooled<Symbol>(Kind::TYPED, node);
  node->setSymbol(symbol);
  // The entry is read in place: no reference is taken unless an overload set is made.
  const std::shared_ptr<Symbol>* entry = scope->symbols->get(symbol_table::NameKey(name));
  if (entry == nullptr) {
    scope->insertSymbol(name, symbol);
    return;
  }
  Symbol* existing = entry->get();
  symbol->fqn = existing->fqn;
  if (existing->kind == Kind::OVERLOAD) {
    existing->asOverloaded()->localFuncs.insert_back(symbol);
    return;
  }
  const symbol_table::NodeBase* declaring = existing->node;
  if (declaring != nullptr && (isa<ConstructorDeclaration>(declaring) || isa<FunctionDeclaration>(declaring) ||
                               isa<ConversionRule>(declaring))) {
    auto overloads = symbol_table::makePooled<Overloaded>(existing->fqn);
    overloads->localFuncs.insert_back(*entry);
    overloads->localFuncs.insert_back(symbol);
    scope->reinsertSymbol(name, overloads);
  }
}

void SymbolTableBuilder::insertFuncDeclSymbol(FunctionDeclaration* node) { insertFuncDeclSymbol(node, node->id->name); }

void SymbolTableBuilder::insertConstructorSymbol(ConstructorDeclaration* node) {
  static const std::string INSTANCE = "<this>";
  static const std::string STATIC = "<this-static>";
  insertFuncDeclSymbol(node, common::Name(nodeutils::hasStaticModifier(node) ? STATIC : INSTANCE));
}

// ---- identifier checks ----

namespace {

bool isDotted(const common::Name& name) { return symbol_table::hasDot(name.view()); }

// Whether the scope's owner answers a lookup from the scope's own table: while the
// table is built every owner's member scope is its own scope and no class or
// interface has a base yet, so that holds for all but a module, whose scopes the
// builder reads directly anyway.
bool ownerAnswersLocally(const symbol_table::MemberedSymbol* owner, const Scope& scope) {
  if (owner->scope.get() != &scope) return false;
  if (owner->kind == Kind::CLASS || owner->kind == Kind::INTERFACE) {
    return static_cast<const symbol_table::Struct*>(owner)->bases.empty();
  }
  return owner->kind == Kind::ENUM;
}

}  // namespace

// What Scope::lookupSymbol answers for an undotted name, read from the scope stack
// (which holds the current scope's chain of parents up to the file scope) instead
// of locking each parent link. The symbol is the one a scope holds, or else the
// one kept in `found`; null when none.
// The key is the name's, hashed at most once for the whole chain.
const std::shared_ptr<Symbol>* SymbolTableBuilder::lookupFromCurrentScope(const common::Name& name, bool dotted,
                                                                          const symbol_table::NameKey& key) {
  auto kept = [this](std::shared_ptr<Symbol>&& symbol) -> const std::shared_ptr<Symbol>* {
    found = std::move(symbol);
    return found ? &found : nullptr;
  };
  if (detachedScopes > 0 || dotted) return kept(curScope()->lookupSymbol(name, {}));
  // Every scope on the stack belongs to this table and the import scope is still empty:
  // a name this builder has not entered anywhere is found nowhere.
  if (!mayBeDeclared(key)) return nullptr;
  // A plain scope's entry is read in place, and only in a scope that may hold the name.
  const uint64_t bit = nameBit(key.hash());
  for (auto it = scopeStack.rbegin(); it != scopeStack.rend(); ++it) {
    const Scope& scope = *it->scope;
    const symbol_table::MemberedSymbol* owner = scope.memberedSymbol;
    if (owner != nullptr && owner->kind != Kind::MODULE && !ownerAnswersLocally(owner, scope)) {
      if (auto symbol = owner->lookupProperty(key)) return kept(std::move(symbol));
    } else if ((it->names & bit) == 0) {
      continue;
    } else if (const std::shared_ptr<Symbol>* entry = scope.symbols->get(key)) {
      return entry;
    }
  }
  // Above the file scope only the import scope.
  const Scope& imports = *symbolTable->importScope;
  const symbol_table::MemberedSymbol* owner = imports.memberedSymbol;
  if (owner != nullptr && owner->kind != Kind::MODULE) return kept(owner->lookupProperty(key));
  return imports.symbols->get(key);
}

// A reference the link stage must look up again: one not found in the file, one
// that finds a variable of a statement fork, or a member path not found through
// the symbol it starts from.
// A member path below a symbol that owns no members is answered here as
// nodeutils::lookups::canFoundAllMembers answers it: found through an external value only.
template <class N>
void SymbolTableBuilder::checkReference(N* node, const symbol_table::NameKey& key) {
  const bool dotted = isDotted(node->name);
  const std::shared_ptr<Symbol>* symbol = lookupFromCurrentScope(node->name, dotted, key);
  if (symbol == nullptr || isForkDeclared(symbol->get())) {
    addIdToRelocateList(node);
    return;
  }
  if (!dotted && !nodeutils::lookups::hasMemberPath(node)) return;
  const Symbol& head = **symbol;
  const bool ownsMembers = head.kind >= Kind::MODULE && head.kind <= Kind::ENUM;
  if (ownsMembers ? !nodeutils::lookups::canFoundAllMembers(node, *symbol, {}) : !head.isExternal())
    addIdToRelocateList(node);
}

// ---- the generic rules ----

#define ZORV_DEFINE_PLAIN_VISIT(K)          \
  void SymbolTableBuilder::visit(K* node) { \
    setScope(node);                         \
    walkChildren(node);                     \
  }
ZORV_PLAIN_KINDS(ZORV_DEFINE_PLAIN_VISIT)
#undef ZORV_DEFINE_PLAIN_VISIT

#define ZORV_DEFINE_UNNAMED_SCOPE_VISIT(K)  \
  void SymbolTableBuilder::visit(K* node) { \
    setScope(node);                         \
    auto guard = enterScope(node);          \
    walkChildren(node);                     \
  }
ZORV_UNNAMED_SCOPE_KINDS(ZORV_DEFINE_UNNAMED_SCOPE_VISIT)
#undef ZORV_DEFINE_UNNAMED_SCOPE_VISIT

// A block's own scope gets room at once for the variables its statements declare
// directly, instead of growing entry by entry; the entries and their order are the same.
void SymbolTableBuilder::visit(BlockStatement* node) {
  setScope(node);
  auto guard = enterScope(static_cast<Node*>(node));
  // A short block mostly declares one name or none, where the scan costs more than
  // the growth it spares: only longer blocks are scanned.
  if (node->body.size() >= 4) {
    size_t declared = 0;
    for (const std::unique_ptr<Statement>& statement : node->body) {
      if (statement && statement->kindId == VariableStatement::ID) {
        const auto& declaration = static_cast<const VariableStatement*>(statement.get())->declaration;
        if (declaration) declared += declaration->declarators.size();
      }
    }
    reserveNames(declared);
  }
  walkChildren(node);
}

#define ZORV_DEFINE_SKIPPED_VISIT(K) \
  void SymbolTableBuilder::visit(K*) {}
ZORV_SKIPPED_KINDS(ZORV_DEFINE_SKIPPED_VISIT)
#undef ZORV_DEFINE_SKIPPED_VISIT

// ---- nodes with handling of their own ----

void SymbolTableBuilder::visit(Program* node) {
  node->symbolTable = symbolTable;
  setScope(node);
  walkChildren(node);
  recordForLink(node);
}

void SymbolTableBuilder::finishProgram(Program* node) {
  node->symbolTable = symbolTable;
  setScope(node);
  recordForLink(node);
}

void SymbolTableBuilder::recordForLink(Program* node) {
  // The walk visits each node once and lists each at most once: the lists go to the
  // sets without the search for repeats.
  node->makeAnnotation<annotation::NodeToCheckForConflict>(std::move(nodesToCheckForConflict),
                                                           annotation::NodeToCheckForConflict::Distinct{});
  annotation::saveNodesToRelocate(node, std::move(idsToRelocate), std::move(idTypesToRelocate), true);
  auto* relocateInfo = node->getAnnotation<annotation::RelocateInfo>();
  relocateInfo->forks = std::move(forks);
  relocateInfo->forksListed = true;
  annotation::saveClassesToLookupInheritance(node, std::move(structsToLookupInheritance));
}

void SymbolTableBuilder::visit(Identifier* node) {
  const symbol_table::NameKey key(node->name);
  addUsedId(node->name, key);
  setScope(node);
  if (!node->isReference() || inImport) return;
  checkReference(node, key);
}

void SymbolTableBuilder::visit(IdentifierType* node) {
  setScope(node);
  if (node->isBuiltIn() || node->isMemberName()) return;
  checkReference(node, symbol_table::NameKey(node->name));
}

// The parameter names are visited too, which the generic walk leaves out.
void SymbolTableBuilder::visit(CallbackType* node) {
  setScope(node);
  if (node->returnType) dispatch(node->returnType.get());
  for (auto& type : node->cbParams) {
    if (type) dispatch(type.get());
  }
  for (auto& name : node->cbParamNames) {
    if (name) visit(name.get());
  }
}

// The declared type before the declarators, so that the statement's type names are
// looked up before any of its variables exists.
void SymbolTableBuilder::visit(VariableDeclaration* node) {
  setScope(node);
  if (node->type) dispatch(node->type.get());
  for (auto& declarator : node->declarators) {
    if (declarator) visit(declarator.get());
  }
}

// Imported names are resolved by the link stage alone.
void SymbolTableBuilder::visit(ImportStatement* node) {
  setScope(node);
  inImport = true;
  walkChildren(node);
  inImport = false;
}

void SymbolTableBuilder::visit(LabeledStatement* node) {
  setScope(node);
  auto guard = enterScope(static_cast<Node*>(node));
  noteDeclared(node->label->name);
  node->symbol = curScope()->insertSymbol(node->label->name, Kind::LABEL, node);
  walkChildren(node);
}

void SymbolTableBuilder::visit(GenericParameter* node) {
  setScope(node);
  walkChildren(node);
  noteDeclared(node->id->name);
  node->symbol = curScope()->insertSymbol(node->id->name, Kind::GENERIC_PARAM, node);
}

void SymbolTableBuilder::visit(FormalParameter* node) {
  setScope(node);
  addNodeToCheckForConflictList(node->id);
  walkChildren(node);
  insertTypedSymbol(node);
}

void SymbolTableBuilder::visit(Enumerator* node) {
  setScope(node);
  insertTypedSymbol(node);
  walkChildren(node);
}

void SymbolTableBuilder::visit(VariableDeclarator* node) {
  setScope(node);
  addNodeToCheckForConflictList(node->id);
  insertTypedSymbol(node);
  if (forkDepth > 0) forkDeclared.insert(node->symbol.get());
  walkChildren(node);
}

// The readings of a fork all declare their variables; only the kept reading's stay
// after the link stage resolves the fork, so a name that finds one of them is looked
// up again there.
void SymbolTableBuilder::visit(GlrForkStatement* node) {
  setScope(node);
  forks.push_back(node);
  ++forkDepth;
  walkChildren(node);
  --forkDepth;
}

void SymbolTableBuilder::visit(GlrForkExpression* node) {
  setScope(node);
  forks.push_back(node);
  walkChildren(node);
}

void SymbolTableBuilder::visit(ExternalDeclarator* node) {
  setScope(node);
  addNodeToCheckForConflictList(node->id);
  addUsedId(node->id->name);
  insertTypedSymbol(node);
  walkChildren(node);
}

// Its own symbol lies in its own scope and is entered after the body.
void SymbolTableBuilder::visit(FunctionExpression* node) {
  static const std::string ANONYMOUS = "<anonymous>";
  setScope(node);
  auto guard = enterScope(static_cast<Node*>(node));
  reserveNames(node->params.size() + 1);
  walkChildren(node);
  if (node->id) {
    addUsedId(node->id->name);
    addNodeToCheckForConflictList(node->id);
    insertTypedSymbol(node);
  } else {
    const common::Name anonymous(ANONYMOUS);
    noteDeclared(anonymous);
    node->symbol = curScope()->insertSymbol(anonymous, Kind::TYPED, node);
  }
}

void SymbolTableBuilder::visit(EnumDeclaration* node) {
  Scope* outer = curScope();
  setScope(node);
  addNodeToCheckForConflictList(node->id);
  auto guard = enterScope(node);
  reserveNames(node->enumerators.size());
  auto symbol = symbol_table::makePooled<symbol_table::Enum>(node, curScope()->shared_from_this());
  noteDeclared(node->id->name, 1);  // into the scope around the new one
  outer->insertSymbol(node->id->name, symbol);
  node->setSymbol(symbol);
  walkChildren(node);
}

template <class T, class S>
void SymbolTableBuilder::visitStructure(T* node) {
  Scope* outer = curScope();
  setScope(node);
  addNodeToCheckForConflictList(node->id);
  auto guard = enterScope(node);
  // Room for one entry per member, made once instead of grown member by member.
  curScope()->symbols->reserve(node->body.size());
  auto symbol = symbol_table::makePooled<S>(node, curScope()->shared_from_this());
  noteDeclared(node->id->name, 1);  // into the scope around the new one
  outer->insertSymbol(node->id->name, symbol);
  node->setSymbol(symbol);
  walkChildren(static_cast<Structure*>(node));
  addStructToInheritanceLookupList(node);
}

void SymbolTableBuilder::visit(InterfaceDeclaration* node) {
  visitStructure<InterfaceDeclaration, symbol_table::Interface>(node);
}

void SymbolTableBuilder::visit(ClassDeclaration* node) { visitStructure<ClassDeclaration, symbol_table::Class>(node); }

void SymbolTableBuilder::visit(ModuleDeclaration* node) {
  setScope(node);
  Scope* outer = curScope();
  addNodeToCheckForConflictList(node->id);
  auto guard = enterScope(node);
  auto symbol = symbol_table::makePooled<symbol_table::Module>(node, curScope()->shared_from_this());
  noteDeclared(node->id->name, 1);  // into the scope around the new one
  outer->insertSymbol(node->id->name, symbol);
  node->setSymbol(symbol);
  walkChildren(node);
}

// The function's symbol is entered after its body: its name is not visible inside.
void SymbolTableBuilder::visit(FunctionDeclaration* node) {
  setScope(node);
  addNodeToCheckForConflictList(node->id);
  {
    auto guard = enterScope(static_cast<Node*>(node));
    reserveNames(node->params.size());
    walkChildren(node);
  }
  insertFuncDeclSymbol(node);
}

void SymbolTableBuilder::visit(ConstructorDeclaration* node) {
  setScope(node);
  {
    auto guard = enterScope(static_cast<Node*>(node));
    reserveNames(node->params.size());
    walkChildren(node);
  }
  insertConstructorSymbol(node);
}

void SymbolTableBuilder::visit(ConversionRule* node) {
  setScope(node);
  {
    auto guard = enterScope(static_cast<Node*>(node));
    walkChildren(node);
  }
  insertFuncDeclSymbol(node, common::Name(node->getSymTableName()));
}

}  // namespace zorv::parser
