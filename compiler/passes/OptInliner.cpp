#include "compiler/passes/OptInliner.h"

#include <mutex>
#include <utility>

#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/ConditionalInlineChecker.h"
#include "compiler/passes/OptInlinerImpl.h"
#include "compiler/passes/ProgramWalks.h"
#include "compiler/passes/SlotInParent.h"
#include "compiler/passes/StatementWalk.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace inliner {

using parser::CallExpression;
using parser::ConstructorDeclaration;
using parser::dyn_cast;
using parser::Expression;
using parser::FunctionDeclaration;
using parser::MemberExpression;
using parser::NewExpression;
using tree_steps::nodeOf;

Expression* skipTransparentWrappers(Expression* expression) {
  Expression* current = expression;
  while (current != nullptr) {
    Expression* next = nullptr;
    if (auto* instantiation = dyn_cast<parser::GenericInstantiation>(current)) {
      next = instantiation->expression.get();
    } else if (auto* cast = dyn_cast<parser::CastExpression>(current)) {
      if (cast->expression == nullptr ||
          global_annotation::getZorvType(cast) != global_annotation::getZorvType(cast->expression.get())) {
        break;
      }
      next = cast->expression.get();
    } else if (auto* group = dyn_cast<parser::GroupExpression>(current)) {
      next = group->expression.get();
    } else if (auto* call = dyn_cast<CallExpression>(current)) {
      if (!global_annotation::isTransparentCall(call) || call->arguments.empty()) break;
      next = call->arguments.back().get();
    } else {
      break;
    }
    if (next == nullptr) break;
    current = next;
  }
  return current;
}

size_t storedFieldIndex(const MemberExpression* node, const symbol_table::Symbol* constructor, size_t argumentCount) {
  // The constructor's symbol holds what the optimisation marks found in it.
  if (constructor == nullptr || constructor->storedField == nullptr) return kNoFieldRead;
  const size_t added = constructor->storedFieldParam;
  if (argumentCount != added + 1) return kNoFieldRead;
  if (constructor->storedField != global_annotation::getSymbolPtrOfDecl(node)) return kNoFieldRead;
  return added;
}

size_t constructedFieldRead(const MemberExpression* node, const NewExpression* construction) {
  return storedFieldIndex(node, global_annotation::getSymbolPtrOfDecl(construction->callee.get()),
                          construction->arguments.size());
}

_SlotReplacingVisitor::~_SlotReplacingVisitor() = default;

ExprSlot _SlotReplacingVisitor::ownSlot(const Expression* node) const {
  if (exprSlots.empty()) return nullptr;
  ExprSlot slot = exprSlots.back();
  return slot->get() == node ? slot : nullptr;
}

void _SlotReplacingVisitor::replaceInSlot(ExprSlot slot, std::unique_ptr<Expression> replacement) {
  replacement->parent = (*slot)->parent;
  *slot = std::move(replacement);
}

FunctionDeclaration* calledFunction(const Expression* callee) {
  if (callee == nullptr) return nullptr;
  return dyn_cast<FunctionDeclaration>(nodeOf(global_annotation::getSymbolOfDecl(callee).get()));
}

namespace {

// The initialiser of the variable marked for forced inlining whose symbol is given,
// or null.
[[gnu::noinline]] Expression* forcedInitializerOfSymbol(const symbol_table::Symbol* symbol) {
  auto* declarator = dyn_cast<parser::VariableDeclarator>(nodeOf(symbol));
  if (declarator == nullptr || !annotation::isMarkedAsForceInline(declarator)) return nullptr;
  return declarator->init.get();
}

// The initialiser of a variable marked for forced inlining that the expression
// refers to, or null. The symbol's flag, tested inline on every reference the
// walk meets, rules out the other variables before the declarator's records are
// looked up.
[[gnu::always_inline]] inline Expression* forcedInitializerOf(const Expression* expression) {
  const symbol_table::Symbol* symbol = global_annotation::getSymbolPtrOfDecl(expression);
  if (symbol == nullptr || !symbol->forcedVariable) [[likely]]
    return nullptr;
  return forcedInitializerOfSymbol(symbol);
}

// Builds the wrappers of the deferred boxings in a subtree.
class _DeferredBoxingBuilder final : public parser::SkipTypeAnnotations<parser::VisitorVisitChildrenByDefault> {
 public:
  explicit _DeferredBoxingBuilder(AstModifyHelper& helper) : helper(helper) {}
  using SkipTypeAnnotations<parser::VisitorVisitChildrenByDefault>::visit;
  void visit(MemberExpression* node) override {
    visitChildren(node);
    helper.buildDeferredBoxing(node);
  }

