// The generic-type service: simple queries, walks over one type, the maps of
// generic arguments (of a type, of an inheritance, from an ancestor down to a
// descendant), substitution and instantiation. The maps are cached for the
// whole compilation.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/Guard.h"
#include "common/OnVisitRes.h"
#include "common/TypeNames.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GenericParamConstraints.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/types/SingleTypeVisitor.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using Kind = ZorvType::Kind;
using parser::VarianceKind;
using symbol_table::Struct;
namespace records = global_annotation;

// ---- Walks over the components of one type ----

// Whether some component is a generic parameter; stops descending once it is.
class GenericParamFinder : private SingleTypeVisitor {
 public:
  bool findIn(const ZorvType& type) {
    visitTypesChildren(type);
    return found;
  }

 private:
  void visitType(const ZorvType& type) override {
    if (type.getKind() == Kind::GENERIC_PARAMETER) {
      found = true;
    } else if (!found) {
      visitTypesChildren(type);
    }
  }

  bool found = false;
};

class GenericParamCollector : private SingleTypeVisitor {
 public:
  GenericParamSet collect(const ZorvType& type) {
    visitType(type);
    return std::move(params);
  }

 private:
  void visitType(const ZorvType& type) override {
    if (type.getKind() == Kind::GENERIC_PARAMETER) {
      params.insert_back(type);
    } else {
      visitTypesChildren(type);
    }
  }

  GenericParamSet params;
};

// The first variance met depth first: a class type's own argument variances
// before its argument types, an array's variance before its element.
class VarianceCalculator : public SingleTypeVisitor {
 public:
  void visitType(const ZorvType& type) override {
    if (variance != VarianceKind::NONE) return;
    if (type.getKind() == Kind::STRUCT && type.getGenericArgs()) {
      for (const GenericArgType& arg : *type.getGenericArgs()) {
        if (arg.variance != VarianceKind::NONE) {
          variance = arg.variance;
          return;
        }
      }
    }
    if (type.getKind() == Kind::ARRAY) {
      variance = type.getArrayVariance();
      if (variance != VarianceKind::NONE) return;
    }
    visitTypesChildren(type);
  }

  VarianceKind variance = VarianceKind::NONE;
};

// ---- The service ----

using StructPair = std::pair<const Struct*, const Struct*>;

struct StructPairHash {
  std::size_t operator()(const StructPair& pair) const noexcept {
    unsigned int seed = 31;
    common::hashCombine(&seed, static_cast<unsigned int>(std::hash<const Struct*>{}(pair.first)));
    common::hashCombine(&seed, static_cast<unsigned int>(std::hash<const Struct*>{}(pair.second)));
    return seed;
  }
};

std::shared_ptr<const GenericArgsMap> emptyMap() { return std::make_shared<const GenericArgsMap>(); }

// The written constraints of a generic-parameter type; empty for another type
// and for a parameter without declaration.
const std::vector<std::unique_ptr<parser::Type>>* writtenConstraints(const ZorvType& type) {
  if (type.getKind() != Kind::GENERIC_PARAMETER) return nullptr;
  const auto symbol = type.getGenericParameterSymbol();
  auto* node = symbol ? parser::dyn_cast<parser::Node>(symbol->node) : nullptr;
  if (node == nullptr || !parser::isa<parser::GenericParameter>(node)) return nullptr;
  return &static_cast<parser::GenericParameter*>(node)->constraints;
}

class TypeUtilsImpl final : public ITypeUtils {
 public:
  explicit TypeUtilsImpl(const GlobalSymbolFinder& finder) : finder(finder), useStdLib(finder.isStdLibUsed()) {}

