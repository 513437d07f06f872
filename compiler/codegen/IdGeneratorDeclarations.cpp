// Names of classes, constructors, externals, variables, parameters and modules.

#include <algorithm>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "compiler/codegen/IdGenerator.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace zorv::parser;
using tree_steps::nodeOf;

namespace {

template <class Decl>
std::string sourceName(const Decl* declaration) {
  return declaration->id ? declaration->id->name : std::string();
}

// The declaration's source name as the tree holds it, which outlives the generator.
template <class Decl>
const std::string& sourceText(const Decl* declaration) {
  static const std::string none;
  return declaration->id ? declaration->id->name.str() : none;
}

bool isStaticConstructor(const ConstructorDeclaration* constructor, const NodeModifiersManager& modifiers) {
  return modifiers.fromNode(constructor).modifiers.test(Modifiers::STATIC);
}

// Compared as a view: the lengths first, without a call for most names.
bool isFakeOrArguments(const std::string& name) {
  return IdGenerator::isFakeName(name) || std::string_view(name) == std::string_view("arguments");
}

// The declarator whose output name this one shares; null when none is recorded or
// the recorded declaration is no variable declarator.
VariableDeclarator* sameNameDeclarator(const VariableDeclarator* declarator) {
  // Read in place, without taking a reference to the symbol: the record outlives the call.
  const auto* record = declarator->getAnnotation<global_annotation::DeclarationInfo>();
  return record != nullptr ? dyn_cast<VariableDeclarator>(nodeOf(record->sameNameSymbol.get())) : nullptr;
}

}  // namespace

const std::string& IdGenerator::getAbiName(ClassDeclaration* declaration) {
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::NAME_CLASS, declaration, nullptr);
  if (const std::string* found = recorded(declarationNameCache, declaration)) return *found;
  // Both texts outlive the record: the tree's source name, or the file-scoped name's record.
  const std::string& source = sourceText(declaration);
  return recordLasting(declarationNameCache, declaration,
                       astutils::declarations::shouldApplyMangling(declaration)
                           ? _getMangledFileScopedSymbolName(declaration, source)
                           : source);
}

const std::string& IdGenerator::getAbiName(ConstructorDeclaration* constructor) {
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::NAME_CONSTRUCTOR, constructor, nullptr);
  if (!isStaticConstructor(constructor, nodeModifiersManager)) {
    ClassDeclaration* owner = std::get<0>(astutils::node_symbols::getParentClassNodeAndSymbol(constructor));
    if (owner != nullptr) return getAbiName(owner);
  }
  if (const std::string* found = recorded(declarationNameCache, constructor)) return *found;
  std::string name = getUniqIdName();
  return record(declarationNameCache, constructor, std::move(name));
}

const std::string& IdGenerator::getAbiName(ExternalDeclarator* declarator) {
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::NAME_EXTERNAL, declarator, nullptr);
  if (const std::string* found = recorded(declarationNameCache, declarator)) return *found;
  const std::string& source = sourceText(declarator);
  return recordLasting(declarationNameCache, declarator,
                       declarator->init && astutils::declarations::shouldApplyMangling(declarator)
                           ? _getMangledFileScopedSymbolName(declarator, source)
                           : source);
}

std::string IdGenerator::decideVariableName(VariableDeclarator* declarator) {
  const std::string name = sourceName(declarator);
  if (isFakeOrArguments(name) || astutils::declarations::isCompiledAsGlobalObject(declarator, nodeModifiersManager)) {
    return getUniqIdName();
  }
  // An instance field is a property; every other variable is bound in a scope.
  return astutils::declarations::ifClassField(declarator) ? name : hostSafeName(name);
}

const std::string& IdGenerator::ownVariableName(VariableDeclarator* declarator) {
  // The source name or its host-safe stand-in is kept as it lives, without a copy.
  const std::string& name = sourceText(declarator);
  if (isFakeOrArguments(name)) return cachedTexts.add(takeShortName());
  // Whether it is a field is found once: only a field lives in the global namespace.
  const bool field = astutils::declarations::ifClassField(declarator);
  // A field is compiled as a global object when it is static, which is only ever
  // written: asked of the statement's wrappers without making its whole set.
  if (field && nodeModifiersManager.hasAnyModifier(declarator, {Modifiers::STATIC})) {
    return cachedTexts.add(takeShortName());
  }
  // An instance field is a property; every other variable is bound in a scope.
  return field ? name : hostSafeName(name);
}

