#pragma once

// Finds the functions that an expression can hand to external code and marks
// them, so that later phases keep them callable from outside.

#include <vector>

namespace zorv::parser {
class Node;
class Expression;
}  // namespace zorv::parser

namespace zorv::compiler {

class CastChecker;

class FuncMaybeSendToExternalGetter {
 public:
  explicit FuncMaybeSendToExternalGetter(const CastChecker& castChecker);

  // Marks every function the expression can yield; a null expression does nothing.
  // After deferMarks, the functions are appended to the given list instead, for the
  // caller to mark once no other thread reads or writes their records.
  void markAllFuncs(parser::Expression* expression) const;
  void deferMarks(std::vector<parser::Node*>* list) { deferred = list; }
  // The same functions, in the order found, without marking them.
  std::vector<parser::Node*> getAllFuncsFromExpr(parser::Expression* expression) const;

 private:
  const CastChecker& castChecker;
  std::vector<parser::Node*>* deferred = nullptr;
};

}  // namespace zorv::compiler