  bool isStructOutsideModule(const ZorvType& type) const override;
  bool canGenericParamBeStruct(const ZorvType& type) const override;
  bool isExceptionConstrainedGenericParam(const ZorvType& type) const override;
  bool containsGenericParam(const ZorvType& type) const override;
  ZorvType::GenericArgListPtr getTypeGenericArgs(const ZorvType& type) const override;
  GenericArgsMapPtr buildGenericArgsMap(const ZorvType& type) const override;
  GenericArgsMapPtr buildGenericArgsMapFromInheritance(Struct* symbol) const override;
  std::vector<GenericArgsMapPtr> buildGenericArgsMapsFromAncestor(const Struct* ancestor,
                                                                  const Struct* descendant) const override;
  ZorvType getThisType(const std::shared_ptr<Struct>& symbol) const override;
  ZorvType getSuperType(parser::ClassDeclaration* declaration) const override;
  ZorvType substituteGenericParamsByMap(const ZorvType& type, const GenericArgsMapPtr& map) const override;
  ZorvType substituteGenericParamsOfStruct(const ZorvType& type, const Struct* symbol) const override;
  ZorvType instantiateWithUnmappedGenericParams(const ZorvType& function,
                                                parser::FunctionDeclaration* declaration) const override;
  ZorvType instantiateWithGenericArgNodes(const ZorvType& function,
                                          parser::GenericInstantiation* instantiation) const override;
  std::shared_ptr<GenericParamsVarianceMap> buildGenericParamsVarianceMap(const ZorvType& type) const override;
  GenericParamSet collectGenericParams(const ZorvType& type) const override;
  bool isIndexableContainer(const ZorvType& type) const override;
  bool isIterableContainer(const ZorvType& type) const override;
  void shareCaches(bool shared) const override { cachesShared = shared; }

 private:
  // The substituted type, and whether any part of it was replaced.
  using Substituted = std::pair<ZorvType, bool>;

  GenericArgsMapPtr computeTypeMap(const ZorvType& type) const;
  GenericArgsMapPtr computeConstraintsMap(const ZorvType& param) const;
  GenericArgsMapPtr computeStructMap(const ZorvType& type) const;
  GenericArgsMapPtr computeSingleArgMap(const std::shared_ptr<symbol_table::Class>& symbol, const ZorvType& arg) const;
  GenericArgsMapPtr computeInheritanceMap(Struct* symbol) const;
  std::vector<GenericArgsMapPtr> computeAncestorMaps(const Struct* ancestor, const Struct* descendant) const;

  Substituted substitute(const ZorvType& type, const GenericArgsMap& map) const;
  Substituted substituteCallable(const ZorvType& type, const GenericArgsMap& map) const;
  Substituted substituteStruct(const ZorvType& type, const GenericArgsMap& map) const;
  Substituted substituteArray(const ZorvType& type, const GenericArgsMap& map) const;
  // The arguments with their types substituted and their variances kept; null when none changed.
  ZorvType::GenericArgListPtr substituteArgs(const ZorvType::GenericArgList& args, const GenericArgsMap& map) const;

  ZorvType instantiate(const ZorvType& function, ZorvType::GenericArgList&& args) const;

  const GlobalSymbolFinder& finder;
  const bool useStdLib;
  // Keyed by the type without its optional layer. A class or interface named
  // without arguments (equal only to itself) is kept by its symbol instead, so
  // that the common member access hashes no type.
  mutable std::unordered_map<ZorvType, GenericArgsMapPtr> typeMapCache;
  mutable std::unordered_map<const Struct*, GenericArgsMapPtr> plainStructMapCache;
  mutable std::unordered_map<const Struct*, GenericArgsMapPtr> inheritanceMapCache;
  mutable std::unordered_map<StructPair, std::vector<GenericArgsMapPtr>, StructPairHash> ancestorMapsCache;
  // The requests being computed. A cyclic hierarchy asks for them again before
  // they are stored; such a request is answered empty and not stored.
  mutable std::unordered_set<const Struct*> inheritanceMapsInProgress;
  mutable std::unordered_set<StructPair, StructPairHash> ancestorMapsInProgress;
  // Held, while the caches are shared, by the request that uses them; a request
  // may make others on the same thread.
  mutable std::mutex cacheLock;
  mutable bool cachesShared = false;
  // Whether this thread holds cacheLock: the requests a request makes find it held.
  static inline thread_local bool cacheLockHeld = false;
  // Whether a request must take the lock first (underCacheLock). A single thread
  // pays one test for it.
  bool mustLockCaches() const { return cachesShared && !cacheLockHeld; }
  template <class Request>
  [[gnu::noinline]] auto underCacheLock(const Request& request) const {
    const std::lock_guard<std::mutex> hold(cacheLock);
    cacheLockHeld = true;
    const common::Guard release([] { cacheLockHeld = false; });
    return request();
  }
};

