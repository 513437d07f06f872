// Free twins of methods of one-value wrappers: a static function of the
// program-wide holder class that takes the wrapped value as its first parameter
// and holds the method's former body. The method forwards to it; calls on
// wrappers that can be seen through call it with the wrapped value directly.

#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/passes/OptInlinerImpl.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::inliner {

using parser::CallExpression;
using parser::dyn_cast;
using parser::Expression;
using parser::FunctionDeclaration;
using parser::MemberExpression;
using Arguments = std::vector<std::unique_ptr<Expression>>;
using ScopePtr = std::shared_ptr<symbol_table::Scope>;

namespace {

SymbolPtr paramSymbol(FunctionDeclaration* function, size_t index) {
  return astutils::node_symbols::getSymbolOfNode(function->params.at(index).get());
}

// m's type with the field's type and name in front of its parameters.
ZorvType twinType(const ZorvType& methodType, const SymbolPtr& field) {
  // For a method (a: string, b: number) and a field f, the types become [type of f, string,
  // number] and the names [f, a, b], so both lists shift by one together.
  auto params = std::make_shared<ZorvType::TypeList>();
  params->push_back(TypeCreator::createFromSymbol(field));
  // A method type without a parameter list is allowed: the twin then takes the wrapped value
  // alone.
  if (auto declared = methodType.getParamTypes(-1)) params->insert(params->end(), declared->begin(), declared->end());
  std::vector<std::string> names{field->fqn};
  const auto& methodNames = methodType.getParamNames();
  names.insert(names.end(), methodNames.begin(), methodNames.end());
  // The variadic parameter moves one place with the others: index 1 becomes 2. A negative index
  // means there is none and stays -1; adding one to it would give 0 and make the wrapped value the
  // variadic parameter.
  const int variadic = methodType.getVariadicParamIndx();
  return TypeCreator::createFunctionType(methodType.getReturnType(), params, names, variadic < 0 ? -1 : variadic + 1);
}

// twin.apply(undefined, [].concat.call([], this.f, [].slice.apply(arguments))):
// the wrapped value in front of whatever the method received.
std::unique_ptr<Expression> applyForwarding(AstNodeCreator& creator, std::unique_ptr<Expression> twin,
                                            std::unique_ptr<Expression> field, const ZorvType& returnType,
                                            const ScopePtr& scope) {
  // The nodes built on the way are all typed external; only the outermost call carries the
  // method's return type.
  const ZorvType& external = Types::EXTERNAL();
  global_annotation::insertType(twin.get(), external);
  auto member = [&](std::unique_ptr<Expression> object, const char* name) {
    return creator.createMemberExpression(std::move(object), std::string(name), external);
  };
  // The slice turns the array-like `arguments` object into a real array, which concat spreads; the
  // object itself would be appended as one element. A call with (1, 2) gives [1, 2] here.
  Arguments sliceArgs;
  sliceArgs.push_back(creator.createIdentifier("arguments", true, scope, external, nullptr));
  auto sliced = creator.createCallExpression(
      member(member(creator.createArrayExpr({}, external, scope), "slice"), "apply"), std::move(sliceArgs), external);
  Arguments concatArgs;
  concatArgs.push_back(creator.createArrayExpr({}, external, scope));
  concatArgs.push_back(std::move(field));
  concatArgs.push_back(std::move(sliced));
  auto joined = creator.createCallExpression(
      member(member(creator.createArrayExpr({}, external, scope), "concat"), "call"), std::move(concatArgs), external);
  Arguments applyArgs;
  // The twin is a free function and has no `this`, so apply gets undefined as its receiver.
  applyArgs.push_back(creator.createUndefinedLiteral(scope));
  applyArgs.push_back(std::move(joined));
  return creator.createCallExpression(member(std::move(twin), "apply"), std::move(applyArgs), returnType);
}

// The uses of `this` and `super` in a subtree, in walk order.
class _ThisUseCollector final : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  // The default visits descend into nested functions too, so a `this` inside one of them is
  // collected and judged like the others.
  void visit(parser::ThisExpression* node) override { uses.push_back(node); }
  void visit(parser::SuperExpression* node) override { uses.push_back(node); }

  std::vector<Expression*> uses;
};

}  // namespace