const std::string& IdGenerator::getAbiName(VariableDeclarator* declarator) {
  // Follows the chain of shared names to the first declarator that is named
  // already or shares no other's name; every declarator of the chain gets its
  // name. A chain that comes back to itself ends where it closes.
  // A generator that decides no names records none: a kept name is found again at
  // each use, so that the thread's cache does not grow with every name it writes.
  if (requests != nullptr) [[unlikely]] {
    if (const std::string* kept = requests->decider->keptSourceName(declarator)) return *kept;
    return deferred(NameRequest::Kind::NAME_VARIABLE, declarator, nullptr);
  }
  // One probe finds the record or makes the declarator's entry, empty until named; an
  // empty entry reads as no record.
  const std::string*& entry = declarationNameCache.emplace(declarator, nullptr);
  if (entry != nullptr) return *entry;
  VariableDeclarator* const shared = sameNameDeclarator(declarator);
  // Most declarators share no other's name: named by their own rule, without a chain.
  // Naming one adds nothing to the cache, so the entry is still in place.
  if (shared == nullptr) {
    const std::string& own = ownVariableName(declarator);
    entry = &own;
    return own;
  }
  std::vector<VariableDeclarator*> chain;
  // A short chain is searched for a repeat; a long one keeps a set.
  constexpr size_t SHORT_CHAIN = 16;
  std::unordered_set<VariableDeclarator*> seen;
  const auto visited = [&](VariableDeclarator* current) {
    if (chain.size() < SHORT_CHAIN) return std::find(chain.begin(), chain.end(), current) != chain.end();
    if (seen.empty()) seen.insert(chain.begin(), chain.end());
    return !seen.insert(current).second;
  };
  std::string name;
  chain.push_back(declarator);
  for (VariableDeclarator* current = shared;;) {
    if (const std::string* found = recorded(declarationNameCache, current)) {
      name = *found;
      break;
    }
    if (visited(current)) {
      name = decideVariableName(current);
      break;
    }
    chain.push_back(current);
    VariableDeclarator* next = sameNameDeclarator(current);
    if (next == nullptr) {
      name = decideVariableName(current);
      break;
    }
    current = next;
  }
  // Every member of the chain shares the one text; the declarator's entry, made above,
  // is filled.
  const std::string& text = cachedTexts.add(std::move(name));
  declarationNameCache.put(declarator, &text);
  for (VariableDeclarator* member : chain) declarationNameCache.emplace(member, &text);
  return text;
}

// As ownVariableName decides, for a declarator that shares no other's name.
const std::string* IdGenerator::keptSourceName(VariableDeclarator* declarator) const {
  if (sameNameDeclarator(declarator) != nullptr) return nullptr;
  const std::string& name = sourceText(declarator);
  if (isFakeOrArguments(name)) return nullptr;
  if (astutils::declarations::ifClassField(declarator)) {
    return nodeModifiersManager.hasAnyModifier(declarator, {Modifiers::STATIC}) ? nullptr : &name;
  }
  return mayBeHostName(name) && hostNames.contains(name) ? nullptr : &name;
}

// As nameParameter decides.
const std::string* IdGenerator::keptSourceName(FormalParameter* parameter) const {
  const std::string& name = sourceText(parameter);
  if (isFakeOrArguments(name)) return nullptr;
  return mayBeHostName(name) && hostNames.contains(name) ? nullptr : &name;
}

const std::string& IdGenerator::nameParameter(FormalParameter* parameter) {
  // Recorded by no generator that decides no names, as getAbiName(VariableDeclarator*).
  if (requests != nullptr) [[unlikely]] {
    if (const std::string* kept = requests->decider->keptSourceName(parameter)) return *kept;
    return deferred(NameRequest::Kind::NAME_PARAMETER, parameter, nullptr);
  }
  const std::string& name = sourceText(parameter);
  if (isFakeOrArguments(name)) return recordShortName(declarationNameCache, parameter);
  return recordLasting(declarationNameCache, parameter, hostSafeName(name));
}

const std::string& IdGenerator::getAbiName(FunctionExpression* function) {
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::NAME_FUNCTION_EXPRESSION, function, nullptr);
  if (const std::string* found = recorded(declarationNameCache, function)) return *found;
  std::string name = hostSafeName(sourceName(function));
  return record(declarationNameCache, function, std::move(name));
}

const std::string& IdGenerator::getAbiName(ModuleDeclaration* module) {
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::NAME_MODULE, module, nullptr);
  // A module declared in several places is one object of the output: its
  // declarations share the name recorded for its main declaration.
  const ModuleDeclaration* main = annotation::getMainModuleNode(module);
  const Node* key = main != nullptr ? main : module;
  if (const std::string* found = recorded(declarationNameCache, key)) return *found;
  std::string name = sourceName(module);
  const std::string fqn = module->symbol ? module->symbol->fqn : name;
  if (!nodeutils::isMemberedId(fqn) && isTakenAtFileScope(name)) name = getUniqIdName();
  return record(declarationNameCache, key, std::move(name));
}

bool IdGenerator::shouldApplyFullyRandomizedMangling(FunctionDeclaration* function) const {
  return astutils::declarations::isCompiledAsGlobalObject(function, nodeModifiersManager);
}

bool IdGenerator::shouldApplyFullyRandomizedMangling(const ConstructorDeclaration* constructor) const {
  return isStaticConstructor(constructor, nodeModifiersManager);
}

bool IdGenerator::shouldApplyFullyRandomizedMangling(const FormalParameter* parameter) const {
  return isFakeOrArguments(sourceName(parameter));
}

bool IdGenerator::shouldApplyFullyRandomizedMangling(VariableDeclarator* declarator) const {
  return isFakeOrArguments(sourceName(declarator)) ||
         astutils::declarations::isCompiledAsGlobalObject(declarator, nodeModifiersManager);
}

bool IdGenerator::shouldApplyFullyRandomizedMangling(Node* node) const {
  if (node == nullptr) return false;
  switch (node->kindId) {
    case FormalParameter::ID:
      return shouldApplyFullyRandomizedMangling(static_cast<const FormalParameter*>(node));
    case ConstructorDeclaration::ID:
      return shouldApplyFullyRandomizedMangling(static_cast<const ConstructorDeclaration*>(node));
    case FunctionDeclaration::ID:
      return shouldApplyFullyRandomizedMangling(static_cast<FunctionDeclaration*>(node));
    case VariableDeclarator::ID:
      return shouldApplyFullyRandomizedMangling(static_cast<VariableDeclarator*>(node));
    default:
      return false;
  }
}

}  // namespace zorv::compiler
