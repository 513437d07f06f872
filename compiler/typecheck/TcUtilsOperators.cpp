// The toolbox's operand rules of the arithmetic, ordering and bitwise
// operators, and the typing of '??', '?=' and 'instanceof'.

#include <string>

#include "compiler/casts/CastChecker.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using Kind = ZorvType::Kind;
using BinOp = parser::BinaryExpression::Op;

namespace {

// Refused by both operator families, whatever bool does.
bool isRefusedOperand(const ZorvType& type) {
  switch (type.getKind()) {
    case Kind::STRUCT:
    case Kind::ARRAY:
    case Kind::MIXED_ARRAY:
    case Kind::EMPTY_ARRAY:
    case Kind::GENERIC_PARAMETER:
      return true;
    case Kind::CALLABLE:
      return !type.isExternalOrExternalFunc();
    default:
      return type.isVoid() || type.isNonEmptyTypedArray();
  }
}

// A value of the type may be null or undefined: an optional type, null or void.
bool mayBeMissing(const ZorvType& type) {
  const ZorvType single = type.reduceToSingleType();
  return single.getKind() == Kind::OPTIONAL || single.isNull() || single.isVoid();
}

parser::SourceLocation locationOf(const parser::Node* node) {
  return node != nullptr ? node->getLoc() : parser::SourceLocation::FAKE_LOCATION;
}

bool isNumericLiteralNode(const parser::Expression* expression) {
  return parser::isa<parser::NumericLiteral>(expression);
}

}  // namespace

bool TcUtils::hasArithmeticOpSupport(const ZorvType& type) const {
  return type != Types::BOOLEAN() && !isRefusedOperand(type);
}

bool TcUtils::hasNonEqComparisonOpSupport(const ZorvType& type) const { return !isRefusedOperand(type); }

ZorvType TcUtils::coerceBinaryExpressionIntegers(parser::BinaryExpression* expression, const ZorvType& left,
                                                 const ZorvType& right, const ZorvType& narrow,
                                                 const ZorvType& wide) const {
  annotation::setLeftRightTypes(expression, left, right);
  if ((left == narrow && isNumericLiteralNode(expression->right.get())) ||
      (right == narrow && isNumericLiteralNode(expression->left.get()))) {
    return narrow;
  }
  return wide;
}

ZorvType TcUtils::validateCharBinOp(BinOp op, const ZorvType& left, const ZorvType& right,
                                    parser::Expression* rightOperand, ErrorLog& log) const {
  const ZorvType& charType = Types::CHAR();
  if ((left != charType && right != charType) || (op != BinOp::ADD && op != BinOp::SUB)) return Types::NONE();
  const ZorvType& other = left == charType ? right : left;
  if (castChecker.isImplicit(other, Types::UNSIGNED_SHORT())) return charType;
  return castChecker.raiseWrongImplicitCastErr(right, left, locationOf(rightOperand), log);
}

ZorvType TcUtils::checkBitwise(parser::Expression* expression, ZorvType left, ZorvType right, ErrorLog& log) const {
  BinOp op = BinOp::BIT_AND;
  bool isBinary = true;
  parser::Expression* leftOperand = nullptr;
  parser::Expression* rightOperand = nullptr;
  if (parser::isa<parser::BinaryExpression>(expression)) {
    auto* binary = static_cast<parser::BinaryExpression*>(expression);
    op = binary->op;
    isBinary = true;
    leftOperand = binary->left.get();
    rightOperand = binary->right.get();
  } else if (parser::isa<parser::AssignmentExpression>(expression)) {
    auto* assignment = static_cast<parser::AssignmentExpression*>(expression);
    op = parser::nodeutils::getBinaryOperatorFromAssignment(assignment->op);
    isBinary = false;
    leftOperand = assignment->left.get();
    rightOperand = assignment->right.get();
  } else {
    return Types::ERROR();
  }

  ZorvType uL = wrapperManager.unwrapIfWrapper(left);
  ZorvType uR = wrapperManager.unwrapIfWrapper(right);
  if (uL.getKind() == Kind::ENUM && uR.getKind() == Kind::ENUM && uL != uR) {
    return log.error(ErrorCode::CannotConvert, {locationOf(leftOperand)},
                     {{"type1", left.toString()}, {"type2", right.toString()}});
  }
  if (uL.getKind() == Kind::ENUM) uL = ZorvType(uL.getEnumUnderlyingType());
  if (uR.getKind() == Kind::ENUM) uR = ZorvType(uR.getEnumUnderlyingType());

  if (uL == Types::BOOLEAN() || (isBinary && uR == Types::BOOLEAN())) {
    ZorvType result = checkBoolBitwise(expression, uL, uR, leftOperand, rightOperand, log, op, isBinary);
    if (!isBinary && result.getKind() != Kind::ERROR) return left;
    return result;
  }

  // Expected left type, expected right type, result.
  const ZorvType* leftExpected = &Types::INT();
  const ZorvType* rightExpected = &Types::INT();
  const ZorvType* resultType = &Types::INT();
  if (op == BinOp::SHL || op == BinOp::SHR) {
    rightExpected = &Types::UNSIGNED_INT();
  } else if (op == BinOp::USHR) {
    leftExpected = rightExpected = resultType = &Types::UNSIGNED_INT();
  }
  if (!castChecker.isImplicit(uL, *leftExpected)) {
    return castChecker.raiseWrongImplicitCastErr(uL, *leftExpected, locationOf(leftOperand), log);
  }
  if (!castChecker.isImplicit(uR, *rightExpected)) {
    return castChecker.raiseWrongImplicitCastErr(uR, *rightExpected, locationOf(rightOperand), log);
  }
  return isBinary ? *resultType : left;
}

