/*
 * Answers questions about operand types, result types, assignment targets and inner scopes from
 * what is already recorded on the nodes and symbols. The tree must therefore carry its types
 * before these methods run; a missing operand type ends in an internal error, not in a default.
 * Binary expressions are sorted by operator class, and the order of those tests decides which rule
 * applies.
 */
#include "compiler/astedit/AstTransformUtils.h"

#include "common/InternalError.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using Op = parser::BinaryExpression::Op;

// The type the checker recorded on an operand; callers guarantee one.
const ZorvType& recordedType(parser::Node* node) {
  const ZorvType* type = node ? global_annotation::getValidZorvType(node) : nullptr;
  if (!type)
    common::internalError("Internal Error 40: Expected a recorded type on an operand of a transformed expression.");
  return *type;
}

// Does not look through an optional type; a caller that accepts optional arrays has to unwrap the
// type first.
bool isArrayLike(const ZorvType& type, const GlobalSymbolFinder& finder) {
  auto kind = type.getKind();
  return kind == ZorvType::Kind::MIXED_ARRAY || kind == ZorvType::Kind::EMPTY_ARRAY || type.isNonEmptyTypedArray() ||
         finder.isSystemArray(type);
}

}  // namespace

AstTransformUtils::AstTransformUtils(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                                     const NodeModifiersManager& modifiers)
    : finder(finder), wrappers(wrappers), modifiers(modifiers) {}

// Arithmetic and `COALESCE` return before the operands' own types are read, so those two forms
// need no recorded type on either operand, only the data on the expression itself.
std::pair<ZorvType, ZorvType> AstTransformUtils::getLeftRightCoercionTypes(parser::BinaryExpression* e) const {
  const Op op = e->op;
  if (parser::nodeutils::isArithmeticOperator(op)) {
    const annotation::TypePair* pair = annotation::getLeftRightTypes(e);
    if (!pair)
      common::internalError(
          "Internal Error 41: Expected the recorded operand types of an arithmetic binary expression.");
    return *pair;
  }
  if (op == Op::COALESCE) {
    const ZorvType& type = recordedType(e);
    // Both sides follow from the type of the whole expression: if that is T, the left side is
    // coerced to nullable T and the right side to T.
    return {TypeCreator::createNullable(type), type};
  }
  const ZorvType& left = recordedType(e->left.get());
  const ZorvType& right = recordedType(e->right.get());
  if (parser::nodeutils::isBitWiseOperator(op)) {
    // Only a pair of external operands keeps its types. With a single external operand the fixed
    // integer types below apply to both sides.
    if (left.isExternal() && right.isExternal()) return {left, right};
    // A shift count is unsigned for all three shifts; the left side is unsigned for `USHR` alone.
    // `SHL` thus gives INT and UNSIGNED_INT, and the non-shift operators give INT twice.
    switch (op) {
      case Op::SHL:
      case Op::SHR:
        return {Types::INT(), Types::UNSIGNED_INT()};
      case Op::USHR:
        return {Types::UNSIGNED_INT(), Types::UNSIGNED_INT()};
      default:
        return {Types::INT(), Types::INT()};
    }
  }
  // Records nothing in the wrapper table.
  if (parser::nodeutils::isCmpOperator(op)) {
    return {wrappers.unwrapIfWrapperWithoutRecording(left), wrappers.unwrapIfWrapperWithoutRecording(right)};
  }
  return {left, right};  // instanceof, in
}

ZorvType AstTransformUtils::getBinExprResType(Op op, const ZorvType& left, const ZorvType& right) const {
  if (parser::nodeutils::isCmpOperator(op) || op == Op::INSTANCEOF || op == Op::IN) return Types::BOOLEAN();
  if (parser::nodeutils::isBitWiseOperator(op)) {
    // One boolean operand is enough, and this test comes before the one for `USHR`, so a boolean
    // operand wins over the unsigned result.
    if (left == Types::BOOLEAN() || right == Types::BOOLEAN()) return Types::BOOLEAN();
    return op == Op::USHR ? Types::UNSIGNED_INT() : Types::INT();
  }
  // Reached only after the comparison and bitwise cases have returned: two external operands give
  // BOOLEAN under `LT` and INT under `SHL`, and EXTERNAL only for the remaining operators.
  if (left.isExternal() || right.isExternal()) return Types::EXTERNAL();
  // The left type alone decides here; a right operand of another type does not show in the result.
  return wrappers.unwrapIfWrapper(left);
}

bool AstTransformUtils::isNonPropertyId(parser::Expression* expression) const {
  if (!expression || !parser::isa<parser::Identifier>(expression)) return false;
  const auto& symbol = global_annotation::getSymbolOfDecl(static_cast<const parser::Identifier*>(expression));
  // An identifier without a recorded symbol counts as a non-property, so true does not prove that
  // a symbol exists.
  if (!symbol) return true;
  return !modifiers.isProperty(symbol.get());
}

bool AstTransformUtils::isPlainAssignToArray(parser::AssignmentExpression* assignment) const {
  if (assignment->op != parser::AssignmentExpression::Op::ASSIGN) return false;
  parser::Expression* target = assignment->left.get();
  if (!target || !parser::isa<parser::MemberExpression>(target)) return false;
  auto* member = static_cast<parser::MemberExpression*>(target);
  if (!member->computed) return false;
  const ZorvType& type = recordedType(member->object.get());
  // Exactly one optional level is removed. An optional type whose base is not array-like falls
  // through to the test of the type as a whole.
  if (type.getKind() == ZorvType::Kind::OPTIONAL && isArrayLike(type.getOptionalBaseType(), finder)) return true;
  return isArrayLike(type, finder);
}

std::shared_ptr<symbol_table::Scope> AstTransformUtils::getInternalScopeOf(parser::Structure* structure) const {
  return structure->symbol->asStruct()->scope;
}

std::shared_ptr<symbol_table::Scope> AstTransformUtils::getInternalScopeOf(parser::ModuleDeclaration* module) const {
  return module->symbol->asModule()->scope;
}

std::shared_ptr<symbol_table::Scope> AstTransformUtils::getInternalScopeOf(parser::BlockStatement* block) const {
  // The scope recorded on the block is the parent of its inner one, as the child creation below
  // shows, so the inner scope is taken from a statement inside the block.
  if (!block->body.empty()) return block->body.front()->scope.lock();
  auto scope = block->scope.lock();
  if (!scope)
    common::internalError("Internal Error 42: Expected a scope on an empty block whose inner scope is asked for.");
  return scope->createChildScope("");
}

}  // namespace zorv::compiler
