#pragma once

// The type checker's shared typing operations. Holds only references to the
// program-wide services and to the type checker's cast checker, all of which
// must outlive it; its operations keep no state between calls beyond a cache of
// the types of unsuffixed whole-number literals.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parser/ast/ExpressionNodes.h"

namespace zorv::symbol_table {
class Symbol;
}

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
  ~TcUtils();
  TcUtils(const TcUtils&) = delete;
  TcUtils& operator=(const TcUtils&) = delete;

  // Whether value lies within the range of signed byte, byte, short, unsigned
  // short, int or unsigned int, bounds included. Throws std::out_of_range for
  // any other type, which has no range here.
  bool isValueInRangeForType(long long value, const ZorvType& type) const;

  // ---- Numeric literals and initialisers ----
  // The type of a numeric literal, read with a minus sign when negative.
  ZorvType getAllIntegralTypes(parser::NumericLiteral* literal, bool negative) const;
  ZorvType getIntegralType(parser::NumericLiteral* literal, bool negative) const;
  // 0: the literal fits the target; 1: ValueOutOfRange reported; 2: the check does not apply.
  uint32_t checkInitExpression(const ZorvType& target, parser::Expression* init, ErrorLog& log) const;
  // True when checkInitExpression settles the initialiser (0 or 1).
  bool skipOnIntegralRangeCheck(const ZorvType& target, parser::Expression* init, ErrorLog& log) const;
  // A primitive type, a typed array that is not empty, or a callable type.
  bool isImplicitCastCodeRequired(const ZorvType& type) const;

  // ---- Operators ----
  bool hasArithmeticOpSupport(const ZorvType& type) const;
  bool hasNonEqComparisonOpSupport(const ZorvType& type) const;
  // The narrow or the wide type; writes the expression's coercion record.
  ZorvType coerceBinaryExpressionIntegers(parser::BinaryExpression* expression, const ZorvType& left,
                                          const ZorvType& right, const ZorvType& narrow, const ZorvType& wide) const;
  // NONE when the char rule does not apply, char when it holds, ERROR after a diagnostic.
  ZorvType validateCharBinOp(parser::BinaryExpression::Op op, const ZorvType& left, const ZorvType& right,
                             parser::Expression* rightOperand, ErrorLog& log) const;
  // The type of a bitwise binary expression or compound assignment.
  ZorvType checkBitwise(parser::Expression* expression, ZorvType left, ZorvType right, ErrorLog& log) const;
  ZorvType checkBoolBitwise(parser::Expression* expression, const ZorvType& left, const ZorvType& right,
                            parser::Expression* leftOperand, parser::Expression* rightOperand, ErrorLog& log,
                            parser::BinaryExpression::Op op, bool isBinary) const;
  ZorvType checkBinaryNullCoalescing(parser::BinaryExpression* expression, ZorvType left, ZorvType right,
                                     ErrorLog& log) const;
  ZorvType checkAssignNullCoalescing(parser::AssignmentExpression* expression, ZorvType left, ZorvType right,
                                     ErrorLog& log) const;
  // bool, or ERROR after a diagnostic.
  ZorvType checkInstanceOf(parser::BinaryExpression* expression, ErrorLog& log) const;

  // ---- Calls ----
  // Whether the call may proceed with this callee type.
  bool expectCallable(parser::CallExpression* call, const ZorvType& calleeType, ErrorLog& log) const;
  // The callee's text for diagnostics.
  std::string calleeToString(parser::Expression* callee) const;
  std::string symboledCalleeToString(parser::Expression* callee,
                                     const std::shared_ptr<symbol_table::Symbol>& symbol) const;
  // Whether the arguments fit the parameters; reports NoOverloadForArgumentCount or
  // NoOverloadForSignature when not.
  bool typeCheckArguments(const std::vector<ZorvType>& argTypes, const std::vector<ZorvType>& paramTypes,
                          parser::CallExpression* call, ErrorLog& log) const;
  bool typeCheckArguments(const std::vector<ZorvType>& argTypes, const std::vector<ZorvType>& paramTypes,
                          parser::NewExpression* expression, ErrorLog& log) const;
  bool typeCheckExternalCall(const std::vector<ZorvType>& argTypes, parser::CallExpression* call, ErrorLog& log) const;

 private:
  template <class T>
  bool _typeCheckArguments(const std::vector<ZorvType>& argTypes, const std::vector<ZorvType>& paramTypes,
                           T* expression, ErrorLog& log) const;
  template <class T>
  ZorvType raiseNoOverloadForNumArgsError(const std::vector<ZorvType>& argTypes, T* expression, ErrorLog& log) const;
  template <class T>
  ZorvType raiseNoOverloadMatchingSignError(const std::vector<ZorvType>& argTypes, T* expression, ErrorLog& log) const;

  const GlobalSymbolFinder& globalSymbolFinder;
  const WrapperManager& wrapperManager;
  const NodeModifiersManager& nodeModifiersManager;
  const ITypeUtils& typeUtils;
  const CastChecker& castChecker;
  // The type of an unsuffixed whole-number literal by the set of literal
  // ranges that hold its value (bit i: range i); NONE until first asked.
  mutable std::vector<ZorvType> literalTypesByRanges;
};

}  // namespace zorv::compiler
