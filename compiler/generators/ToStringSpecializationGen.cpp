/*
 * Chooses or builds the functions that turn arrays, dictionaries, enumeration values and callbacks
 * into text, or join array elements. A request for an instance method boxes the type into its
 * wrapper, looks in a cache, obtains a static function and derives the method from it. The static
 * side takes a library function or an enumeration or callback body where one fits; otherwise it
 * generates a thin function that passes the value and an element converter to a library helper.
 * Looking for that converter can request the element type's static function, so inner types are
 * resolved before the outer function is created.
 */
#include "compiler/generators/ToStringSpecializationGen.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/dce/SystemDictionaryInfo.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace records = global_annotation;
using parser::Expression;
using parser::Statement;
using SymbolPtr = ToStringSpecializationGen::SymbolPtr;
using ScopePtr = std::shared_ptr<symbol_table::Scope>;
using Opt = AstModifyHelper::MethodCreateOpt;

namespace {

// The element converter of the library helpers: string(external el).
const ZorvType& converterType() {
  // Built on the first call and shared afterwards, so the returned reference stays valid between
  // calls.
  static const ZorvType type =
      TypeCreator::createFunctionTypeParamsByValue(Types::STRING(), {Types::EXTERNAL()}, {"el"}, -1);
  return type;
}

const std::vector<ZorvType>& externalParam() {
  static const std::vector<ZorvType> params{Types::EXTERNAL()};
  return params;
}

const std::vector<ZorvType>& externalAndConverterParams() {
  static const std::vector<ZorvType> params{Types::EXTERNAL(), converterType()};
  return params;
}

// For the char join: the separator directly follows the value, as no converter is passed.
const std::vector<ZorvType>& externalAndStringParams() {
  static const std::vector<ZorvType> params{Types::EXTERNAL(), Types::STRING()};
  return params;
}

// The converter sits between value and separator. The body generated in createStaticToStringFor
// pushes its arguments in this same order, so the two must change together.
const std::vector<ZorvType>& joinWithConverterParams() {
  static const std::vector<ZorvType> params{Types::EXTERNAL(), converterType(), Types::STRING()};
  return params;
}

// The type of the first generic argument, or NONE when there is none.
ZorvType firstGenericArg(const ZorvType& type) {
  // An unset list and an empty one are treated alike. NONE is also what ends the chain walked by
  // addRequestKeys.
  const auto& args = type.getGenericArgs();
  if (!args || args->empty()) return Types::NONE();
  return args->front().type;
}

// The pointer does not own the class; the lookups use it only while the shared pointer is still
// held.
symbol_table::Struct* structOf(const std::shared_ptr<symbol_table::Class>& classSymbol) { return classSymbol.get(); }

}  // namespace

