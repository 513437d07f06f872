// The expression-level rewrites of the modify helper: accessor calls, casts and
// boxing, null tests, default values, hidden fields, the variable that keeps
// `this` for closures, the inlining decision and literal values.

#include <charconv>
#include <stdexcept>
#include <utility>

#include "common/InternalError.h"
#include "common/TaskTurn.h"
#include "common/TypeNames.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/ConditionalInlineChecker.h"
#include "compiler/astedit/FakeIdGen.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace parser;
using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
namespace records = global_annotation;

namespace {

// Puts the node into the slot in place of the node that was there, with that
// node's parent.
void place(std::unique_ptr<Expression>* slot, Node* parent, std::unique_ptr<Expression> node) {
  // The node learns its parent here because the slot itself knows nothing of one. Assigning to the
  // slot destroys a node still held there, so callers read the old node's parent before they call
  // this.
  node->parent = parent;
  *slot = std::move(node);
}

BinaryExpression::Op looseOp(AstModifyHelper::CheckSign sign) {
  return sign == AstModifyHelper::CheckSign::EQUAL ? BinaryExpression::Op::EQ : BinaryExpression::Op::NE;
}

BinaryExpression::Op strictOp(AstModifyHelper::CheckSign sign) {
  return sign == AstModifyHelper::CheckSign::EQUAL ? BinaryExpression::Op::STRICT_EQ : BinaryExpression::Op::STRICT_NE;
}

// The whole type is compared for equality with the listed ones. CHAR is not among them, which is
// why createDefaultValue() tests it on its own.
bool isNumericType(const ZorvType& type) {
  for (const ZorvType* numeric :
       {&Types::DOUBLE(), &Types::FLOAT(), &Types::BYTE(), &Types::SIGNED_BYTE(), &Types::SHORT(),
        &Types::UNSIGNED_SHORT(), &Types::INT(), &Types::UNSIGNED_INT(), &Types::LONG(), &Types::UNSIGNED_LONG()}) {
    if (type == *numeric) return true;
  }
  return false;
}

// The body block of a function or constructor declaration.
BlockStatement* bodyOf(Declaration* decl) {
  if (auto* function = dyn_cast<FunctionDeclaration>(decl)) {
    if (function->body) return function->body.get();
  } else if (auto* constructor = dyn_cast<ConstructorDeclaration>(decl)) {
    if (constructor->body) return constructor->body.get();
  }
  // Reached by a declaration of another kind as well as by a function or constructor without a
  // body. addVariableKeepingThisForClosure() and createRefToThisForClosure() both need a body to
  // take a scope from.
  common::internalError("the this-variable of closures needs a function or constructor with a body");
}

// The scope of the body's first statement, the body's own when it is empty.
std::shared_ptr<symbol_table::Scope> anchorScopeOf(Declaration* decl) {
  BlockStatement* body = bodyOf(decl);
  // addVariableKeepingThisForClosure() hands this same scope to the statement it builds, and
  // references to the variable ask for the scope here again.
  return body->body.empty() ? body->scope.lock() : body->body.front()->scope.lock();
}

// The class or interface that owns the method or constructor: the recorded owner,
// else the enclosing class.
std::shared_ptr<symbol_table::Struct> ownerOf(Declaration* decl) {
  // A record may exist and still hold a null symbol, so both are tested before the search through
  // the enclosing nodes is given up.
  if (const auto* recorded = records::getStructSymbol(decl); recorded != nullptr && *recorded) return *recorded;
  if (auto* function = dyn_cast<FunctionDeclaration>(decl))
    return std::get<1>(astutils::node_symbols::getParentClassNodeAndSymbol(function));
  if (auto* constructor = dyn_cast<ConstructorDeclaration>(decl)) {
    return std::get<1>(astutils::node_symbols::getParentClassNodeAndSymbol(constructor));
  }
  return nullptr;
}

}  // namespace

// ---- Getters and setters ----

void AstModifyHelper::transformGetterToCall(ExprSlot slot) {
  // Turns a read such as `a.x` into the call `a.x()`. When a variable already holds the evaluated
  // result, the read becomes a reference to that variable instead and no call is made.
  Expression* expr = slot->get();
  Node* parent = expr->parent;
  if (auto evaluated = transformation_annotation::getSymbolOfVariableWithEvaluatedRes(expr); evaluated && *evaluated) {
    place(slot, parent, nodeCreator->createIdentifier(*evaluated, expr->scope.lock()));
    return;
  }
  // Both types are taken as copies before the node is reused as the callee, because the callee's
  // record is overwritten below. For a getter of an int, the node is typed int at first;
  // afterwards the call is typed int and the callee has the getter's function type.
  const ZorvType getterType = TypeCreator::createFromSymbol(records::getSymbolOfDecl(expr));
  const ZorvType valueType = records::getZorvType(expr);
  std::unique_ptr<Expression> callee = std::move(*slot);
  auto call = nodeCreator->createCallExpression(std::move(callee), {}, Types::NONE());
  records::insertType(call.get(), valueType);
  records::insertType(call->callee.get(), getterType);
  place(slot, parent, std::move(call));
}

