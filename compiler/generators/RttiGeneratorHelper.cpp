/*
 * Builds the run-time type-information objects used for generic arguments, instance tests and
 * string conversion, and the expressions that read them. While the tree is walked, types are
 * registered and references made; a reference to a concrete type makes its object at once, one per
 * type, while a generic parameter is read from a hidden parameter or a field of the object. finish
 * then makes the objects still owed, in registration order, and for the other types only what
 * making them would leave behind. The registered and wanted sets, the object map and the task
 * queue link these steps, so finish must follow the last registration.
 */
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/TaskTurn.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/FakeIdGen.h"
#include "compiler/generators/RttiGeneratorHelperImpl.h"
#include "compiler/generators/ToStringSpecializationGen.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::Expression;
using ExprPtr = IRttiGeneratorHelper::ExprPtr;

std::unique_ptr<IRttiGeneratorHelper> IRttiGeneratorHelper::create(
    const GlobalSymbolFinder& finder, const WrapperManager& wrappers, const NodeModifiersManager& modifiers,
    const ITypeUtils& typeUtils, AstModifyHelper& helper, ToStringSpecializationGen& toStringGen, bool placesKept) {
  return std::make_unique<GenericRttiHelperImpl>(finder, wrappers, modifiers, typeUtils, helper, toStringGen,
                                                 placesKept);
}

parser::GenericParameter* genericParamNodeOf(const ZorvType& type) {
  if (type.getKind() != ZorvType::Kind::GENERIC_PARAMETER) return nullptr;
  // A generic-parameter type may still give null here, when its symbol is absent or has no
  // generic-parameter node; callers that need to tell that from a concrete type test the kind
  // themselves.
  const auto symbol = type.getGenericParameterSymbol();
  auto* node = symbol ? parser::dyn_cast<parser::Node>(symbol->node) : nullptr;
  if (node == nullptr || !parser::isa<parser::GenericParameter>(node)) return nullptr;
  return static_cast<parser::GenericParameter*>(node);
}

GenericRttiHelperImpl::GenericRttiHelperImpl(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                                             const NodeModifiersManager& modifiers, const ITypeUtils& typeUtils,
                                             AstModifyHelper& helper, ToStringSpecializationGen& toStringGen,
                                             bool placesKept)
    : finder(finder),
      wrappers(wrappers),
      modifiers(modifiers),
      typeUtils(typeUtils),
      helper(helper),
      toStringGen(toStringGen),
      creator(helper.getNodeCreator()),
      fakeIdGen(helper.getNodeCreator().getFakeIdGen()),
      useStdLib(finder.isStdLibUsed()),
      placesKept(placesKept) {
  // extToStringMethod stays null without the library or its inner class. createRttiObjectToString
  // reads it only in a branch that requires the library.
  if (useStdLib) {
    if (const auto inner = finder.getSystemInnerSymbol()) {
      extToStringMethod = finder.getValidMethodWithParams(inner.get(), "extToString", {Types::EXTERNAL()});
    }
  }
}

common::Guard GenericRttiHelperImpl::startAstTraverse() {
  // While the flag is set, createObjectVariable queues its insertions. The guard sets it to false
  // and not to an earlier value, so traversals are not meant to nest.
  traversing = true;
  return common::Guard([this] { traversing = false; });
}

common::Guard GenericRttiHelperImpl::startFunction(bool nested) {
  // The earlier value is restored, so guards for nested functions must end in reverse order of
  // their start.
  const bool previous = inNestedFunction;
  inNestedFunction = nested;
  return common::Guard([this, previous] { inNestedFunction = previous; });
}

void GenericRttiHelperImpl::registerRttiType(const ZorvType& type) {
  // A task running ahead of its turn leaves both sets alone and hands the type to its thread's
  // keeper; the false flag marks it as registered for its object, where registerAnnotatedRttiType
  // passes true.
  if (Keeper* keeper = keeperOnThisThread(); keeper != nullptr && common::TaskTurn::aheadOfTurn()) [[unlikely]] {
    keeper->keep(type, false);
    return;
  }
  registeredTypes.insert_back(type);
  wantedTypes.insert(type);
}