ToStringSpecializationGen::ToStringSpecializationGen(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                                                     AstModifyHelper& helper, const SystemDictionaryInfo& dictionaries)
    : globalSymbolFinder(finder),
      wrapperManager(wrappers),
      astModifyHelper(helper),
      nodeCreator(helper.getNodeCreator()),
      systemDictionaryInfo(dictionaries) {
  // Returning here leaves the symbols null and the maps empty, so the request methods test
  // isStdLibUsed before they touch either.
  if (!finder.isStdLibUsed()) return;
  const auto arrayClass = finder.getSystemArraySymbol();
  const auto dictionaryClass = finder.getSystemDictionarySymbol();
  const auto innerClass = finder.getSystemInnerSymbol();
  // One key serves two maps: char arrays have a library function of their own for toString and
  // another for join.
  const ZorvType charArray =
      TypeCreator::createStructWithSingleGenericArg(arrayClass, Types::CHAR(), parser::VarianceKind::NONE);
  auto inner = [&](const char* name) {
    return finder.getValidMethodWithParams(innerClass.get(), name, externalParam());
  };

  // With this entry in place a char array is answered from the cache and reaches no generating
  // code. An empty lookup result is not stored; the type then goes through the helper with the
  // char converter, as other element types do.
  if (auto found = getSystemArrayToStringForCharSym()) staticToStringByType.emplace(charArray, found);
  if (auto found = getSystemArrayToStringWithConverterSym()) toStringWithConverterByClass.emplace(arrayClass, found);
  // Keyed by the class and not by the full type, because one helper serves the container with
  // whatever element type it has.
  if (auto found = getSystemDictionaryToStringWithConverterSym()) {
    toStringWithConverterByClass.emplace(dictionaryClass, found);
  }
  // These five take a single external value and serve as ready element converters;
  // getStaticConverterFor chooses among them.
  trivialStaticToStringSym = inner("trivialStaticToString");
  trivialNullableStaticToStringSym = inner("trivialNullableStaticToString");
  charToStringSym = inner("charToString");
  nullableCharToStringSym = inner("nullableCharToString");
  extToStringSym = inner("extToString");
  arrayToStringTrivialSym = getSystemArrayToStringTrivialSym();
  dictionaryToStringTrivialSym = getSystemDictionaryToStringTrivialSym();
  // The join without parameters. It is kept only to be compared with the symbol of a member in
  // getArrayJoinSpecializationFor.
  arrayJoinSym = finder.getValidMethodWithParams(structOf(arrayClass), "join", {});
  if (auto found = getSystemArrayJoinForCharSym()) staticJoinByType.emplace(charArray, found);
  arrayJoinWithConverterSym = getSystemArrayJoinWithConverterSym();
}

ToStringSpecializationGen::~ToStringSpecializationGen() = default;

// ---- Library lookups ----

SymbolPtr ToStringSpecializationGen::getSystemArrayToStringForCharSym() const {
  return globalSymbolFinder.getValidMethodWithParams(structOf(globalSymbolFinder.getSystemArraySymbol()),
                                                     "_toStringChar", externalParam());
}

SymbolPtr ToStringSpecializationGen::getSystemArrayToStringWithConverterSym() const {
  return globalSymbolFinder.getValidMethodWithParams(structOf(globalSymbolFinder.getSystemArraySymbol()),
                                                     "_helperToStringWithConverter", externalAndConverterParams());
}

// The array helper has the same name and parameters, so the class passed in is what tells the two
// apart.
SymbolPtr ToStringSpecializationGen::getSystemDictionaryToStringWithConverterSym() const {
  return globalSymbolFinder.getValidMethodWithParams(structOf(globalSymbolFinder.getSystemDictionarySymbol()),
                                                     "_helperToStringWithConverter", externalAndConverterParams());
}

SymbolPtr ToStringSpecializationGen::getSystemArrayToStringTrivialSym() const {
  return globalSymbolFinder.getValidMethodWithParams(structOf(globalSymbolFinder.getSystemArraySymbol()),
                                                     "_toStringTrivial", externalParam());
}

SymbolPtr ToStringSpecializationGen::getSystemDictionaryToStringTrivialSym() const {
  return globalSymbolFinder.getValidMethodWithParams(structOf(globalSymbolFinder.getSystemDictionarySymbol()),
                                                     "_helperToStringTrivial", externalParam());
}

SymbolPtr ToStringSpecializationGen::getSystemArrayJoinForCharSym() const {
  return globalSymbolFinder.getValidMethodWithParams(structOf(globalSymbolFinder.getSystemArraySymbol()), "_joinChar",
                                                     externalAndStringParams());
}

SymbolPtr ToStringSpecializationGen::getSystemArrayJoinWithConverterSym() const {
  return globalSymbolFinder.getValidMethodWithParams(structOf(globalSymbolFinder.getSystemArraySymbol()),
                                                     "_helperJoinWithConverter", joinWithConverterParams());
}

// ---- Queries ----

bool ToStringSpecializationGen::hasSpecializedToString(const ZorvType& type) const {
  return globalSymbolFinder.isSystemArray(type) || globalSymbolFinder.isSystemDictionary(type) ||
         globalSymbolFinder.isSystemFunction(type) || globalSymbolFinder.isSystemEnumeration(type);
}