 private:
  AstModifyHelper& helper;
};

// A fresh copy of the initialiser. The walk does not enter the copy, and the
// initialiser may not have been walked yet: the copy's deferred boxings are built,
// under the lock when one is given.
std::unique_ptr<Expression> copyOf(const Expression* initializer, AstModifyHelper& helper, std::mutex* lock) {
  std::unique_ptr<Expression> copy(static_cast<Expression*>(initializer->clone().release()));
  _DeferredBoxingBuilder builder(helper);
  if (lock != nullptr) {
    const std::lock_guard<std::mutex> hold(*lock);
    builder.visitNode(copy.get());
  } else {
    builder.visitNode(copy.get());
  }
  return copy;
}

// Ends the walk of a function or constructor however the walk ends: the record keeps
// the body as it is then, with its statement count, and the walk leaves the stack.
template <class Record, class Stack>
struct WalkEnd {
  Record& record;
  const std::unique_ptr<parser::BlockStatement>& body;
  Stack& stack;
  ~WalkEnd() {
    record.walking = false;
    record.body = body.get();
    record.statementCount = record.body != nullptr ? record.body->body.size() : 0;
    stack.pop_back();
  }
};

// Walks the parameters as visitChildren does: their count taken once, each read at
// its turn, since a walk may edit the list.
template <class Params>
void walkParams(parser::Visitor& walk, Params& params) {
  const size_t count = params.size();
  for (size_t i = 0; i < count && i < params.size(); ++i) {
    if (params[i]) params[i]->accept(&walk);
  }
}

}  // namespace

_CallInlineVisitor::_CallInlineVisitor(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers,
                                       const ITypeUtils& typeUtils, AstModifyHelper& modifyHelper,
                                       AstNodeCreator& nodeCreator, const symbol_table::Struct* dictionaryClass)
    : finder(finder),
      modifiers(modifiers),
      typeUtils(typeUtils),
      modifyHelper(modifyHelper),
      nodeCreator(nodeCreator),
      dictionaryClass(dictionaryClass),
      substitutedTypes(typeUtils) {
  // The walk replaces few of the nodes it enters: their slots are found through
  // their parents when they are replaced, and no slot is tracked.
  trackExprSlots = false;
}

_CallInlineVisitor::~_CallInlineVisitor() = default;

void _CallInlineVisitor::visit(parser::Identifier* node) {
  if (!node->isReference()) return;
  const Expression* initializer = forcedInitializerOf(node);
  if (initializer == nullptr) return;
  if (ExprSlot slot = slotInParent(node)) edit(slot, copyOf(initializer, modifyHelper, servicesLock));
}

inline bool _CallInlineVisitor::lastWalkMayReplace(MemberExpression* node) const {
  Expression* object = node->object.get();
  if (object == nullptr) return false;
  if (auto* construction = dyn_cast<NewExpression>(skipTransparentWrappers(object))) {
    return constructedFieldRead(node, construction) != kNoFieldRead;
  }
  return isDictionaryType(global_annotation::getZorvType(object));
}

inline bool _CallInlineVisitor::lastWalkMayReplace(const NewExpression* node) const {
  return dictionaryClass != nullptr && !node->arguments.empty() &&
         isDictionaryType(global_annotation::getZorvType(node));
}

void _CallInlineVisitor::visit(MemberExpression* node) {
  // A property name that refers to no variable is passed over: its visit would
  // find nothing to replace.
  if (auto* name = dyn_cast<parser::Identifier>(node->property.get()); name != nullptr && !name->isReference()) {
    visitNode(node->object);
  } else {
    visitChildren(node);
  }
  if (passableNow() && lastWalkMayReplace(node)) keepForLastWalk();
  const Expression* initializer = forcedInitializerOf(node);
  if (initializer == nullptr) return;
  if (ExprSlot slot = slotInParent(node)) edit(slot, copyOf(initializer, modifyHelper, servicesLock));
}

void _CallInlineVisitor::visit(FunctionDeclaration* node) {
  keepForLastWalk();
  visitFunctionOnce(node);
}

bool _CallInlineVisitor::typeMayChange(const parser::Type* type) const {
  if (type == nullptr || dictionaryClass == nullptr) return false;
  if (global_annotation::hasTypeAnnotation(type)) {
    const ZorvType& zorvType = global_annotation::getZorvType(type);
    if (zorvType.getKind() == ZorvType::Kind::STRUCT && zorvType.getStructSymbol().get() == dictionaryClass) {
      return true;
    }
  }
  if (parser::isa<parser::IdentifierType>(type)) return false;
  if (const auto* member = dyn_cast<parser::MemberedType>(type)) {
    return typeMayChange(member->object.get()) || typeMayChange(member->member.get());
  }
  if (const auto* nullable = dyn_cast<parser::NullableType>(type)) return typeMayChange(nullable->type.get());
  if (const auto* existent = dyn_cast<parser::ExistentType>(type)) return typeMayChange(existent->type.get());
  if (const auto* array = dyn_cast<parser::ArrayType>(type)) return typeMayChange(array->elementType.get());
  if (const auto* callback = dyn_cast<parser::CallbackType>(type)) {
    if (typeMayChange(callback->returnType.get())) return true;
    for (const auto& param : callback->cbParams) {
      if (typeMayChange(param.get())) return true;
    }
    return false;
  }
  if (const auto* instantiation = dyn_cast<parser::GenericInstantiationType>(type)) {
    if (typeMayChange(instantiation->genericType.get())) return true;
    for (const auto& argument : instantiation->arguments) {
      if (typeMayChange(argument.get())) return true;
    }
    return false;
  }
  return true;
}