void GenericRttiHelperImpl::registerAnnotatedRttiType(const ZorvType& type) {
  if (Keeper* keeper = keeperOnThisThread(); keeper != nullptr && common::TaskTurn::aheadOfTurn()) [[unlikely]] {
    keeper->keep(type, true);
    return;
  }
  // Without an entry in wantedTypes, the type gets an object in finish only if it has generic
  // arguments, is an argument of a wanted type or is also registered by the method above.
  registeredTypes.insert_back(type);
}

// Later steps ask only for the objects of generic arguments, so an object of a
// type registered from annotations alone is never referred to; it is not made,
// but what making it would add elsewhere is, at its turn. Of that, the string
// conversion is made only when another object, or a type after it, asks for a
// method it would make: otherwise nothing refers to its methods, which
// elimination would drop, and its place in the library classes is never seen.
void GenericRttiHelperImpl::finish() {
  const auto wanted = [this](const ZorvType& type) {
    return type.toNonOptionalIfOptional().hasGenericArgs() || wantedTypes.count(type) != 0;
  };
  // This pass must be complete before the flags are taken. If Foo is registered from annotations
  // and a list of Foo after it, Foo becomes wanted only when the list is visited, though it stands
  // earlier in the order.
  for (const ZorvType& type : registeredTypes) {
    if (wanted(type)) wantGenericArgsOf(type);
  }
  // Making objects adds no wanted type.
  std::vector<bool> wantedAt;
  wantedAt.reserve(registeredTypes.size());
  for (const ZorvType& type : registeredTypes) wantedAt.push_back(wanted(type));
  const std::vector<bool> seen = conversionsSeen(wantedAt);
  size_t at = 0;
  for (const ZorvType& type : registeredTypes) {
    const size_t index = at++;
    if (rttiObjects.find(type) != rttiObjects.end()) continue;
    if (wantedAt[index]) {
      SymbolPtr symbol = createRttiObject(type);
      rttiObjects.emplace(type, std::move(symbol));
    } else {
      makeObjectDependencies(type, seen[index]);
    }
  }
  registeredTypes.clear();
  wantedTypes.clear();
  AstModifyHelper::execQueuedTasks(queuedTasks);
}

void GenericRttiHelperImpl::wantGenericArgsOf(const ZorvType& type) {
  const auto& args = type.toNonOptionalIfOptional().getGenericArgs();
  if (!args) return;
  for (const auto& argument : *args) {
    if (argument.type.getKind() == ZorvType::Kind::GENERIC_PARAMETER) continue;
    // An argument already in the set is not entered again: it was either walked before or
    // registered, and then finish visits it itself. For a map from String to a list of Int this
    // adds String, the list and Int.
    if (wantedTypes.insert(argument.type).second) wantGenericArgsOf(argument.type);
  }
}

ZorvType GenericRttiHelperImpl::convertedValueType(const ZorvType& type) const {
  if (type.getKind() == ZorvType::Kind::GENERIC_PARAMETER || !useStdLib) return Types::NONE();
  // The steps must follow createRttiObjectToString: strip the optional, replace a wrapped type by
  // its wrapper, then leave out the external, void and null types, which go to extToString. If the
  // two differ, conversionsSeen compares the wrong keys.
  ZorvType valueType = type.toNonOptionalIfOptional();
  if (wrappers.hasWrapper(valueType)) valueType = wrappers.getWrapperOf(valueType);
  if (valueType.isExternalOrExternalFunc() || valueType.isVoid() || valueType.isNull()) return Types::NONE();
  return valueType;
}

