#pragma once

// Infers the generic arguments of a call of a generic function from the types
// of its arguments.

#include <memory>
#include <vector>

#include "compiler/types/ZorvType.h"

namespace zorv::parser {
class CallExpression;
}

namespace zorv::compiler {

class ErrorLog;
class GlobalSymbolFinder;
class ITypeUtils;
class CastChecker;

class IGenericArgsInferencer {
 public:
  virtual ~IGenericArgsInferencer() = default;

  // Substitutes the inferred arguments into the callee type; reports
  // GenericArgumentNotInferred and GenericArgumentsWithoutCommonType.
  virtual void inferGenericArgs(ZorvType& calleeType, parser::CallExpression* call,
                                const std::vector<ZorvType>& argTypes, ErrorLog& log) = 0;

  static std::unique_ptr<IGenericArgsInferencer> create(const GlobalSymbolFinder& globalSymbolFinder,
                                                        const ITypeUtils& typeUtils, const CastChecker& castChecker);
};

}  // namespace zorv::compiler