// Turns `a.x = v` into `a.x(v)`. The slot must hold an assignment, as the cast does not check it,
// and the assignment's operator is not read, so only a plain `=` keeps its meaning.
void AstModifyHelper::transformSimpleSetterAssignToCall(ExprSlot slot) {
  auto* assignment = static_cast<AssignmentExpression*>(slot->get());
  Node* parent = assignment->parent;
  std::unique_ptr<Expression> target = std::move(assignment->left);
  // The setter's type comes from the symbol the target refers to, the value's type from the
  // target's own record. Both are read before the target becomes the callee and is given the
  // setter's type.
  const ZorvType setterType = TypeCreator::createFromSymbol(records::getSymbolOfDecl(target.get()));
  const ZorvType valueType = records::getZorvType(target.get());
  std::vector<std::unique_ptr<Expression>> arguments;
  arguments.push_back(std::move(assignment->right));
  auto call = nodeCreator->createCallExpression(std::move(target), std::move(arguments), Types::NONE());
  records::insertType(call.get(), valueType);
  records::insertType(call->callee.get(), setterType);
  place(slot, parent, std::move(call));
}

// For a copy of an assignment's target that is to be read: the copy still refers to the accessor
// pair, and transformGetterToCall() takes the callee's type from the symbol. The symbol must
// therefore be narrowed to the getter first. The local shared pointer keeps the pair alive while
// the node's reference to it is replaced.
void AstModifyHelper::transformClonedToRhsSetterToGetterCall(ExprSlot slot) {
  Expression* target = slot->get();
  const SymbolPtr accessors = records::getSymbolOfDecl(target);
  records::resetSymbolNodeRefersTo(target, accessors->asGetterAndSetter()->getter);
  transformGetterToCall(slot);
}

// ---- Casts and boxing ----

const ZorvType& AstModifyHelper::unsafeCastTypeOf(const ZorvType& target, const ZorvType& source) {
  // The hash is computed once and serves both the lookup and the key stored on a miss.
  const size_t hash = TypePairHash::of(target, source);
  if (auto found = unsafeCastTypes.find(UnsafeCastProbe{target, source, hash}); found != unsafeCastTypes.end()) {
    return found->second;
  }
  static const std::vector<std::string> PARAM_NAMES{""};
  // The cast is typed as a function of one parameter, the source, that returns the target: casting
  // an int to a string gives `(int) => string`. One parameter name accompanies the one parameter.
  ZorvType::TypeList params{source};
  ZorvType made = TypeCreator::createFunctionTypeParamsByValue(target, std::move(params), PARAM_NAMES, -1);
  return unsafeCastTypes.emplace(UnsafeCastKey{target, source, hash}, std::move(made)).first->second;
}

std::unique_ptr<Expression> AstModifyHelper::wrapByUnsafeCast(std::unique_ptr<Expression> expr,
                                                              const ZorvType& target) {
  // The source type is read in place; only a reduced one is made.
  const ZorvType* source = records::getValidZorvType(expr.get());
  // An expression without a valid type counts as NONE, so the steps below need no null test.
  if (source == nullptr) source = &Types::NONE();
  // Declared outside the branch because `source` may point at it until the function type has been
  // looked up.
  ZorvType reduced;
  if (source->getKind() == ZorvType::Kind::AMBIGUOUS_INTEGRAL) {
    reduced = source->reduceToSingleType();
    source = &reduced;
  }
  // Any source that is not a regular single type is replaced by EXTERNAL, so all such sources
  // share one function type for a given target.
  if (!source->isRegularSingleType()) source = &Types::EXTERNAL();
  const ZorvType& funcType =
      unsafeCastsShared ? sharedUnsafeCastTypeOf(target, *source) : unsafeCastTypeOf(target, *source);
  auto call = nodeCreator->createInstantiatedCall(unsafeCastName, funcType, target, std::move(expr));
  annotation::markAsUnsafeCast(call.get());
  return call;
}

// The order of the two types is part of the key. The lookups here pass the target first and the
// source second, and a new one must do the same to find the entries already stored.
size_t AstModifyHelper::TypePairHash::of(const ZorvType& first, const ZorvType& second) noexcept {
  uint32_t seed = first.hashCode();
  common::hashCombine(&seed, second.hashCode());
  return seed;
}

// Finds the constructor that makes a target from a source, going from the cheapest place to the
// dearest: the slot in the lookups of this sharing, the common map under the reading guard, and
// last the making of a new entry under the hold. When nothing is shared,
// makeConvertingConstructor() is enough, as it looks in the map itself.
AstModifyHelper::ConvertingConstructor& AstModifyHelper::convertingConstructorOf(const ZorvType& source,
                                                                                 const ZorvType& target) {
  if (!unsafeCastsShared) return makeConvertingConstructor(source, target);
  const std::pair<const ZorvType&, const ZorvType&> key(target, source);
  // The mask picks the slot, which covers all slots only if SIZE is a power of two: were it 64,
  // hash 130 would give slot 2. Pairs that fall on one slot replace each other, so the key is
  // compared before the slot's entry is used.
  auto& cached = lookupsOfThisSharing().conversions[TypePairHash()(key) & (SharedLookupCache::SIZE - 1)];
  if (cached != nullptr && TypePairEqual()(cached->first, key)) return cached->second;
  {
    const auto reading = readConstructors();
    if (const auto found = convertingConstructors.find(key); found != convertingConstructors.end()) {
      // The slot points into the map, so an entry must stay at its address for as long as slots
      // refer to it.
      cached = &*found;
      return found->second;
    }
  }
  // The block above has ended the reading by now. Another task may have added the pair in between;
  // makeConvertingConstructor() then finds that entry and adds no second one.
  const auto hold = holdConstructors();
  ConvertingConstructor& made = makeConvertingConstructor(source, target);
  cached = &*convertingConstructors.find(key);
  return made;
}