// Walks down through array element types until one decides, since JavaScript prints an array by
// converting its elements in turn. For int[][] the walk ends at int and gives true; for char[] it
// ends at char and gives false, so that whole array needs a converter.
bool ToStringSpecializationGen::hasTrivialToString(const ZorvType& start) const {
  ZorvType type = start;
  while (true) {
    // Has to come before the switch: a dictionary's wrapper is a struct, and the STRUCT case would
    // answer true without asking whether the dictionary is inlined.
    if (globalSymbolFinder.isSystemDictionary(type)) return !systemDictionaryInfo.isFullyInlinedDict(type);
    switch (type.getKind()) {
      case ZorvType::Kind::STRUCT:
        // JavaScript's string conversion calls an object's own toString.
        return true;
      case ZorvType::Kind::ARRAY:
      case ZorvType::Kind::MIXED_ARRAY:
      case ZorvType::Kind::EMPTY_ARRAY: {
        ZorvType inner = type.getMultiArrayElementType();
        // An empty array is its own innermost element: it prints as "".
        if (inner == type) return true;
        type = std::move(inner);
        continue;
      }
      default:
        break;
    }
    // Both have dedicated converters, charToString and extToString, so JavaScript's plain
    // conversion is not used for them.
    if (type == Types::CHAR() || type.isExternalOrExternalFunc()) return false;
    // An enumeration value prints as its enumerator's name and a callback as text made from its
    // type, neither of which the run-time value yields by itself. An optional is refused here so
    // that callers treat null separately.
    switch (type.getKind()) {
      case ZorvType::Kind::CALLABLE:
      case ZorvType::Kind::ENUM:
      case ZorvType::Kind::OPTIONAL:
        return false;
      default:
        return true;
    }
  }
}

SymbolPtr ToStringSpecializationGen::getToStringWithConverter(
    const std::shared_ptr<symbol_table::Class>& container) const {
  return toStringWithConverterByClass.at(container);
}

// ---- Instance methods ----

SymbolPtr ToStringSpecializationGen::getToStringSpecializationFor(parser::MemberExpression* member) {
  if (!globalSymbolFinder.isStdLibUsed()) return {};
  // The receiver's optional part is dropped, so v of type T and v of type T or null lead to the
  // same method.
  return getToStringSpecializationFor(records::getZorvType(member->object.get()).toNonOptionalIfOptional());
}

SymbolPtr ToStringSpecializationGen::getToStringSpecializationFor(const ZorvType& type) {
  if (!globalSymbolFinder.isStdLibUsed()) return {};
  // The wrapper is the cache key, so a type and its wrapper share one method instead of getting
  // one each.
  const ZorvType wrapper = wrapperManager.autoboxMaybeOptionalIfWrapperExist(type.toNonOptionalIfOptional());
  return instanceMethodFor(wrapper, instanceToStringByType, Kind::TO_STRING);
}

// Follows the same path as the converters. For int[][] the keys start with System.Array<int[]> and
// System.Array<int>, then go on from int until a type has no generic argument or a key repeats.
// Without the standard library nothing is added and the answer is true, as there are no methods to
// share.
bool ToStringSpecializationGen::addRequestKeys(const ZorvType& type, std::vector<ZorvType>* keys) const {
  if (!globalSymbolFinder.isStdLibUsed()) return true;
  // Far more than a written type nests: a longer chain is not followed.
  constexpr size_t MAX_KEYS = 32;
  // The vector may already hold keys of earlier requests. The duplicate test and the limit count
  // from here, so those neither end this chain early nor use up its allowance.
  const size_t first = keys->size();
  ZorvType key = wrapperManager.autoboxMaybeOptionalIfWrapperExist(type.toNonOptionalIfOptional());
  while (key.getKind() != ZorvType::Kind::NONE) {
    // A wrapper is its argument's own (System.Enumeration<E> for E): the chain closes.
    for (size_t i = first; i < keys->size(); ++i) {
      if ((*keys)[i] == key) return true;
    }
    // Tested before the push, so exactly 32 keys are accepted and false is returned only when
    // another new one would be needed. The keys already added stay in the vector.
    if (keys->size() - first == MAX_KEYS) return false;
    keys->push_back(key);
    key = wrapperManager.autoboxMaybeOptionalIfWrapperExist(firstGenericArg(key.toNonOptionalIfOptional()));
  }
  return true;
}

