#include <bitset>
#include <unordered_map>

#include "common/Guard.h"
#include "common/InternalError.h"
#include "common/StrictLookup.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/SingleTypeVisitor.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "compiler/validators/IGenericVarianceValidator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using Kind = ZorvType::Kind;
using parser::VarianceKind;

class GenericVarianceValidatorImpl final : public IGenericVarianceValidator {
 public:
  GenericVarianceValidatorImpl(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                               const ITypeUtils& typeUtils)
      : wrapperManager(wrappers), typeUtils(typeUtils), useStdLib(finder.isStdLibUsed()) {}

  void validateMethodUse(const parser::MemberExpression* member, ErrorLog& errorLog) override;
  void validateIndexOperatorUse(const parser::MemberExpression* member, ErrorLog& errorLog) override;
  void validateForeachUse(const parser::ForEachStatement* statement, ErrorLog& errorLog) override;

 private:
  // Marks the variances of the positions where one generic parameter occurs in
  // a method type. Started at CONTRAVARIANCE: the return type is an outflow
  // (forbidden under ascend), a parameter an inflow (forbidden under descend);
  // each callable level swaps the two.
  class GenericParamVarianceVisitor : public SingleTypeVisitor {
   public:
    explicit GenericParamVarianceVisitor(const ZorvType* genericParam) : genericParam(genericParam) {}

    void visitType(const ZorvType& type) override {
      if (type.getKind() == Kind::CALLABLE) {
        const VarianceKind saved = currentVariance;
        {
          const common::Guard restore([this, saved] { currentVariance = saved; });
          currentVariance = flipped(saved);
          if (const auto params = type.getParamTypes(-1)) {
            for (const ZorvType& param : *params) visitType(param);
          }
        }
        visitCallableChildrenButFormalParameters(type);
        return;
      }
      if (type.getKind() == Kind::GENERIC_PARAMETER && type == *genericParam) {
        foundVariances.set(static_cast<size_t>(currentVariance));
      }
      visitTypesChildren(type);
    }

    const std::bitset<64>& found() const { return foundVariances; }

   private:
    static VarianceKind flipped(VarianceKind variance) {
      switch (variance) {
        case VarianceKind::COVARIANCE:
          return VarianceKind::CONTRAVARIANCE;
        case VarianceKind::CONTRAVARIANCE:
          return VarianceKind::COVARIANCE;
        default:
          return variance;
      }
    }

    const ZorvType* genericParam;
    VarianceKind currentVariance = VarianceKind::CONTRAVARIANCE;
    std::bitset<64> foundVariances;
  };

  // Whether a variance map of the type would give a parameter a variance: one of
  // its arguments carries one, or holds one.
  static bool hasVariantArgument(const ZorvType& type);

  VarianceKind getSingleGenericParamVariance(const ZorvType& type);
  // The variances of the type's generic parameters (see ITypeUtils), null without
  // them, and null too when every one would be NONE: both callers treat such a map
  // as no map, and most types' arguments carry no variance. They follow from the
  // class and its arguments, which type equality compares, so each distinct type is
  // asked once per validator.
  const GenericParamsVarianceMap* variancesOf(const ZorvType& type);

  const WrapperManager& wrapperManager;
  const ITypeUtils& typeUtils;
  bool useStdLib;
  // Looked up only, never iterated.
  std::unordered_map<ZorvType, std::shared_ptr<const GenericParamsVarianceMap>> variancesByType;
  std::unordered_map<ZorvType, VarianceKind> singleVarianceByType;
};

parser::SourceLocation locationOf(const parser::Node* node) {
  return node != nullptr ? node->getLoc() : parser::SourceLocation::FAKE_LOCATION;
}

void GenericVarianceValidatorImpl::validateMethodUse(const parser::MemberExpression* member, ErrorLog& errorLog) {
  if (!member->object) return;
  // Only a variance can forbid a method, and a wrapper's arguments hold no variance
  // that the wrapped type lacks: most uses end here, with nothing made or looked up.
  if (!holdsVariance(global_annotation::getExistingZorvType(member->object.get()))) return;
  const std::shared_ptr<symbol_table::Symbol> symbol = global_annotation::getSymbolOfDecl(member);
  ZorvType objectType = global_annotation::getExistingZorvType(member->object.get());
  if (wrapperManager.hasWrapper(objectType)) objectType = wrapperManager.getWrapperOf(objectType);

  if (objectType.getKind() == Kind::NONE || objectType.getKind() == Kind::ERROR || member->computed) return;
  const parser::Node* declaration = tree_steps::nodeOf(symbol.get());
  if (declaration == nullptr || objectType.getKind() != Kind::STRUCT) return;
  if (!parser::isa<parser::FunctionDeclaration>(declaration) || !objectType.hasGenericArgs()) return;

  const ZorvType methodType = TypeCreator::createFromSymbol(symbol);
  if (methodType.getKind() != Kind::CALLABLE) return;
  const GenericParamsVarianceMap* variances = variancesOf(objectType);
  if (variances == nullptr || variances->empty()) return;

  for (const auto& [param, variance] : *variances) {
    if (variance == VarianceKind::NONE) continue;
    std::bitset<64> found;
    if (param.getKind() == Kind::GENERIC_PARAMETER) {
      GenericParamVarianceVisitor visitor(&param);
      visitor.visitType(methodType);
      found = visitor.found();
    }
    if (!found.test(static_cast<size_t>(variance))) continue;
    const GenericArgsMapPtr arguments = typeUtils.buildGenericArgsMap(objectType);
    if (!arguments) common::internalError("unordered_map::at: key not found");
    const GenericArgType& argument = common::strictAt(*arguments, param);
    errorLog.error(variance == VarianceKind::COVARIANCE ? ErrorCode::CovarianceForbidsMethod
                                                        : ErrorCode::ContravarianceForbidsMethod,
                   {member->getLoc(), declaration->getLoc()},
                   {{"genericArgType", argument.toString()}, {"methodFqn", symbol->fqn}});
  }
}

