#pragma once

// The type checker's shared typing operations. Holds only references to the
// program-wide services and to the type checker's cast checker, all of which
// must outlive it; its operations keep no state between calls.

#include <cstdint>

#include "parser/ast/ExpressionNodes.h"

namespace zorv::compiler {

class ZorvType;
class ErrorLog;
class GlobalSymbolFinder;
class WrapperManager;
class NodeModifiersManager;
class ITypeUtils;
class CastChecker;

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

  // ---- Operand rules of the arithmetic, ordering and bitwise operators ----

  // False for bool, void, classes and interfaces, arrays (typed, mixed, empty),
  // generic parameters and callables that do not return external.
  static bool hasArithmeticOpSupport(const ZorvType& type);
  // As hasArithmeticOpSupport, but bool is accepted.
  static bool hasNonEqComparisonOpSupport(const ZorvType& type);
  // Records (left, right) as the operand coercion types; narrow when an operand
  // of the narrow type meets a numeric literal written as the other operand,
  // else wide.
  ZorvType coerceBinaryExpressionIntegers(parser::BinaryExpression* expression, const ZorvType& left,
                                          const ZorvType& right, const ZorvType& narrow,
                                          const ZorvType& wide) const;
  // The rule of '+' and '-' with a char operand: NONE when it does not apply,
  // char when the other operand converts to unsigned short, else ERROR after the
  // conversion error from right to left at the right operand.
  ZorvType validateCharBinOp(parser::BinaryExpression::Op op, const ZorvType& left, const ZorvType& right,
                             parser::Expression* rightOperand, ErrorLog& log) const;
  // The whole typing of '&', '|', '^', '<<', '>>', '>>>' as a binary expression
  // or as the compound assignment of one; left and right as visited.
  ZorvType checkBitwise(parser::Expression* expression, ZorvType left, ZorvType right, ErrorLog& log) const;
  // The bitwise rule when bool is involved; only checkBitwise calls it.
  ZorvType checkBoolBitwise(parser::Expression* expression, const ZorvType& left, const ZorvType& right,
                            parser::Expression* leftOperand, parser::Expression* rightOperand, ErrorLog& log,
                            parser::BinaryExpression::Op op, bool isBinary) const;

  // ---- '??', '?=' and 'instanceof' ----

  // The common type of the left operand's base type and the right operand; 5202
  // when the left operand is not optional, 5045/5046 without a common type.
  ZorvType checkBinaryNullCoalescing(parser::BinaryExpression* expression, ZorvType left, ZorvType right,
                                     ErrorLog& log) const;
  // The target's type when the value converts to it; 5039 unless the target is
  // external or optional.
  ZorvType checkAssignNullCoalescing(parser::AssignmentExpression* assignment, ZorvType left, ZorvType right,
                                     ErrorLog& log) const;
  // bool for an external right operand or one naming a class, interface or
  // generic parameter; 5001 otherwise.
  ZorvType checkInstanceOf(parser::BinaryExpression* expression, ErrorLog& log) const;

 private:
  const GlobalSymbolFinder& globalSymbolFinder;
  const WrapperManager& wrapperManager;
  const NodeModifiersManager& nodeModifiersManager;
  const ITypeUtils& typeUtils;
  const CastChecker& castChecker;
};

}  // namespace zorv::compiler