SymbolPtr ToStringSpecializationGen::getArrayJoinSpecializationFor(parser::MemberExpression* member) {
  if (!globalSymbolFinder.isStdLibUsed()) return {};
  // The null test on arrayJoinSym matters: a member without a symbol would otherwise equal a
  // missing library symbol and be taken for the join without separator.
  if (arrayJoinSym && records::getSymbolOfDecl(member) == arrayJoinSym) return getToStringSpecializationFor(member);
  ZorvType type = records::getZorvType(member->object.get()).toNonOptionalIfOptional();
  if (wrapperManager.hasWrapper(type)) type = wrapperManager.getWrapperOf(type);
  return instanceMethodFor(type, instanceJoinByType, Kind::JOIN);
}

// Shared by toString and join. The caller passes the cache that belongs to the kind, because one
// wrapper type can have a method of each.
SymbolPtr ToStringSpecializationGen::instanceMethodFor(const ZorvType& wrapper, TypeMap& cache, Kind kind) {
  // The entry found may hold a null symbol, which means the type is known to have no method.
  if (auto found = cache.find(wrapper); found != cache.end()) return found->second;
  // Whether a type has one depends on the type alone: a type without one is
  // remembered, as it is asked for again at each use.
  if (!hasSpecializedToString(wrapper)) {
    cache.emplace(wrapper, nullptr);
    return {};
  }
  const SymbolPtr staticFunction = kind == Kind::JOIN ? getStaticJoinFor(wrapper) : getStaticToStringFor(wrapper);
  // Unlike the unsuitable type above, this failure is not remembered, so the next request tries
  // again.
  if (!staticFunction) return {};
  SymbolPtr method = astModifyHelper.createNonStaticMethodFromStatic(staticFunction);
  cache.emplace(wrapper, method);
  return method;
}

// ---- Static functions ----

SymbolPtr ToStringSpecializationGen::getStaticToStringFor(const ZorvType& type) {
  if (!globalSymbolFinder.isStdLibUsed()) return {};
  // The type is looked up exactly as given: an optional wrapper and its base are different keys
  // and can have different functions.
  if (auto found = staticToStringByType.find(type); found != staticToStringByType.end()) return found->second;
  SymbolPtr made = createStaticToStringFor(type, Kind::TO_STRING);
  if (!made) return {};
  // A recursive request for the same type may have stored one meanwhile; that one stays.
  return staticToStringByType.emplace(type, std::move(made)).first->second;
}

SymbolPtr ToStringSpecializationGen::getStaticJoinFor(const ZorvType& type) {
  if (!globalSymbolFinder.isStdLibUsed()) return {};
  // Only the outer level is joined with the given separator. Elements that are containers
  // themselves are converted by their toString function, so the recursion goes through
  // getStaticToStringFor and not back here.
  if (auto found = staticJoinByType.find(type); found != staticJoinByType.end()) return found->second;
  SymbolPtr made = createStaticToStringFor(type, Kind::JOIN);
  if (!made) return {};
  return staticJoinByType.emplace(type, std::move(made)).first->second;
}

// Handles the types that need no element converter. System.Array<int> shares the library's trivial
// function, whereas System.Array<char> gets an empty symbol here because char is not trivial,
// which sends the caller on to the helper route.
SymbolPtr ToStringSpecializationGen::tryToCreateNonCompositeStaticSpecializationFor(const ZorvType& type) {
  const ZorvType& nonOptional = type.toNonOptionalIfOptional();
  const ZorvType argument = firstGenericArg(nonOptional);
  // The argument keeps its optional part, and the function made for it then begins with a null
  // check.
  if (globalSymbolFinder.isSystemEnumeration(nonOptional)) return createEnumStaticToStringForType(argument);
  if (globalSymbolFinder.isSystemFunction(nonOptional)) return createCallbackStaticToStringForType(argument);
  // The container tests look at the type as given, not at its base.
  if (globalSymbolFinder.isSystemArray(type) && hasTrivialToString(argument)) return arrayToStringTrivialSym;
  if (globalSymbolFinder.isSystemDictionary(type) && hasTrivialToString(argument)) return dictionaryToStringTrivialSym;
  return {};
}

