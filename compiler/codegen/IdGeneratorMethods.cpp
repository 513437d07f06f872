// Names of functions and methods: overriding methods take the name of the
// methods they override, overloaded functions get mangled names, and a method
// of an interface that one class implements several times is named per
// instantiation of that interface.

#include <unordered_set>
#include <vector>

#include "common/Guard.h"
#include "compiler/codegen/IdGenerator.h"
#include "compiler/dce/MultiImplInterfaceInfo.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsMangling.h"
#include "compiler/services/GenericParamConstraints.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::dyn_cast;
using parser::FunctionDeclaration;
using tree_steps::nodeOf;

namespace {

// The declarations of the methods the function overrides, in recorded order.
std::vector<FunctionDeclaration*> overriddenMethods(const FunctionDeclaration* function) {
  std::vector<FunctionDeclaration*> methods;
  for (const auto& symbol : global_annotation::getParentOverrideMethods(function)) {
    if (auto* method = dyn_cast<FunctionDeclaration>(nodeOf(symbol.get()))) methods.push_back(method);
  }
  return methods;
}

// The function's source name as the tree holds it, which outlives the generator.
const std::string& sourceName(const FunctionDeclaration* function) {
  static const std::string none;
  return function->id ? function->id->name.str() : none;
}

}  // namespace

std::string IdGenerator::getAbiName(FunctionDeclaration* function, const ZorvType& receiverType) {
  return getMethodAbiName(function, receiverType);
}

std::string IdGenerator::getAbiName(FunctionDeclaration* function) { return getMethodAbiName(function, Types::NONE()); }

Maybe<IdGenerator::MultipleImplInterfaceStatement> IdGenerator::getMultiImplKey(FunctionDeclaration* function,
                                                                                const ZorvType& receiverType) const {
  // Without such interfaces no method is one of theirs: the override chains need no walk.
  if (multiImplInterfaceInfo.getAllMultiImplInterfaces().empty() ||
      !multiImplInterfaceInfo.isMultiImplInterfaceMethod(function)) {
    return {};
  }
  ZorvType key = global_annotation::getParentGenericStructTypeOfMethod(function);
  if (key == Types::NONE()) key = receiverType;
  if (key.getKind() == ZorvType::Kind::GENERIC_PARAMETER && global_annotation::hasStructSymbol(function)) {
    const auto* owner = global_annotation::getStructSymbol(function);
    if (owner != nullptr && *owner) {
      for (const ZorvType& constraint : genericParameterConstraintTypes(key, globalSymbolFinder)) {
        if (constraint.getKind() == ZorvType::Kind::STRUCT && constraint.getStructSymbol() == *owner) {
          key = constraint;
          break;
        }
      }
    }
  }
  if (key == Types::NONE() || !key.hasGenericArgs()) return {};
  return MultipleImplInterfaceStatement{function, key};
}

std::string IdGenerator::getOwnRecordedName(FunctionDeclaration* function, const ZorvType& receiverType) const {
  if (auto key = getMultiImplKey(function, receiverType)) {
    auto found = multiImplNameCache.find(*key);
    return found != multiImplNameCache.end() ? found->second : std::string();
  }
  const std::string* found = recorded(declarationNameCache, function);
  return found != nullptr ? *found : std::string();
}

std::string IdGenerator::recordMethodName(FunctionDeclaration* function, const ZorvType& receiverType,
                                          const std::string& name) {
  if (auto key = getMultiImplKey(function, receiverType)) return multiImplNameCache.emplace(*key, name).first->second;
  // An override cycle may have recorded the function while its name was decided.
  if (const std::string* found = recorded(declarationNameCache, function)) return *found;
  return record(declarationNameCache, function, name);
}

std::string IdGenerator::getMethodAbiName(FunctionDeclaration* function, const ZorvType& receiverType) {
  std::string recorded = getOwnRecordedName(function, receiverType);
  if (!recorded.empty()) return recorded;
  return recordMethodName(function, receiverType, computeMethodAbiName(function, receiverType));
}

