#pragma once

// Reports the nested generic instantiations that are not supported yet in new
// expressions, casts, instanceof tests and base lists.

#include <memory>

namespace zorv::parser {
class NewExpression;
class CastExpression;
class BinaryExpression;
class Structure;
}  // namespace zorv::parser

namespace zorv::compiler {

class ErrorLog;
class GlobalSymbolFinder;

class IUnsupportedGenericValidator {
 public:
  static std::unique_ptr<IUnsupportedGenericValidator> create(const GlobalSymbolFinder& finder, ErrorLog& errorLog);
  virtual ~IUnsupportedGenericValidator() = default;

  virtual bool validateNewExpression(parser::NewExpression* expression) = 0;
  virtual bool validateCastExpression(parser::CastExpression* expression) = 0;
  virtual bool validateInstanceOfExpression(parser::BinaryExpression* expression) = 0;
  virtual bool validateBaseTypes(parser::Structure* declaration) = 0;
};

}  // namespace zorv::compiler
