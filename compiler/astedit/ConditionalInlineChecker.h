#pragma once

// Decides whether a call of a conditionally inlined function may be inlined:
// the call's first argument, a numeric literal, is bound to the function's
// parameter and the test of its first top-level if statement is folded; the call
// is eligible when that test folds to false.

#include "common/Maybe.h"

namespace zorv::parser {
class FunctionDeclaration;
class Expression;
class IfStatement;
class NumericLiteral;
}  // namespace zorv::parser

namespace zorv::compiler {

class ConditionalInlineChecker {
 public:
  bool isEligible(parser::FunctionDeclaration* function, parser::Expression* argument) const;
  // The first statement of the body (top level only) that is an if statement, or null.
  parser::IfStatement* getConditionalFuncIfStmt(parser::FunctionDeclaration* function) const;

  // A literal's text as a signed 64-bit decimal: white space, one sign, then digits
  // up to the first non-digit. No digit, or a value out of range, gives no value.
  static Maybe<long long> readLiteral(const parser::NumericLiteral* literal);
};

}  // namespace zorv::compiler