// ---- Simple queries ----

bool TypeUtilsImpl::isStructOutsideModule(const ZorvType& type) const {
  return type.isStructOrOptionalStruct() && !astutils::declarations::ifInModuleFile(type.getStructSymbol().get());
}

bool TypeUtilsImpl::canGenericParamBeStruct(const ZorvType& type) const {
  if (type.getKind() != Kind::GENERIC_PARAMETER) return false;
  const auto* constraints = writtenConstraints(type);
  if (constraints == nullptr || constraints->empty()) return true;
  for (const auto& constraint : *constraints) {
    if (constraint && records::getExistingZorvType(constraint.get()).getKind() == Kind::STRUCT) return true;
  }
  return false;
}

bool TypeUtilsImpl::isExceptionConstrainedGenericParam(const ZorvType& type) const {
  const auto* constraints = writtenConstraints(type);
  if (constraints == nullptr) return false;
  for (const auto& constraint : *constraints) {
    if (constraint && finder.isException(records::getExistingZorvType(constraint.get()))) return true;
  }
  return false;
}

ZorvType::GenericArgListPtr TypeUtilsImpl::getTypeGenericArgs(const ZorvType& type) const {
  const ZorvType& inner = type.toNonOptionalIfOptional();
  if (inner.hasGenericArgs()) return inner.getGenericArgs();
  auto args = std::make_shared<ZorvType::GenericArgList>();
  if (inner.isNonEmptyTypedArray()) {
    args->emplace_back(inner.getArrayElementType(), VarianceKind::NONE);
  } else if (inner.getKind() == Kind::ENUM || inner.getKind() == Kind::CALLABLE) {
    args->emplace_back(inner, VarianceKind::NONE);
  }
  return args;
}

ZorvType TypeUtilsImpl::getSuperType(parser::ClassDeclaration* declaration) const {
  const auto symbol = astutils::node_symbols::getSymbolOfNode(declaration);
  if (!symbol || !symbol->hasBaseClass) return Types::NONE();
  const auto base = symbol->getBaseClassShared();
  if (astutils::symbols::hasGenericParams(base.get())) {
    // The base as written, with its arguments; without a clause naming it, its plain type.
    if (parser::Type* clause = astutils::symbols::getOfClassInheritIdNode(declaration)) {
      return records::getExistingZorvType(clause);
    }
  }
  return TypeCreator::createStruct(base);
}

bool TypeUtilsImpl::isIndexableContainer(const ZorvType& type) const {
  return type.isNonEmptyTypedArray() || finder.isSystemDictionary(type) || finder.isSystemArray(type);
}

bool TypeUtilsImpl::isIterableContainer(const ZorvType& type) const { return isIndexableContainer(type); }

// ---- Walks ----

bool TypeUtilsImpl::containsGenericParam(const ZorvType& type) const {
  if (type.getKind() == Kind::GENERIC_PARAMETER) return true;
  return GenericParamFinder().findIn(type);
}

GenericParamSet TypeUtilsImpl::collectGenericParams(const ZorvType& type) const {
  return GenericParamCollector().collect(type);
}

std::shared_ptr<GenericParamsVarianceMap> TypeUtilsImpl::buildGenericParamsVarianceMap(const ZorvType& type) const {
  if (type.getKind() != Kind::STRUCT || !type.getGenericArgs()) return nullptr;
  const auto params = astutils::symbols::getGenericParametersAsTypes(type.getStructSymbol().get());
  const ZorvType::GenericArgList& args = *type.getGenericArgs();
  if (params.size() != args.size()) return nullptr;
  auto variances = std::make_shared<GenericParamsVarianceMap>();
  variances->reserve(params.size());
  for (size_t k = 0; k < params.size(); ++k) {
    VarianceKind variance = args[k].variance;
    if (variance == VarianceKind::NONE) {
      VarianceCalculator calculator;
      calculator.visitType(args[k].type);
      variance = calculator.variance;
    }
    variances->emplace(params[k], variance);
  }
  return variances;
}