// Walks the method first, then judges each `this` left in its body by the parent node. Accepted
// are `this.field` and `this.m(...)` where m passes the same test, with `checking` shared along
// the recursion. One other use, such as `return this` or a `super`, makes the answer false.
bool _CallInlineVisitor::usesThisOnlyThroughField(FunctionDeclaration* method, const SymbolPtr& field,
                                                  std::unordered_set<FunctionDeclaration*>& checking) {
  // Calls of a method that has a twin can go to that twin, whatever the method's body now holds.
  if (transformation_annotation::getOptimizationFreeFuncSym(method)) return true;
  // A method met again in a cycle of calls is judged by the first visit.
  if (!checking.insert(method).second) return true;
  // A body still under its walk can change after it was judged, and a method without a body leaves
  // nothing to judge or to move.
  if (isBeingWalked(method) || method->body == nullptr) return false;
  // The walk must come before the collection: it replaces calls in the body, which can remove uses
  // of `this` or bring in new ones.
  visitFunctionOnce(method);
  const auto* owner = global_annotation::getStructSymbol(method);
  _ThisUseCollector collector;
  collector.visit(method->body.get());
  for (Expression* use : collector.uses) {
    auto* member = dyn_cast<MemberExpression>(use->parent);
    // This refuses `super`, a bare `this` passed on or returned, and a `this` that stands in a
    // member expression without being its object, as in `a[this]`.
    if (!parser::isa<parser::ThisExpression>(use) || member == nullptr || member->object.get() != use) return false;
    if (!member->computed && global_annotation::getSymbolOfDecl(static_cast<const Expression*>(member)) == field) {
      continue;
    }
    // The member must be the callee of the call. In `g(this.m)` the method is used as a value,
    // which needs the object, so it is refused.
    auto* call = dyn_cast<CallExpression>(member->parent);
    FunctionDeclaration* callee = call != nullptr && call->callee.get() == member ? calledFunction(member) : nullptr;
    const auto* calleeOwner = callee != nullptr ? global_annotation::getStructSymbol(callee) : nullptr;
    // These conditions mirror those of _SameClassMethodToFreeFuncConverter, which redirects only
    // calls of non-static methods of the owner class. A call it would leave alone would keep its
    // `this` in the twin's body, so it has to be refused here.
    if (callee == nullptr || owner == nullptr || calleeOwner == nullptr || *calleeOwner != *owner ||
        modifiers.fromNode(callee).modifiers.test(parser::Modifiers::STATIC) ||
        !usesThisOnlyThroughField(callee, field, checking)) {
      return false;
    }
  }
  return true;
}

