#pragma once

// Reports the uses of methods, index operators and foreach loops that
// co- and contravariant generic arguments forbid.

#include <memory>

namespace zorv::parser {
class MemberExpression;
class ForEachStatement;
}  // namespace zorv::parser

namespace zorv::compiler {

class ErrorLog;
class GlobalSymbolFinder;
class WrapperManager;
class ITypeUtils;

class IGenericVarianceValidator {
 public:
  static std::unique_ptr<IGenericVarianceValidator> create(const GlobalSymbolFinder& finder,
                                                           const WrapperManager& wrappers, const ITypeUtils& typeUtils);
  virtual ~IGenericVarianceValidator() = default;

  virtual void validateMethodUse(const parser::MemberExpression* member, ErrorLog& errorLog) = 0;
  virtual void validateIndexOperatorUse(const parser::MemberExpression* member, ErrorLog& errorLog) = 0;
  virtual void validateForeachUse(const parser::ForEachStatement* statement, ErrorLog& errorLog) = 0;
};

}  // namespace zorv::compiler