// Looks up the constructor once for a pair of types and keeps the answer, even when none was
// found, so a failed search is not repeated. The arguments come as source and target, while the
// key is target and source. While entries are shared, the caller must already have the hold,
// because this writes to the map.
AstModifyHelper::ConvertingConstructor& AstModifyHelper::makeConvertingConstructor(const ZorvType& source,
                                                                                   const ZorvType& target) {
  auto [found, inserted] = convertingConstructors.try_emplace(std::pair<ZorvType, ZorvType>(target, source));
  ConvertingConstructor& entry = found->second;
  if (inserted) {
    // A null map means there are no generic arguments to put in; the adjuster then leaves every
    // type as it is, and constructWith() uses the constructor's own type.
    entry.argsMap = typeUtils.buildGenericArgsMap(target);
    const GenericArgsMapPtr& argsMap = entry.argsMap;
    // The lookup compares only the parameters with the one source type: a constructor
    // of another count, or whose one parameter names no generic parameter, compares
    // the same without the substitution of its whole type.
    GlobalSymbolFinder::TypeAdjuster adjust = [&](ZorvType& type) {
      if (!argsMap) return;
      // For a target `Box<int>`, a constructor that takes `T` is compared as one that takes int.
      // One that takes a string, or two values, returns here unchanged and leaves the kept pair
      // alone.
      if (type.getKind() == ZorvType::Kind::CALLABLE) {
        const ZorvType::TypeListPtr params = type.getParamTypes(-1);
        if (params != nullptr && (params->size() != 1 || !typeUtils.containsGenericParam(params->front()))) return;
      }
      ZorvType substituted = typeUtils.substituteGenericParamsByMap(type, argsMap);
      // The last pair made: that of the constructor found when it was substituted, which
      // a construction then takes without substituting again (another pair's type
      // differs from the constructor's, and is made again).
      entry.calleeType = type;
      entry.substitutedCalleeType = substituted;
      type = std::move(substituted);
    };
    // The target must be a class type, as its symbol is used without a test.
    entry.constructor = gsf->getValidClassConstrWithParams(target.getStructSymbol()->asClass(), {source}, adjust);
    // The name is kept so that constructWith() need not work it out for each new expression.
    // Without a constructor it stays unset, and constructWith() stops before reading it.
    if (entry.constructor) entry.calleeName = AstNodeCreator::calleeNameOf(*entry.constructor);
  }
  return entry;
}

std::unique_ptr<Expression> AstModifyHelper::wrapByCastViaConstr(std::unique_ptr<Expression> expr,
                                                                 const ZorvType& source, const ZorvType& target) {
  return constructWith(std::move(expr), convertingConstructorOf(source, target), target);
}

// Tells the type that constructWith() would give the new expression, without building it: the
// target when generic arguments are filled in, else the return type of the constructor. The two
// methods must keep the same choice.
ZorvType AstModifyHelper::constructedType(const ConvertingConstructor& entry, const ZorvType& target) {
  if (entry.argsMap) return target;
  if (!entry.constructor) common::internalError("no constructor converts the value to the class");
  return TypeCreator::createFromSymbol(entry.constructor).getReturnType();
}

// The entry keeps one pair of types, the constructor's and its substituted form, and replaces it
// when the constructor's type has changed. The reference returned points into the entry, so a
// later call with another type changes what it shows.
const ZorvType& AstModifyHelper::substitutedCalleeTypeOf(ConvertingConstructor& entry,
                                                         const ZorvType& constructorType) {
  // NONE also marks a type not made yet, so equality alone could match a pair that was never
  // filled in.
  if (constructorType.getKind() == ZorvType::Kind::NONE || constructorType != entry.calleeType) {
    entry.substitutedCalleeType = typeUtils.substituteGenericParamsByMap(constructorType, entry.argsMap);
    entry.calleeType = constructorType;
  }
  return entry.substitutedCalleeType;
}

// Wraps the expression in `new C(expr)`. The new node gets the expression's former parent, but the
// caller has to put it into the tree. The constructor is tested first, since an entry may record
// that none was found.
std::unique_ptr<Expression> AstModifyHelper::constructWith(std::unique_ptr<Expression> expr,
                                                           ConvertingConstructor& entry, const ZorvType& target) {
  const SymbolPtr& constructor = entry.constructor;
  if (!constructor) common::internalError("no constructor converts the value to the class");

  // The constructor's type is made afresh, as a later edit of the constructor would
  // show in it; the substituted one is made again only when it differs.
  const ZorvType constructorType = TypeCreator::createFromSymbol(constructor);
  // While the entries are shared, the substituted type is copied under the lock.
  ZorvType sharedCalleeType;
  // Set only when there are generic arguments; without them it stays null and the last branch
  // below does not read it.
  const ZorvType* substitutedCalleeType = nullptr;
  if (entry.argsMap && unsafeCastsShared) {
    // Mostly the kept pair answers, which the lookups read together.
    bool kept = false;
    // A NONE type is made again in any case, so reading the kept pair for it would gain nothing.
    if (constructorType.getKind() != ZorvType::Kind::NONE) {
      const auto reading = readConstructors();
      kept = constructorType == entry.calleeType;
      if (kept) sharedCalleeType = entry.substitutedCalleeType;
    }
    if (!kept) {
      // The pair may have changed after the reading ended, so substitutedCalleeTypeOf() compares
      // once more under the hold. The copy is taken before the hold is released, since another
      // task could then replace the pair.
      const auto hold = holdConstructors();
      sharedCalleeType = substitutedCalleeTypeOf(entry, constructorType);
    }
    substitutedCalleeType = &sharedCalleeType;
  } else if (entry.argsMap) {
    substitutedCalleeType = &substitutedCalleeTypeOf(entry, constructorType);
  }
  // Parent and scope are read now because the expression is moved into the arguments next.
  Node* parent = expr->parent;
  const auto scope = expr->scope.lock();
  std::vector<std::unique_ptr<Expression>> arguments;
  arguments.push_back(std::move(expr));
  std::unique_ptr<NewExpression> created =
      entry.argsMap ? nodeCreator->createNewExpr(constructor, entry.calleeName, *substitutedCalleeType, target,
                                                 std::move(arguments), scope)
                    : nodeCreator->createNewExpr(constructor, entry.calleeName, constructorType,
                                                 constructorType.getReturnType(), std::move(arguments), scope);
  created->parent = parent;
  return created;
}

