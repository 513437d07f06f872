// Names of functions and methods: overriding methods take the name of the
// methods they override, overloaded functions get mangled names, and a method
// of an interface that one class implements several times is named per
// instantiation of that interface.

#include <algorithm>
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

// The declaration of an overridden method's symbol, or null when it is none.
FunctionDeclaration* overriddenMethod(const global_annotation::SymbolPtr& symbol) {
  return dyn_cast<FunctionDeclaration>(nodeOf(symbol.get()));
}

// The methods reached by a search, each tested once. Override chains are short: a few
// are compared in a list, and a set takes over past them.
class VisitedMethods {
 public:
  // Whether the method was not reached before; it is reached afterwards.
  bool insert(const FunctionDeclaration* method) {
    if (!many.empty()) return many.insert(method).second;
    if (std::find(few.begin(), few.end(), method) != few.end()) return false;
    if (few.size() < FEW) {
      few.push_back(method);
      return true;
    }
    many.insert(few.begin(), few.end());
    return many.insert(method).second;
  }

 private:
  static constexpr size_t FEW = 16;
  std::vector<const FunctionDeclaration*> few;
  std::unordered_set<const FunctionDeclaration*> many;
};

// The function's source name as the tree holds it, which outlives the generator.
const std::string& sourceName(const FunctionDeclaration* function) {
  static const std::string none;
  return function->id ? function->id->name.str() : none;
}

}  // namespace

const std::string& IdGenerator::getAbiName(FunctionDeclaration* function, const ZorvType& receiverType) {
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::NAME_METHOD, function, &receiverType);
  return getMethodAbiName(function, receiverType);
}

const std::string& IdGenerator::getAbiName(FunctionDeclaration* function) {
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::NAME_FUNCTION, function, nullptr);
  return getMethodAbiName(function, Types::NONE());
}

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

const std::string* IdGenerator::ownRecordedName(FunctionDeclaration* function, const ZorvType& receiverType) const {
  const std::string* found = nullptr;
  if (auto key = getMultiImplKey(function, receiverType)) {
    auto entry = multiImplNameCache.find(*key);
    if (entry != multiImplNameCache.end()) found = &entry->second;
  } else {
    found = recorded(declarationNameCache, function);
  }
  return found != nullptr && !found->empty() ? found : nullptr;
}

const std::string& IdGenerator::recordMethodName(FunctionDeclaration* function, const ZorvType& receiverType,
                                                 const std::string& name) {
  if (auto key = getMultiImplKey(function, receiverType)) return multiImplNameCache.emplace(*key, name).first->second;
  // An override cycle may have recorded the function while its name was decided.
  if (const std::string* found = recorded(declarationNameCache, function)) return *found;
  return record(declarationNameCache, function, name);
}

const std::string& IdGenerator::getMethodAbiName(FunctionDeclaration* function, const ZorvType& receiverType) {
  if (const std::string* found = ownRecordedName(function, receiverType)) return *found;
  return recordMethodName(function, receiverType, computeMethodAbiName(function, receiverType));
}

std::string IdGenerator::computeMethodAbiName(FunctionDeclaration* function, const ZorvType& receiverType) {
  const std::string& source = sourceName(function);
  auto decide = [&]() -> std::string {
    if (astutils::declarations::isDefaultToString(function)) return source;
    const auto key = getMultiImplKey(function, receiverType);
    if (const std::string* inherited = parentOverrideName(function, key ? key->receiverType : receiverType)) {
      return *inherited;
    }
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
  const std::string* name = parentOverrideName(function, receiverType);
  return name != nullptr ? *name : std::string();
}

const std::string* IdGenerator::parentOverrideName(FunctionDeclaration* function, const ZorvType& receiverType) {
  const auto& parents = global_annotation::getParentOverrideMethods(function);
  if (parents.empty()) return nullptr;
  const std::string* name = nullptr;
  for (const auto& symbol : parents) {
    FunctionDeclaration* parent = overriddenMethod(symbol);
    if (parent != nullptr && (name = onlyCachedNodeName(parent, receiverType)) != nullptr) break;
  }
  if (name == nullptr) {
    // None is named yet: decide upwards. A method met again while its own name
    // is being decided (an override cycle) is passed over.
    methodsBeingNamed.insert(function);
    common::Guard done([this, function] { methodsBeingNamed.erase(function); });
    for (const auto& symbol : parents) {
      FunctionDeclaration* parent = overriddenMethod(symbol);
      if (parent == nullptr || methodsBeingNamed.contains(parent)) continue;
      const std::string& decided = getMethodAbiName(parent, receiverType);
      if (!decided.empty()) {
        name = &decided;
        break;
      }
    }
  }
  if (name == nullptr) return nullptr;
  for (const auto& symbol : parents) {
    if (FunctionDeclaration* parent = overriddenMethod(symbol)) recordMethodName(parent, receiverType, *name);
  }
  return name;
}

std::string IdGenerator::getOnlyCachedNodeName(FunctionDeclaration* function, const ZorvType& receiverType) const {
  const std::string* name = onlyCachedNodeName(function, receiverType);
  return name != nullptr ? *name : std::string();
}

const std::string* IdGenerator::onlyCachedNodeName(FunctionDeclaration* function, const ZorvType& receiverType) const {
  const std::string* name = ownRecordedName(function, receiverType);
  return name != nullptr ? name : cachedParentOverrideName(function, receiverType);
}

std::string IdGenerator::tryGetCachedOnlyParentOverrideNameAbi(FunctionDeclaration* function,
                                                               const ZorvType& receiverType) const {
  const std::string* name = cachedParentOverrideName(function, receiverType);
  return name != nullptr ? *name : std::string();
}

const std::string* IdGenerator::cachedParentOverrideName(FunctionDeclaration* function,
                                                         const ZorvType& receiverType) const {
  // Depth first through the overridden methods, each before the methods above
  // it, in recorded order. Nothing is recorded during the search, so a method
  // reached a second time answers as it did the first time and is skipped:
  // shared ancestors are searched once and a cycle ends.
  const auto& direct = global_annotation::getParentOverrideMethods(function);
  if (direct.empty()) return nullptr;
  std::vector<FunctionDeclaration*> pending;
  VisitedMethods visited;
  visited.insert(function);
  auto pushParents = [&pending](const std::vector<global_annotation::SymbolPtr>& parents) {
    for (auto symbol = parents.rbegin(); symbol != parents.rend(); ++symbol) {
      if (FunctionDeclaration* method = overriddenMethod(*symbol)) pending.push_back(method);
    }
  };
  pushParents(direct);
  while (!pending.empty()) {
    FunctionDeclaration* method = pending.back();
    pending.pop_back();
    if (!visited.insert(method)) continue;
    if (const std::string* name = ownRecordedName(method, receiverType)) return name;
    pushParents(global_annotation::getParentOverrideMethods(method));
  }
  return nullptr;
}

}  // namespace zorv::compiler