// ---- Maps of a type and of an inheritance ----

GenericArgsMapPtr TypeUtilsImpl::buildGenericArgsMap(const ZorvType& type) const {
  if (mustLockCaches()) [[unlikely]]
    return underCacheLock([&] { return buildGenericArgsMap(type); });
  const ZorvType& key = type.toNonOptionalIfOptional();
  if (key.getKind() == Kind::STRUCT && !key.getGenericArgs()) {
    const Struct* symbol = key.getStructSymbol().get();
    if (const auto cached = plainStructMapCache.find(symbol); cached != plainStructMapCache.end()) {
      return cached->second;
    }
    GenericArgsMapPtr map = computeTypeMap(key);
    return plainStructMapCache.try_emplace(symbol, std::move(map)).first->second;
  }
  if (const auto cached = typeMapCache.find(key); cached != typeMapCache.end()) return cached->second;
  GenericArgsMapPtr map = computeTypeMap(key);
  // A recursive request may have stored the key meanwhile; its entry stays.
  return typeMapCache.try_emplace(key, std::move(map)).first->second;
}

GenericArgsMapPtr TypeUtilsImpl::computeTypeMap(const ZorvType& type) const {
  switch (type.getKind()) {
    case Kind::CALLABLE: {
      if (!type.hasGenericArgs() || !type.isCallbackWithGenericParams()) return nullptr;
      const ZorvType::TypeList& params = *type.getCallbackGenericParams();
      const ZorvType::GenericArgList& args = *type.getGenericArgs();
      auto map = std::make_shared<GenericArgsMap>();
      for (size_t k = 0; k < params.size() && k < args.size(); ++k) map->emplace(params[k], args[k]);
      return map;
    }
    case Kind::GENERIC_PARAMETER:
      return computeConstraintsMap(type);
    case Kind::STRUCT:
      if (!type.getGenericArgs()) return buildGenericArgsMapFromInheritance(type.getStructSymbol().get());
      return computeStructMap(type);
    default:
      break;
  }
  if (!useStdLib) return nullptr;
  if (type.isNonEmptyTypedArray())
    return computeSingleArgMap(finder.getSystemArraySymbol(), type.getArrayElementType());
  if (type.getKind() == Kind::ENUM) return computeSingleArgMap(finder.getSystemEnumerationSymbol(), type);
  return nullptr;
}

// The entries of the constraints' maps; the earlier constraint wins.
GenericArgsMapPtr TypeUtilsImpl::computeConstraintsMap(const ZorvType& param) const {
  auto map = std::make_shared<GenericArgsMap>();
  for (const ZorvType& constraint : genericParameterConstraintTypes(param, finder)) {
    if (constraint.getKind() == Kind::GENERIC_PARAMETER) continue;
    const GenericArgsMapPtr constraintMap = buildGenericArgsMap(constraint);
    if (!constraintMap) continue;
    for (const auto& [key, value] : *constraintMap) map->emplace(key, value);
  }
  return map;
}

// The class's parameters mapped to the written arguments, then what it inherits
// resolved through them.
GenericArgsMapPtr TypeUtilsImpl::computeStructMap(const ZorvType& type) const {
  Struct* symbol = type.getStructSymbol().get();
  const auto* block = astutils::symbols::getGenericParameterNodesBlock(symbol);
  if (block == nullptr) return nullptr;
  const ZorvType::GenericArgList& args = *type.getGenericArgs();
  auto map = std::make_shared<GenericArgsMap>();
  for (size_t k = 0; k < block->size() && k < args.size(); ++k) {
    map->emplace(TypeCreator::createFromSymbol((*block)[k]->symbol), args[k]);
  }

  // Only whole values naming one of the class's own parameters are resolved; the
  // lookups see the own entries only, whatever the order of the inherited ones.
  std::vector<std::pair<ZorvType, GenericArgType>> inherited;
  const GenericArgsMapPtr inheritance = buildGenericArgsMapFromInheritance(symbol);
  for (const auto& [key, value] : *inheritance) {
    if (value.type.getKind() != Kind::GENERIC_PARAMETER) {
      inherited.emplace_back(key, value);
    } else if (const auto own = map->find(value.type); own != map->end()) {
      inherited.emplace_back(key, own->second);
    }
  }
  for (auto& [key, value] : inherited) map->emplace(key, std::move(value));
  return map;
}