// Makes an empty global function, moves the method's body into it, rewrites that body to use the
// first parameter in place of the object's field, and gives the method a one-statement body that
// forwards. Every refusal comes before the twin is made and the body is moved, so an empty result
// leaves no half-made pair behind.
SymbolPtr _CallInlineVisitor::createFreeTwin(FunctionDeclaration* method, const SymbolPtr& field) {
  if (SymbolPtr existing = transformation_annotation::getOptimizationFreeFuncSym(method)) return existing;
  const auto* owner = global_annotation::getStructSymbol(method);
  const ZorvType methodType = global_annotation::getZorvType(method);
  // A body that is being walked is not moved away from under the walk.
  if (isBeingWalked(method) || method->body == nullptr || owner == nullptr || !*owner ||
      (*owner)->kind != symbol_table::Symbol::Kind::CLASS || methodType.getKind() != ZorvType::Kind::CALLABLE) {
    return nullptr;
  }
  const std::shared_ptr<symbol_table::Struct> ownerClass = *owner;
  std::unordered_set<FunctionDeclaration*> checking;
  if (!usesThisOnlyThroughField(method, field, checking)) return nullptr;
  // Asked a second time because the test above walks this method and the methods it calls, and
  // such a walk can itself request this twin. Without the second look the method would get two.
  if (SymbolPtr existing = transformation_annotation::getOptimizationFreeFuncSym(method)) return existing;

  const ZorvType type = twinType(methodType, field);
  queuedTasks.emplace_back();
  FunctionDeclaration* twin =
      modifyHelper.createFreeEmptyBodyInternalFunc(AstModifyHelper::HolderType::GLOBAL, type, {}, &queuedTasks.back());
  twin->body.reset();
  const SymbolPtr twinSymbol = twin->symbol;
  // Its body is the method's, walked below; it is recorded at once so that
  // methods calling each other meet this twin instead of making another.
  markWalked(twin);
  transformation_annotation::setOptimizationFreeFuncSym(method, twinSymbol);
  // Redirected calls name the twin and no longer the method, so the mark has to be on the twin to
  // still apply to them.
  if (annotation::isMarkedAsCondInline(method)) annotation::markAsCondInline(twin);

  // The twin is already marked as walked, so its body has to be walked while the method still owns
  // it. After the test above this finds the walk done and returns at once.
  visitFunctionOnce(method);
  // The method gets a new body: the last walk walks it.
  recordOf(method).passable = false;
  // The method keeps its scope: the new block and the names in the forwarding call use it, so it
  // is read from the old body before that leaves.
  std::unique_ptr<parser::BlockStatement> body = std::move(method->body);
  const ScopePtr methodScope = body->scope.lock();
  method->body = nodeCreator.createBlockStmt({}, methodScope);
  method->body->parent = method;

  {
    // The converter runs before the replacer. It recognises calls by their `this` receiver and
    // puts a reference to the field in front of their arguments; the replacer then turns these
    // references into the twin's first parameter. In the other order they would stay in the twin,
    // where there is no object to read.
    _SameClassMethodToFreeFuncConverter converter(*this, modifiers, nodeCreator, ownerClass->asClass());
    converter.visit(body.get());
  }
  SubstitutionMap substitutions;
  substitutions.reserve(twin->params.size());
  const ScopePtr twinScope = twin->scope.lock();
  // The field maps to the twin's first parameter. The first use takes this identifier itself and
  // later uses take copies of it.
  substitutions[field].expression = nodeCreator.createIdentifier(paramSymbol(twin, 0), twinScope);
  // Method parameter i - 1 matches twin parameter i, as the wrapped value sits at 0: for m(a, b),
  // a maps to parameter 1 and b to 2. Both lists bound the loop, so neither is read past its end.
  for (size_t i = 1; i <= method->params.size() && i < twin->params.size(); ++i) {
    substitutions[paramSymbol(method, i - 1)].expression =
        nodeCreator.createIdentifier(paramSymbol(twin, i), twinScope);
  }
  {
    // No replacement for `this` is given, since the earlier test admitted only field accesses and
    // calls that the converter handles.
    _IdReplacer replacer(typeUtils, modifyHelper, &substitutions, nullptr);
    replacer.visit(body.get());
  }
  body->parent = twin;
  twin->body = std::move(body);

  // The method's one statement: twin(this.f, p1, ..., pn), returned unless void.
  const ZorvType& returnType = methodType.getReturnType();
  auto twinRef = nodeCreator.createIdentifier(twinSymbol, methodScope);
  auto fieldRef =
      nodeCreator.createMemberExpression(nodeCreator.createThisExpr(ownerClass, methodScope), field, Types::NONE());
  std::unique_ptr<Expression> forwarding;
  // A fixed argument list cannot carry a number of values known only at run time, so a variadic
  // method forwards its `arguments` object instead of its named parameters.
  if (methodType.hasVariadicParam()) {
    forwarding = applyForwarding(nodeCreator, std::move(twinRef), std::move(fieldRef), returnType, methodScope);
  } else {
    Arguments arguments;
    arguments.push_back(std::move(fieldRef));
    for (size_t i = 0; i < method->params.size(); ++i) {
      arguments.push_back(nodeCreator.createIdentifier(paramSymbol(method, i), methodScope));
    }
    forwarding = nodeCreator.createCallExpression(std::move(twinRef), std::move(arguments), returnType);
  }
  std::unique_ptr<parser::Statement> statement;
  if (returnType == Types::VOID()) {
    statement = nodeCreator.createExprStmt(std::move(forwarding));
  } else {
    statement = nodeCreator.createReturnStmt(std::move(forwarding), methodScope, returnType);
  }
  statement->parent = method->body.get();
  method->body->body.push_back(std::move(statement));
  // From here on the method does nothing but pass its call on to the twin.
  transformation_annotation::markAsPureAlias(method);
  return twinSymbol;
}

void _CallInlineVisitor::rewriteNewReceiverCall(CallExpression* call, const SymbolPtr& twin, ExprSlot slot) {
  auto* callee = dyn_cast<MemberExpression>(call->callee.get());
  auto* construction =
      callee != nullptr ? dyn_cast<parser::NewExpression>(skipTransparentWrappers(callee->object.get())) : nullptr;
  // Only a construction with exactly one argument shows which value is wrapped; any other call is
  // left untouched, as nothing has been moved yet.
  if (construction == nullptr || construction->arguments.size() != 1) return;
  const ScopePtr scope = call->scope.lock();
  Arguments arguments;
  arguments.reserve(call->arguments.size() + 1);
  // The wrapped value is moved out before the construction dies with the call. It stays in front
  // of the other arguments, so new C(x).m(a, b) still evaluates x, then a, then b.
  arguments.push_back(std::move(construction->arguments.front()));
  for (auto& argument : call->arguments) arguments.push_back(std::move(argument));
  auto replacement = withServices([&] {
    return nodeCreator.createCallExpression(nodeCreator.createIdentifier(twin, scope), std::move(arguments),
                                            Types::NONE());
  });
  edit(slot, std::move(replacement));  // destroys the call and the construction
}