void _CallInlineVisitor::visit(NewExpression* node) {
  if (passableNow() && lastWalkMayReplace(node)) keepForLastWalk();
  visitChildren(node);
}

bool _CallInlineVisitor::lastWalkMayChange(Expression* node) const {
  switch (node->kindId) {
    case MemberExpression::ID:
      return lastWalkMayReplace(static_cast<MemberExpression*>(node));
    case parser::NewExpression::ID:
      return lastWalkMayReplace(static_cast<const parser::NewExpression*>(node));
    case parser::CastExpression::ID:
      return typeMayChange(static_cast<const parser::CastExpression*>(node)->type.get());
    case parser::GenericInstantiation::ID:
      for (const auto& argument : static_cast<const parser::GenericInstantiation*>(node)->arguments) {
        if (typeMayChange(argument.get())) return true;
      }
      return false;
    default:
      return false;
  }
}

bool _CallInlineVisitor::copyNeedsLastWalk(const ReturnedFacts& facts, Expression* copy) const {
  if (facts.copiesNeedLastWalk) return true;
  for (const ZorvType* type : additions.casts) {
    if (isDictionaryType(*type)) return true;
  }
  for (MemberExpression* member : additions.members) {
    if (lastWalkMayReplace(member)) return true;
  }
  // The copy took the call's type.
  return lastWalkMayChange(copy);
}

void _CallInlineVisitor::placeCopy(ExprSlot slot, std::unique_ptr<Expression> copy, const ReturnedFacts& facts) {
  if (passableNow() && copyNeedsLastWalk(facts, copy.get())) keepForLastWalk();
  replaceInSlot(slot, std::move(copy));  // destroys the call with what is left in it
}

void _CallInlineVisitor::visit(parser::FormalParameter* node) {
  if (passableNow() && typeMayChange(node->type.get())) keepForLastWalk();
  // Its other child is its type, which the walk passes over.
  visitDeclaredName(node->id.get());
}

void _CallInlineVisitor::visit(parser::GenericParameter* node) {
  keepForLastWalk();
  visitChildren(node);
}

// The kinds below are met in nearly every statement: their children are walked
// here, in the order of visitChildren, and the visits of children whose kinds are
// known at compile time are made directly (the class is final).
void _CallInlineVisitor::visit(parser::VariableStatement* node) {
  if (node->declaration) visit(node->declaration.get());
}

void _CallInlineVisitor::visit(parser::VariableDeclaration* node) {
  if (passableNow() && typeMayChange(node->type.get())) keepForLastWalk();
  // Its other child is its type, which the walk passes over.
  auto& declarators = node->declarators;
  const size_t count = declarators.size();
  for (size_t i = 0; i < count && i < declarators.size(); ++i) {
    if (declarators[i]) visit(declarators[i].get());
  }
}

void _CallInlineVisitor::visit(parser::StatementModifier* node) { visitNode(node->wrapped); }

void _CallInlineVisitor::visit(parser::ExpressionStatement* node) { visitNode(node->expression); }

void _CallInlineVisitor::visit(parser::ReturnStatement* node) { visitNode(node->argument); }

void _CallInlineVisitor::visit(parser::BinaryExpression* node) {
  visitNode(node->left);
  visitNode(node->right);
}

void _CallInlineVisitor::visitDeclaredName(parser::Identifier* name) {
  if (name != nullptr && name->isReference()) visit(name);
}

void _CallInlineVisitor::visit(parser::VariableDeclarator* node) {
  visitDeclaredName(node->id.get());
  visitNode(node->init);
}

void _CallInlineVisitor::visit(parser::Enumerator* node) {
  visitDeclaredName(node->id.get());
  visitNode(node->value);
}

void _CallInlineVisitor::visit(parser::CastExpression* node) {
  if (passableNow() && typeMayChange(node->type.get())) keepForLastWalk();
  visitChildren(node);
}

void _CallInlineVisitor::visit(parser::GenericInstantiation* node) {
  if (passableNow()) {
    for (const auto& argument : node->arguments) {
      if (typeMayChange(argument.get())) keepForLastWalk();
    }
  }
  visitChildren(node);
}

void _CallInlineVisitor::visit(parser::FunctionExpression* node) {
  keepForLastWalk();
  visitChildren(node);
}

void _CallInlineVisitor::visit(ConstructorDeclaration* node) {
  keepForLastWalk();
  FunctionRecord& record = constructorRecordOf(node);
  if (record.started) {
    // Walked again: the last walk enters it whole.
    record.passable = false;
    visitChildren(node);
    return;
  }
  walkConstructor(node, record);
}

