#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/DirectedGraph.h"
#include "common/Hash.h"
#include "common/PointerMap.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "compiler/validators/IStructInheritanceValidator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using parser::SourceLocation;
using symbol_table::Struct;
using symbol_table::Symbol;

SourceLocation locOf(const parser::Node* node) {
  return node != nullptr ? node->getLoc() : SourceLocation::FAKE_LOCATION;
}

bool isStructKind(const Symbol* symbol) {
  return symbol != nullptr && (symbol->kind == Symbol::Kind::CLASS || symbol->kind == Symbol::Kind::INTERFACE);
}

const char* kindWord(const Symbol* symbol) { return symbol->kind == Symbol::Kind::CLASS ? "Class" : "Interface"; }

// Every base reached through the base lists, with the types it is named under;
// both levels keep insertion order. Every class keeps the map of all its
// ancestors, so an entry is kept small: the index that finds entries is needed
// only while the map is filled, and a base is almost always named under one type.
class ReachMap {
 public:
  // Distinct types in first-seen order.
  class Types {
   public:
    void insert_back(const ZorvType& type) {
      if (count == 0) {
        first = type;
      } else if (first == type || std::find(rest.begin(), rest.end(), type) != rest.end()) {
        return;
      } else {
        rest.push_back(type);
      }
      ++count;
    }
    size_t size() const { return count; }
    const ZorvType& front() const { return first; }
    const ZorvType& operator[](size_t i) const { return i == 0 ? first : rest[i - 1]; }

   private:
    ZorvType first;
    std::vector<ZorvType> rest;
    size_t count = 0;
  };

  Types& at(Struct* base) {
    // A few entries are searched in place; the index is made once there are more.
    if (entries.size() < INDEXED_FROM) {
      for (auto& [reached, types] : entries) {
        if (reached == base) return types;
      }
      return entries.emplace_back(base, Types()).second;
    }
    if (index.size() != entries.size()) {
      for (size_t i = 0; i < entries.size(); ++i) index.try_emplace(entries[i].first, i);
    }
    auto [found, added] = index.try_emplace(base, entries.size());
    if (added) entries.emplace_back(base, Types());
    return entries[found->second].second;
  }
  // Adds the entries of a complete map of the only base reached so far, which it
  // does not reach itself. Then no entry can meet another, and a chain of classes
  // is copied without looking every base up.
  bool appendIfApart(const ReachMap& other, Struct* otherOwner) {
    if (!other.complete || other.reachesOwner || entries.size() != 1 || entries.front().first != otherOwner) {
      return false;
    }
    entries.insert(entries.end(), other.entries.begin(), other.entries.end());
    return true;
  }
  // The map of owner is complete: the index goes (at() would build it again).
  void finish(const Struct* owner) {
    std::unordered_map<Struct*, size_t>().swap(index);
    complete = true;
    reachesOwner =
        std::any_of(entries.begin(), entries.end(), [owner](const auto& entry) { return entry.first == owner; });
  }
  const std::vector<std::pair<Struct*, Types>>& all() const { return entries; }

 private:
  static constexpr size_t INDEXED_FROM = 8;

  std::vector<std::pair<Struct*, Types>> entries;
  std::unordered_map<Struct*, size_t> index;
  bool complete = false;
  bool reachesOwner = false;
};

// Types in first-seen order, each with the locations of the entries naming it.
class TypeLocations {
 public:
  std::vector<SourceLocation>& at(const ZorvType& type) {
    auto [found, added] = index.try_emplace(type, entries.size());
    if (added) entries.emplace_back(type, std::vector<SourceLocation>());
    return entries[found->second].second;
  }
  const std::vector<std::pair<ZorvType, std::vector<SourceLocation>>>& all() const { return entries; }

 private:
  std::vector<std::pair<ZorvType, std::vector<SourceLocation>>> entries;
  std::unordered_map<ZorvType, size_t, common::DefaultHash<ZorvType>> index;
};

class InheritanceValidatorImpl final : public IStructInheritanceValidator {
 public:
  InheritanceValidatorImpl(ErrorLog& errorLog, const NodeModifiersManager& modifiersManager,
                           const ITypeUtils& typeUtils)
      : errorLog(errorLog), modifiersManager(modifiersManager), typeUtils(typeUtils) {}