// A rejected type's conversion is seen when one of its keys (the types under which
// the generator finds or stores the methods it makes) is a key of a wanted type,
// whose object may be made at any time of finish, or of a rejected type after it.
// An earlier rejected type sharing a key is seen itself and made first, so that
// the key is found made. Nothing after finish asks for conversions: it makes no
// object of a registered type.
std::vector<bool> GenericRttiHelperImpl::conversionsSeen(const std::vector<bool>& wanted) const {
  std::vector<bool> seen(registeredTypes.size(), true);
  std::vector<ZorvType> keys;
  bool complete = true;
  const auto addKeys = [&](const ZorvType& type) {
    const ZorvType valueType = convertedValueType(type);
    if (valueType.getKind() != ZorvType::Kind::NONE)
      complete = toStringGen.addRequestKeys(valueType, &keys) && complete;
  };
  // Per key, the last registered type that has it; a wanted type's counts as after all.
  constexpr size_t WANTED = SIZE_MAX;
  std::unordered_map<ZorvType, size_t> lastAt;
  // The keys of the wanted types: arguments of registered ones, or registered.
  for (const ZorvType& type : wantedTypes) addKeys(type);
  size_t at = 0;
  for (const ZorvType& type : registeredTypes) {
    if (wanted[at++]) addKeys(type);
  }
  lastAt.reserve(keys.size() + registeredTypes.size());
  // A later emplace does not overwrite an entry, so a key of a wanted type keeps WANTED and counts
  // as asked for after every index.
  for (const ZorvType& key : keys) lastAt.emplace(key, WANTED);
  // The keys of the others, each type's a run of `keys` from its start.
  keys.clear();
  std::vector<size_t> starts;
  starts.reserve(registeredTypes.size() + 1);
  at = 0;
  for (const ZorvType& type : registeredTypes) {
    starts.push_back(keys.size());
    // A type that is wanted or already has its object gets an empty run. With runs of 2, 0 and 1
    // keys, starts holds 0, 2, 2, 3, the last entry closing the final run.
    if (!wanted[at++] && rttiObjects.find(type) == rttiObjects.end()) addKeys(type);
  }
  starts.push_back(keys.size());
  // If the generator could not name all keys of some type, no conversion can be ruled out, and
  // each is reported as seen.
  if (!complete) return seen;
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    for (size_t k = starts[i]; k < starts[i + 1]; ++k) {
      // Types are visited in ascending order, so the last write leaves the highest index. If types
      // 0 and 2 both have key K and only 2 has key L, K and L both end at 2.
      size_t& last = lastAt.emplace(keys[k], i).first->second;
      if (last != WANTED) last = i;
    }
  }
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    bool shared = false;
    // In that example type 0 is seen, since 2 > 0, and type 2 is not. WANTED exceeds each index,
    // so it passes the same comparison, and the loop above entered each key, so find succeeds.
    for (size_t k = starts[i]; k < starts[i + 1] && !shared; ++k) shared = lastAt.find(keys[k])->second > i;
    seen[i] = shared;
  }
  return seen;
}

void GenericRttiHelperImpl::makeObjectDependencies(const ZorvType& type, bool conversion) {
  // The variable stays, empty, where the object would be when the output writes a
  // place for every statement of a holder, used or not; else nothing refers to it.
  if (placesKept) {
    parser::VariableDeclarator* declarator = createObjectVariable(type);
    auto empty = creator.createEmptyObjectExpression(declarator->scope.lock());
    empty->parent = declarator;
    declarator->init = std::move(empty);
  }
  // The instance test of an interface without generic arguments reads its flag field.
  if (type.isStructOrOptionalStruct()) {
    const ZorvType& tested = type.toNonOptionalIfOptional();
    if (tested.getKind() != ZorvType::Kind::GENERIC_PARAMETER && !tested.hasGenericArgs() &&
        tested.isInterfaceObject()) {
      const auto& symbol = tested.getStructSymbol();
      auto* node = symbol ? parser::dyn_cast<parser::Node>(symbol->node) : nullptr;
      if (node != nullptr && parser::isa<parser::InterfaceDeclaration>(node)) {
        // Called for the field it makes; the symbol returned is not needed here.
        getInterfaceFlagField(static_cast<parser::InterfaceDeclaration*>(node));
      }
    }
  }
  if (!conversion) return;
  const ZorvType valueType = convertedValueType(type);
  // The returned method is dropped: the call matters because it makes the conversion at this
  // type's turn in the order.
  if (valueType.getKind() != ZorvType::Kind::NONE) toStringGen.getToStringSpecializationFor(valueType);
}

// ---- Type-information expressions ----

