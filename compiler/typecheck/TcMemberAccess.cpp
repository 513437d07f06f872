// Member access in type annotations, and the member-not-found report that
// member expressions share.

#include <string>
#include <unordered_set>

#include "common/ErrorLog.h"
#include "compiler/services/AstUtils.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "compiler/types/ITypeUtils.h"
#include "compiler/types/TypeCreator.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

using symbol_table::Symbol;
using Kind = ZorvType::Kind;

ZorvType TypeCheckerImpl::raiseMemberNotFound(const parser::SourceLocation& location, const std::string& memberName,
                                              const std::string& ownerName) {
  static const std::unordered_set<std::string> JS_OBJECT_PROTOTYPE_METHODS = {
      "constructor", "toLocaleString", "hasOwnProperty", "isPrototypeOf", "propertyIsEnumerable", "valueOf"};
  if (JS_OBJECT_PROTOTYPE_METHODS.contains(memberName)) {
    return errorLog.error(5044, {location}, {{"methodFQN", memberName}, {"classFQN", ownerName}});
  }
  return errorLog.error(2, {location}, {{"parent", ownerName}, {"member", memberName}});
}

bool TypeCheckerImpl::hasOnlyExternalMembers(const ZorvType& objectType) {
  if (objectType.isExternalFunc()) return false;
  const Kind kind = objectType.getKind();
  return objectType.isExternalLike() || kind == Kind::EMPTY_ARRAY || kind == Kind::EMPTY_DICT;
}

ZorvType TypeCheckerImpl::normalizeMemberObjectType(const ZorvType& objectType) {
  ZorvType single = objectType.reduceToSingleType();
  return ZorvType(single.getOptionalBaseType());
}

std::shared_ptr<Symbol> TypeCheckerImpl::lookupMemberInConstraints(const ZorvType& genericParameter,
                                                                   const std::string& memberName) const {
  for (const ZorvType& constraint : genericParameter.getGenericParameterConstraintTypes(globalSymbolFinder)) {
    if (!constraint.isStructOrOptionalStruct()) continue;
    const std::shared_ptr<symbol_table::Struct>& symbol = constraint.getStructSymbol();
    if (!symbol) continue;
    if (std::shared_ptr<Symbol> found = symbol->lookupProperty(memberName)) return found;
  }
  return nullptr;
}

std::shared_ptr<Symbol> TypeCheckerImpl::lookupMemberInWrapper(const ZorvType& type,
                                                               const std::string& memberName) const {
  if (!wrapperManager.hasWrapper(type)) return nullptr;
  const ZorvType wrapper = wrapperManager.getWrapperOf(type);
  const std::shared_ptr<symbol_table::Struct>& symbol = wrapper.getStructSymbol();
  return symbol ? symbol->lookupProperty(memberName) : nullptr;
}

ZorvType TypeCheckerImpl::substituteObjectGenericArgs(const ZorvType& type, const ZorvType& objectType) const {
  const GenericArgsMapPtr map = typeUtils.buildGenericArgsMap(objectType);
  return map ? typeUtils.substituteGenericParamsByMap(type, map) : type;
}

MemberAccessResult TypeCheckerImpl::typeOfMemberAccess(const std::string& memberName, parser::MemberedType* node,
                                                       const ZorvType& objectType) {
  parser::Type* object = node->object.get();
  const uint32_t declKind = object != nullptr ? AstUtils::getKindOfNodeDecl(object) : 0;
  if (hasOnlyExternalMembers(objectType)) return {nullptr, Types::EXTERNAL()};
  const bool externalFallback = objectType.isExternalFunc() || (objectType.getKind() == Kind::AMBIGUOUS_INTEGRAL &&
                                                                objectType.hasExternalLikeAsMultiChoice());
  const ZorvType t = normalizeMemberObjectType(objectType);

  std::shared_ptr<Symbol> found;
  std::string parentName;
  if (declKind != 0) {
    if (t.getKind() == Kind::GENERIC_PARAMETER) {
      return {nullptr, errorLog.error(5025, {object->getLoc()}, {{"symbol", t.toDebugString()}})};
    }
    const std::shared_ptr<Symbol> named = global_annotation::getSymbolOfDecl(object);
    switch (named ? named->kind : Symbol::Kind::NONE) {
      case Symbol::Kind::MODULE:
      case Symbol::Kind::CLASS:
      case Symbol::Kind::INTERFACE:
      case Symbol::Kind::ENUM:
        found = named->asMembered()->lookupProperty(memberName);
        parentName = named->fqn;
        break;
      default:
        break;
    }
  } else if (t.getKind() == Kind::STRUCT) {
    if (const std::shared_ptr<symbol_table::Struct>& symbol = t.getStructSymbol()) {
      found = symbol->lookupProperty(memberName);
      parentName = symbol->fqn;
    }
  } else if (t.getKind() == Kind::GENERIC_PARAMETER) {
    found = lookupMemberInConstraints(t, memberName);
  } else {
    found = lookupMemberInWrapper(t, memberName);
    if (!found && t.isExternalFunc()) return {nullptr, Types::EXTERNAL()};
  }
  if (parentName.empty()) parentName = t.toString();

  if (found) {
    switch (found->kind) {
      case Symbol::Kind::MODULE:
      case Symbol::Kind::CLASS:
      case Symbol::Kind::INTERFACE:
      case Symbol::Kind::ENUM:
      case Symbol::Kind::GENERIC_PARAM:
        return {found, substituteObjectGenericArgs(TypeCreator::createFromSymbol(found), t)};
      default:
        // Not a type; the caller reports that a type was expected.
        return {found, Types::NONE()};
    }
  }
  if (externalFallback) {
    if (object != nullptr) global_annotation::insertType(object, Types::EXTERNAL());
    return {nullptr, Types::EXTERNAL()};
  }
  return {nullptr, raiseMemberNotFound(node->getLoc(), memberName, parentName)};
}

}  // namespace zorv::compiler