  void validateInheritance(parser::Structure* declaration) override;
  bool validateCyclicInheritance() override;
  bool validateCyclicStaticDependencies(DependencyGraph* dependencyGraph, bool knownAcyclic) override;

 private:
  void validateRepeatedInterfaces(Struct* symbol);
  void validateGenericReturnAmbiguity(const SourceLocation& location, const Struct* base, Symbol* function);

  ErrorLog& errorLog;
  const NodeModifiersManager& modifiersManager;
  const ITypeUtils& typeUtils;
  DirectedGraph<Struct*> inheritanceGraph;
  // The map of every struct whose repeated interfaces were checked, at its place in
  // reachMaps: a map stays in place while others are added.
  common::PointerMap<Struct, uint32_t> reachMapOf;
  std::deque<ReachMap> reachMaps;
};

void InheritanceValidatorImpl::validateInheritance(parser::Structure* declaration) {
  Symbol* declared = declaration->symbol.get();
  if (!isStructKind(declared)) return;
  Struct* symbol = declared->asStruct();
  if (declaration->inherits.empty() && symbol->bases.empty()) return;

  validateRepeatedInterfaces(symbol);
  const auto own = inheritanceGraph.addNodeIfNotExist(symbol);
  const bool isClass = symbol->kind == Symbol::Kind::CLASS;
  Struct* baseClass = isClass && symbol->hasBaseClass && !symbol->bases.empty() ? symbol->bases.front() : nullptr;
  bool baseClassListed = false;
  std::vector<SourceLocation> classEntries;
  TypeLocations interfaceEntries;
  parser::Node* declarationNode = declaration->node();

  for (const auto& entry : declaration->inherits) {
    if (!entry) continue;
    const auto base = global_annotation::getSymbolOfDecl(entry.get());
    if (!isStructKind(base.get())) continue;
    const ZorvType& type = global_annotation::getExistingZorvType(entry.get());
    if (base->kind == Symbol::Kind::INTERFACE && type.getKind() == ZorvType::Kind::STRUCT) {
      interfaceEntries.at(type).push_back(entry->getLoc());
    }
    if (base->asStruct() == baseClass) baseClassListed = true;

    parser::Node* baseNode = tree_steps::nodeOf(base.get());
    if (baseNode == declarationNode) {
      errorLog.error(ErrorCode::InheritsItself, {entry->getLoc()},
                     {{"Class_or_Interface", kindWord(symbol)}, {"className", base->fqn}});
      continue;
    }
    if (modifiersManager.fromNode(baseNode).modifiers.test(parser::Modifiers::FINAL)) {
      auto* baseDeclaration = parser::dyn_cast<parser::Declaration>(baseNode);
      errorLog.error(ErrorCode::FinalBaseClass,
                     {entry->getLoc(), baseDeclaration != nullptr ? parser::nodeutils::getLocationWithModifier(
                                                                        baseDeclaration, parser::Modifiers::FINAL)
                                                                  : locOf(baseNode)},
                     {{"className", base->fqn}});
      continue;
    }
    const bool baseIsClass = base->kind == Symbol::Kind::CLASS;
    if (isClass) {
      if (!baseIsClass || classEntries.empty()) {
        inheritanceGraph.addEdge(inheritanceGraph.addNodeIfNotExist(base->asStruct()), own);
      }
      if (baseIsClass) classEntries.push_back(entry->getLoc());
    } else if (!baseIsClass) {
      inheritanceGraph.addEdge(inheritanceGraph.addNodeIfNotExist(base->asStruct()), own);
    } else {
      errorLog.error(ErrorCode::InterfaceFromNonInterface, {entry->getLoc(), locOf(baseNode)},
                     {{"interfaceName", symbol->fqn}, {"nonInterfaceName", base->fqn}});
    }
  }

  if (classEntries.size() >= 2) errorLog.error(ErrorCode::MoreThanOneBaseClass, classEntries);
  for (const auto& [type, locations] : interfaceEntries.all()) {
    if (locations.size() < 2) continue;
    std::vector<SourceLocation> all = locations;
    all.push_back(locOf(tree_steps::nodeOf(type.getStructSymbol().get())));
    errorLog.error(
        ErrorCode::RepeatedBase, all,
        {{"Class_or_Interface", kindWord(symbol)}, {"interfaceName", symbol->fqn}, {"inheritFQN", type.toString()}});
  }
  if (baseClass != nullptr && !baseClassListed) {
    inheritanceGraph.addEdge(inheritanceGraph.addNodeIfNotExist(baseClass), own);
  }
}