ExprPtr GenericRttiHelperImpl::createTypeInfoExpr(const ZorvType& type, const WeakScope& weakScope,
                                                  parser::Declaration* declaration) {
  const ScopePtr scope = weakScope.lock();
  parser::GenericParameter* param = genericParamNodeOf(type);
  if (type.getKind() != ZorvType::Kind::GENERIC_PARAMETER) return createRttiObjectRef(type, scope);
  // Reached with a null param only for a generic-parameter type without a usable node; nothing can
  // supply its information, so the expression is undefined.
  if (param == nullptr) return creator.createUndefinedLiteral(scope);
  if (declaration != nullptr) {
    // A hidden parameter of the given declaration comes first. A null result falls through to the
    // owner of the generic parameter.
    if (ExprPtr reference = createTypeInfoParamRef(declaration, type, scope)) return reference;
  }
  const auto owner = astutils::symbols::getGenericParamOwnerSym(type);
  auto* ownerNode = owner ? parser::dyn_cast<parser::Node>(owner->node) : nullptr;
  if (ownerNode != nullptr &&
      (parser::isa<parser::ClassDeclaration>(ownerNode) || parser::isa<parser::InterfaceDeclaration>(ownerNode))) {
    // A closure's own `this` is not the object: it reads the variable the method keeps it in.
    ExprPtr object = inNestedFunction && declaration != nullptr &&
                             transformation_annotation::isVarKeepingThisForClosureRequired(declaration)
                         ? ExprPtr(helper.createRefToThisForClosure(declaration))
                         : creator.createThisExpr(owner, scope);
    return helper.createRefToTypeInfoField(std::move(object), param, ownerNode->asStructure());
  }
  if (parser::isa<parser::FunctionDeclaration>(ownerNode)) {
    // A parameter owned by a function is read from its hidden formal parameter, if one has been
    // added; without it the result is undefined.
    const SymbolPtr rttiSymbol = transformation_annotation::getGenericParamRttiSym(param);
    auto* declaring = rttiSymbol ? parser::dyn_cast<parser::Node>(rttiSymbol->node) : nullptr;
    if (parser::isa<parser::FormalParameter>(declaring)) {
      return creator.createIdentifier(rttiSymbol, scope);
    }
  }
  return creator.createUndefinedLiteral(scope);
}

ExprPtr GenericRttiHelperImpl::createRttiExpr(const ZorvType& type, const WeakScope& scope,
                                              parser::Declaration* declaration) {
  if (type.getKind() == ZorvType::Kind::GENERIC_PARAMETER) return createTypeInfoExpr(type, scope, declaration);
  return createRttiObjectRef(type, scope.lock());
}

ExprPtr GenericRttiHelperImpl::createRttiMemberExpr(const ZorvType& type, const WeakScope& weakScope,
                                                    parser::Declaration* declaration) {
  const auto nameType = static_cast<uint32_t>(global_annotation::NameType::RTTI_TYPE_TEXT);
  if (genericParamNodeOf(type) == nullptr) {
    return createTaggedMember(createTypeInfoExpr(type, weakScope, declaration), nameType, Types::STRING());
  }
  // The main lowering asks before generic methods and constructors receive their
  // type-information parameters: until the insertion pass resolves it, the
  // generic parameter itself stands where its type information will be read.
  const ScopePtr scope = weakScope.lock();
  ExprPtr object = createTypeInfoParamRef(declaration, type, scope);
  if (!object) object = creator.createIdentifier(true, scope, type, type.getGenericParameterSymbol());
  return createTaggedMember(std::move(object), nameType, Types::STRING());
}