// Generates a function that returns helper(v, converter), or helper(v, converter, sep) for a join.
// Take E[][] with E an enumeration: E[] is not trivial, so the converter for System.Array<E[]> is
// the static function of System.Array<E>, whose own converter is the switch function of
// System.Enumeration<E>. The innermost function is thus created first.
SymbolPtr ToStringSpecializationGen::createStaticToStringFor(const ZorvType& type, Kind kind) {
  // The shortcuts yield functions of the value alone; a join also takes a separator and cannot use
  // them.
  if (kind == Kind::TO_STRING) {
    if (SymbolPtr shortcut = tryToCreateNonCompositeStaticSpecializationFor(type)) return shortcut;
  }
  const ZorvType& nonOptional = type.toNonOptionalIfOptional();
  // The function is created as a static method of the type's class, so a type that is no struct
  // has nowhere to put it.
  if (nonOptional.getKind() != ZorvType::Kind::STRUCT) return {};
  const auto classSymbol = nonOptional.getStructSymbol()->asClassShared();
  // May recurse and add entries to the static toString cache, so no iterator into that map may be
  // kept across this call.
  const SymbolPtr converter = getStaticConverterFor(firstGenericArg(nonOptional));
  SymbolPtr helper;
  if (kind == Kind::JOIN) {
    helper = arrayJoinWithConverterSym;
  } else if (auto found = toStringWithConverterByClass.find(classSymbol); found != toStringWithConverterByClass.end()) {
    helper = found->second;
  }
  // Checked before anything is created, so a failure leaves no half-made method behind. The helper
  // is empty for a class that is neither the array nor the dictionary class.
  if (!converter || !helper) return {};
  const ZorvType helperFirstParam = TypeCreator::createFromSymbol(helper).getParamTypes(-1)->at(0);

  // The parameter has the type as requested, including an optional part, and not the helper's
  // external type; the body makes up the difference with a cast.
  ZorvType::TypeList params{type};
  std::vector<std::string> names{"v"};
  if (kind == Kind::JOIN) {
    params.push_back(Types::STRING());
    names.emplace_back("sep");
  }
  const ZorvType functionType =
      TypeCreator::createFunctionTypeParamsByValue(Types::STRING(), std::move(params), names, -1);
  // Symbols and types are captured by value, so the body does not depend on this call's locals. It
  // does use the generator through this.
  auto body = [this, kind, helper, converter, helperFirstParam](parser::FunctionDeclaration* method,
                                                                const AstModifyHelper::WeakScopePtr& weakScope) {
    const ScopePtr scope = weakScope.lock();
    std::vector<std::unique_ptr<Expression>> arguments;
    std::unique_ptr<Expression> value =
        nodeCreator.createIdentifier(astutils::node_symbols::getSymbolOfNode(method->params.at(0).get()), scope);
    // The cast changes only the static type, to satisfy the helper's signature, and is left out
    // when the types already agree.
    if (records::getZorvType(value.get()) != helperFirstParam) {
      value = astModifyHelper.wrapByUnsafeCast(std::move(value), helperFirstParam);
    }
    arguments.push_back(std::move(value));
    // The converter is passed as a function reference and not called here; the helper applies it
    // to the elements.
    arguments.push_back(nodeCreator.createMemberExpression(converter, scope));
    if (kind == Kind::JOIN) {
      arguments.push_back(
          nodeCreator.createIdentifier(astutils::node_symbols::getSymbolOfNode(method->params.at(1).get()), scope));
    }
    auto call = nodeCreator.createCallExpressionOfSym(helper, std::move(arguments), scope, Types::NONE());
    std::vector<std::unique_ptr<Statement>> statements;
    statements.push_back(nodeCreator.createReturnStmt(std::move(call), scope, Types::NONE()));
    return nodeCreator.createBlockStmt(std::move(statements), scope);
  };
  // The functions for different element types land in the same library class, so each needs a name
  // of its own.
  return astModifyHelper.createMethodWithUniqId(functionType, classSymbol, body,
                                                {Opt::FORCE_INLINE, Opt::STATIC, Opt::CANT_CAUSE_SPLIT});
}

