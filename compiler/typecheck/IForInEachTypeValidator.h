#pragma once

// The type rules of the 'in' operator and of for-in and foreach loops.

#include <memory>

#include "compiler/types/ZorvType.h"

namespace zorv::parser {
class BinaryExpression;
class ForInStatement;
class ForEachStatement;
}  // namespace zorv::parser

namespace zorv::compiler {

class ErrorLog;
class GlobalSymbolFinder;
class WrapperManager;
class CastChecker;

class IForInEachTypeValidator {
 public:
  virtual ~IForInEachTypeValidator() = default;

  // True when the 'in' expression is valid, false after reporting why.
  virtual bool validateInOperator(const ZorvType& leftType, const ZorvType& containerType,
                                  parser::BinaryExpression* expression) = 0;
  // True when the loop is valid, false after reporting why.
  virtual bool validateForIn(const ZorvType& leftType, const ZorvType& containerType,
                             parser::ForInStatement* statement) = 0;
  // NONE when the loop is valid (or there is nothing to check), ERROR after a diagnostic.
  virtual ZorvType validateForEach(const ZorvType& leftType, const ZorvType& containerType,
                                   parser::ForEachStatement* statement) = 0;

  static std::unique_ptr<IForInEachTypeValidator> create(const GlobalSymbolFinder& globalSymbolFinder,
                                                         const WrapperManager& wrapperManager,
                                                         const CastChecker& castChecker, ErrorLog& errorLog);
};

}  // namespace zorv::compiler