void _CallInlineVisitor::walkConstructor(ConstructorDeclaration* constructor, FunctionRecord& record) {
  record.started = true;
  record.walking = true;
  record.passable = true;
  walkedNow.push_back(Walk{&record, constructor->body.get()});
  const WalkEnd<FunctionRecord, std::vector<Walk>> end{record, constructor->body, walkedNow};
  // The children in the order of visitChildren: the parameters, the body.
  walkParams(*this, constructor->params);
  if (constructor->body) visit(constructor->body.get());
}

void _CallInlineVisitor::visit(parser::ClassDeclaration* node) {
  keepForLastWalk();
  visitChildren(node);
}

void _CallInlineVisitor::visit(parser::InterfaceDeclaration* node) {
  keepForLastWalk();
  visitChildren(node);
}

void _CallInlineVisitor::visit(parser::EnumDeclaration* node) {
  keepForLastWalk();
  visitChildren(node);
}

void _CallInlineVisitor::visitFunctionOnce(FunctionDeclaration* function) { walkOnce(function, recordOf(function)); }

void _CallInlineVisitor::walkOnce(FunctionDeclaration* function, FunctionRecord& record) {
  if (record.started) return;
  record.started = true;
  record.walking = true;
  record.passable = !typeMayChange(function->returnType.get());
  // The record stays in place while the map grows.
  walkedNow.push_back(Walk{&record, function->body.get()});
  const WalkEnd<FunctionRecord, std::vector<Walk>> end{record, function->body, walkedNow};
  // The children in the order of visitChildren, the return type passed over as
  // there: the name, the parameters, the generic parameters, the body.
  visitDeclaredName(function->id.get());
  walkParams(*this, function->params);
  if (auto* generics = function->genericParams.get()) {
    const size_t genericCount = generics->size();
    for (size_t i = 0; i < genericCount && i < generics->size(); ++i) {
      if ((*generics)[i]) visit((*generics)[i].get());
    }
  }
  if (function->body) visit(function->body.get());
}

void _CallInlineVisitor::visit(parser::BlockStatement* node) {
  if (walkedNow.empty() || walkedNow.back().body != node) {
    visitChildren(node);
    return;
  }
  // The body of the function walked now: each statement is marked while it is
  // walked. The walks it starts push and pop their own entries.
  const size_t length = node->body.size();
  for (size_t i = 0; i < length && i < node->body.size(); ++i) {
    walkedNow.back().statement = static_cast<int64_t>(i);
    walkedNow.back().statementKept = false;
    visitNode(node->body[i]);
  }
  walkedNow.back().statement = -1;
  walkedNow.back().statementKept = false;
}

namespace {

// The kept statements of a walk's record, or null when the body was replaced or
// resized since the walk, or the walk cannot pass over the rest: then the last
// walk enters the whole function or constructor.
const std::vector<uint32_t>* keptStatementsOf(const _CallInlineVisitor::FunctionRecord* record,
                                              const parser::BlockStatement* body) {
  if (record == nullptr || !record->passable || record->body == nullptr || record->body != body ||
      record->statementCount != body->body.size()) {
    return nullptr;
  }
  return &record->keptStatements;
}

}  // namespace

const std::vector<uint32_t>* _CallInlineVisitor::statementsForLastWalk(const FunctionDeclaration* function) const {
  return keptStatementsOf(findRecord(function), function->body.get());
}

const std::vector<uint32_t>* _CallInlineVisitor::statementsForLastWalk(
    const ConstructorDeclaration* constructor) const {
  FunctionRecord* const* found = constructorRecords.find(constructor);
  return keptStatementsOf(found != nullptr ? *found : nullptr, constructor->body.get());
}

void _CallInlineVisitor::visit(CallExpression* node) {
  visitChildren(node);
  processCall(node, nullptr);
}

void _CallInlineVisitor::readMarks(FunctionRecord& record, FunctionDeclaration* function) {
  if (record.marksRead) return;
  record.marksRead = true;
  record.inlinable = inlinableByMarks(function);
  record.forceInline = record.inlinable && annotation::isMarkedAsForceInline(function);
  record.condInline = record.inlinable && annotation::isMarkedAsCondInline(function);
}

bool _CallInlineVisitor::inlinableByMarks(FunctionDeclaration* function) {
  return parser::nodeutils::isStdLibNode(function) && !annotation::isMarkedAsInternal(function) &&
         !annotation::isMarkedAsNative(function);
}

bool _CallInlineVisitor::isMarkedForCall(const FunctionRecord& record, FunctionDeclaration* function,
                                         const CallExpression* call) const {
  return record.forceInline ||
         (record.condInline && !call->arguments.empty() &&
          modifyHelper.getCondInlineChecker().isEligible(function, call->arguments.front().get()));
}

