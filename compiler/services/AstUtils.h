#pragma once

// Stateless queries over the syntax tree shared by the compiler's phases.

#include <cstdint>
#include <string>

#include "common/EnumBitSet.h"

namespace zorv::parser {
class Expression;
class Identifier;
class Type;
class MemberExpression;
class CastExpression;
class ConstructorDeclaration;
class CallExpression;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class NodeBase;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class ZorvType;
class GlobalSymbolFinder;

class AstUtils {
 public:
  enum class UnwrapNopExprOpt : uint32_t {
    CAST = 0,                  // also strip casts
    GENERIC_INSTANTIATION = 1, // also strip generic instantiations
  };
  using UnwrapNopExprOpts = common::EnumBitSet<UnwrapNopExprOpt>;

  AstUtils() = delete;

  // ---- Dotted names ----
  // The text before the first "."; the whole name without one.
  static std::string getRootName(const std::string& name);
  // The text before the last "."; empty without one.
  static std::string getScopeName(const std::string& name);
  // The text after the last "."; the whole name without one.
  static std::string getMemberName(const std::string& name);
  // b names a module nested, at any depth, inside a.
  static bool isSuperModuleOf(const std::string& a, const std::string& b);
  // The longest common prefix that ends at a component boundary in both names.
  static std::string getCommonFqnPrefix(const std::string& a, const std::string& b);

  // ---- Identifier expressions ----
  static std::string identifierNodeToStr(parser::Identifier* id);
  static std::string identifierNodeToStr(parser::Expression* expression);
  static std::string identifierNodeToStr(parser::Type* type);
  // An identifier, or a non-computed member chain with identifier leaves.
  static bool isIdentifierExpression(parser::Expression* expression);
  // As above, "this" leaves allowed too.
  static bool isStringifiableExpression(parser::Expression* expression);
  // The dotted text; internal error 1 unless isIdentifierExpression.
  static std::string identifierExpressionToString(parser::Expression* expression);
  // The dotted text with "this"; internal error 4 unless isStringifiableExpression.
  static std::string identifierExpressionWithThisSuperToString(parser::Expression* expression);
  // A member of super, through non-computed member accesses only.
  static bool isSuperMemberNonComputeExpression(parser::Expression* expression);
  static bool isSuperMemberNonComputeExpression(parser::MemberExpression* expression);

  // ---- Literals ----
  static bool isNonNullLiteral(parser::Expression* expression);
  static bool isUnsuffixedPositiveNumber(parser::Expression* expression);
  static bool isUnsuffixedNegativeNumber(parser::Expression* expression);
  static bool isUnsuffixedNumericExpression(parser::Expression* expression);
  // A numeric literal, possibly under a unary operator, as a signed 64-bit value:
  // decimal or "0x" hexadecimal text, a fraction dropped, out-of-range values
  // clamped to the nearer bound, text without a number 0. Never throws.
  static int64_t getNumericLiteralValue(parser::Expression* expression);

  // ---- Position of an expression in its parent ----
  static bool isLeftHandSideOfAssignExpr(parser::Expression* expression);
  static bool isLeftHandSideOfForEach(parser::Expression* expression);
  static bool isLeftHandSide(parser::Expression* expression);
  // Only written: the target of "=", or the variable of a for-in or for-each loop.
  static bool isPureLeftHandSide(parser::Expression* expression);
  // Read and written: the operand of "++"/"--", the target of a compound assignment.
  static bool isLeftAndRightHandSide(parser::Expression* expression);
  static bool isRightHandSide(parser::Expression* expression);
  static bool isResultUsed(parser::Expression* expression);
  static bool isCallExprCallee(parser::Expression* expression);

  // ---- Other expression queries ----
  static parser::Expression* unpackGroupExpressions(parser::Expression* expression);
  static parser::Expression* unwrapNopExpr(parser::Expression* expression, UnwrapNopExprOpts options);
  static bool isFunctionLikeNode(symbol_table::NodeBase* node);
  static bool isDownCast(parser::CastExpression* cast);
  static bool isOptionalUnwrap(const ZorvType& from, const ZorvType& to);
  static bool isDictIndexOp(const parser::Expression* expression, const GlobalSymbolFinder& finder);
  // 0 this/super or nothing known, 1 class or interface, 2 enumeration, 3 module,
  // 4 generic parameter.
  static uint32_t getKindOfNodeDecl(parser::Expression* expression);
  static uint32_t getKindOfNodeDecl(parser::Type* type);
  // The call of this(...) or super(...) that forms the constructor's first statement.
  static parser::CallExpression* getAnotherConstrCall(parser::ConstructorDeclaration* constructor);
  static int32_t getAnotherConstrCallStmtIndex(parser::ConstructorDeclaration* constructor);
};

}  // namespace zorv::compiler