std::string IdGenerator::computeMethodAbiName(FunctionDeclaration* function, const ZorvType& receiverType) {
  const std::string& source = sourceName(function);
  auto decide = [&]() -> std::string {
    if (astutils::declarations::isDefaultToString(function)) return source;
    const auto key = getMultiImplKey(function, receiverType);
    std::string inherited = tryGetParentOverrideNameAbi(function, key ? key->receiverType : receiverType);
    if (!inherited.empty()) return inherited;
    if (global_annotation::isOverloadManglingRequired(function)) {
      return genUniqNameBased(astutils::mangling::getMangledFunctionName(function), function);
    }
    if (isFakeName(source)) return getUniqIdName();
    if (astutils::declarations::shouldApplyMangling(function)) return _getMangledFileScopedSymbolName(function, source);
    if (astutils::declarations::isCompiledAsGlobalObject(function, nodeModifiersManager)) return getUniqIdName();
    if (nodeModifiersManager.fromNode(function).modifiers.test(parser::Modifiers::OVERWRITE)) {
      return genUniqNameBased(source, function);
    }
    // Methods and module members are properties; a function declared in a
    // function's body is bound in its scope.
    if (astutils::declarations::ifStructMethod(static_cast<const FunctionDeclaration*>(function)) ||
        astutils::declarations::ifParentScopeIsModule(function)) {
      return source;
    }
    return hostSafeName(source);
  };
  std::string name = decide();
  reserve(name);
  return name;
}

std::string IdGenerator::tryGetParentOverrideNameAbi(FunctionDeclaration* function, const ZorvType& receiverType) {
  const std::vector<FunctionDeclaration*> parents = overriddenMethods(function);
  if (parents.empty()) return {};
  std::string name;
  for (FunctionDeclaration* parent : parents) {
    name = getOnlyCachedNodeName(parent, receiverType);
    if (!name.empty()) break;
  }
  if (name.empty()) {
    // None is named yet: decide upwards. A method met again while its own name
    // is being decided (an override cycle) is passed over.
    methodsBeingNamed.insert(function);
    common::Guard done([this, function] { methodsBeingNamed.erase(function); });
    for (FunctionDeclaration* parent : parents) {
      if (methodsBeingNamed.contains(parent)) continue;
      name = getMethodAbiName(parent, receiverType);
      if (!name.empty()) break;
    }
  }
  if (name.empty()) return name;
  for (FunctionDeclaration* parent : parents) recordMethodName(parent, receiverType, name);
  return name;
}

std::string IdGenerator::getOnlyCachedNodeName(FunctionDeclaration* function, const ZorvType& receiverType) const {
  std::string name = getOwnRecordedName(function, receiverType);
  return name.empty() ? tryGetCachedOnlyParentOverrideNameAbi(function, receiverType) : name;
}

std::string IdGenerator::tryGetCachedOnlyParentOverrideNameAbi(FunctionDeclaration* function,
                                                               const ZorvType& receiverType) const {
  // Depth first through the overridden methods, each before the methods above
  // it, in recorded order. Nothing is recorded during the search, so a method
  // reached a second time answers as it did the first time and is skipped:
  // shared ancestors are searched once and a cycle ends.
  std::vector<FunctionDeclaration*> pending;
  std::unordered_set<const FunctionDeclaration*> visited{function};
  auto pushParents = [&pending](const FunctionDeclaration* method) {
    const std::vector<FunctionDeclaration*> parents = overriddenMethods(method);
    pending.insert(pending.end(), parents.rbegin(), parents.rend());
  };
  pushParents(function);
  while (!pending.empty()) {
    FunctionDeclaration* method = pending.back();
    pending.pop_back();
    if (!visited.insert(method).second) continue;
    std::string name = getOwnRecordedName(method, receiverType);
    if (!name.empty()) return name;
    pushParents(method);
  }
  return {};
}

}  // namespace zorv::compiler
