#include "compiler/codegen/IdGenerator.h"

#include <functional>

#include "common/TypeNames.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsMangling.h"
#include "compiler/services/GlobalAnnotations.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

bool IdGenerator::MultipleImplInterfaceStatement::operator==(const MultipleImplInterfaceStatement& other) const {
  return method == other.method && receiverType == other.receiverType;
}

size_t IdGenerator::MultipleImplInterfaceStatementHash::operator()(const MultipleImplInterfaceStatement& key) const {
  unsigned int seed = 31;
  common::hashCombine(&seed, static_cast<unsigned int>(std::hash<parser::FunctionDeclaration*>{}(key.method)));
  common::hashCombine(&seed, key.receiverType.hashCode());
  return seed;
}

IdGenerator::IdGenerator(const GlobalSymbolFinder& globalSymbolFinder, const NodeModifiersManager& nodeModifiersManager,
                         const MultiImplInterfaceInfo& multiImplInterfaceInfo,
                         std::unordered_set<std::string>* reservedNames,
                         std::unordered_set<std::string>* fileScopeNames)
    : globalSymbolFinder(globalSymbolFinder),
      nodeModifiersManager(nodeModifiersManager),
      multiImplInterfaceInfo(multiImplInterfaceInfo),
      reservedNames(reservedNames),
      fileScopeNames(fileScopeNames) {
  const auto& words = parser::nodeutils::getJavaScriptReservedWord();
  reservedNames->insert(words.begin(), words.end());
}

IdGenerator::~IdGenerator() = default;

void IdGenerator::reserveForDeclarations(size_t count) {
  declarationNameCache.reserve(count);
  // Most declarations of a large output are locals under short generated names.
  reservedNames->reserve(reservedNames->size() + count);
  fileScopeNames->reserve(fileScopeNames->size() + count);
}

const std::string& IdGenerator::record(common::PointerMap<parser::Node, const std::string*>& cache,
                                       const parser::Node* node, std::string text) {
  const std::string& kept = cachedTexts.emplace_back(std::move(text));
  cache.emplace(node, &kept);
  return kept;
}

std::string IdGenerator::getUniqIdName() {
  std::string name = shortNameGenerator.getNextString();
  while (!reservedNames->insert(name).second) name = shortNameGenerator.getNextString();
  fileScopeNames->insert(name);
  return name;
}

std::string IdGenerator::getTmpVarName() { return getUniqIdName(); }

std::string IdGenerator::genUniqNameBased(const std::string& name, parser::Node* node) {
  std::string result = name;
  while (reservedNames->contains(result)) result += '$';
  if (astutils::declarations::ifParentScopeIsFile(node)) fileScopeNames->insert(result);
  reservedNames->insert(result);
  return result;
}

std::string IdGenerator::getMangledOverloadedSymbolName(parser::FunctionDeclaration* function) {
  return genUniqNameBased(astutils::mangling::getMangledFunctionName(function), function);
}

template <class Decl>
std::string IdGenerator::_getMangledFileScopedSymbolName(Decl* declaration, const std::string& name) {
  if (const std::string* found = recorded(fileScopedNameCache, declaration)) return *found;
  std::string result = name;
  while (fileScopeNames->contains(result)) result.insert(result.begin(), '$');
  record(fileScopedNameCache, declaration, result);
  fileScopeNames->insert(result);
  reservedNames->insert(result);
  return result;
}

template std::string IdGenerator::_getMangledFileScopedSymbolName(parser::ExternalDeclarator*, const std::string&);
template std::string IdGenerator::_getMangledFileScopedSymbolName(parser::FunctionDeclaration*, const std::string&);
template std::string IdGenerator::_getMangledFileScopedSymbolName(parser::ClassDeclaration*, const std::string&);

namespace {

template <class Decl>
std::string ownName(const Decl* declaration) {
  return declaration->id ? declaration->id->name : std::string();
}

}  // namespace

std::string IdGenerator::getMangledFileScopedSymbolName(parser::ExternalDeclarator* declarator) {
  return _getMangledFileScopedSymbolName(declarator, ownName(declarator));
}

std::string IdGenerator::getMangledFileScopedSymbolName(parser::FunctionDeclaration* function) {
  return _getMangledFileScopedSymbolName(function, ownName(function));
}

std::string IdGenerator::getMangledFileScopedSymbolName(parser::ClassDeclaration* declaration) {
  return _getMangledFileScopedSymbolName(declaration, ownName(declaration));
}

std::string IdGenerator::getCachedHasOwnPropertyName() {
  if (hasOwnPropertyName.empty()) hasOwnPropertyName = getUniqIdName();
  return hasOwnPropertyName;
}

std::string IdGenerator::getFromExternalConvertFuncName(const ZorvType& type,
                                                        std::unordered_map<ZorvType, std::string>& cache) {
  if (auto found = cache.find(type); found != cache.end()) return found->second;
  std::string name = getUniqIdName();
  cache.emplace(type, name);
  return name;
}

std::string IdGenerator::getAbiName(global_annotation::NameType nameType) {
  std::string& name = nameTypeNames[nameType];
  if (name.empty()) name = getUniqIdName();
  return name;
}

bool IdGenerator::isFakeName(const std::string& name) { return name.empty() || name.front() == '<'; }

void IdGenerator::addHostName(const std::string& name) {
  hostNames.insert(name);
  reservedNames->insert(name);
  fileScopeNames->insert(name);
}

std::string IdGenerator::hostSafeName(const std::string& name) {
  if (!hostNames.contains(name)) return name;
  if (auto found = hostNameSubstitutes.find(name); found != hostNameSubstitutes.end()) return found->second;
  // One name for all declarations named so: they keep the scoping they have in
  // the source. It is free in every scope, since no source name or name made so
  // far is taken.
  std::string result = "$" + name;
  while (reservedNames->contains(result) || fileScopeNames->contains(result)) result.insert(result.begin(), '$');
  reservedNames->insert(result);
  fileScopeNames->insert(result);
  return hostNameSubstitutes.emplace(name, std::move(result)).first->second;
}

}  // namespace zorv::compiler