// Boxes a value in the given wrapper class. A wrapper of kind NONE asks for the choice to be made
// from the expression's own type, with the optional part removed first: an optional int is boxed
// in the wrapper of int.
std::unique_ptr<Expression> AstModifyHelper::wrapByAutoboxing(std::unique_ptr<Expression> expr,
                                                              const ZorvType& wrapper) {
  ZorvType wrapperType = wrapper;
  if (wrapperType.getKind() == ZorvType::Kind::NONE) {
    const ZorvType& valueType = records::getZorvType(expr.get());
    wrapperType = wrapperManager.getWrapperOf(valueType.getOptionalBaseType());
  }
  return constructWith(std::move(expr), boxingConstructorOf(wrapperType), wrapperType);
}

// Maps a wrapper to the entry that builds it from the type it wraps. The entry lives in
// convertingConstructors, so boxing an int and casting an int to the same wrapper through its
// constructor use one lookup result.
AstModifyHelper::ConvertingConstructor& AstModifyHelper::boxingConstructorOf(const ZorvType& wrapper) {
  if (unsafeCastsShared) [[unlikely]]
    return sharedBoxingConstructorOf(wrapper);
  auto [found, inserted] = boxingConstructors.try_emplace(wrapper, nullptr);
  if (inserted) found->second = &makeConvertingConstructor(wrapperManager.getWrappedFor(wrapper), wrapper);
  return *found->second;
}

// Follows the same three steps as convertingConstructorOf(), with the wrapper alone as the key,
// since the wrapped type follows from it.
AstModifyHelper::ConvertingConstructor& AstModifyHelper::sharedBoxingConstructorOf(const ZorvType& wrapper) {
  auto& cached = lookupsOfThisSharing().boxings[wrapper.hashCode() & (SharedLookupCache::SIZE - 1)];
  // Different wrappers can share a slot, so the wrapper itself is compared and not only its hash.
  if (cached != nullptr && cached->first == wrapper) return *cached->second;
  {
    const auto reading = readConstructors();
    if (const auto found = boxingConstructors.find(wrapper); found != boxingConstructors.end() && found->second) {
      cached = &*found;
      return *found->second;
    }
  }
  const auto hold = holdConstructors();
  // Another task may have added the wrapper since the reading ended; the entry is then taken as it
  // stands.
  auto [found, inserted] = boxingConstructors.try_emplace(wrapper, nullptr);
  // The hold is already taken here, so the making function is called directly.
  // convertingConstructorOf() would ask for the reading guard and the hold again.
  if (inserted) found->second = &makeConvertingConstructor(wrapperManager.getWrappedFor(wrapper), wrapper);
  cached = &*found;
  return *found->second;
}

// Notes on the member that its object is to be boxed, without building the `new` expression yet;
// buildDeferredBoxing() does that later. A missing constructor is reported here, where the boxing
// is asked for. The record points at the entry, which must outlive it.
void AstModifyHelper::deferBoxing(MemberExpression* member, const ZorvType& wrapper) {
  ConvertingConstructor& entry = boxingConstructorOf(wrapper);
  if (!entry.constructor) common::internalError("no constructor converts the value to the class");
  member->makeAnnotation<DeferredBoxing>(wrapper, &entry);
  // The flag and the annotation go together: deferredBoxingOf() trusts the flag and does not look
  // for an annotation when it is off.
  member->setHoldsDeferredBoxing(true);
}

const AstModifyHelper::DeferredBoxing* AstModifyHelper::deferredBoxingOf(const MemberExpression& member) {
  return member.holdsDeferredBoxing() ? member.getAnnotation<DeferredBoxing>() : nullptr;
}

// Gives the type the object will have once it is boxed, so that it can be asked for while the
// boxing is still deferred.
const ZorvType& AstModifyHelper::DeferredBoxing::constructedType() const {
  if (entry->argsMap) return wrapper;
  // The constructor's return type, its class type, stays as edits of its parameters
  // change the rest of its type.
  if (entry->constructedType.getKind() == ZorvType::Kind::NONE) {
    // The result is kept in the entry, not in this record, so other members boxed through the same
    // entry find it ready. Kind NONE marks that it has not been made.
    entry->constructedType = AstModifyHelper::constructedType(*entry, wrapper);
  }
  return entry->constructedType;
}