// Second half of createRttiMemberExpr: finds the placeholder it left, a member with the
// RTTI_TYPE_TEXT tag on an identifier bound to the generic parameter itself, and puts the real
// type information in its place. Other members are left unchanged.
void GenericRttiHelperImpl::resolveRttiMemberExpr(parser::MemberExpression* member, parser::Declaration* declaration) {
  if (member->computed || !member->object || !parser::isa<parser::Identifier>(member->object) || !member->property ||
      global_annotation::getNameTypeOfNode(member->property.get()) != global_annotation::NameType::RTTI_TYPE_TEXT) {
    return;
  }
  const ZorvType type = global_annotation::getZorvType(member->object.get());
  if (genericParamNodeOf(type) == nullptr) return;
  const auto referred = global_annotation::getSymbolOfDecl(member->object.get());
  // An identifier bound to another symbol, such as a hidden parameter, is already a real reference
  // and must not be replaced.
  if (!referred || referred != type.getGenericParameterSymbol()) return;
  ExprPtr info = createTypeInfoExpr(type, member->object->scope, declaration);
  info->parent = member;
  member->object = std::move(info);
}

ExprPtr GenericRttiHelperImpl::createTaggedMember(ExprPtr object, uint32_t nameType, const ZorvType& type) {
  auto member = creator.createMemberExpression(std::move(object), fakeIdGen.genUniqFakeName(), type);
  // The fresh name carries no meaning; the tag on the property ties it to the object key with the
  // same tag in createRttiObject.
  global_annotation::setNameTypeToNode(member->property.get(), static_cast<global_annotation::NameType>(nameType));
  return member;
}

// ---- Objects ----

ExprPtr GenericRttiHelperImpl::createRttiObjectRef(const ZorvType& type, const ScopePtr& scope) {
  // The object is made on first demand and its variable reused, so finish and the references agree
  // on one object for equal types.
  auto found = rttiObjects.find(type);
  if (found == rttiObjects.end()) {
    SymbolPtr symbol = createRttiObject(type);
    found = rttiObjects.emplace(type, std::move(symbol)).first;
  }
  return creator.createRefToStaticField(found->second, scope);
}

parser::VariableDeclarator* GenericRttiHelperImpl::createObjectVariable(const ZorvType& type) {
  // Types of the main file live in its holder, so that modules never refer to it.
  const bool mainFile = typeUtils.isStructOutsideModule(type) && helper.getInternalMainFileHolder() != nullptr;
  const auto holder = mainFile ? AstModifyHelper::HolderType::MAIN_FILE : AstModifyHelper::HolderType::GLOBAL;
  AstModifyHelper::QueuedTask task;
  parser::VariableDeclarator* declarator =
      helper.createFreeInternalVariable(holder, Types::EXTERNAL(), Maybe<DceResult*>(), &task);
  // During a traversal the insertion into the holder waits for finish, while the declarator is
  // returned at once so that it can be filled and referred to.
  if (traversing) {
    queuedTasks.push_back(std::move(task));
  } else {
    AstModifyHelper::execQueuedTask(&task);
  }
  return declarator;
}

// Fills three tagged properties: the type's text, a function testing whether a value is an
// instance, and a function turning a value into a string. The object is attached to its variable
// last, and the variable's symbol is what references use.
GenericRttiHelperImpl::SymbolPtr GenericRttiHelperImpl::createRttiObject(const ZorvType& type) {
  parser::VariableDeclarator* declarator = createObjectVariable(type);
  const ScopePtr scope = declarator->scope.lock();
  auto object = creator.createEmptyObjectExpression(scope);
  const auto addProperty = [&](global_annotation::NameType nameType, ExprPtr value) {
    auto key = creator.createIdentifier(false, scope, Types::STRING(), nullptr);
    global_annotation::setNameTypeToNode(key.get(), nameType);
    auto property = creator.createProperty(std::move(key), std::move(value));
    property->parent = object.get();
    object->properties.push_back(std::move(property));
  };
  addProperty(global_annotation::NameType::RTTI_TYPE_TEXT, creator.createStringLiteral(type.toString(), scope));
  addProperty(global_annotation::NameType::RTTI_INSTANCE_TEST, createRttiObjectInstanceFunc(type, scope));
  if (type.getKind() == ZorvType::Kind::GENERIC_PARAMETER) {
    addProperty(global_annotation::NameType::RTTI_TO_STRING, creator.createUndefinedLiteral(scope));
  } else {
    addProperty(global_annotation::NameType::RTTI_TO_STRING,
                helper.wrapByUnsafeCast(createRttiObjectToString(type, scope), Types::EXTERNAL()));
  }
  object->parent = declarator;
  declarator->init = std::move(object);
  return declarator->symbol;
}