// A path added here that a task's walk may take must also be known to canWalkAsTask:
// a task walks a program only when the check shows that every path it takes gives
// the names and twins of the walk on one thread. The inlining paths come from one
// decision, inlineAttemptOf, which the check (attemptFitsTask) asks as well; the
// twin path is judged by twinPathFitsTask.
void _CallInlineVisitor::processCall(CallExpression* call, ExprSlot slot) {
  // A receiver whose boxing was deferred is built unless the call is inlined on its value.
  if (auto* member = dyn_cast<MemberExpression>(call->callee.get());
      member != nullptr && member->holdsDeferredBoxing()) {
    if (const AstModifyHelper::DeferredBoxing* boxing = AstModifyHelper::deferredBoxingOf(*member)) {
      if (slot == nullptr) slot = slotInParent(call);
      if (inlineOnBoxedValue(call, member, *boxing, slot)) return;
      buildBoxing(member);
    }
  }
  FunctionDeclaration* function = calledFunction(call->callee.get());
  if (function == nullptr) return;
  FunctionRecord& record = recordOf(function);
  readMarks(record, function);
  if (!record.inlinable) return;
  // A call that no expression slot holds is left as it is.
  if (slot == nullptr) slot = slotInParent(call);
  if (slot == nullptr) return;
  walkOnce(function, record);
  // A body that is still being walked is neither copied nor moved: the call stays.
  if (record.walking) return;

  // A body that lowering left as more than one statement before its result
  // cannot be inlined: the call then goes on like one that is not marked.
  if (isMarkedForCall(record, function, call)) {
    if (inlineCall(call, function, slot)) {
      if (!transformation_annotation::isMarkAsPureAlias(function)) return;
      // The method forwards to its twin: inline the twin's result as well. A
      // forwarding through apply (variadic methods) names no twin and stays.
      auto* forwarding = dyn_cast<CallExpression>(slot->get());
      FunctionDeclaration* twin = forwarding != nullptr ? calledFunction(forwarding->callee.get()) : nullptr;
      if (twin != nullptr && !isBeingWalked(twin)) inlineCall(forwarding, twin, slot);
      return;
    }
  }

  auto* callee = dyn_cast<MemberExpression>(call->callee.get());
  if (callee == nullptr) return;
  Expression* receiver = skipTransparentWrappers(callee->object.get());
  const SymbolPtr field = wrappedField(call, function, receiver);
  if (!field) return;
  SymbolPtr twin = transformation_annotation::getOptimizationFreeFuncSym(function);
  if (!twin) twin = createFreeTwin(function, field);
  if (!twin) return;
  if (dyn_cast<NewExpression>(receiver) != nullptr) {
    rewriteNewReceiverCall(call, twin, slot);
  } else {
    rewriteDictReceiverCall(call, twin, slot);
  }
}

SymbolPtr _CallInlineVisitor::wrappedField(CallExpression* /*call*/, FunctionDeclaration* function,
                                           Expression* receiver) {
  if (receiver == nullptr) return nullptr;
  SymbolPtr field;
  if (auto* construction = dyn_cast<NewExpression>(receiver)) {
    if (construction->arguments.size() != 1) return nullptr;
    auto* constructor =
        dyn_cast<ConstructorDeclaration>(nodeOf(global_annotation::getSymbolOfDecl(construction->callee.get()).get()));
    if (constructor == nullptr || !annotation::isMarkedAsPureSetConstr(constructor) || constructor->params.empty()) {
      return nullptr;
    }
    const SymbolPtr* corresponding =
        transformation_annotation::getCorrespondingField(constructor->params.front().get());
    if (corresponding == nullptr || !*corresponding) return nullptr;
    field = *corresponding;
  } else {
    const ZorvType& type = global_annotation::getZorvType(receiver);
    if (!finder.isSystemDictionary(type)) return nullptr;
    const auto& structSymbol = type.getStructSymbol();
    if (!structSymbol || structSymbol->kind != symbol_table::Symbol::Kind::CLASS) return nullptr;
    // A class without instance fields wraps nothing. The fields of a class do not
    // change during the walk: its first one is found once.
    SymbolPtr& first = firstFields.emplace(structSymbol.get(), nullptr);
    if (!first) {
      auto fields = astutils::symbols::getNonStaticFieldsList(structSymbol.get(), modifiers);
      if (fields.empty()) return nullptr;
      first = fields.front();
    }
    field = first;
  }
  // Only an instance method of the class that declares the field can read the
  // wrapped value through it; an inherited method or a static one stays a call.
  const auto* owner = global_annotation::getStructSymbol(function);
  if (owner == nullptr || !*owner || *owner != astutils::symbols::getStructSymbolOfMember(field.get())) return nullptr;
  if (modifiers.fromNode(function).modifiers.test(parser::Modifiers::STATIC)) return nullptr;
  return field;
}

_CallInlineVisitor::FunctionRecord* _CallInlineVisitor::addRecord(FunctionDeclaration* function) {
  if (shared != nullptr) {
    if (const FunctionRecord* known = shared->findRecord(function)) {
      // Nothing the task's walk does changes such a record.
      if (known->started && known->marksRead && !known->walking) return const_cast<FunctionRecord*>(known);
      FunctionRecord& copy = functionWalks.emplace_back(*known);
      copy.function = function;
      return &copy;
    }
  }
  FunctionRecord& added = functionWalks.emplace_back();
  added.function = function;
  return &added;
}

