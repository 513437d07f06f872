/*
 * Checks generic arguments against the constraints of the parameters they fill, and checks that
 * the constraints written on a parameter can stand together. The two argument entry points differ
 * only in where an argument's type comes from, so each passes a lookup callback to one loop that
 * pairs parameters with arguments by position. Every pair with a usable argument type is then
 * tested against the parameter's constraints, while declarations take a separate path that needs
 * no arguments. No result is returned: findings go to the error log.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "compiler/casts/CastChecker.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GenericParamConstraints.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "compiler/validators/IGenericConstraintValidator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using Kind = ZorvType::Kind;

// Both members are references, so an instance must not outlive the call that built it. They serve
// error reporting only and play no part in deciding whether a constraint holds.
struct TargetInfo {
  const ZorvType& type;
  const parser::SourceLocation& location;
};

// argType refers to a local of the loop in forEachParamArg, so this must not be stored beyond one
// iteration. argsMap is needed only when a struct constraint has to be substituted.
struct ParamArgInfo {
  const parser::GenericParameter* param;
  const ZorvType& argType;
  const GenericArgsMapPtr& argsMap;
};

struct ConstraintInfo {
  ZorvType constraint;
};

// Types of these kinds are skipped rather than judged, so a null node, which callers turn into
// ERROR, causes no constraint error of its own.
bool isMissing(const ZorvType& type) { return type.getKind() == Kind::NONE || type.getKind() == Kind::ERROR; }

class GenericConstraintValidator final : public IGenericConstraintValidator {
 public:
  GenericConstraintValidator(ErrorLog& errorLog, const GlobalSymbolFinder& finder, const ITypeUtils& typeUtils,
                             const CastChecker& castChecker)
      : errorLog(errorLog), globalSymbolFinder(finder), typeUtils(typeUtils), castChecker(castChecker) {}

  void validateGenericArgNodes(const symbol_table::Symbol* target, const ZorvType& targetType,
                               const std::vector<std::unique_ptr<parser::Type>>& arguments,
                               const parser::SourceLocation& location, const GenericArgsMapPtr& map) override {
    forEachParamArg(target, targetType, arguments.size(), location, map, [&arguments](size_t i) -> ZorvType {
      // A null argument keeps its index, so the arguments after it still meet the right
      // parameters.
      return arguments[i] ? global_annotation::getExistingZorvType(arguments[i].get()) : Types::ERROR();
    });
  }

  void validateGenericArgTypes(const symbol_table::Symbol* target, const ZorvType& targetType,
                               const ZorvType::GenericArgListPtr& arguments, const parser::SourceLocation& location,
                               const GenericArgsMapPtr& map) override {
    if (!arguments) return;
    forEachParamArg(target, targetType, arguments->size(), location, map,
                    [&arguments](size_t i) -> ZorvType { return (*arguments)[i].type; });
  }

  void validateConstraintDeclarations(const symbol_table::Symbol* declaration,
                                      const std::vector<std::unique_ptr<parser::GenericParameter>>& list) override {
    for (const auto& param : list) {
      if (param) validateConstraintList(declaration, *param);
    }
  }

 private:
  void forEachParamArg(const symbol_table::Symbol* target, const ZorvType& targetType, size_t argumentCount,
                       const parser::SourceLocation& location, const GenericArgsMapPtr& map,
                       const std::function<ZorvType(size_t)>& argumentType) {
    if (target == nullptr) return;
    if (targetType.getKind() != Kind::CALLABLE && targetType.getKind() != Kind::STRUCT) return;
    const auto* params = astutils::symbols::getGenericParameterNodesBlock(target);
    if (params == nullptr) return;
    // Stops at the shorter list: with three parameters and two arguments, only indexes 0 and 1 are
    // checked. A differing count is not reported here.
    const size_t count = std::min(params->size(), argumentCount);
    const TargetInfo targetInfo{targetType, location};
    for (size_t i = 0; i < count; ++i) {
      if (!(*params)[i]) continue;
      // Kept in a local because ParamArgInfo holds only a reference to it.
      const ZorvType arg = argumentType(i);
      validateParamArg(targetInfo, ParamArgInfo{(*params)[i].get(), arg, map});
    }
  }

  void validateParamArg(const TargetInfo& target, const ParamArgInfo& paramArg) {
    if (isMissing(paramArg.argType)) return;
    // A parameter without constraints is still checked, against the default constraint.
    if (paramArg.param->constraints.empty()) {
      validateConstraint(target, paramArg, ConstraintInfo{TypeCreator::getDefaultConstraint()});
      return;
    }
    // Constraints are tested independently and must all hold, so one argument can raise several
    // errors.
    for (const auto& constraint : paramArg.param->constraints) {
      const ZorvType type = constraint ? global_annotation::getExistingZorvType(constraint.get()) : Types::ERROR();
      validateConstraint(target, paramArg, ConstraintInfo{type});
    }
  }

  void validateConstraint(const TargetInfo& target, const ParamArgInfo& paramArg, const ConstraintInfo& info) {
    const ZorvType& constraint = info.constraint;
    const ZorvType& arg = paramArg.argType;
    if (isMissing(constraint) || constraint.isConstraintAny()) return;
    // Starts as true, so a constraint that matches none of the branches below is accepted.
    bool satisfied = true;
    if (constraint.isConstraintEnum()) {
      // A generic parameter passed as the argument has no concrete type yet, so it qualifies
      // through its own constraints: one declared with the enum constraint is accepted here.
      satisfied = arg.getKind() == Kind::ENUM ||
                  (arg.getKind() == Kind::GENERIC_PARAMETER &&
                   hasMatchingConstraint(arg, [](const ZorvType& t) { return t.isConstraintEnum(); }));
    } else if (constraint.isConstraintFunction()) {
      satisfied = arg.getKind() == Kind::CALLABLE ||
                  (arg.getKind() == Kind::GENERIC_PARAMETER &&
                   hasMatchingConstraint(arg, [](const ZorvType& t) { return t.isConstraintFunction(); }));
    } else if (constraint.getKind() == Kind::STRUCT) {
      satisfied = validateAsStruct(paramArg, info);
    }
    if (!satisfied) raiseConstraintNotSatisfiedErr(target, paramArg, constraint);
  }

  bool validateAsStruct(const ParamArgInfo& paramArg, const ConstraintInfo& info) {
    const ZorvType& constraint = info.constraint;
    const ZorvType& arg = paramArg.argType;
    if (arg.getKind() == Kind::STRUCT) {
      // The system object accepts every struct argument, with no substitution or cast check.
      if (globalSymbolFinder.isSystemObject(constraint)) return true;
      // A constraint may mention the target's own parameters. If T is mapped to String, a
      // constraint Box<T> must become Box<String> before the cast check can compare it with the
      // argument.
      const ZorvType substituted = typeUtils.substituteGenericParamsByMap(constraint, paramArg.argsMap);
      return castChecker.isImplicit(arg, substituted, {});
    }
    if (arg.getKind() == Kind::GENERIC_PARAMETER) {
      // Written as is: the argument's own constraints name the enclosing declaration's types.
      return hasMatchingConstraint(arg, [&constraint](const ZorvType& t) {
        return t.getKind() == Kind::STRUCT && (t == constraint || constraint.isBaseOf(t));
      });
    }
    // Any other kind, such as an enum or a callable, fails a struct constraint.
    return false;
  }

  // One matching constraint is enough, since the parameter has to meet all of its constraints
  // anyway. An empty list gives false.
  bool hasMatchingConstraint(const ZorvType& arg, const std::function<bool(const ZorvType&)>& predicate) const {
    for (const ZorvType& type : genericParameterConstraintTypes(arg, globalSymbolFinder)) {
      if (predicate(type)) return true;
    }
    return false;
  }

  void raiseConstraintNotSatisfiedErr(const TargetInfo& target, const ParamArgInfo& paramArg,
                                      const ZorvType& constraint) {
    // Points at both the place of use and the parameter's declaration. The constraint is printed
    // as declared, without the substitution made for the cast check.
    errorLog.error(
        ErrorCode::ConstraintNotSatisfied, {target.location, paramArg.param->getLoc()},
        {{"fqn", target.type.toString()}, {"arg", paramArg.argType.toString()}, {"constraint", constraint.toString()}});
  }

  // Works in two passes: the first reports existential constraints one by one and collects the
  // types, the second looks for conflicts across the whole list.
  void validateConstraintList(const symbol_table::Symbol* declaration, const parser::GenericParameter& param) {
    const std::string genericFqn = declaration != nullptr ? declaration->fqn : std::string();
    std::vector<ZorvType> types;
    types.reserve(param.constraints.size());
    for (const auto& constraint : param.constraints) {
      const ZorvType type = constraint ? global_annotation::getExistingZorvType(constraint.get()) : Types::ERROR();
      if (type.isExistent()) {
        const auto& symbol = param.symbol;
        errorLog.error(
            ErrorCode::ExistentConstraint, {constraint->getLoc()},
            {{"type", type.toString()}, {"param", symbol ? symbol->fqn : std::string()}, {"genericFqn", genericFqn}});
      }
      // A type already reported as existential is still collected, so it also counts in the
      // conflict checks.
      types.push_back(type);
    }
    if (types.empty()) return;

    size_t classes = 0;
    bool someNullable = false;
    bool someNotNullable = false;
    bool someAny = false;
    for (const ZorvType& type : types) {
      // Only structs whose symbol is a class are counted; other struct symbols may appear in any
      // number.
      if (type.getKind() == Kind::STRUCT && type.getStructSymbol() &&
          type.getStructSymbol()->kind == symbol_table::Symbol::Kind::CLASS) {
        ++classes;
      }
      (type.isNullable() ? someNullable : someNotNullable) = true;
      someAny = someAny || type.isConstraintAny();
    }
    // At most one kind of conflict is reported, in this order: two classes of which one is
    // nullable give only the several-classes error.
    if (classes >= 2) {
      errorLog.error(ErrorCode::SeveralClassConstraints, {param.getLoc()}, {{"genericFqn", genericFqn}});
    } else if (someNullable && someNotNullable) {
      errorLog.error(ErrorCode::MixedNullableConstraints, {param.getLoc()});
    } else if (someAny) {
      // Each constraint standing beside the "any" constraint gets its own error, so "any" with two
      // others gives two errors, while "any" alone gives none.
      for (const ZorvType& type : types) {
        if (!type.isConstraintAny())
          errorLog.error(ErrorCode::AsteriskWithConstraint, {param.getLoc()}, {{"constraint", type.toString()}});
      }
    }
  }

  // These are held by reference and not owned, so all four objects must outlive the validator.
  ErrorLog& errorLog;
  const GlobalSymbolFinder& globalSymbolFinder;
  const ITypeUtils& typeUtils;
  const CastChecker& castChecker;
};

}  // namespace

std::unique_ptr<IGenericConstraintValidator> IGenericConstraintValidator::create(ErrorLog& errorLog,
                                                                                 const GlobalSymbolFinder& finder,
                                                                                 const ITypeUtils& typeUtils,
                                                                                 const CastChecker& castChecker) {
  return std::make_unique<GenericConstraintValidator>(errorLog, finder, typeUtils, castChecker);
}

}  // namespace zorv::compiler