GenericArgsMapPtr TypeUtilsImpl::computeSingleArgMap(const std::shared_ptr<symbol_table::Class>& symbol,
                                                     const ZorvType& arg) const {
  if (!symbol) return nullptr;
  const auto params = astutils::symbols::getGenericParametersAsTypes(symbol.get());
  if (params.size() != 1) return nullptr;
  auto map = std::make_shared<GenericArgsMap>();
  map->emplace(params.front(), GenericArgType(arg, VarianceKind::NONE));
  return map;
}

GenericArgsMapPtr TypeUtilsImpl::buildGenericArgsMapFromInheritance(Struct* symbol) const {
  if (symbol == nullptr) return emptyMap();
  if (mustLockCaches()) [[unlikely]]
    return underCacheLock([&] { return buildGenericArgsMapFromInheritance(symbol); });
  if (const auto cached = inheritanceMapCache.find(symbol); cached != inheritanceMapCache.end()) {
    return cached->second;
  }
  if (!inheritanceMapsInProgress.insert(symbol).second) return emptyMap();
  GenericArgsMapPtr map;
  {
    common::Guard done([&] { inheritanceMapsInProgress.erase(symbol); });
    map = computeInheritanceMap(symbol);
  }
  return inheritanceMapCache.try_emplace(symbol, std::move(map)).first->second;
}

// Each ancestor's parameters in the terms of the struct that led to it, then
// translated into the symbol's terms through what is already accumulated.
GenericArgsMapPtr TypeUtilsImpl::computeInheritanceMap(Struct* symbol) const {
  auto accumulated = std::make_shared<GenericArgsMap>();
  // Without an ancestor that has parameters the map is empty: most classes are such,
  // and a look at a few ancestors settles it without the walk. Ancestors are looked
  // at again when reached twice; a long or cyclic hierarchy takes the walk.
  constexpr size_t LOOKS = 16;
  const Struct* pending[LOOKS];
  size_t count = 0;
  size_t looks = 0;
  bool generic = false;
  for (const Struct* base : symbol->bases) {
    if (count < LOOKS) pending[count] = base;
    ++count;
  }
  while (count > 0 && count <= LOOKS && looks < LOOKS && !generic) {
    const Struct* ancestor = pending[--count];
    ++looks;
    generic = astutils::symbols::hasGenericParams(ancestor);
    for (const Struct* base : ancestor->bases) {
      if (count < LOOKS) pending[count] = base;
      ++count;
    }
  }
  if (count == 0 && !generic) return accumulated;
  symbol->visitAllInheritance({}, Struct::Callback([&](Struct* ancestor, const Struct::VisitInfo& info) {
                                const auto maps = buildGenericArgsMapsFromAncestor(ancestor, info.child);
                                if (maps.empty()) return common::OnVisitRes::CONTINUE;
                                for (const auto& [key, value] : *maps.front()) {
                                  const auto translated = value.type.getKind() == Kind::GENERIC_PARAMETER
                                                              ? accumulated->find(value.type)
                                                              : accumulated->end();
                                  GenericArgType entry = translated != accumulated->end() ? translated->second : value;
                                  accumulated->emplace(key, std::move(entry));
                                }
                                return common::OnVisitRes::CONTINUE;
                              }));
  return accumulated;
}

// ---- Maps from an ancestor to a descendant ----

std::vector<GenericArgsMapPtr> TypeUtilsImpl::buildGenericArgsMapsFromAncestor(const Struct* ancestor,
                                                                               const Struct* descendant) const {
  if (ancestor == nullptr || descendant == nullptr) return {};
  // An ancestor without parameters maps nothing: most ancestors of a class are such,
  // and the answer needs neither the chain nor a cache entry.
  if (ancestor != descendant && !astutils::symbols::hasGenericParams(ancestor)) return {};
  if (mustLockCaches()) [[unlikely]]
    return underCacheLock([&] { return buildGenericArgsMapsFromAncestor(ancestor, descendant); });
  const StructPair key(ancestor, descendant);
  if (const auto cached = ancestorMapsCache.find(key); cached != ancestorMapsCache.end()) return cached->second;
  if (!ancestorMapsInProgress.insert(key).second) return {};
  std::vector<GenericArgsMapPtr> maps;
  {
    common::Guard done([&] { ancestorMapsInProgress.erase(key); });
    maps = computeAncestorMaps(ancestor, descendant);
  }
  return ancestorMapsCache.try_emplace(key, std::move(maps)).first->second;
}

