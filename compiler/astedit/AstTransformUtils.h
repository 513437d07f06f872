#pragma once

// The small type and scope questions that the transformation passes ask while
// they rewrite the checked trees. Stateless; only the scope of an empty block
// is made on request.

#include <memory>
#include <utility>

#include "compiler/types/ZorvType.h"
#include "parser/ast/ExpressionNodes.h"

namespace zorv::parser {
class Structure;
class ModuleDeclaration;
class BlockStatement;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Scope;
}

namespace zorv::compiler {

class GlobalSymbolFinder;
class WrapperManager;
class NodeModifiersManager;

class AstTransformUtils {
 public:
  // All three must outlive the object.
  AstTransformUtils(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                    const NodeModifiersManager& modifiers);

  // The types to which the left and the right operand are coerced.
  std::pair<ZorvType, ZorvType> getLeftRightCoercionTypes(parser::BinaryExpression* expression) const;
  // The type of `left op right`.
  ZorvType getBinExprResType(parser::BinaryExpression::Op op, const ZorvType& left, const ZorvType& right) const;
  // An identifier that names no property; false for any other expression.
  bool isNonPropertyId(parser::Expression* expression) const;
  // `object[index] = value` where the object is array-like (optional or not).
  bool isPlainAssignToArray(parser::AssignmentExpression* assignment) const;

  std::shared_ptr<symbol_table::Scope> getInternalScopeOf(parser::Structure* structure) const;
  std::shared_ptr<symbol_table::Scope> getInternalScopeOf(parser::ModuleDeclaration* module) const;
  // The scope of the first statement; for an empty block a new, unrecorded child
  // scope of the block's scope on every request.
  std::shared_ptr<symbol_table::Scope> getInternalScopeOf(parser::BlockStatement* block) const;

 private:
  const GlobalSymbolFinder& finder;
  const WrapperManager& wrappers;
  const NodeModifiersManager& modifiers;
};

}  // namespace zorv::compiler