// Carries out what deferBoxing() noted. A member without a record is left alone, so a second call
// does nothing.
void AstModifyHelper::buildDeferredBoxing(MemberExpression* member) {
  const DeferredBoxing* record = deferredBoxingOf(*member);
  if (record == nullptr) return;
  ConvertingConstructor& entry = *record->entry;
  // The wrapper is copied because removing the annotation ends the record that holds it. The entry
  // is only pointed to by the record and stays usable.
  const ZorvType wrapper = record->wrapper;
  member->rmAnnotation(DeferredBoxing::KEY);
  member->setHoldsDeferredBoxing(false);
  // With no object there is nothing to box; the record has been dropped all the same.
  if (member->object == nullptr) return;
  member->object = constructWith(std::move(member->object), entry, wrapper);
}

// Turns `x` into `x.valueOf()`. The expression's type must have a class symbol, in which a
// `valueOf` callable without arguments is looked up.
void AstModifyHelper::insertUnBoxing(ExprSlot slot) {
  Node* parent = (*slot)->parent;
  const ZorvType& wrapperType = records::getZorvType(slot->get());
  const SymbolPtr valueOf = gsf->getValidMethodWithParams(wrapperType.getStructSymbol().get(), "valueOf", {});
  if (!valueOf) common::internalError("unboxing needs a wrapper class with valueOf()");
  // The wrapper type is a reference to the expression's record, so the method is looked up before
  // the expression is moved.
  std::unique_ptr<Expression> object = std::move(*slot);
  place(slot, parent, nodeCreator->createMethodCall(std::move(object), valueOf, {}));
}

// ---- Tests ----

void AstModifyHelper::wrapByNullComparison(ExprSlot slot) {
  Node* parent = (*slot)->parent;
  // `x` becomes `x != null`, which is true for everything but null and undefined. Making the test
  // empties the slot, hence the parent was read beforehand.
  place(slot, parent, createNullCheck(CheckSign::NOT_EQUAL, std::move(*slot)));
}

std::unique_ptr<Expression> AstModifyHelper::createNullCheck(CheckSign sign, std::unique_ptr<Expression> expr) {
  // The literal takes its scope from the expression, so it has to be made before the expression is
  // moved into the comparison. The strict tests below keep the same order.
  auto null = nodeCreator->createNullLiteral(expr->scope.lock());
  return nodeCreator->createBinaryExpression(looseOp(sign), std::move(expr), std::move(null), Types::NONE());
}

// Tells null apart from undefined: `undefined === null` is false, whereas the loose test would
// match.
std::unique_ptr<Expression> AstModifyHelper::createStrictNullCheck(CheckSign sign, std::unique_ptr<Expression> expr) {
  auto null = nodeCreator->createNullLiteral(expr->scope.lock());
  return nodeCreator->createBinaryExpression(strictOp(sign), std::move(expr), std::move(null), Types::NONE());
}

std::unique_ptr<Expression> AstModifyHelper::createStrictUndefinedCheck(CheckSign sign,
                                                                        std::unique_ptr<Expression> expr) {
  auto undefined = nodeCreator->createUndefinedLiteral(expr->scope.lock());
  return nodeCreator->createBinaryExpression(strictOp(sign), std::move(expr), std::move(undefined), Types::NONE());
}

// Picks the narrowest test for the empty values the type allows: `x == null` where both null and
// undefined can occur, `x === null` for null alone, `x === undefined` otherwise.
std::unique_ptr<Expression> AstModifyHelper::createStrictOptionalCheckForType(CheckSign sign, const ZorvType& type,
                                                                              std::unique_ptr<Expression> expr) {
  // The loose comparison with null also matches undefined.
  if (type.isNullableAndExistent()) return createNullCheck(sign, std::move(expr));
  if (type.isNullable()) return createStrictNullCheck(sign, std::move(expr));
  // A type that answers no to both questions, even one that is not optional, also gets this test.
  return createStrictUndefinedCheck(sign, std::move(expr));
}

// Builds `!!expr`, which turns any value into a boolean by its truthiness: 0 gives false, 5 gives
// true.
std::unique_ptr<Expression> AstModifyHelper::createBoolConversion(std::unique_ptr<Expression> expr) {
  auto inner = nodeCreator->createUnaryExpression(UnaryExpression::Op::NOT, std::move(expr));
  return nodeCreator->createUnaryExpression(UnaryExpression::Op::NOT, std::move(inner));
}

// Only a class or interface type and a generic parameter have something to stand on the right of
// `instanceof`. For other kinds the result is the literal undefined, which counts as false in a
// condition, and the expression does not appear in it.
std::unique_ptr<Expression> AstModifyHelper::createInstanceOfWithType(std::unique_ptr<Expression> expr,
                                                                      const ZorvType& type) {
  // Taken first, as the right-hand side and the undefined literal need the scope, and the
  // expression is moved only at the end.
  const auto scope = expr->scope.lock();
  std::unique_ptr<Expression> right;
  if (type.getKind() == ZorvType::Kind::STRUCT) {
    right = nodeCreator->createStructRefExpr(type, scope);
  } else if (type.getKind() == ZorvType::Kind::GENERIC_PARAMETER) {
    // A generic parameter has no class to name, so the right side is a reference to the
    // parameter's own symbol.
    right = nodeCreator->createIdentifier(true, scope, type, type.getGenericParameterSymbol());
  } else {
    return nodeCreator->createUndefinedLiteral(scope);
  }
  return nodeCreator->createBinaryExpression(BinaryExpression::Op::INSTANCEOF, std::move(expr), std::move(right),
                                             Types::BOOLEAN());
}