std::vector<GenericArgsMapPtr> TypeUtilsImpl::computeAncestorMaps(const Struct* ancestor,
                                                                  const Struct* descendant) const {
  const std::vector<ZorvType> params = astutils::symbols::getGenericParametersAsTypes(ancestor);
  // keys[k]: what stands for the ancestor's parameter k in the terms of the struct reached.
  auto mapOf = [&params](const std::vector<ZorvType>& keys) {
    auto map = std::make_shared<GenericArgsMap>();
    map->reserve(params.size());
    for (size_t k = 0; k < params.size(); ++k) map->emplace(params[k], GenericArgType(keys[k], VarianceKind::NONE));
    return GenericArgsMapPtr(std::move(map));
  };

  if (ancestor == descendant) return {mapOf(params)};
  const std::vector<const Struct*> chain = ancestor->getInheritChainToChild(descendant);
  if (chain.size() < 2 || chain.front() != ancestor || !astutils::symbols::hasGenericParams(ancestor)) return {};

  struct PathState {
    size_t level;  // the position in the chain of the next struct to enter
    std::vector<ZorvType> keys;
    const Struct* reached;
  };
  std::vector<GenericArgsMapPtr> result;
  // Last in, first out: of several clauses naming the same struct, the path
  // through the one written last is completed first.
  std::vector<PathState> stack;
  stack.push_back({1, params, ancestor});
  while (!stack.empty()) {
    PathState state = std::move(stack.back());
    stack.pop_back();
    if (state.level == chain.size()) {
      result.push_back(mapOf(state.keys));
      continue;
    }
    const Struct* next = chain[state.level];
    const std::vector<parser::Type*> clauses = astutils::symbols::getInheritNodesList(state.reached, next);
    bool allInstantiations = true;
    for (const parser::Type* clause : clauses)
      allInstantiations &= parser::isa<parser::GenericInstantiationType>(clause);
    // Inherited without arguments: the keys are final as they are.
    if (clauses.empty() || !allInstantiations) {
      result.push_back(mapOf(state.keys));
      break;
    }
    bool ended = false;
    for (size_t c = 0; c < clauses.size() && !ended; ++c) {
      std::vector<ZorvType> keys = c + 1 == clauses.size() ? std::move(state.keys) : state.keys;
      const ZorvType& clauseType = records::getExistingZorvType(clauses[c]);
      if (clauseType.getKind() == Kind::NONE || clauseType.getKind() == Kind::ERROR || !clauseType.hasGenericArgs()) {
        result.push_back(mapOf(keys));
        ended = true;
        break;
      }
      // Re-keying moves every parameter that shares a key together.
      if (const GenericArgsMapPtr clauseMap = buildGenericArgsMap(clauseType)) {
        for (ZorvType& k : keys) {
          if (const auto value = clauseMap->find(k); value != clauseMap->end()) k = value->second.type;
        }
      }
      stack.push_back({state.level + 1, std::move(keys), next});
    }
    if (ended) break;
  }
  return result;
}

// ---- Substitution ----

ZorvType TypeUtilsImpl::substituteGenericParamsByMap(const ZorvType& type, const GenericArgsMapPtr& map) const {
  if (!map) return type;
  return substitute(type, *map).first;
}

ZorvType TypeUtilsImpl::substituteGenericParamsOfStruct(const ZorvType& type, const Struct* symbol) const {
  return substituteGenericParams(type, buildGenericArgsMapsFromAncestor(symbol, symbol));
}