ZorvType TcUtils::checkBoolBitwise(parser::Expression* expression, const ZorvType& left, const ZorvType& right,
                                   parser::Expression* leftOperand, parser::Expression* rightOperand, ErrorLog& log,
                                   BinOp op, bool isBinary) const {
  if (op == BinOp::SHL || op == BinOp::SHR || op == BinOp::USHR) {
    return log.error(ErrorCode::OperatorNotApplicable, {locationOf(expression)},
                     {{"operator", parser::to_string(op)}, {"type", "bool"}});
  }
  if (isBinary) {
    if (!castChecker.isImplicit(left, Types::BOOLEAN())) {
      return castChecker.raiseWrongImplicitCastErr(left, Types::BOOLEAN(), locationOf(leftOperand), log);
    }
    if (!castChecker.isImplicit(right, Types::BOOLEAN())) {
      return castChecker.raiseWrongImplicitCastErr(right, Types::BOOLEAN(), locationOf(rightOperand), log);
    }
    return Types::BOOLEAN();
  }
  if (castChecker.isImplicit(right, left)) return left;
  return castChecker.raiseWrongImplicitCastErr(right, left, locationOf(rightOperand), log);
}

ZorvType TcUtils::checkBinaryNullCoalescing(parser::BinaryExpression* expression, ZorvType left, ZorvType right,
                                            ErrorLog& log) const {
  if (left.getKind() != Kind::OPTIONAL)
    return log.error(ErrorCode::NullCoalescingOnNonOptional, {locationOf(expression)});
  const ZorvType& base = left.getOptionalBaseType();
  ZorvType common = castChecker.getCommonTypeOf(base, right);
  if (common.getKind() == Kind::ERROR) {
    return castChecker.raiseWrongCommonCastErr(base, right, "??", locationOf(expression), log);
  }
  // When the right operand may itself be null or absent, so may the result:
  // every alternative of the common type is then optional, and the first one
  // is taken, so that a further '??' (a ?? b ?? c) accepts the result.
  if (common.getKind() == Kind::AMBIGUOUS_INTEGRAL && mayBeMissing(right)) return common.reduceToSingleType();
  return common;
}

ZorvType TcUtils::checkAssignNullCoalescing(parser::AssignmentExpression* assignment, ZorvType left, ZorvType right,
                                            ErrorLog& log) const {
  if (!left.isExternal() && left.getKind() != Kind::OPTIONAL) {
    return log.error(ErrorCode::ConditionalAssignmentOperand, {locationOf(assignment->left.get())});
  }
  if (castChecker.isImplicit(right, left)) return left;
  return castChecker.raiseWrongImplicitCastErr(right, left, locationOf(assignment->right.get()), log);
}

ZorvType TcUtils::checkInstanceOf(parser::BinaryExpression* expression, ErrorLog& log) const {
  using symbol_table::Symbol;
  const parser::Expression* right = expression->right.get();
  if (right != nullptr) {
    const ZorvType& type = global_annotation::getExistingZorvType(right);
    if (type.isExternal()) return Types::BOOLEAN();
    const std::shared_ptr<Symbol> symbol = global_annotation::getSymbolOfDecl(right);
    if (symbol && type.getKind() != Kind::OPTIONAL &&
        (symbol->kind == Symbol::Kind::CLASS || symbol->kind == Symbol::Kind::INTERFACE ||
         symbol->kind == Symbol::Kind::GENERIC_PARAM)) {
      return Types::BOOLEAN();
    }
  }
  return log.error(ErrorCode::InstanceofRightSide, {locationOf(expression)});
}

}  // namespace zorv::compiler