// Tries the ready library converters first and generates only as a last resort. With E an
// enumeration, int gives the trivial converter, int or null its nullable form, char or null the
// nullable char one, and E goes on to its own generated function.
SymbolPtr ToStringSpecializationGen::getStaticConverterFor(const ZorvType& element) {
  if (element.isExternalOrExternalFunc()) return extToStringSym;
  if (element == Types::CHAR()) return charToStringSym;
  const bool optional = element.getKind() == ZorvType::Kind::OPTIONAL;
  // Needs a case of its own: char is not trivial, so the nullable trivial test further down would
  // not accept it.
  if (optional && element.getOptionalBaseType() == Types::CHAR()) return nullableCharToStringSym;
  if (hasTrivialToString(element)) return trivialStaticToStringSym;
  if (optional && hasTrivialToString(element.getOptionalBaseType())) return trivialNullableStaticToStringSym;
  // Reached by such elements as enumerations, callbacks and arrays of them. Each round removes one
  // container level, which is what ends the recursion for nested arrays.
  return getStaticToStringFor(wrapperManager.autoboxMaybeOptionalIfWrapperExist(element));
}

// ---- Enumerations and callbacks ----

SymbolPtr ToStringSpecializationGen::createEnumStaticToStringForType(const ZorvType& enumType) {
  const ZorvType& base = enumType.toNonOptionalIfOptional();
  // Also covers a wrapper without a generic argument, where the type is NONE.
  if (base.getKind() != ZorvType::Kind::ENUM) return {};
  const bool optional = enumType.getKind() == ZorvType::Kind::OPTIONAL;
  const ZorvType functionType = TypeCreator::createFunctionTypeParamsByValue(Types::STRING(), {enumType}, {"el"}, -1);
  auto body = [this, optional, base](parser::FunctionDeclaration* method,
                                     const AstModifyHelper::WeakScopePtr& weakScope) {
    const ScopePtr scope = weakScope.lock();
    const SymbolPtr param = astutils::node_symbols::getSymbolOfNode(method->params.at(0).get());
    std::vector<std::unique_ptr<Statement>> statements;
    // Has to precede the switch: a null would match no enumerator and be turned into text by the
    // default case.
    if (optional) statements.push_back(astModifyHelper.createIfOptionalReturnOptString(param, scope));
    statements.push_back(generateSwitchEnumToStringStmt(nodeCreator.createIdentifier(param, scope), base, scope));
    return nodeCreator.createBlockStmt(std::move(statements), scope);
  };
  // Unlike the forwarding functions, this one does not ask for inlining; its body is a switch with
  // several returns.
  return astModifyHelper.createMethodWithUniqId(functionType, globalSymbolFinder.getSystemEnumerationSymbol(), body,
                                                {Opt::STATIC});
}

