// Member access in type annotations, and the member-not-found report that
// member expressions share.

#include <functional>
#include <string>
#include <unordered_set>
#include <utility>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/GenericParamConstraints.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

using symbol_table::Symbol;
using Kind = ZorvType::Kind;

// Finds a named member of an object's type and turns the outcome into a symbol and a type, for
// type annotations here and for member expressions elsewhere. searchNamedMember fills a
// NamedMemberSearch whose `settled` must be read first: it holds a final type without a symbol.
// Next comes `member`, and if that is null too, missingMember decides between external and an
// error. The type of a found member then has its generic parameters replaced from the object's
// arguments, with answers kept in the shared `substitutions` cache.
ZorvType TypeCheckerImpl::raiseMemberNotFound(const parser::SourceLocation& location, const std::string& memberName,
                                              const std::string& ownerName) {
  static const std::unordered_set<std::string> JS_OBJECT_PROTOTYPE_METHODS = {
      "constructor", "toLocaleString", "hasOwnProperty", "isPrototypeOf", "propertyIsEnumerable", "valueOf"};
  // JavaScript objects have these methods at run time although no class declares them, so they get
  // a report of their own instead of "not found".
  if (JS_OBJECT_PROTOTYPE_METHODS.contains(memberName)) {
    return errorLog.error(ErrorCode::JavaScriptMethodUnavailable, {location},
                          {{"methodFQN", memberName}, {"classFQN", ownerName}});
  }
  return errorLog.error(ErrorCode::MemberNotFound, {location}, {{"parent", ownerName}, {"member", memberName}});
}

// `access` is null for a type annotation, which turns off the rule for a called toString. `object`
// serves to locate a report and may be null.
TypeCheckerImpl::NamedMemberSearch TypeCheckerImpl::searchNamedMember(const common::Name& memberName,
                                                                      const ZorvType& objectType, uint32_t declKind,
                                                                      const std::shared_ptr<Symbol>& namedObject,
                                                                      const parser::Node* object,
                                                                      parser::MemberExpression* access) {
  NamedMemberSearch search;
  // Every member of an external value, a mixed or an empty literal is external;
  // an external callable is still searched in System.Function.
  const Kind kind = objectType.getKind();
  if (!objectType.isExternalFunc() &&
      (objectType.isExternalLike() || kind == Kind::EMPTY_ARRAY || kind == Kind::EMPTY_DICT)) {
    search.settled = Types::EXTERNAL();
    return search;
  }
  // Read from the type before it is reduced: a multi-choice with external as its second
  // alternative would lose it in the next step.
  search.externalFallback = objectType.isExternalOrExternalFunc() ||
                            (kind == Kind::AMBIGUOUS_INTEGRAL && objectType.hasExternalLikeAsMultiChoice());
  ZorvType single = objectType.reduceToSingleType();
  if (single.getKind() == Kind::OPTIONAL) {
    // The optional layer is dropped for the search. Whether `.` or `?.` was right is judged by the
    // caller, which still has the original type.
    search.objectType = single.getOptionalBaseType();
  } else {
    search.objectType = std::move(single);
  }
  const ZorvType& t = search.objectType;

  // A nonzero kind means that the object names a declaration, so the member is sought in that
  // declaration and not in the type of a value.
  if (declKind != 0) {
    if (t.getKind() == Kind::GENERIC_PARAMETER) {
      const parser::SourceLocation location =
          object != nullptr ? object->getLoc() : parser::SourceLocation::FAKE_LOCATION;
      search.settled = errorLog.error(ErrorCode::TypeUsedAsValue, {location}, {{"symbol", t.toDebugString()}});
      return search;
    }
    // A missing symbol counts as NONE and falls to the default, which leaves `member` null so that
    // the caller treats it as not found.
    switch (namedObject ? namedObject->kind : Symbol::Kind::NONE) {
      case Symbol::Kind::MODULE:
      case Symbol::Kind::CLASS:
      case Symbol::Kind::INTERFACE:
      case Symbol::Kind::ENUM:
        search.member = namedObject->asMembered()->lookupProperty(memberName);
        // Points into the symbol instead of copying its name, so the symbol has to outlive the
        // search.
        search.ownerFqn = &namedObject->fqn;
        break;
      default:
        break;
    }
  } else if (t.getKind() == Kind::STRUCT) {
    if (const std::shared_ptr<symbol_table::Struct>& symbol = t.getStructSymbol()) {
      search.member = symbol->lookupProperty(memberName);
      search.ownerFqn = &symbol->fqn;
    }
  } else if (t.getKind() == Kind::GENERIC_PARAMETER) {
    // The class and interface constraints in their order; every value has a
    // toString to call, whatever its keyword constraint.
    const bool calledToString =
        access != nullptr && memberName.view() == "toString" && astutils::expressions::isCallExprCallee(access);
    for (const ZorvType& constraint : genericParameterConstraintTypes(t, globalSymbolFinder)) {
      // The order of the constraints matters: a class constraint that comes earlier and has its
      // own toString ends the loop before this shortcut is reached. Reading toString without
      // calling it does not qualify.
      if (calledToString &&
          (constraint.isConstraintAny() || constraint.isConstraintFunction() || constraint.isConstraintEnum())) {
        search.settled = Types::STRING_NO_ARG_CB();
        return search;
      }
      if (!constraint.isStructOrOptionalStruct()) continue;
      const std::shared_ptr<symbol_table::Struct>& symbol = constraint.getStructSymbol();
      // The assignment inside the condition is intended: the first constraint with the member
      // wins, and a failed lookup leaves null for the next round.
      if (symbol && (search.member = symbol->lookupProperty(memberName))) break;
    }
  } else {
    if (wrapperManager.hasWrapper(t)) {
      const std::shared_ptr<symbol_table::Struct>& symbol = wrapperManager.getWrapperOf(t).getStructSymbol();
      if (symbol) search.member = symbol->lookupProperty(memberName);
    }
    if (!search.member && t.isExternalFunc()) {
      // Unlike the fallback in missingMember, this leaves the type recorded on the object as it
      // is.
      search.settled = Types::EXTERNAL();
      return search;
    }
  }
  return search;
}

