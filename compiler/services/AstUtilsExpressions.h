#pragma once

// Queries over expressions: dotted names, identifier chains, literals, an
// expression's position in its parent, no-op wrappers and constructor calls.

#include <cstdint>
#include <memory>
#include <string>

#include "common/EnumBitSet.h"

namespace zorv::parser {
class CallExpression;
class CastExpression;
class ConstructorDeclaration;
class Expression;
class Identifier;
class MemberExpression;
class Type;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class NodeBase;
}  // namespace zorv::symbol_table

namespace zorv::compiler {
class GlobalSymbolFinder;
class ZorvType;
}  // namespace zorv::compiler

namespace zorv::compiler::astutils::expressions {

enum class UnwrapNopExprOpt : uint32_t {
  CAST = 0,                   // also strip casts
  GENERIC_INSTANTIATION = 1,  // also strip generic instantiations
};
using UnwrapNopExprOpts = common::EnumBitSet<UnwrapNopExprOpt>;

// ---- Dotted names ----
// The text before the first "."; the whole name without one.
std::string getRootName(const std::string& name);
// The text before the last "."; empty without one.
std::string getScopeName(const std::string& name);
// The text after the last "."; the whole name without one.
std::string getMemberName(const std::string& name);
// b names a module nested, at any depth, inside a.
bool isSuperModuleOf(const std::string& a, const std::string& b);
// The longest common prefix that ends at a component boundary in both names.
std::string getCommonFqnPrefix(const std::string& a, const std::string& b);

// ---- Identifier expressions ----
std::string identifierNodeToStr(parser::Identifier* id);
std::string identifierNodeToStr(parser::Expression* expression);
std::string identifierNodeToStr(parser::Type* type);
// An identifier, or a non-computed member chain with identifier leaves.
bool isIdentifierExpression(parser::Expression* expression);
// As above, "this" leaves allowed too.
bool isStringifiableExpression(parser::Expression* expression);
// The dotted text; internal error 1 unless isIdentifierExpression.
std::string identifierExpressionToString(parser::Expression* expression);
// The dotted text with "this"; internal error 4 unless isStringifiableExpression.
std::string identifierExpressionWithThisSuperToString(parser::Expression* expression);
// A member of super, through non-computed member accesses only.
bool isSuperMemberNonComputeExpression(parser::Expression* expression);
bool isSuperMemberNonComputeExpression(parser::MemberExpression* expression);

// ---- Literals ----
bool isNonNullLiteral(parser::Expression* expression);
bool isUnsuffixedPositiveNumber(parser::Expression* expression);
bool isUnsuffixedNegativeNumber(parser::Expression* expression);
bool isUnsuffixedNumericExpression(parser::Expression* expression);
// A numeric literal, possibly under a unary operator, as a signed 64-bit value:
// decimal or "0x" hexadecimal text, a fraction dropped, out-of-range values
// clamped to the nearer bound, text without a number 0. Never throws.
int64_t getNumericLiteralValue(parser::Expression* expression);

// ---- Position of an expression in its parent ----
bool isLeftHandSideOfAssignExpr(parser::Expression* expression);
bool isLeftHandSideOfForEach(parser::Expression* expression);
bool isLeftHandSide(parser::Expression* expression);
// Only written: the target of "=", or the variable of a for-in or for-each loop.
bool isPureLeftHandSide(parser::Expression* expression);
// Read and written: the operand of "++"/"--", the target of a compound assignment.
bool isLeftAndRightHandSide(parser::Expression* expression);
bool isRightHandSide(parser::Expression* expression);
bool isResultUsed(parser::Expression* expression);
bool isCallExprCallee(parser::Expression* expression);

// ---- Other expression queries ----
parser::Expression* unpackGroupExpressions(parser::Expression* expression);
// A deep copy of the expression (Node::clone typed back).
std::unique_ptr<parser::Expression> cloneExpression(const parser::Expression& expression);
parser::Expression* unwrapNopExpr(parser::Expression* expression, UnwrapNopExprOpts options);
bool isFunctionLikeNode(symbol_table::NodeBase* node);
bool isDownCast(parser::CastExpression* cast);
bool isOptionalUnwrap(const ZorvType& from, const ZorvType& to);
bool isDictIndexOp(const parser::Expression* expression, const GlobalSymbolFinder& finder);
// 0 this/super or nothing known, 1 class or interface, 2 enumeration, 3 module,
// 4 generic parameter.
uint32_t getKindOfNodeDecl(parser::Expression* expression);
uint32_t getKindOfNodeDecl(parser::Type* type);
// The call of this(...) or super(...) that forms the constructor's first statement.
parser::CallExpression* getAnotherConstrCall(parser::ConstructorDeclaration* constructor);
int32_t getAnotherConstrCallStmtIndex(parser::ConstructorDeclaration* constructor);

}  // namespace zorv::compiler::astutils::expressions