bool InheritanceValidatorImpl::validateCyclicInheritance() {
  if (!inheritanceGraph.hasCycle()) return true;
  for (const auto& component : inheritanceGraph.getStronglyConnectedComponents()) {
    if (component.empty()) continue;
    const auto first = *component.begin();
    // A single node is a cycle only through an edge to itself.
    if (component.size() == 1 && !inheritanceGraph.hasEdge(first, first)) continue;
    std::vector<DirectedGraphBase::NodeId> ids(component.begin(), component.end());
    std::sort(ids.begin(), ids.end());
    std::unordered_set<Struct*> members;
    for (const auto id : ids) members.insert(inheritanceGraph.getNodeValue(id));
    std::vector<SourceLocation> locations;
    for (const auto id : ids) {
      for (const auto& entry : astutils::symbols::getInheritNodesBlock(inheritanceGraph.getNodeValue(id))) {
        if (!entry) continue;
        const auto base = global_annotation::getSymbolOfDecl(entry.get());
        if (isStructKind(base.get()) && members.contains(base->asStruct())) locations.push_back(entry->getLoc());
      }
    }
    errorLog.error(ErrorCode::CyclicInheritance, locations);
  }
  return false;
}

// Each base-to-derived pair of module classes adds an edge, in a fixed order; the
// first edge that closes a cycle is reported and the edges after it stay out. A cycle
// check after every edge would cost the square of the classes, so all edges go in at
// once, and only when that closes a cycle is the first such edge found by bisection.
bool InheritanceValidatorImpl::validateCyclicStaticDependencies(DependencyGraph* dependencyGraph, bool knownAcyclic) {
  using NodeId = DirectedGraphBase::NodeId;
  struct Pair {
    NodeId from;
    NodeId to;
    Struct* derived;
    bool added;  // the edge was not in the graph before
  };
  std::vector<Pair> pairs;
  for (const auto parentId : inheritanceGraph.nodesIdList()) {
    Struct* base = inheritanceGraph.getNodeValue(parentId);
    if (base == nullptr || base->kind == Symbol::Kind::INTERFACE || !astutils::declarations::ifInModuleFile(base)) {
      continue;
    }
    const auto from = dependencyGraph->getNodeId(base);
    const auto& childSet = inheritanceGraph.childNodes(parentId);
    std::vector<DirectedGraphBase::NodeId> children(childSet.begin(), childSet.end());
    std::sort(children.begin(), children.end());
    for (const auto childId : children) {
      Struct* derived = inheritanceGraph.getNodeValue(childId);
      if (derived == nullptr || !astutils::declarations::ifInModuleFile(derived)) continue;
      const auto to = dependencyGraph->getNodeId(derived);
      // A class whose declaration visit stopped early has no node; its pair adds nothing.
      if (from == DependencyGraph::NO_NODE || to == DependencyGraph::NO_NODE) continue;
      pairs.push_back({from, to, derived, false});
    }
  }
  if (pairs.empty()) return true;

  const auto report = [&](const Pair& pair) {
    errorLog.error(ErrorCode::CyclicDependency, {locOf(tree_steps::nodeOf(pair.derived))},
                   {{"fqn", pair.derived->fqn}});
    return false;
  };
  // A graph with a cycle already fails at its first edge.
  if (!knownAcyclic && dependencyGraph->hasCycle()) {
    dependencyGraph->addEdge(pairs.front().from, pairs.front().to);
    return report(pairs.front());
  }
  for (Pair& pair : pairs) {
    pair.added = !dependencyGraph->hasEdge(pair.from, pair.to);
    if (pair.added) dependencyGraph->addEdge(pair.from, pair.to);
  }
  if (!dependencyGraph->hasCycle()) return true;

  // The graph holds the edges of pairs[0, present); a cycle appears at some prefix
  // [0, k], the smallest such k is wanted (whole list: a cycle).
  size_t present = pairs.size();
  const auto keepPrefix = [&](size_t count) {
    for (; present < count; ++present) {
      if (pairs[present].added) dependencyGraph->addEdge(pairs[present].from, pairs[present].to);
    }
    for (; present > count; --present) {
      if (pairs[present - 1].added) dependencyGraph->delEdge(pairs[present - 1].from, pairs[present - 1].to);
    }
  };
  size_t low = 0, high = pairs.size() - 1;  // the first closing edge lies in [low, high]
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    keepPrefix(middle + 1);
    if (dependencyGraph->hasCycle()) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  keepPrefix(low + 1);
  return report(pairs[low]);
}