void _CallInlineVisitor::workForTask(const _CallInlineVisitor& sharedWalk, std::mutex& lock) {
  shared = &sharedWalk;
  servicesLock = &lock;
  substitutedTypes.shareTypeUtilsUnder(&lock);
}

void _CallInlineVisitor::walkRun(const parser::nodeutils::StatementRange& run) {
  for (size_t i = run.begin; i < run.end; ++i) visitNode(run.program->body[i]);
}

void _CallInlineVisitor::joinTaskRecords(_CallInlineVisitor& task) {
  // Takes the task's finished walk into a record that has none.
  const auto takeWalk = [](FunctionRecord& record, FunctionRecord& added) {
    record.started = true;
    record.walking = false;
    record.passable = added.passable;
    record.keptStatements = std::move(added.keptStatements);
    record.body = added.body;
    record.statementCount = added.statementCount;
  };
  for (FunctionRecord& added : task.functionWalks) {
    // A record without a walk holds marks alone, which are read again when asked.
    if (!added.started) continue;
    if (added.constructor != nullptr) {
      FunctionRecord& record = constructorRecordOf(added.constructor);
      if (record.started) {
        // Walked by two walks: the last walk enters it whole.
        record.passable = false;
      } else {
        takeWalk(record, added);
      }
      continue;
    }
    FunctionRecord& record = recordOf(added.function);
    if (!record.marksRead && added.marksRead) {
      record.marksRead = true;
      record.inlinable = added.inlinable;
      record.forceInline = added.forceInline;
      record.condInline = added.condInline;
    }
    if (!record.started) takeWalk(record, added);
  }
}

void _CallInlineVisitor::buildBoxing(MemberExpression* member) {
  if (servicesLock != nullptr) {
    const std::lock_guard<std::mutex> hold(*servicesLock);
    modifyHelper.buildDeferredBoxing(member);
  } else {
    modifyHelper.buildDeferredBoxing(member);
  }
}

bool _CallInlineVisitor::mayGetTwin(FunctionDeclaration* function) const {
  const auto* owner = global_annotation::getStructSymbol(function);
  return owner != nullptr && *owner && (*owner)->kind == symbol_table::Symbol::Kind::CLASS &&
         !modifiers.fromNode(function).modifiers.test(parser::Modifiers::STATIC);
}

bool _CallInlineVisitor::canWalkAsTask(const std::vector<std::pair<CallExpression*, FunctionDeclaration*>>& calls) {
  unboxingFits = Known::UNKNOWN;
  for (const auto& [call, function] : calls) {
    FunctionRecord& record = recordOf(function);
    readMarks(record, function);
    if (!record.inlinable) continue;
    // The task would walk it first.
    if (!record.started || record.walking) return false;
    bool inlines = false;
    if ((record.forceInline || record.condInline) && !attemptFitsTask(call, function, inlines)) {
      return false;
    }
    // A call that may stay goes on to the twins of methods.
    if (!(inlines && record.forceInline) && mayGetTwin(function) && !twinPathFitsTask(call, function)) return false;
  }
  return true;
}

namespace {

// Whether the walk leaves the node in place, with its type: a name or a member read
// that is no variable marked for forced inlining, or `this`.
bool staysInPlace(const Expression* expression) {
  if (parser::isa<parser::ThisExpression>(expression)) return true;
  if (!parser::isa<parser::Identifier>(expression) && !parser::isa<MemberExpression>(expression)) return false;
  if (const auto* member = dyn_cast<MemberExpression>(expression); member != nullptr && member->holdsDeferredBoxing()) {
    return false;
  }
  const symbol_table::Symbol* symbol = global_annotation::getSymbolPtrOfDecl(expression);
  return symbol == nullptr || !symbol->forcedVariable;
}

}  // namespace

bool _CallInlineVisitor::twinPathFitsTask(CallExpression* call, FunctionDeclaration* method) {
  auto* callee = dyn_cast<MemberExpression>(call->callee.get());
  // Only a member call has a receiver to see through.
  if (callee == nullptr) return true;
  const bool hasTwin = static_cast<bool>(transformation_annotation::getOptimizationFreeFuncSym(method));
  // A boxing built for the call makes a construction the receiver.
  if (callee->holdsDeferredBoxing()) return hasTwin;
  const Expression* receiver = callee->object.get();
  if (receiver == nullptr) return true;
  if (!staysInPlace(receiver)) return false;
  // No construction: the twin is called only on a dictionary, which is unboxed.
  if (!finder.isSystemDictionary(global_annotation::getZorvType(receiver))) return true;
  return hasTwin && dictionaryUnboxingFitsTask();
}