ZorvType TypeUtilsImpl::getThisType(const std::shared_ptr<Struct>& symbol) const {
  if (!symbol) return Types::ERROR();
  return substituteGenericParams(TypeCreator::createStruct(symbol),
                                 buildGenericArgsMapsFromAncestor(symbol.get(), symbol.get()));
}

TypeUtilsImpl::Substituted TypeUtilsImpl::substitute(const ZorvType& type, const GenericArgsMap& map) const {
  if (!type.isRegularSingleType() || type.isPrimitiveOrExternal()) return {type, false};
  switch (type.getKind()) {
    case Kind::CALLABLE:
      return substituteCallable(type, map);
    case Kind::STRUCT:
      return substituteStruct(type, map);
    case Kind::OPTIONAL: {
      auto [base, changed] = substitute(type.getOptionalBaseType(), map);
      if (!changed) return {type, false};
      return {TypeCreator::createOptional(std::move(base), type.getOptionalKind()), true};
    }
    case Kind::GENERIC_PARAMETER: {
      // An unmapped parameter does not match its plain form.
      if (const auto arg = map.find(type); arg != map.end()) return {arg->second.type, true};
      return {type, false};
    }
    case Kind::ARRAY:
      return substituteArray(type, map);
    default:  // enumerations, the other keyword types and literal kinds
      return {type, false};
  }
}

TypeUtilsImpl::Substituted TypeUtilsImpl::substituteCallable(const ZorvType& type, const GenericArgsMap& map) const {
  auto [returnType, changed] = substitute(type.getReturnType(), map);
  const ZorvType::TypeList* declared = type.declaredParamTypes();
  // The parameter list is copied from the first changed parameter on: an
  // unchanged callable allocates nothing.
  std::shared_ptr<ZorvType::TypeList> params;
  const size_t count = declared ? declared->size() : 0;
  for (size_t k = 0; k < count; ++k) {
    auto [substituted, paramChanged] = substitute((*declared)[k], map);
    if (!paramChanged) {
      if (params) params->push_back(std::move(substituted));
      continue;
    }
    if (!params) {
      params = std::make_shared<ZorvType::TypeList>();
      params->reserve(count);
      params->insert(params->end(), declared->begin(), declared->begin() + static_cast<std::ptrdiff_t>(k));
    }
    params->push_back(std::move(substituted));
  }
  if (params) changed = true;
  ZorvType::GenericArgListPtr args = type.getGenericArgs();
  if (args) {
    if (ZorvType::GenericArgListPtr newArgs = substituteArgs(*args, map)) {
      args = std::move(newArgs);
      changed = true;
    }
  }
  if (!changed) return {type, false};
  if (!params) params = std::make_shared<ZorvType::TypeList>(declared ? *declared : ZorvType::TypeList{});
  // The generic-parameter list of a generic callable is never substituted.
  return {TypeCreator::createInstantiatedGenericFunctionType(returnType, std::move(params), type.getParamNames(),
                                                             type.getVariadicParamIndx(),
                                                             type.getCallbackGenericParams(), std::move(args)),
          true};
}

TypeUtilsImpl::Substituted TypeUtilsImpl::substituteStruct(const ZorvType& type, const GenericArgsMap& map) const {
  if (!type.isGeneric()) {
    const ZorvType::GenericArgListPtr& args = type.getGenericArgs();
    if (!args) return {type, false};
    ZorvType::GenericArgListPtr newArgs = substituteArgs(*args, map);
    if (!newArgs) return {type, false};
    return {TypeCreator::createStruct(type.getStructSymbol(), std::move(newArgs)), true};
  }
  // A generic class named without arguments gets its own parameters, each
  // replaced when the map holds it; this counts as a change even when none is.
  ZorvType::GenericArgList args;
  for (ZorvType& param : astutils::symbols::getGenericParametersAsTypes(type.getStructSymbol().get())) {
    if (const auto arg = map.find(param); arg != map.end()) {
      args.push_back(arg->second);
    } else {
      args.emplace_back(std::move(param), VarianceKind::NONE);
    }
  }
  return {TypeCreator::createStruct(type, args), true};
}