// For enumerators A = 0 and B = 5 the result is case 0 returning "A", case 5 returning "B" and a
// default that returns the number as text. Every case returns, so none falls through. If two
// enumerators share a number, JavaScript takes the first matching case, so the one declared first
// gives the name.
std::unique_ptr<parser::SwitchStatement> ToStringSpecializationGen::generateSwitchEnumToStringStmt(
    std::unique_ptr<Expression> value, const ZorvType& enumType, const WeakScopePtr& weakScope) {
  const ScopePtr scope = weakScope.lock();
  auto* declaration = parser::dyn_cast<parser::EnumDeclaration>(enumType.getEnumObjSymbol()->node);
  std::vector<std::unique_ptr<parser::SwitchCase>> cases;
  // Without a declaration node no names are known, and the switch consists of the default case
  // alone.
  if (declaration != nullptr) {
    for (const auto& enumerator : declaration->enumerators) {
      if (!enumerator->value) continue;
      const long long number = AstModifyHelper::getNumericLiteralValue(enumerator->value.get());
      std::vector<std::unique_ptr<Statement>> body;
      body.push_back(nodeCreator.createReturnStmt(nodeCreator.createStringLiteral(enumerator->id->name, scope), scope,
                                                  Types::NONE()));
      cases.push_back(nodeCreator.createSwitchCase(nodeCreator.createNumericLiteral(number, scope, Types::INT()),
                                                   std::move(body), scope));
    }
  }
  // A number that names no enumerator prints as the number, as the library's
  // Enumeration.toString does.
  auto* param = static_cast<parser::Identifier*>(value.get());
  // A second identifier for the same symbol is needed because a node has one owner and the first
  // is moved into the switch as its subject. The cast above requires the caller to pass a plain
  // identifier.
  std::unique_ptr<Expression> number = nodeCreator.createIdentifier(records::getSymbolOfDecl(param), scope);
  std::vector<std::unique_ptr<Statement>> fallback;
  // Builds "" + value with the value seen as external, so JavaScript's conversion applies and 7
  // becomes "7".
  fallback.push_back(nodeCreator.createReturnStmt(
      nodeCreator.createBinaryExpression(parser::BinaryExpression::Op::ADD, nodeCreator.createEmptyString(scope),
                                         astModifyHelper.wrapByUnsafeCast(std::move(number), Types::EXTERNAL()),
                                         Types::STRING()),
      scope, Types::NONE()));
  // A null test marks the default case.
  cases.push_back(nodeCreator.createSwitchCase(nullptr, std::move(fallback), scope));
  return nodeCreator.createSwitchStmt(std::move(value), std::move(cases));
}

// The text depends on the type alone, so the generated function reads its argument only to check
// an optional one for null. Different callbacks of the same type print alike.
SymbolPtr ToStringSpecializationGen::createCallbackStaticToStringForType(const ZorvType& callableType) {
  const ZorvType& base = callableType.toNonOptionalIfOptional();
  if (base.getKind() != ZorvType::Kind::CALLABLE) return {};
  const bool optional = callableType.getKind() == ZorvType::Kind::OPTIONAL;
  const ZorvType functionType =
      TypeCreator::createFunctionTypeParamsByValue(Types::STRING(), {callableType}, {"el"}, -1);
  auto body = [this, optional, base](parser::FunctionDeclaration* method,
                                     const AstModifyHelper::WeakScopePtr& weakScope) {
    const ScopePtr scope = weakScope.lock();
    std::vector<std::unique_ptr<Statement>> statements;
    if (optional) {
      statements.push_back(astModifyHelper.createIfOptionalReturnOptString(
          astutils::node_symbols::getSymbolOfNode(method->params.at(0).get()), scope));
    }
    // Uses the base type, so the text describes the callback itself without its optional part.
    statements.push_back(
        nodeCreator.createReturnStmt(generateSystemFunctionToStringResLiteral(base, scope), scope, Types::NONE()));
    return nodeCreator.createBlockStmt(std::move(statements), scope);
  };
  // The plain form is a single return of a literal and can be inlined; the null check adds a
  // statement before it, so the optional form is only static.
  const AstModifyHelper::MethodCreateOpts options =
      optional ? AstModifyHelper::MethodCreateOpts{Opt::STATIC}
               : AstModifyHelper::MethodCreateOpts{Opt::FORCE_INLINE, Opt::STATIC, Opt::CANT_CAUSE_SPLIT};
  return astModifyHelper.createMethodWithUniqId(functionType, globalSymbolFinder.getSystemFunctionSymbol(), body,
                                                options);
}

std::unique_ptr<parser::StringLiteral> ToStringSpecializationGen::generateSystemFunctionToStringResLiteral(
    const ZorvType& callableType, const WeakScopePtr& scope) {
  return nodeCreator.createStringLiteral(callableType.toString() + " { ... }", scope.lock());
}

}  // namespace zorv::compiler