bool _CallInlineVisitor::dictionaryUnboxingFitsTask() {
  if (unboxingFits == Known::UNKNOWN) {
    unboxingFits = dictionaryUnboxingFitsTaskNow() ? Known::YES : Known::NO;
  }
  return unboxingFits == Known::YES;
}

bool _CallInlineVisitor::dictionaryUnboxingFitsTaskNow() {
  if (dictionaryClass == nullptr) return false;
  const SymbolPtr valueOf = finder.getValidMethodWithParams(finder.getSystemDictionarySymbol().get(), "valueOf", {});
  auto* function = valueOf ? dyn_cast<FunctionDeclaration>(nodeOf(valueOf.get())) : nullptr;
  if (function == nullptr) return false;
  FunctionRecord& record = recordOf(function);
  readMarks(record, function);
  if (!record.inlinable || !record.forceInline || !record.started || record.walking) return false;
  bool inlines = false;
  return attemptFitsTask(nullptr, function, inlines) && inlines;
}

namespace {

// The calls of a program to functions outside it that may be inlined, as the
// program stands before the walk, in the order of a walk that lists each call after
// its children; and whether the program must be walked on the calling thread: it
// calls a function of its own that may be inlined, or calls through a variable
// marked for forced inlining, whose initialiser takes the callee's place and may
// call another function. Only expressions hold calls: the scan enters statements
// and the frequent expression kinds directly and passes leaves, names and
// parameters by.
class _TaskCallScan final : public StatementWalk<_TaskCallScan> {
 public:
  explicit _TaskCallScan(const parser::Program* program) : program(program) {}

  using StatementWalk<_TaskCallScan>::visit;
  void visit(CallExpression* node) override {
    descend(node->callee);
    descendAll(node->arguments);
    const Expression* callee = node->callee.get();
    const symbol_table::Symbol* symbol = callee != nullptr ? global_annotation::getSymbolPtrOfDecl(callee) : nullptr;
    if (symbol == nullptr) return;
    if (symbol->forcedVariable && (parser::isa<parser::Identifier>(callee) || parser::isa<MemberExpression>(callee))) {
      walkOnCallingThread = true;
    }
    auto* function = dyn_cast<FunctionDeclaration>(nodeOf(symbol));
    if (function == nullptr) return;
    switch (placeOf(function)) {
      case Place::NOT_INLINABLE:
        return;
      case Place::OWN:
        walkOnCallingThread = true;
        return;
      case Place::OUTSIDE:
        calls.emplace_back(node, function);
        return;
    }
  }

  std::vector<std::pair<CallExpression*, FunctionDeclaration*>> calls;
  bool walkOnCallingThread = false;

 private:
  // Where a called function lies, when it may be inlined; a program calls a few
  // functions many times, and neither its marks nor its place change meanwhile.
  enum class Place : uint8_t { NOT_INLINABLE, OWN, OUTSIDE };
  Place placeOf(FunctionDeclaration* function) {
    if (const Place* known = places.find(function)) return *known;
    Place place = Place::NOT_INLINABLE;
    if (_CallInlineVisitor::inlinableByMarks(function)) {
      const parser::Node* root = function;
      while (root->parent != nullptr) root = root->parent;
      place = root == program ? Place::OWN : Place::OUTSIDE;
    }
    places.emplace(function, place);
    return place;
  }

  const parser::Program* program;
  common::PointerMap<FunctionDeclaration, Place> places;
};

}  // namespace

}  // namespace inliner