MemberAccessResult TypeCheckerImpl::missingMember(const NamedMemberSearch& search, parser::Node* object,
                                                  const parser::SourceLocation& location,
                                                  const std::string& memberName) {
  if (search.externalFallback) {
    // If the object may be a string or external and string lacks the member, the external
    // alternative is the one that holds, so the object is recorded as such and nothing is
    // reported.
    if (object != nullptr) global_annotation::insertType(object, Types::EXTERNAL());
    return {nullptr, Types::EXTERNAL()};
  }
  return {nullptr, raiseMemberNotFound(location, memberName, search.ownerName())};
}

// For an object of type A<int>, a member declared as T comes out as int.
ZorvType TypeCheckerImpl::substituteObjectGenericArgs(const ZorvType& type, const ZorvType& objectType) const {
  // Most member types name no generic parameter or class: their map is not built.
  if (ITypeUtils::keptBySubstitution(type)) return type;
  return substituteByMap(type, typeUtils.buildGenericArgsMap(objectType));
}

namespace {

// The address of a part of the node of a type that substitution may rebuild, or
// null: such a part lives in the node, which copies of the type share and which
// never changes. Equal types may differ in what equality leaves out (the names of
// a function's parameters), so an answer is kept by node rather than by value.
const void* substitutedNode(const ZorvType& type) {
  switch (type.getKind()) {
    case Kind::CALLABLE:
      // The accessors in this switch return references into the shared node, so the address
      // identifies it. An address taken from a copy would make a useless key.
      return &type.getParamNames();
    case Kind::STRUCT:
      return &type.getGenericArgs();
    case Kind::ARRAY:
      return &type.getMultiArrayElementType();
    case Kind::OPTIONAL:
      return &type.getOptionalBaseType();
    default:
      return nullptr;
  }
}

}  // namespace

size_t TypeCheckerImpl::SubstitutionKeyHash::operator()(const SubstitutionKey& key) const noexcept {
  const std::hash<const void*> hash;
  return hash(key.map) * 31 + hash(key.node);
}

ZorvType TypeCheckerImpl::substituteByMap(const ZorvType& type, const ArgsMapPtr& map) const {
  // Without a map there is nothing to replace.
  if (!map) return type;
  const void* node = substitutedNode(type);
  if (node == nullptr) return typeUtils.substituteGenericParamsByMap(type, map);
  const SubstitutionKey key{map.get(), node};
  if (const auto kept = substitutions.find(key); kept != substitutions.end()) return kept->second.result;
  ZorvType result = typeUtils.substituteGenericParamsByMap(type, map);
  // The entry holds the map and the type as well as the result. The key is made of bare addresses,
  // and keeping their owners alive stops a new map or node from taking an old address and getting
  // a wrong answer.
  substitutions.emplace(key, Substitution{map, type, result});
  return result;
}

MemberAccessResult TypeCheckerImpl::typeOfMemberAccess(const std::string& memberName, parser::MemberedType* node,
                                                       const ZorvType& objectType) {
  parser::Type* object = node->object.get();
  const uint32_t declKind = object != nullptr ? astutils::expressions::getKindOfNodeDecl(object) : 0;
  // The symbol is fetched just when the object names a declaration; a null object has kind 0 and
  // so is not asked for one.
  const NamedMemberSearch search =
      searchNamedMember(common::Name(memberName), objectType, declKind,
                        declKind != 0 ? global_annotation::getSymbolOfDecl(object) : nullptr, object, nullptr);
  if (search.settled) return {nullptr, *search.settled};
  const std::shared_ptr<Symbol>& found = search.member;
  if (!found) return missingMember(search, object, node->getLoc(), memberName);
  switch (found->kind) {
    case Symbol::Kind::MODULE:
    case Symbol::Kind::CLASS:
    case Symbol::Kind::INTERFACE:
    case Symbol::Kind::ENUM:
    case Symbol::Kind::GENERIC_PARAM:
      // The arguments come from search.objectType, which is already reduced and freed of its
      // optional layer.
      return {found, substituteObjectGenericArgs(TypeCreator::createFromSymbol(found), search.objectType)};
    default:
      // Not a type; the caller reports that a type was expected.
      return {found, Types::NONE()};
  }
}

}  // namespace zorv::compiler