void _CallInlineVisitor::rewriteDictReceiverCall(CallExpression* call, const SymbolPtr& twin, ExprSlot slot) {
  auto* callee = dyn_cast<MemberExpression>(call->callee.get());
  if (callee == nullptr || callee->object == nullptr) return;
  const ScopePtr scope = call->scope.lock();
  // The unboxing below changes the callee's object directly and not through edit, so the statement
  // is recorded for the last walk here.
  keepForLastWalk();
  withServices([&] { modifyHelper.insertUnBoxing(&callee->object); });
  // The inserted unboxing call is new to the tree, so it is processed here to be inlined like
  // other calls. That may replace it in its slot, so `unboxing` must not be used afterwards; the
  // object is read from the callee again below.
  if (auto* unboxing = dyn_cast<CallExpression>(callee->object.get())) processCall(unboxing, &callee->object);
  Arguments arguments;
  arguments.reserve(call->arguments.size() + 1);
  arguments.push_back(std::move(callee->object));
  for (auto& argument : call->arguments) arguments.push_back(std::move(argument));
  auto replacement = withServices([&] {
    return nodeCreator.createCallExpression(nodeCreator.createIdentifier(twin, scope), std::move(arguments),
                                            Types::NONE());
  });
  edit(slot, std::move(replacement));
}

_SameClassMethodToFreeFuncConverter::_SameClassMethodToFreeFuncConverter(_CallInlineVisitor& inliner,
                                                                         const NodeModifiersManager& modifiers,
                                                                         AstNodeCreator& nodeCreator,
                                                                         symbol_table::Class* ownerClass)
    : inliner(inliner), modifiers(modifiers), nodeCreator(nodeCreator), ownerClass(ownerClass) {}

_SameClassMethodToFreeFuncConverter::~_SameClassMethodToFreeFuncConverter() = default;

void _SameClassMethodToFreeFuncConverter::visit(CallExpression* node) {
  // Inner calls are converted first, while they still stand in their own slots. In
  // this.a(this.b()) the call of b becomes a twin call, which then moves as an argument into the
  // twin call of a.
  visitChildren(node);
  ExprSlot slot = ownSlot(node);
  FunctionDeclaration* function = calledFunction(node->callee.get());
  if (slot == nullptr || function == nullptr || !global_annotation::hasStructSymbol(function)) return;
  const auto* owner = global_annotation::getStructSymbol(function);
  // The very same class is required: a method declared in a base class has another owner, and its
  // call stays.
  if (owner == nullptr || owner->get() != ownerClass) return;
  if (modifiers.fromNode(function).modifiers.test(parser::Modifiers::STATIC)) return;
  // Only a call on this object itself passes this object's wrapped value.
  auto* member = dyn_cast<MemberExpression>(node->callee.get());
  // Accepted are this.m(...) and a plain name that refers to a method, m(...). In other.m(...) the
  // value belongs to another object, so passing this object's field would be wrong.
  if (member != nullptr ? dyn_cast<parser::ThisExpression>(member->object.get()) == nullptr
                        : dyn_cast<parser::Identifier>(node->callee.get()) == nullptr) {
    return;
  }
  // A class without instance fields has no wrapped value: the call stays.
  const auto fields = astutils::symbols::getNonStaticFieldsList(ownerClass, modifiers);
  if (fields.empty()) return;
  const SymbolPtr& field = fields.front();
  SymbolPtr twin = transformation_annotation::getOptimizationFreeFuncSym(function);
  // Making the twin can convert that method's own body in turn, before this call is replaced.
  if (!twin) twin = inliner.createFreeTwin(function, field);
  if (!twin) return;

  const ScopePtr scope = node->scope.lock();
  Arguments arguments;
  arguments.reserve(node->arguments.size() + 1);
  arguments.push_back(nodeCreator.createRefToField(field, scope));
  for (auto& argument : node->arguments) arguments.push_back(std::move(argument));
  auto replacement =
      nodeCreator.createCallExpression(nodeCreator.createIdentifier(twin, scope), std::move(arguments), Types::NONE());
  // The old call is destroyed here; its scope and arguments were taken out above.
  replaceInSlot(slot, std::move(replacement));
}

}  // namespace zorv::compiler::inliner
