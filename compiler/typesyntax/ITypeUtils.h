#pragma once

// The program-wide service for generic types: which argument stands for which
// generic parameter (also across inheritance), substitution of parameters by
// their arguments, instantiation of generic functions, variances, and a few
// questions about generic parameters and containers. One instance per compilation.

#include <memory>
#include <vector>

#include "common/LinkedHashSet.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TypeMap.h"
#include "compiler/types/ZorvType.h"

namespace zorv::parser {
class ClassDeclaration;
class FunctionDeclaration;
class GenericInstantiation;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Struct;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class GlobalSymbolFinder;
class WrapperManager;

// From a GENERIC_PARAMETER type to the argument that stands for it. Maps are
// handed out shared and never change afterwards; an empty pointer means "no map"
// and differs from an empty map.
using GenericArgsMap = TypeMap<GenericArgType>;
using GenericArgsMapPtr = std::shared_ptr<const GenericArgsMap>;
using GenericParamsVarianceMap = TypeMap<parser::VarianceKind>;
// Generic parameters in the order in which a walk meets them.
using GenericParamSet = common::LinkedHashSet<ZorvType>;

class ITypeUtils {
 public:
  // The finder must outlive the instance; the wrapper manager is not used.
  static std::unique_ptr<ITypeUtils> create(const GlobalSymbolFinder& finder, const WrapperManager& wrappers);

  virtual ~ITypeUtils();

  // The operations in the order of the table of virtual functions.
  virtual bool isStructOutsideModule(const ZorvType& type) const = 0;
  virtual bool canGenericParamBeStruct(const ZorvType& type) const = 0;
  virtual bool isExceptionConstrainedGenericParam(const ZorvType& type) const = 0;
  virtual bool containsGenericParam(const ZorvType& type) const = 0;
  virtual ZorvType::GenericArgListPtr getTypeGenericArgs(const ZorvType& type) const = 0;
  virtual GenericArgsMapPtr buildGenericArgsMap(const ZorvType& type) const = 0;
  virtual GenericArgsMapPtr buildGenericArgsMapFromInheritance(symbol_table::Struct* symbol) const = 0;
  virtual std::vector<GenericArgsMapPtr> buildGenericArgsMapsFromAncestor(
      const symbol_table::Struct* ancestor, const symbol_table::Struct* descendant) const = 0;
  virtual ZorvType getThisType(const std::shared_ptr<symbol_table::Struct>& symbol) const = 0;
  virtual ZorvType getSuperType(parser::ClassDeclaration* declaration) const = 0;
  virtual ZorvType substituteGenericParamsByMap(const ZorvType& type, const GenericArgsMapPtr& map) const = 0;
  virtual ZorvType substituteGenericParamsOfStruct(const ZorvType& type, const symbol_table::Struct* symbol) const = 0;
  virtual ZorvType instantiateWithUnmappedGenericParams(const ZorvType& function,
                                                        parser::FunctionDeclaration* declaration) const = 0;
  virtual ZorvType instantiateWithGenericArgNodes(const ZorvType& function,
                                                  parser::GenericInstantiation* instantiation) const = 0;
  virtual std::shared_ptr<GenericParamsVarianceMap> buildGenericParamsVarianceMap(const ZorvType& type) const = 0;
  virtual GenericParamSet collectGenericParams(const ZorvType& type) const = 0;
  virtual bool isIndexableContainer(const ZorvType& type) const = 0;
  virtual bool isIterableContainer(const ZorvType& type) const = 0;
  // While shared, the caches of the maps are locked at each use: tasks on several
  // threads may ask at once. Not shared by default.
  virtual void shareCaches(bool shared) const;

  // A copy of the type without maps, else its substitution by the first map only.
  ZorvType substituteGenericParams(const ZorvType& type, const std::vector<GenericArgsMapPtr>& maps) const;
  // Whether substituting by any map leaves the type as it is: it holds no generic
  // parameter and names no generic class without its arguments. A conservative
  // answer (false) only costs the substitution.
  static bool keptBySubstitution(const ZorvType& type);
};

// Whether the type holds a variance anywhere a variance map looks for one: a class
// type's argument variances, an array's variance, and those of their components.
bool holdsVariance(const ZorvType& type);

}  // namespace zorv::compiler