namespace {

// The call walk over the programs, in program order. The user programs are walked in
// runs of their statements (a long program in several): batches of consecutive runs
// that tasks can walk are walked as tasks, the other runs on this thread.
void walkCalls(inliner::_CallInlineVisitor& calls, OptInliner::Programs& programs, const GlobalSymbolFinder& finder,
               NodeModifiersManager& modifiers, const ITypeUtils& typeUtils, AstModifyHelper& helper,
               const symbol_table::Struct* dictionaryClass, const common::TaskRunner& runTasks) {
  using inliner::_CallInlineVisitor;
  using Calls = std::vector<std::pair<parser::CallExpression*, parser::FunctionDeclaration*>>;
  const size_t users = parser::nodeutils::countUserPrograms(programs);
  StatementRuns runs;
  if (runTasks && users > 0 && finder.isStdLibUsed()) {
    runs = statementRuns(programs);
    const parser::Program* firstLibrary = users < programs.size() ? programs[users].get() : nullptr;
    size_t userRuns = 0;
    while (userRuns < runs.size() && runs[userRuns].program != firstLibrary) ++userRuns;
    runs.resize(userRuns);
  }
  // Without the library there is nothing to inline but the compiler's own functions.
  if (runs.size() < 2) {
    for (auto& program : programs) calls.visitNode(program.get());
    return;
  }
  // What the tasks ask the finder about is looked up before they start.
  finder.lookUpClassesForThreads();
  (void)finder.getSystemObjectType();
  std::vector<Calls> outside(runs.size());
  std::vector<char> onCallingThread(runs.size(), 0);
  {
    const NodeModifiersManager::ReadOnlyScope readOnly(modifiers);
    runTasks(runs.size(), [&](size_t index) {
      inliner::_TaskCallScan scan(runs[index].program);
      scan.visitRun(runs[index]);
      outside[index] = std::move(scan.calls);
      onCallingThread[index] = scan.walkOnCallingThread ? 1 : 0;
    });
  }
  std::mutex servicesLock;
  auto walkAsTasks = [&](const std::vector<size_t>& batch) {
    const NodeModifiersManager::ReadOnlyScope readOnly(modifiers);
    helper.setUnsafeCastsShared(true);
    std::mutex lock;
    std::vector<std::unique_ptr<_CallInlineVisitor>> walks;
    std::vector<_CallInlineVisitor*> idle;
    runTasks(batch.size(), [&](size_t task) {
      _CallInlineVisitor* walk = nullptr;
      {
        const std::lock_guard<std::mutex> hold(lock);
        if (idle.empty()) {
          walks.push_back(std::make_unique<_CallInlineVisitor>(finder, modifiers, typeUtils, helper,
                                                               helper.getNodeCreator(), dictionaryClass));
          walks.back()->workForTask(calls, servicesLock);
          idle.push_back(walks.back().get());
        }
        walk = idle.back();
        idle.pop_back();
      }
      walk->walkRun(runs[batch[task]]);
      const std::lock_guard<std::mutex> hold(lock);
      idle.push_back(walk);
    });
    helper.setUnsafeCastsShared(false);
    for (const auto& walk : walks) calls.joinTaskRecords(*walk);
    // Each walk frees its records and clones on a thread.
    runTasks(walks.size(), [&](size_t index) { walks[index].reset(); });
  };
  size_t next = 0;
  while (next < runs.size()) {
    std::vector<size_t> batch;
    while (next < runs.size() && onCallingThread[next] == 0 && calls.canWalkAsTask(outside[next])) {
      batch.push_back(next++);
    }
    if (batch.size() > 1) {
      walkAsTasks(batch);
    } else if (batch.size() == 1) {
      calls.walkRun(runs[batch.front()]);
    }
    if (next < runs.size()) calls.walkRun(runs[next++]);
  }
  for (size_t index = users; index < programs.size(); ++index) calls.visitNode(programs[index].get());
}

}  // namespace

std::vector<parser::Node*> OptInliner::doInline(Programs& programs, const GlobalSymbolFinder& finder,
                                                NodeModifiersManager& modifiers, const ITypeUtils& typeUtils,
                                                AstModifyHelper& helper, const SystemDictionaryInfo& dictionaries,
                                                const common::TaskRunner& runTasks) {
  const symbol_table::Struct* dictionaryClass =
      finder.isStdLibUsed() ? finder.getSystemDictionarySymbol().get() : nullptr;
  inliner::_CallInlineVisitor calls(finder, modifiers, typeUtils, helper, helper.getNodeCreator(), dictionaryClass);
  walkCalls(calls, programs, finder, modifiers, typeUtils, helper, dictionaryClass, runTasks);
  AstModifyHelper::execQueuedTasks(&calls.queuedTasks);
  if (!runTasks) {
    inliner::_WrapperAutoBoxInlineVisitor wrappers(helper.getNodeCreator(), dictionaries, dictionaryClass, calls);
    for (auto& program : programs) wrappers.visitNode(program.get());
    return wrappers.takeFunctions();
  }
  // The last walk of a program changes only that program's nodes. What it reads
  // elsewhere no task changes: the call walk's records, the dictionary record, and
  // the declarations and constructors that symbols lead to. The classes it asks the
  // finder about are looked up before the threads start.
  if (dictionaryClass != nullptr) {
    finder.lookUpClassesForThreads();
    (void)finder.getSystemObjectType();
  }
  // A long program is walked in runs of its statements, which change only their own
  // nodes as programs do. A thread reuses one walk, with its caches, for every run it
  // takes; each run's functions are kept apart and joined in program order.
  const StatementRuns runs = statementRuns(programs);
  std::vector<std::vector<parser::Node*>> functions(runs.size());
  using Walk = inliner::_WrapperAutoBoxInlineVisitor;
  walkRunsAsTasks<Walk>(
      runs, runTasks,
      [&] { return std::make_unique<Walk>(helper.getNodeCreator(), dictionaries, dictionaryClass, calls); },
      [&](Walk& walk, size_t index) {
        const parser::nodeutils::StatementRange& run = runs[index];
        for (size_t i = run.begin; i < run.end; ++i) walk.visitNode(run.program->body[i]);
        functions[index] = walk.takeFunctions();
      });
  size_t total = 0;
  for (const auto& list : functions) total += list.size();
  std::vector<parser::Node*> joined;
  joined.reserve(total);
  for (const auto& list : functions) joined.insert(joined.end(), list.begin(), list.end());
  return joined;
}

}  // namespace zorv::compiler