bool GenericVarianceValidatorImpl::hasVariantArgument(const ZorvType& type) {
  if (type.getKind() != Kind::STRUCT || !type.getGenericArgs()) return false;
  for (const GenericArgType& arg : *type.getGenericArgs()) {
    if (arg.variance != VarianceKind::NONE || holdsVariance(arg.type)) return true;
  }
  return false;
}

const GenericParamsVarianceMap* GenericVarianceValidatorImpl::variancesOf(const ZorvType& type) {
  auto [entry, added] = variancesByType.try_emplace(type);
  if (added && hasVariantArgument(type)) entry->second = typeUtils.buildGenericParamsVarianceMap(type);
  return entry->second.get();
}

VarianceKind GenericVarianceValidatorImpl::getSingleGenericParamVariance(const ZorvType& type) {
  auto [entry, added] = singleVarianceByType.try_emplace(type, VarianceKind::NONE);
  if (added) {
    // An array's wrapper takes its element and variance: an array that holds no
    // variance anywhere needs no wrapper made to answer NONE.
    const bool array = type.isNonEmptyTypedArray();
    if (array && !holdsVariance(type)) return entry->second;
    const GenericParamsVarianceMap* variances = variancesOf(array ? wrapperManager.getWrapperOf(type) : type);
    if (variances != nullptr && variances->size() == 1) entry->second = variances->begin()->second;
  }
  return entry->second;
}

void GenericVarianceValidatorImpl::validateIndexOperatorUse(const parser::MemberExpression* member,
                                                            ErrorLog& errorLog) {
  if (!useStdLib || !member->object) return;
  const ZorvType& objectType = global_annotation::getExistingZorvType(member->object.get());
  if (!typeUtils.isIndexableContainer(objectType)) return;
  const VarianceKind variance = getSingleGenericParamVariance(objectType);
  if (variance == VarianceKind::NONE) return;

  // The position queries take a mutable node but only read the tree.
  auto* expression = const_cast<parser::MemberExpression*>(member);
  ErrorCode code;
  if (variance == VarianceKind::COVARIANCE && astutils::expressions::isLeftHandSide(expression)) {
    code = ErrorCode::CovarianceForbidsIndexWrite;
  } else if (variance == VarianceKind::CONTRAVARIANCE && astutils::expressions::isRightHandSide(expression)) {
    code = ErrorCode::ContravarianceForbidsIndexRead;
  } else {
    return;
  }
  errorLog.error(code, {member->getLoc()},
                 {{"genericArgType", wrapperManager.getSingleArgumentContainerElement(objectType).toString()},
                  {"objectType", objectType.toString()}});
}

void GenericVarianceValidatorImpl::validateForeachUse(const parser::ForEachStatement* statement, ErrorLog& errorLog) {
  if (!useStdLib || !statement->right) return;
  const ZorvType& iterableType = global_annotation::getExistingZorvType(statement->right.get());
  if (!typeUtils.isIterableContainer(iterableType)) return;
  if (getSingleGenericParamVariance(iterableType) != VarianceKind::CONTRAVARIANCE) return;

  // From the start of the loop variable to the end of the iterated expression.
  const parser::SourceLocation& left = locationOf(statement->left.get());
  const parser::SourceLocation& right = locationOf(statement->right.get());
  parser::SourceLocation span = left;
  span.end = right.end;
  errorLog.error(ErrorCode::ContravarianceForbidsForEach, {span},
                 {{"genericArgType", wrapperManager.getSingleArgumentContainerElement(iterableType).toString()},
                  {"iterableType", iterableType.toString()}});
}

}  // namespace

std::unique_ptr<IGenericVarianceValidator> IGenericVarianceValidator::create(const GlobalSymbolFinder& finder,
                                                                             const WrapperManager& wrappers,
                                                                             const ITypeUtils& typeUtils) {
  return std::make_unique<GenericVarianceValidatorImpl>(finder, wrappers, typeUtils);
}

}  // namespace zorv::compiler
