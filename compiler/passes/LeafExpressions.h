#pragma once

// The expression kinds without children: names, `this`, `super` and literals. A walk
// whose visits of them do nothing may pass them by instead of dispatching to them.

#include "parser/ast/Nodes.h"

namespace zorv::compiler {

inline bool isLeafExpression(const parser::Node* node) {
  switch (node->kindId) {
    case parser::Identifier::ID:
    case parser::ThisExpression::ID:
    case parser::SuperExpression::ID:
    case parser::NullLiteral::ID:
    case parser::UndefinedLiteral::ID:
    case parser::RegExpLiteral::ID:
    case parser::StringLiteral::ID:
    case parser::CharLiteral::ID:
    case parser::NumericLiteral::ID:
    case parser::BooleanLiteral::ID:
      return true;
    default:
      return false;
  }
}

}  // namespace zorv::compiler