// Builds an early return for an empty value: for a nullable `x` it is `if (x == null) return
// "null";`. Code placed after it can take the variable as present.
std::unique_ptr<IfStatement> AstModifyHelper::createIfOptionalReturnOptString(const SymbolPtr& variable,
                                                                              const WeakScopePtr& weakScope) {
  const auto scope = weakScope.lock();
  const ZorvType type = TypeCreator::createFromSymbol(variable);
  if (type.getKind() != ZorvType::Kind::OPTIONAL) common::internalError("the variable's type is not optional");
  std::unique_ptr<Expression> text;
  // Where the type allows just one empty value, the test below already tells which one it is, so a
  // fixed text is enough. Only the kind that allows both has to look at the value at run time.
  switch (type.getOptionalKind()) {
    case ZorvType::OptionalKind::NULLABLE:
      text = nodeCreator->createStringLiteral("null", scope);
      break;
    case ZorvType::OptionalKind::EXISTENT:
      text = nodeCreator->createStringLiteral("undefined", scope);
      break;
    case ZorvType::OptionalKind::NULLABLE_AND_EXISTENT:
      // The value itself is null or undefined here; "+" spells it.
      text = nodeCreator->createBinaryExpression(
          BinaryExpression::Op::ADD, wrapByUnsafeCast(nodeCreator->createIdentifier(variable, scope), Types::STRING()),
          nodeCreator->createEmptyString(scope), Types::NONE());
      break;
  }
  // One loose test serves all three kinds, as it matches null and undefined alike. The variable is
  // referenced through a new identifier each time, since a node can sit in only one place of the
  // tree.
  auto test = createNullCheck(CheckSign::EQUAL, nodeCreator->createIdentifier(variable, scope));
  auto consequent = nodeCreator->createReturnStmt(std::move(text), scope, Types::STRING());
  return nodeCreator->createIfStmt(std::move(test), std::move(consequent), nullptr);
}

// ---- Default values ----

std::unique_ptr<Expression> AstModifyHelper::createDefaultValue(const ZorvType& type, const WeakScopePtr& weakScope) {
  const auto scope = weakScope.lock();
  const auto kind = type.getKind();
  // The empty array literal is given the requested type, so the element type is not lost.
  if (kind == ZorvType::Kind::MIXED_ARRAY || kind == ZorvType::Kind::EMPTY_ARRAY || type.isNonEmptyTypedArray()) {
    return nodeCreator->createArrayExpr({}, type, scope);
  }
  // The zero carries the exact numeric type asked for, so a byte and a double get literals of
  // different types.
  if (isNumericType(type)) return nodeCreator->createNumericLiteral(int64_t{0}, scope, type);
  if (type == Types::CHAR()) return nodeCreator->createCharLiteral('\0', scope);
  if (type == Types::STRING()) return nodeCreator->createEmptyString(scope);
  if (type == Types::BOOLEAN()) return nodeCreator->createBoolLiteral(false, scope);
  if (type == Types::EXTERNAL() || type == Types::VOID()) return nodeCreator->createUndefinedLiteral(scope);
  // What no test above matched, a class type for instance, starts as null.
  return nodeCreator->createNullLiteral(scope);
}

// ---- References and fields ----

std::unique_ptr<Expression> AstModifyHelper::createRefToParam(Parameter* param, const WeakScopePtr& scope) {
  return nodeCreator->createIdentifier(astutils::node_symbols::getSymbolOfNode(param), scope.lock());
}

// The field belongs to the generic parameter and is made on the first request, so asking for a
// reference may add a field to the structure.
std::unique_ptr<Expression> AstModifyHelper::createRefToTypeInfoField(std::unique_ptr<Expression> object,
                                                                      GenericParameter* param, Structure* structure) {
  const SymbolPtr field = createGenericTypeInfoField(structure, param);
  return nodeCreator->createMemberExpression(std::move(object), field, Types::NONE());
}

SymbolPtr AstModifyHelper::createGenericTypeInfoField(Structure* structure, GenericParameter* param) {
  // The wait stands before the lookup so that the test for an existing field and the record made
  // at the end both fall in this task's turn. Testing first could miss a field recorded while
  // waiting and add a second one.
  common::TaskTurn::awaitTurn();
  if (SymbolPtr existing = transformation_annotation::getGenericParamRttiSym(param)) return existing;
  const SymbolPtr field =
      nodeCreator->createField(Types::EXTERNAL(), structure, {AstNodeCreator::FieldOpt::PLACEHOLDER_INIT});
  // Only a field of an interface is marked as a target of DCE; the field of a class is left
  // unmarked.
  if (isa<InterfaceDeclaration>(structure->node())) {
    if (auto* declarator = dyn_cast<VariableDeclarator>(tree_steps::nodeOf(field.get()))) {
      annotation::markAsTargetedByDce(declarator);
    }
  }
  // Recording the field is what makes later calls for this parameter return it instead of adding
  // another.
  transformation_annotation::setGenericParamRttiSym(param, field);
  return field;
}

std::unique_ptr<Expression> AstModifyHelper::createRefToFqnField(std::unique_ptr<Expression> object) {
  auto member = nodeCreator->createMemberExpression(std::move(object), fakeIdGen->genUniqFakeName(), Types::STRING());
  // Every node of this name kind is printed as the one fully-qualified-name field.
  records::setNameTypeToNode(member->property.get(), static_cast<records::NameType>(1));
  return member;
}

