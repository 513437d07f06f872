#pragma once

// The type checker's shared typing operations. Holds only references to the
// program-wide services and to the type checker's cast checker, all of which
// must outlive it; its operations keep no state between calls.

#include <cstdint>

namespace zorv::parser {
class Expression;
class NumericLiteral;
}  // namespace zorv::parser

namespace zorv::compiler {

class ZorvType;
class GlobalSymbolFinder;
class WrapperManager;
class NodeModifiersManager;
class ITypeUtils;
class CastChecker;
class ErrorLog;

class TcUtils {
 public:
  TcUtils(const GlobalSymbolFinder& globalSymbolFinder, const WrapperManager& wrapperManager,
          const NodeModifiersManager& nodeModifiersManager, const ITypeUtils& typeUtils,
          const CastChecker& castChecker);
  TcUtils(const TcUtils&) = delete;
  TcUtils& operator=(const TcUtils&) = delete;

  // Whether value lies within the range of signed byte, byte, short, unsigned
  // short, int or unsigned int, bounds included. Throws std::out_of_range for
  // any other type, which has no range here.
  bool isValueInRangeForType(long long value, const ZorvType& type) const;

  // ---- Numeric literals and initialisers ----
  // The type of a numeric literal, read as negative when negative is set: the
  // type of its suffix, DOUBLE for a fraction or a value no integer type holds,
  // else the multi-choice type of every numeric type that holds the value, in
  // preference order (INT first).
  ZorvType getAllIntegralTypes(parser::NumericLiteral* literal, bool negative) const;
  ZorvType getIntegralType(parser::NumericLiteral* literal, bool negative) const;
  // What an initialiser or assigned value that is an unsuffixed whole-number
  // literal (possibly negated) means for an integer or char target:
  static constexpr uint32_t INIT_IN_RANGE = 0;        // the value fits
  static constexpr uint32_t INIT_REPORTED = 1;        // 5013 has been reported
  static constexpr uint32_t INIT_NOT_APPLICABLE = 2;  // the general conversion rules decide
  uint32_t checkInitExpression(const ZorvType& target, parser::Expression* init, ErrorLog& log) const;
  // Whether checkInitExpression settled the initialiser (in range or reported).
  bool skipOnIntegralRangeCheck(const ZorvType& target, parser::Expression* init, ErrorLog& log) const;
  // A primitive type, a typed array or a callable: a variable declaration of
  // such a type records it on the declaration before its initialisers are checked.
  bool isImplicitCastCodeRequired(const ZorvType& type) const;

 private:
  const GlobalSymbolFinder& globalSymbolFinder;
  const WrapperManager& wrapperManager;
  const NodeModifiersManager& nodeModifiersManager;
  const ITypeUtils& typeUtils;
  const CastChecker& castChecker;
};

}  // namespace zorv::compiler