ExprPtr GenericRttiHelperImpl::createRttiObjectInstanceFunc(const ZorvType& type, const ScopePtr& scope) {
  static const ZorvType testType =
      TypeCreator::createFunctionTypeParamsByValue(Types::EXTERNAL(), {Types::EXTERNAL()}, {""}, -1);
  return helper.createFuncExpr(
      testType,
      [&](parser::FunctionExpression* function, const WeakScope& weakScope) {
        const ScopePtr s = weakScope.lock();
        std::vector<std::unique_ptr<parser::Statement>> statements;
        if (type.isStructOrOptionalStruct()) {
          ExprPtr value =
              creator.createIdentifier(astutils::node_symbols::getSymbolOfNode(function->params.at(0).get()), s);
          // No declaration is passed, since the function sits in a free variable, outside any
          // method whose hidden parameters could be read.
          ExprPtr test = createInstanceofTest(value, type, nullptr);
          statements.push_back(creator.createReturnStmt(std::move(test), s, Types::NONE()));
        } else {
          statements.push_back(creator.createReturnStmt(creator.createBoolLiteral(false, s), s, Types::NONE()));
        }
        return creator.createBlockStmt(std::move(statements), s);
      },
      scope);
}

ExprPtr GenericRttiHelperImpl::createRttiObjectToString(const ZorvType& type, const ScopePtr& scope) {
  const ZorvType toStringType = TypeCreator::createFunctionTypeParamsByValue(Types::STRING(), {type}, {""}, -1);
  return helper.createFuncExpr(
      toStringType,
      [&](parser::FunctionExpression* function, const WeakScope& weakScope) {
        const ScopePtr s = weakScope.lock();
        const SymbolPtr param = astutils::node_symbols::getSymbolOfNode(function->params.at(0).get());
        std::vector<std::unique_ptr<parser::Statement>> statements;
        ExprPtr value = creator.createIdentifier(param, s);
        ZorvType valueType = type;
        if (valueType.getKind() == ZorvType::Kind::OPTIONAL) {
          // The optional case is answered by a statement placed first, after which the value is
          // treated as its base type.
          statements.push_back(helper.createIfOptionalReturnOptString(param, s));
          valueType = ZorvType(valueType.getOptionalBaseType());
        }
        if (wrappers.hasWrapper(valueType)) {
          // Value and type change together: the conversion is looked up on the wrapper, so the
          // call needs the boxed value.
          value = helper.wrapByAutoboxing(std::move(value), Types::NONE());
          valueType = wrappers.getWrapperOf(valueType);
        }
        ExprPtr result;
        if (!useStdLib) {
          result = creator.createStringLiteral("<TEST>", s);
        } else if (valueType.isExternalOrExternalFunc() || valueType.isVoid() || valueType.isNull()) {
          std::vector<ExprPtr> arguments;
          arguments.push_back(std::move(value));
          // External, void and null values are passed as an argument rather than used as a
          // receiver, as null has no methods.
          result = creator.createCallExpressionOfSym(extToStringMethod, std::move(arguments), s, Types::NONE());
        } else if (SymbolPtr method = toStringGen.getToStringSpecializationFor(valueType)) {
          // A specialised conversion is preferred to the type's plain toString.
          // makeObjectDependencies makes this same request for objects that are not built.
          result = creator.createMethodCall(std::move(value), method, {});
        } else if (SymbolPtr plain = finder.getToStringSymOf(valueType)) {
          result = creator.createMethodCall(std::move(value), plain, {});
        } else {
          // A type without a toString of its own (an enumeration without the
          // library's wrapper, a callable): JavaScript's own conversion.
          result = creator.createBinaryExpression(parser::BinaryExpression::Op::ADD,
                                                  helper.wrapByUnsafeCast(std::move(value), Types::STRING()),
                                                  creator.createEmptyString(s), Types::STRING());
        }
        statements.push_back(creator.createReturnStmt(std::move(result), s, Types::STRING()));
        return creator.createBlockStmt(std::move(statements), s);
      },
      scope);
}

}  // namespace zorv::compiler