// Builds only the callee `{}.name.call`. With the name `toString`, a caller that passes `x` gets
// `{}.toString.call(x)`, which runs the object method on `x` even if `x` has a `toString` of its
// own.
std::unique_ptr<Expression> AstModifyHelper::createEmptyObjectCallee(const std::string& name,
                                                                     const WeakScopePtr& scope) {
  auto object = nodeCreator->createEmptyObjectExpression(scope.lock());
  auto method = nodeCreator->createMemberExpression(std::move(object), name, Types::EXTERNAL());
  return nodeCreator->createMemberExpression(std::move(method), "call", Types::EXTERNAL());
}

// ---- The this-variable of closures ----

void AstModifyHelper::addVariableKeepingThisForClosure(Declaration* decl) {
  // Puts a variable holding `this` near the start of the body, for closures whose own `this`
  // differs. To be called once per declaration: a second call would insert another statement and
  // replace the recorded variable.
  common::TaskTurn::awaitTurn();
  BlockStatement* body = bodyOf(decl);
  const auto scope = anchorScopeOf(decl);
  // A free function has no class; its `this` is the external one.
  const auto owner = ownerOf(decl);
  std::unique_ptr<Expression> self =
      owner ? nodeCreator->createThisExpr(owner, scope) : nodeCreator->createExternalThisExpr(scope);
  const ZorvType type = records::getZorvType(self.get());
  auto [statement, symbol] = nodeCreator->createVarStmtAndSym(std::move(self), type, scope);
  // From here on createRefToThisForClosure() refers to this variable; references made for the
  // declaration before this point carry no symbol.
  closureThisVars[decl] = symbol;
  // A function gets the statement at index 0. A constructor `super(a); f();` has its constructor
  // call at index 0, so the statement goes to index 1, between the two.
  size_t index = 0;
  if (auto* constructor = dyn_cast<ConstructorDeclaration>(decl)) {
    // After the call of another constructor, before which `this` is not usable.
    if (astutils::expressions::getAnotherConstrCallStmtIndex(constructor) == 0) index = 1;
  }
  statement->parent = body;
  body->body.insert(body->body.begin() + static_cast<std::ptrdiff_t>(index), std::move(statement));
}

// Gives a reference to the variable kept for the declaration, or a stand-alone identifier when
// none has been added yet.
std::unique_ptr<Identifier> AstModifyHelper::createRefToThisForClosure(Declaration* decl) {
  common::TaskTurn::awaitTurn();
  const auto scope = anchorScopeOf(decl);
  if (auto found = closureThisVars.find(decl); found != closureThisVars.end()) {
    // The variable is in no scope and so has no qualified name: the reference
    // takes the declarator's placeholder name.
    const SymbolPtr& variable = found->second;
    auto* declarator = dyn_cast<VariableDeclarator>(tree_steps::nodeOf(variable.get()));
    const std::string name = declarator != nullptr ? declarator->id->name : std::string();
    return nodeCreator->createIdentifier(name, true, scope, TypeCreator::createFromSymbol(variable), variable);
  }
  // Without a recorded variable the identifier has a null symbol, but it still gets the type
  // `this` has: the owner's type, or EXTERNAL for a free function.
  const auto owner = ownerOf(decl);
  return nodeCreator->createIdentifier(true, scope, owner ? TypeCreator::createStruct(owner) : Types::EXTERNAL(),
                                       nullptr);
}

// ---- Inlining ----

bool AstModifyHelper::shouldBeInlined(CallExpression* call) const {
  // The decision starts from the declaration the callee refers to. A callee that does not lead to
  // a function declaration is not inlined.
  const SymbolPtr& symbol = records::getSymbolOfDecl(call->callee.get());
  auto* function = dyn_cast<FunctionDeclaration>(tree_steps::nodeOf(symbol.get()));
  if (function == nullptr) return false;
  // Without a record every flag is false.
  const annotation::FunctionInfo* info = annotation::functionInfoOf(function);
  // Being native or internal outweighs both inline flags, so this test has to come before them.
  if (info == nullptr || info->native || info->internal) return false;
  // A forced inline needs no look at the arguments, so it is settled before the conditional case.
  if (info->forceInline) return true;
  if (info->condInline) {
    // Without an argument there is nothing to fold the condition with.
    return !call->arguments.empty() && condInlineChecker->isEligible(function, call->arguments.front().get());
  }
  return false;
}

// Unwraps a call of a function expression whose last statement is a return. From `(function() {
// a(); b(); return c; })()` the statements `a();` and `b();` go to `out`, and `c` takes the place
// of the call. The caller must put the statements ahead of the one that contains the slot, or `c`
// would be evaluated too early.
void AstModifyHelper::extractAuxFullInlinedFunction(ExprSlot slot, std::vector<std::unique_ptr<Statement>>* out) {
  auto* call = dyn_cast<CallExpression>(slot->get());
  auto* function = call != nullptr
                       ? dyn_cast<FunctionExpression>(astutils::expressions::unpackGroupExpressions(call->callee.get()))
                       : nullptr;
  // Until the return has been found nothing is changed, so a call of another shape keeps its tree
  // and adds nothing to `out`.
  if (function == nullptr || !function->body || function->body->body.empty()) return;
  auto& statements = function->body->body;
  auto* ret = dyn_cast<ReturnStatement>(statements.back().get());
  if (ret == nullptr) return;
  // A bare `return;` yields undefined, so that value is written out to leave an expression for the
  // slot.
  if (!ret->argument) {
    ret->argument = nodeCreator->createUndefinedLiteral(ret->scope.lock());
    ret->argument->parent = ret;
  }
  // Stops before the last statement, the return: of three statements, the first two are moved.
  // Their parent still names the old body, so the caller has to set the new one.
  for (size_t i = 0; i + 1 < statements.size(); ++i) out->push_back(std::move(statements[i]));
  Node* parent = call->parent;
  // The result is moved out first because filling the slot destroys the call, and with it the
  // function and its return statement.
  std::unique_ptr<Expression> result = std::move(ret->argument);
  place(slot, parent, std::move(result));
}

