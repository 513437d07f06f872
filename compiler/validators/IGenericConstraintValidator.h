/*
 * Declares an abstract checker and the factory through which callers obtain it, so they depend on
 * no concrete class. Two entry points take a target symbol with its type, a location and a generic
 * argument map, and differ in whether the arguments arrive as syntax nodes or as types; the third
 * takes a declaration's own parameter list. All three return nothing, so a caller learns no
 * outcome from the call itself.
 */
#pragma once

// Checks generic arguments against the constraints of their generic parameters,
// and the constraint lists of generic declarations.

#include <memory>
#include <vector>

#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/ITypeUtils.h"

namespace zorv::parser {
class Type;
class GenericParameter;
struct SourceLocation;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class ErrorLog;
class GlobalSymbolFinder;
class CastChecker;

class IGenericConstraintValidator {
 public:
  static std::unique_ptr<IGenericConstraintValidator> create(ErrorLog& errorLog, const GlobalSymbolFinder& finder,
                                                             const ITypeUtils& typeUtils,
                                                             const CastChecker& castChecker);
  // Virtual because create hands out a unique_ptr to this base, which deletes the implementation
  // through it.
  virtual ~IGenericConstraintValidator() = default;

  virtual void validateGenericArgNodes(const symbol_table::Symbol* target, const ZorvType& targetType,
                                       const std::vector<std::unique_ptr<parser::Type>>& arguments,
                                       const parser::SourceLocation& location, const GenericArgsMapPtr& map) = 0;
  virtual void validateGenericArgTypes(const symbol_table::Symbol* target, const ZorvType& targetType,
                                       const ZorvType::GenericArgListPtr& arguments,
                                       const parser::SourceLocation& location, const GenericArgsMapPtr& map) = 0;
  virtual void validateConstraintDeclarations(const symbol_table::Symbol* declaration,
                                              const std::vector<std::unique_ptr<parser::GenericParameter>>& list) = 0;
};

}  // namespace zorv::compiler