TypeUtilsImpl::Substituted TypeUtilsImpl::substituteArray(const ZorvType& type, const GenericArgsMap& map) const {
  auto [element, changed] = substitute(type.getMultiArrayElementType(), map);
  if (!changed) return {type, false};
  // An array whose elements become external is external.
  if (element.isExternal()) return {element, true};
  return {TypeCreator::createArrayType(element, type.countArrayDepth(), type.getArrayVariance()), true};
}

ZorvType::GenericArgListPtr TypeUtilsImpl::substituteArgs(const ZorvType::GenericArgList& args,
                                                          const GenericArgsMap& map) const {
  std::shared_ptr<ZorvType::GenericArgList> result;
  for (size_t k = 0; k < args.size(); ++k) {
    auto [substituted, changed] = substitute(args[k].type, map);
    if (!changed) {
      if (result) result->push_back(args[k]);
      continue;
    }
    if (!result) {
      result = std::make_shared<ZorvType::GenericArgList>();
      result->reserve(args.size());
      result->insert(result->end(), args.begin(), args.begin() + static_cast<std::ptrdiff_t>(k));
    }
    result->emplace_back(std::move(substituted), args[k].variance);
  }
  return result;
}

// ---- Instantiation ----

ZorvType TypeUtilsImpl::instantiate(const ZorvType& function, ZorvType::GenericArgList&& args) const {
  return TypeCreator::instantiateGenericFunction(
      function, std::make_shared<const ZorvType::GenericArgList>(std::move(args)), *this);
}

ZorvType TypeUtilsImpl::instantiateWithUnmappedGenericParams(const ZorvType& function,
                                                             parser::FunctionDeclaration* declaration) const {
  ZorvType::GenericArgList args;
  if (declaration != nullptr && declaration->genericParams) {
    for (const auto& param : *declaration->genericParams) {
      args.emplace_back(TypeCreator::createUnmappedGenericParameter(param->symbol), VarianceKind::NONE);
    }
  }
  return instantiate(function, std::move(args));
}

ZorvType TypeUtilsImpl::instantiateWithGenericArgNodes(const ZorvType& function,
                                                       parser::GenericInstantiation* instantiation) const {
  ZorvType::GenericArgList args;
  if (instantiation != nullptr) {
    // Variances written at the instantiation are not passed on.
    for (const auto& arg : instantiation->arguments) {
      args.emplace_back(arg ? records::getExistingZorvType(arg.get()) : Types::ERROR(), VarianceKind::NONE);
    }
  }
  return instantiate(function, std::move(args));
}

}  // namespace

// Follows the cases of TypeUtilsImpl::substitute: true only where each of them
// reports no change whatever the map holds.
bool ITypeUtils::keptBySubstitution(const ZorvType& type) {
  if (!type.isRegularSingleType() || type.isPrimitiveOrExternal()) return true;
  auto argsKept = [](const ZorvType::GenericArgListPtr& args) {
    if (!args) return true;
    for (const GenericArgType& arg : *args) {
      if (!keptBySubstitution(arg.type)) return false;
    }
    return true;
  };
  switch (type.getKind()) {
    case Kind::CALLABLE: {
      if (!keptBySubstitution(type.getReturnType())) return false;
      if (const ZorvType::TypeList* params = type.declaredParamTypes()) {
        for (const ZorvType& param : *params) {
          if (!keptBySubstitution(param)) return false;
        }
      }
      return argsKept(type.getGenericArgs());
    }
    case Kind::STRUCT:
      return !type.isGeneric() && argsKept(type.getGenericArgs());
    case Kind::OPTIONAL:
      return keptBySubstitution(type.getOptionalBaseType());
    case Kind::GENERIC_PARAMETER:
      return false;
    case Kind::ARRAY:
      return keptBySubstitution(type.getMultiArrayElementType());
    default:
      return true;
  }
}

std::unique_ptr<ITypeUtils> ITypeUtils::create(const GlobalSymbolFinder& finder, const WrapperManager& /*wrappers*/) {
  return std::make_unique<TypeUtilsImpl>(finder);
}

bool holdsVariance(const ZorvType& type) {
  VarianceCalculator calculator;
  calculator.visitType(type);
  return calculator.variance != VarianceKind::NONE;
}

}  // namespace zorv::compiler