void InheritanceValidatorImpl::validateRepeatedInterfaces(Struct* symbol) {
  if (reachMapOf.find(symbol) != nullptr) return;
  reachMapOf.emplace(symbol, static_cast<uint32_t>(reachMaps.size()));
  // An entry stays in place while the recursion below adds others.
  ReachMap& reach = reachMaps.emplace_back();
  for (const auto& entry : astutils::symbols::getInheritNodesBlock(symbol)) {
    if (!entry) continue;
    const auto base = global_annotation::getSymbolOfDecl(entry.get());
    if (!isStructKind(base.get())) continue;
    const ZorvType& type = global_annotation::getExistingZorvType(entry.get());
    if (type.getKind() == ZorvType::Kind::NONE || type.getKind() == ZorvType::Kind::ERROR || type.isGeneric()) {
      continue;
    }
    Struct* reached = base->asStruct();
    reach.at(reached).insert_back(type);
    validateRepeatedInterfaces(reached);
    if (reached == symbol) continue;
    // Another map than the own one: inserting into the own map leaves it untouched.
    const ReachMap& inherited = reachMaps[*reachMapOf.find(reached)];
    if (reach.appendIfApart(inherited, reached)) continue;
    for (const auto& [further, types] : inherited.all()) {
      auto& target = reach.at(further);
      for (size_t i = 0; i < types.size(); ++i) target.insert_back(types[i]);
    }
  }
  reach.finish(symbol);

  const SourceLocation& location = locOf(tree_steps::nodeOf(symbol));
  for (const auto& [reached, types] : reach.all()) {
    if (types.size() < 2) continue;
    const auto& structSymbol = types.front().getStructSymbol();
    if (structSymbol) {
      for (const auto& member :
           structSymbol->iterateOverMembers(symbol_table::MemberedSymbol::IterateOverloadOpt::ALL_FUNCS)) {
        if (member && parser::isa<parser::FunctionDeclaration>(tree_steps::nodeOf(member.get()))) {
          validateGenericReturnAmbiguity(location, structSymbol.get(), member.get());
        }
      }
    }
    if (symbol->kind == Symbol::Kind::INTERFACE) errorLog.error(ErrorCode::InterfaceImplementedTwice, {location});
    for (size_t i = 0; i < types.size(); ++i) {
      if (typeUtils.containsGenericParam(types[i])) errorLog.error(ErrorCode::GenericParamInheritance, {location});
    }
  }
}

void InheritanceValidatorImpl::validateGenericReturnAmbiguity(const SourceLocation& location, const Struct* base,
                                                              Symbol* function) {
  const ZorvType type = TypeCreator::createFromSymbol(function);
  if (type.getKind() != ZorvType::Kind::CALLABLE) return;
  GenericParamSet left = typeUtils.collectGenericParams(type.getReturnType());
  if (left.empty()) return;
  const auto params = type.getParamTypes(-1);
  if (params) {
    for (const ZorvType& param : *params) {
      for (const ZorvType& used : typeUtils.collectGenericParams(param)) left.erase(used);
    }
  }
  if (!left.empty()) {
    errorLog.error(ErrorCode::GenericReturnAmbiguity, {location},
                   {{"interface", base->fqn}, {"methodFqn", function->fqn}});
  }
}

}  // namespace

std::unique_ptr<IStructInheritanceValidator> IStructInheritanceValidator::create(ErrorLog& errorLog,
                                                                                 const NodeModifiersManager& modifiers,
                                                                                 const ITypeUtils& typeUtils) {
  return std::make_unique<InheritanceValidatorImpl>(errorLog, modifiers, typeUtils);
}

}  // namespace zorv::compiler