// ---- The forwarding instance method ----

SymbolPtr AstModifyHelper::createNonStaticMethodFromStatic(const SymbolPtr& staticMethod) {
  // Makes an instance method that forwards to a static one, passing the object's single field as
  // the first argument. For a static `C.m(v, a, b)` and the field `f`, the new method takes `(a,
  // b)` and returns `C.m(this.f, a, b)`. The symbol's node must be a function declaration, as the
  // cast does not check it.
  auto* declaration = static_cast<FunctionDeclaration*>(tree_steps::nodeOf(staticMethod.get()));
  const auto* owner = records::getStructSymbol(declaration);
  if (owner == nullptr || !*owner) common::internalError("the static method has no owning class");
  const auto classSymbol = (*owner)->asClassShared();
  const auto paramTypes = TypeCreator::createFromSymbol(staticMethod).getParamTypes(-1);
  // Fails before anything is made when the class has no instance field.
  const SymbolPtr field = astutils::symbols::getSingleField(classSymbol.get(), modifiersManager);
  // The static method needs at least one parameter, the one that receives the field.
  const ZorvType firstParamType = paramTypes->at(0);
  // The first parameter is removed from the new method's type because callers no longer pass it;
  // the body supplies it from the field.
  const ZorvType type = TypeCreator::createFunctionTypeByRemovingParam(TypeCreator::getTypeOfNode(declaration), 0);

  // The symbols and the type are captured by copy, so the body builder does not depend on the
  // locals of this call. Only the helper itself is captured by pointer.
  auto body = [this, staticMethod, classSymbol, field, firstParamType](FunctionDeclaration* method,
                                                                       const WeakScopePtr& weakScope) {
    const auto scope = weakScope.lock();
    auto callee = nodeCreator->createMemberExpression(staticMethod, scope);
    std::unique_ptr<Expression> receiver =
        nodeCreator->createMemberExpression(nodeCreator->createThisExpr(classSymbol, scope), field, Types::NONE());
    // The field's declared type may differ from the parameter's, for example a generic type
    // against a concrete one. The cast then makes the argument's type agree; equal types need
    // none.
    if (records::getZorvType(receiver.get()) != firstParamType) {
      receiver = wrapByUnsafeCast(std::move(receiver), firstParamType);
    }
    std::vector<std::unique_ptr<Expression>> arguments;
    arguments.push_back(std::move(receiver));
    // These are the parameters of the new method, already without the first. With two of them the
    // call gets three arguments: the field, then both in their order.
    for (const auto& param : method->params) {
      arguments.push_back(nodeCreator->createIdentifier(astutils::node_symbols::getSymbolOfNode(param.get()), scope));
    }
    auto call = nodeCreator->createCallExpression(std::move(callee), std::move(arguments), Types::NONE());
    std::vector<std::unique_ptr<Statement>> statements;
    statements.push_back(nodeCreator->createReturnStmt(std::move(call), scope, Types::NONE()));
    return nodeCreator->createBlockStmt(std::move(statements), scope);
  };
  return createMethodWithUniqId(type, classSymbol, body,
                                {MethodCreateOpt::FORCE_INLINE, MethodCreateOpt::CANT_CAUSE_SPLIT});
}

// ---- Literal values and the top-level scope ----

Maybe<long long> AstModifyHelper::getIntValue(NumericLiteral* literal) {
  // Gives the value only when the whole text is a decimal integer that fits, and an empty result
  // otherwise. "12" gives 12, while "1.5" and "1e3" give nothing.
  const std::string& text = literal->value;
  if (text.find('.') != std::string::npos) return {};
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
  // For "1e3" the parse stops at the `e` with value 1, so the end position has to be checked as
  // well as the error. A number too large for `long long`, such as 9223372036854775808, is
  // reported through the error.
  if (error != std::errc() || stop != end || text.empty()) return {};
  return Maybe<long long>(value);
}

long long AstModifyHelper::getNumericLiteralValue(Expression* expr) {
  return astutils::expressions::getNumericLiteralValue(expr);
}

std::shared_ptr<symbol_table::Scope> AstModifyHelper::getTopElementsScope(Program* program) {
  // An empty program has no statement to take a scope from, so an empty one is added in a new
  // child of the program's scope. This changes the tree, and later calls find that statement and
  // return its scope as long as it stays in front.
  if (program->body.empty()) {
    auto statement = nodeCreator->createEmptyStmt(program->scope.lock()->createChildScope(""));
    statement->parent = program;
    program->body.push_back(std::move(statement));
  }
  return program->body.front()->scope.lock();
}

}  // namespace zorv::compiler
