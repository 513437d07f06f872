// Typing of binary, assignment, update, logical and conditional operators,
// member expressions and member lookup.

#include <memory>
#include <string>

#include "common/Guard.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/casts/IOverloadChooser.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/GenericParamConstraints.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typecheck/IForInEachTypeValidator.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "compiler/types/Alternatives.h"
#include "compiler/types/Base.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using symbol_table::Symbol;
using Kind = ZorvType::Kind;
using OptionalKind = ZorvType::OptionalKind;
using BinOp = parser::BinaryExpression::Op;
using AssignOp = parser::AssignmentExpression::Op;

namespace {

parser::SourceLocation locationOf(const parser::Node* node) {
  return node != nullptr ? node->getLoc() : parser::SourceLocation::FAKE_LOCATION;
}

bool isError(const ZorvType& type) { return type.getKind() == Kind::ERROR; }
bool isNoneOrError(const ZorvType& type) { return type.getKind() == Kind::NONE || isError(type); }

// Whether two operands of the keyword type with this word meet in that type under the
// operator: the number types but char, and string joined by '+'.
bool isSameTypeArithmetic(uint32_t word, BinOp op) {
  using BaseKind = type::Base::Kind;
  if (word >= static_cast<uint32_t>(BaseKind::BYTE) && word <= static_cast<uint32_t>(BaseKind::DOUBLE)) return true;
  return word == static_cast<uint32_t>(BaseKind::STRING) && op == BinOp::ADD;
}

// Whether the operand is the type (no multi-choice), or a listed multi-choice whose
// first alternative is the type: then each converts into the other, and the operand
// stands for the type where a multi-choice stands for its first alternative.
bool isOrOffersFirst(const ZorvType& operand, const ZorvType& type) {
  if (operand == type) return true;
  if (operand.getKind() != Kind::AMBIGUOUS_INTEGRAL) return false;
  const type::Alternatives* alternatives = operand.getAlternatives();
  return alternatives->isListed() && alternatives->front() == type;
}

// Whether the operand and the keyword type convert into each other: the operand is
// that type, or a listed multi-choice holding it whose first alternative (the one an
// ordering operator tests) is a keyword type other than void.
bool comparesAsKeyword(const ZorvType& operand, const ZorvType& keyword) {
  if (operand == keyword) return true;
  if (operand.getKind() != Kind::AMBIGUOUS_INTEGRAL) return false;
  const type::Alternatives* alternatives = operand.getAlternatives();
  if (!alternatives->isListed()) return false;
  const ZorvType& first = alternatives->front();
  return first.getKind() == Kind::BASE && !first.isVoid() && alternatives->contains(keyword);
}

// The first generic argument of a class type, NONE without one.
ZorvType firstGenericArg(const ITypeUtils& typeUtils, const ZorvType& type) {
  const ZorvType::GenericArgListPtr args = typeUtils.getTypeGenericArgs(type);
  return args && !args->empty() ? args->front().type : Types::NONE();
}

// The alternative an array index of a multi-choice type takes: the index is read
// as an int, so int when it is offered, else the first alternative that converts
// to int. A quotient offers double first, and a double index would name no
// element. The caller has checked that the index converts to int.
ZorvType arrayIndexAlternative(const CastChecker& castChecker, const ZorvType& indexType) {
  if (indexType.hasTypeAsMultiChoice(Types::INT())) return Types::INT();
  ZorvType chosen = indexType.reduceToSingleType();
  indexType.anyAlternative([&](const ZorvType& alternative) {
    if (!castChecker.isImplicit(alternative, Types::INT())) return false;
    chosen = alternative;
    return true;
  });
  return chosen;
}

}  // namespace

// ---- Binary expressions ----

ZorvType TypeCheckerImpl::visitRes(parser::BinaryExpression* node) {
  const ZorvType left = typeOfExpression(node->left);
  const ZorvType right = typeOfExpression(node->right);
  return typeBinaryExpression(node, left, right);
}

ZorvType TypeCheckerImpl::typeBinaryExpression(parser::BinaryExpression* node, const ZorvType& left,
                                               const ZorvType& right) {
  if (isError(left) || isError(right)) return Types::ERROR();
  const BinOp op = node->op;
  if (parser::nodeutils::isArithmeticOperator(op)) return typeArithmetic(node, left, right);
  if (parser::nodeutils::isCmpOperator(op)) return typeComparison(node, left, right);
  if (parser::nodeutils::isBitWiseOperator(op)) return tcUtils->checkBitwise(node, left, right, errorLog);
  switch (op) {
    case BinOp::COALESCE:
      return tcUtils->checkBinaryNullCoalescing(node, left, right, errorLog);
    case BinOp::INSTANCEOF:
      return tcUtils->checkInstanceOf(node, errorLog);
    case BinOp::IN:
      if (!forInEachTypeValidator) return Types::BOOLEAN();
      return forInEachTypeValidator->validateInOperator(left, right, node) ? Types::BOOLEAN() : Types::ERROR();
    default:
      return Types::ERROR();
  }
}

ZorvType TypeCheckerImpl::typeArithmetic(parser::BinaryExpression* node, const ZorvType& left, const ZorvType& right) {
  const BinOp op = node->op;
  // Two operands of one number type, or two strings joined, meet in their type, as
  // the rules below find: it is taken at once (a quotient may still be a double). A
  // right operand (a literal) that offers the left one's type first meets it there too.
  if (left.getKind() == Kind::BASE && isSameTypeArithmetic(left.valueWord(), op) && isOrOffersFirst(right, left)) {
    if (op == BinOp::DIV && left != Types::DOUBLE()) {
      const ZorvType common = TypeCreator::addToMultiChoiceAsFirst(left, Types::DOUBLE());
      annotation::setLeftRightTypes(node, common, common);
      return common;
    }
    annotation::setLeftRightTypes(node, left, left);
    return left;
  }
  const ZorvType l = wrapperManager.unwrapIfWrapper(left);
  const ZorvType r = wrapperManager.unwrapIfWrapper(right);
  if (!tcUtils->hasArithmeticOpSupport(l)) {
    return errorLog.error(ErrorCode::OperatorNotApplicable, {node->getLoc()},
                          {{"operator", node->opAsStr()}, {"type", left.toString()}});
  }
  if (!tcUtils->hasArithmeticOpSupport(r)) {
    return errorLog.error(ErrorCode::OperatorNotApplicable, {node->getLoc()},
                          {{"operator", node->opAsStr()}, {"type", right.toString()}});
  }

  // Small integers of mixed signedness meet in int.
  auto isPair = [&](const ZorvType& a, const ZorvType& b) { return (l == a && r == b) || (l == b && r == a); };
  const bool bothKeywords = l.getKind() == Kind::BASE && r.getKind() == Kind::BASE;
  if (bothKeywords &&
      (isPair(Types::BYTE(), Types::SIGNED_BYTE()) || isPair(Types::SHORT(), Types::UNSIGNED_SHORT()))) {
    annotation::setLeftRightTypes(node, l, r);
    return Types::INT();
  }

  // From here a multi-choice operand stands for its first alternative.
  const ZorvType ls = l.reduceToSingleType();
  const ZorvType rs = r.reduceToSingleType();
  // An int meets one of these types: the other operand picks the pair.
  const bool leftInt = ls == Types::INT();
  const bool rightInt = rs == Types::INT();
  if (leftInt != rightInt) {
    struct IntPair {
      const ZorvType& other;
      const ZorvType& narrow;
      const ZorvType& wide;
    };
    const IntPair intPairs[] = {
        {Types::BYTE(), Types::BYTE(), Types::INT()},
        {Types::SIGNED_BYTE(), Types::SIGNED_BYTE(), Types::INT()},
        {Types::SHORT(), Types::SHORT(), Types::INT()},
        {Types::UNSIGNED_SHORT(), Types::UNSIGNED_SHORT(), Types::INT()},
        {Types::UNSIGNED_INT(), Types::UNSIGNED_INT(), Types::LONG()},
        {Types::CHAR(), Types::CHAR(), Types::CHAR()},
    };
    const ZorvType& other = leftInt ? rs : ls;
    for (const IntPair& pair : intPairs) {
      if (other == pair.other) return tcUtils->coerceBinaryExpressionIntegers(node, ls, rs, pair.narrow, pair.wide);
    }
  }

  if (op != BinOp::ADD && (l == Types::STRING() || r == Types::STRING())) {
    return errorLog.error(ErrorCode::OperatorNotApplicable, {node->getLoc()},
                          {{"operator", node->opAsStr()}, {"type", "string"}});
  }

  const bool rightToLeft = castChecker->isImplicit(r, l);
  const bool leftToRight = castChecker->isImplicit(l, r);
  if (!rightToLeft && !leftToRight) {
    return castChecker->raiseWrongImplicitCastErr(r, l, locationOf(node->right.get()), errorLog);
  }

  ZorvType charResult = tcUtils->validateCharBinOp(op, l, r, node->right.get(), errorLog);
  if (charResult.getKind() != Kind::NONE) {
    annotation::setLeftRightTypes(node, l, r);
    return charResult;
  }

  ZorvType common;
  if (l.isExternalOrExternalFunc() || r.isExternalOrExternalFunc()) {
    common = Types::EXTERNAL();
  } else if (rs == Types::DOUBLE()) {
    common = Types::DOUBLE();
  } else if (rightToLeft) {
    common = l;
  } else {
    common = r;
  }
  if (isNoneOrError(common)) return common;
  // A quotient may still be taken as a double; the context decides later.
  if (op == BinOp::DIV && !common.isExternal() && common != Types::DOUBLE()) {
    common = TypeCreator::addToMultiChoiceAsFirst(common, Types::DOUBLE());
  }
  annotation::setLeftRightTypes(node, common, common);
  return common;
}

ZorvType TypeCheckerImpl::typeComparison(parser::BinaryExpression* node, const ZorvType& left, const ZorvType& right) {
  // Two operands of one keyword type, either of them perhaps a literal that may take
  // it, convert into each other; only void has no order.
  const ZorvType* keyword = left.getKind() == Kind::BASE && comparesAsKeyword(right, left)    ? &left
                            : right.getKind() == Kind::BASE && comparesAsKeyword(left, right) ? &right
                                                                                              : nullptr;
  if (keyword != nullptr && (!keyword->isVoid() || parser::nodeutils::isEqualOperator(node->op))) {
    return Types::BOOLEAN();
  }
  if (!parser::nodeutils::isEqualOperator(node->op)) {
    const ZorvType lc = wrapperManager.unwrapIfWrapper(left.reduceToSingleType());
    const ZorvType rc = wrapperManager.unwrapIfWrapper(right.reduceToSingleType());
    if (!tcUtils->hasNonEqComparisonOpSupport(lc)) {
      return errorLog.error(ErrorCode::OperatorNotApplicable, {node->getLoc()},
                            {{"operator", node->opAsStr()}, {"type", left.toString()}});
    }
    if (!tcUtils->hasNonEqComparisonOpSupport(rc)) {
      return errorLog.error(ErrorCode::OperatorNotApplicable, {node->getLoc()},
                            {{"operator", node->opAsStr()}, {"type", right.toString()}});
    }
  }
  if (castChecker->isImplicit(left, right) || castChecker->isImplicit(right, left)) return Types::BOOLEAN();

  // An enumeration compared with a number stands for its underlying type.
  ZorvType lw = wrapperManager.unwrapIfWrapper(left);
  ZorvType rw = wrapperManager.unwrapIfWrapper(right);
  const bool leftEnum = lw.getKind() == Kind::ENUM;
  const bool rightEnum = rw.getKind() == Kind::ENUM;
  if (leftEnum != rightEnum) {
    if (leftEnum) lw = ZorvType(lw.getEnumUnderlyingType());
    if (rightEnum) rw = ZorvType(rw.getEnumUnderlyingType());
    if (castChecker->isImplicit(lw, rw) || castChecker->isImplicit(rw, lw)) return Types::BOOLEAN();
  }
  castChecker->raiseWrongImplicitCastErr(right, left, locationOf(node->right.get()), errorLog);
  return Types::BOOLEAN();
}

// ---- Assignments ----

ZorvType TypeCheckerImpl::visitRes(parser::AssignmentExpression* node) {
  // A marker left by an earlier loop target must not be taken for this target's.
  pendingAssignOptionalKind.reset();
  const ZorvType target = typeOfExpression(node->left);
  const Maybe<OptionalKind> targetKind = pendingAssignOptionalKind;
  pendingAssignOptionalKind.reset();
  const ZorvType value = typeOfExpression(node->right);
  pendingAssignOptionalKind.reset();
  return typeAssignment(node, target, targetKind, value);
}

ZorvType TypeCheckerImpl::typeAssignment(parser::AssignmentExpression* node, const ZorvType& target,
                                         Maybe<OptionalKind> targetKind, const ZorvType& value) {
  if (isError(target) || isError(value)) return Types::ERROR();
  markFuncsMaybeSentToExternal(node->right.get());

  ZorvType result = node->op == AssignOp::COALESCE_ASSIGN
                        ? tcUtils->checkAssignNullCoalescing(node, target, value, errorLog)
                        : typeAssignmentOperator(node, target, value);

  // An element target is made existent, except a dictionary element stored with '='.
  if (targetKind.has_value() && !isNoneOrError(result)) {
    bool dictionaryStore = false;
    if (node->op == AssignOp::ASSIGN && node->left && parser::isa<parser::MemberExpression>(node->left)) {
      auto* member = static_cast<parser::MemberExpression*>(node->left.get());
      if (member->computed && member->object) {
        const ZorvType& objectType = global_annotation::getExistingZorvType(member->object.get());
        dictionaryStore = globalSymbolFinder.isSystemDictionary(objectType) ||
                          (objectType.getKind() == Kind::OPTIONAL &&
                           globalSymbolFinder.isSystemDictionary(objectType.getOptionalBaseType()));
      }
    }
    if (!dictionaryStore) {
      if (node->left) global_annotation::insertType(node->left.get(), TypeCreator::createOptional(target, *targetKind));
      result = TypeCreator::createOptional(result, *targetKind);
    }
  }
  return result;
}

ZorvType TypeCheckerImpl::typeAssignmentOperator(parser::AssignmentExpression* node, const ZorvType& target,
                                                 const ZorvType& value) {
  const AssignOp op = node->op;
  // A value of the target's own type, or offering it first, converts: what the rules
  // below find, but for a whole-number literal out of the target's range. An operator
  // joins two such operands when it would join them in a binary expression.
  if (target.getKind() != Kind::AMBIGUOUS_INTEGRAL && isOrOffersFirst(value, target) &&
      (op == AssignOp::ASSIGN ||
       (target.getKind() == Kind::BASE && parser::nodeutils::isArithmeticOperator(op) &&
        isSameTypeArithmetic(target.valueWord(), op == AssignOp::ADD_ASSIGN ? BinOp::ADD : BinOp::SUB)))) {
    return assignedLiteralVerdict(target, node->right.get()) == 1 ? Types::ERROR() : target;
  }
  const ZorvType lu = wrapperManager.unwrapIfWrapper(target);
  const ZorvType ru = wrapperManager.unwrapIfWrapper(value.reduceToSingleType());
  const bool hasString = target == Types::STRING() || value == Types::STRING();
  const uint32_t verdict = assignedLiteralVerdict(target, node->right.get());

  if (parser::nodeutils::isArithmeticOperator(op)) {
    if (!tcUtils->hasArithmeticOpSupport(lu)) {
      return errorLog.error(ErrorCode::OperatorNotApplicable, {node->getLoc()},
                            {{"operator", node->opAsStr()}, {"type", target.toString()}});
    }
    if (!tcUtils->hasArithmeticOpSupport(ru)) {
      return errorLog.error(ErrorCode::OperatorNotApplicable, {node->getLoc()},
                            {{"operator", node->opAsStr()}, {"type", value.toString()}});
    }
  }
  if (verdict == 1) return Types::ERROR();
  if (verdict == 0) return target;

  if (hasString && op != AssignOp::ASSIGN && op != AssignOp::ADD_ASSIGN) {
    const parser::Node* at = value == Types::STRING() ? static_cast<parser::Node*>(node->right.get())
                                                      : static_cast<parser::Node*>(node->left.get());
    return errorLog.error(ErrorCode::OperatorNotApplicable, {locationOf(at)},
                          {{"operator", node->opAsStr()}, {"type", "string"}});
  }
  if (value.getKind() == Kind::CALLABLE && target.isExternal() && value.getReturnType().isExternal()) {
    return Types::EXTERNAL();
  }
  if (parser::nodeutils::isBitWiseOperator(op)) return tcUtils->checkBitwise(node, target, value, errorLog);

  const parser::SourceLocation& valueLocation = locationOf(node->right.get());
  if (lu == Types::CHAR() && (op == AssignOp::ADD_ASSIGN || op == AssignOp::SUB_ASSIGN) && ru != Types::CHAR()) {
    if (ru == Types::INT() || castChecker->isImplicit(value, Types::UNSIGNED_SHORT())) return target;
    // The general rule below reports the same again; the log keeps one.
    castChecker->raiseWrongImplicitCastErr(value, target, valueLocation, errorLog);
  }
  if (castChecker->isImplicit(value, target)) return target;
  return castChecker->raiseWrongImplicitCastErr(value, target, valueLocation, errorLog);
}

// ---- Update, logical and conditional expressions ----

ZorvType TypeCheckerImpl::visitRes(parser::UpdateExpression* node) {
  return typeUpdate(node, typeOfExpression(node->argument));
}

ZorvType TypeCheckerImpl::typeUpdate(parser::UpdateExpression* node, const ZorvType& operand) {
  if (isError(operand)) return Types::ERROR();
  const ZorvType u = wrapperManager.unwrapIfWrapper(operand.getOptionalBaseType());
  if (u.isPrimitiveOrExternal() && !u.isVoid()) return operand;
  return errorLog.error(ErrorCode::OperatorNotApplicable, {node->getLoc()},
                        {{"operator", node->opAsStr()}, {"type", operand.toString()}});
}

ZorvType TypeCheckerImpl::visitRes(parser::LogicalExpression* node) {
  const ZorvType left = typeOfExpression(node->left);
  const ZorvType right = typeOfExpression(node->right);
  return typeLogical(node, left, right);
}

ZorvType TypeCheckerImpl::typeLogical(parser::LogicalExpression* node, const ZorvType& left, const ZorvType& right) {
  if (isError(left) || isError(right)) return Types::ERROR();
  if (!castChecker->isImplicit(left, Types::BOOLEAN()))
    errorLog.warn(WarningCode::ImplicitBoolConversion, {locationOf(node->left.get())});
  return right;
}

ZorvType TypeCheckerImpl::visitRes(parser::ConditionalExpression* node) {
  typeOfExpression(node->test);
  const ZorvType consequent = typeOfExpression(node->consequent);
  const ZorvType alternate = typeOfExpression(node->alternate);
  return typeConditional(node, consequent, alternate);
}

ZorvType TypeCheckerImpl::typeConditional(parser::ConditionalExpression* node, const ZorvType& consequent,
                                          const ZorvType& alternate) {
  if (isError(consequent) || isError(alternate)) return Types::ERROR();
  ZorvType common = castChecker->getCommonTypeOf(consequent, alternate);
  if (isError(common))
    return castChecker->raiseWrongCommonCastErr(consequent, alternate, "?:", node->getLoc(), errorLog);
  return common;
}

// ---- Member expressions ----

ZorvType TypeCheckerImpl::visitRes(parser::MemberExpression* node) {
  const ZorvType objectType = typeOfExpression(node->object);
  if (isError(objectType)) {
    if (node->computed) {
      // The index is typed for its records; its faults stay unreported.
      common::Guard quiet(errorLog.startSuppressingAllErrors());
      typeOfExpression(node->property);
    }
    return Types::ERROR();
  }
  return node->computed ? typeIndexAccess(node, objectType) : typeNamedAccess(node, objectType);
}

ZorvType TypeCheckerImpl::typeIndexAccess(parser::MemberExpression* node, const ZorvType& objectType) {
  const ZorvType& base = objectType.getOptionalBaseType();
  const bool indexable = base.isExternalLike() || base.getKind() == Kind::MIXED_ARRAY ||
                         base.getKind() == Kind::EMPTY_ARRAY || base.isNonEmptyTypedArray() ||
                         globalSymbolFinder.isSystemArray(base) || globalSymbolFinder.isSystemDictionary(base);
  // The empty array literal has no element to reach.
  if (!indexable || (base.getKind() == Kind::EMPTY_ARRAY && base.countArrayDepth() == 1)) {
    {
      common::Guard quiet(errorLog.startSuppressingAllErrors());
      typeOfExpression(node->property);
    }
    return errorLog.error(ErrorCode::NotIndexable, {node->getLoc()});
  }
  const ZorvType indexType = typeOfExpression(node->property);
  if (isError(indexType)) return Types::ERROR();
  return typeIndexElement(node, objectType, indexType);
}

ZorvType TypeCheckerImpl::typeIndexElement(parser::MemberExpression* node, const ZorvType& objectType,
                                           const ZorvType& indexType) {
  const ZorvType& base = objectType.getOptionalBaseType();
  parser::Expression* index = node->property.get();
  if (index != nullptr) global_annotation::insertType(index, indexType.reduceToSingleType());

  ZorvType element;
  const bool isArray =
      base.getKind() == Kind::MIXED_ARRAY || base.getKind() == Kind::EMPTY_ARRAY || base.isNonEmptyTypedArray();
  if (base.isExternalLike()) {
    if (!castChecker->isImplicit(indexType, Types::EXTERNAL())) {
      return castChecker->raiseWrongImplicitCastErr(indexType, Types::EXTERNAL(), locationOf(index), errorLog);
    }
    element = Types::EXTERNAL();
  } else if (isArray || globalSymbolFinder.isSystemArray(base)) {
    if (!castChecker->isImplicit(indexType, Types::INT())) {
      return castChecker->raiseWrongImplicitCastErr(indexType, Types::INT(), locationOf(index), errorLog);
    }
    if (index != nullptr && indexType.getKind() == Kind::AMBIGUOUS_INTEGRAL) {
      global_annotation::insertType(index, arrayIndexAlternative(*castChecker, indexType));
    }
    element = isArray ? base.getArrayElementType() : firstGenericArg(typeUtils, base);
  } else {
    // A dictionary: the key is a string, never converted.
    if (indexType != Types::STRING() && !indexType.isExternal()) {
      return errorLog.error(ErrorCode::DictionaryIndexType, {node->getLoc()}, {{"type", indexType.toString()}});
    }
    element = firstGenericArg(typeUtils, base);
  }

  if (isNoneOrError(element) || element.isExternal()) return element;
  if (objectType.getKind() == Kind::OPTIONAL) {
    element = TypeCreator::createOptional(element, objectType.getOptionalKind());
  }
  if (astutils::expressions::isLeftHandSideOfAssignExpr(node) || astutils::expressions::isLeftHandSideOfForEach(node)) {
    // The assignment makes its target and result existent once it has checked them.
    pendingAssignOptionalKind = OptionalKind::EXISTENT;
    return element;
  }
  pendingAssignOptionalKind.reset();
  return TypeCreator::createExistent(element);
}

ZorvType TypeCheckerImpl::typeNamedAccess(parser::MemberExpression* node, const ZorvType& objectType) {
  if (!node->property || !parser::isa<parser::Identifier>(node->property)) return Types::ERROR();
  const common::Name& name = static_cast<parser::Identifier*>(node->property.get())->name;
  MemberLookupResult found = checkMemberExpression(name, node, objectType);
  ZorvType type = std::move(found.type);

  if (found.symbol) {
    // The member search answers with an overload set only when that set is not a
    // property (a property answers with its accessor): no second property test.
    const bool exported = parser::isa<parser::ExportStatement>(node->parent);
    if (!exported && found.symbol->kind == Symbol::Kind::OVERLOAD && !astutils::expressions::isCallExprCallee(node)) {
      return errorLog.error(ErrorCode::OverloadedFunctionByReference, {node->getLoc()}, {{"fqn", found.symbol->fqn}});
    }
    // The generic check reads the member's symbol: a called generic method
    // leaves its type arguments to the call's inference.
    global_annotation::setSymbolNodeRefersTo(node, found.symbol);
    // Only a generic type can lack its arguments: the call is spared for the others.
    if (type.isGeneric() && !checkMemberGenericUse(node, &type)) return Types::ERROR();
    if (!checkMemberIsNotAType(node, type)) return Types::ERROR();
  }
  if (isNoneOrError(type)) return type;

  const bool optionalObject = objectType.getKind() == Kind::OPTIONAL;
  if (!optionalObject && !isNullConstraintGenericParameter(objectType)) {
    if (node->safeNavigation) return errorLog.error(ErrorCode::SafeNavigationOnNonOptional, {node->getLoc()});
    return type;
  }
  if (!node->safeNavigation) {
    return errorLog.error(ErrorCode::DotOnOptional, {node->getLoc()}, {{"objectType", objectType.toString()}});
  }
  const OptionalKind kind = optionalObject ? objectType.getOptionalKind() : OptionalKind::NULLABLE;
  if (astutils::expressions::isCallExprCallee(node)) {
    // The call makes its own result optional.
    pendingCallOptionalKind = kind;
    return type;
  }
  if (optionalObject) return TypeCreator::createOptional(type, kind);
  return type == objectType ? type : TypeCreator::createNullable(type);
}

// ---- Member lookup ----

MemberLookupResult TypeCheckerImpl::checkMemberExpression(const common::Name& memberName,
                                                          parser::MemberExpression* node, const ZorvType& objectType) {
  parser::Expression* object = node->object.get();
  const uint32_t declKind = object != nullptr ? astutils::expressions::getKindOfNodeDecl(object) : 0;
  NamedMemberSearch search =
      searchNamedMember(memberName, objectType, declKind,
                        declKind != 0 ? global_annotation::getSymbolOfDecl(object) : nullptr, object, node);
  if (search.settled) return {nullptr, *search.settled};
  std::shared_ptr<Symbol> found = std::move(search.member);
  if (!found) return missingMember(search, object, node->getLoc(), memberName.str());
  const ZorvType& t = search.objectType;
  if (nodeModifiersManager.isProperty(found.get())) {
    if (checkingTypeAnnotations) {
      if (found->kind == Symbol::Kind::OVERLOAD && !found->getAllOverloadedFuncs().empty()) {
        found = *found->getAllOverloadedFuncs().begin();
      }
      return {found, Types::NONE()};
    }
    return resolvePropertyAccessor(node, found, t);
  }
  ZorvType type = substituteObjectGenericArgs(TypeCreator::createFromSymbol(found), t);
  return {std::move(found), std::move(type)};
}

MemberLookupResult TypeCheckerImpl::resolvePropertyAccessor(parser::MemberExpression* node,
                                                            const std::shared_ptr<Symbol>& member,
                                                            const ZorvType& objectType) {
  auto errorAt = [&](ErrorCode code) {
    return MemberLookupResult{nullptr, errorLog.error(code, {node->getLoc()}, {{"fqn", member->fqn}})};
  };
  if (astutils::expressions::isLeftHandSide(node)) {
    const bool readToo = astutils::expressions::isLeftAndRightHandSide(node);
    const std::shared_ptr<Symbol> setter = overloadChooser->getSetter(member);
    const std::shared_ptr<Symbol> getter = readToo ? overloadChooser->getGetter(member) : nullptr;
    if (!setter) return errorAt(ErrorCode::IllegalAssignment);
    if (readToo && !getter) return errorAt(ErrorCode::NoGetter);
    const ZorvType setterType = TypeCreator::createFromSymbol(setter);
    if (isError(setterType)) return {nullptr, Types::ERROR()};
    const ZorvType::TypeList* params = setterType.declaredParamTypes();
    if (!params || params->empty()) return {nullptr, Types::ERROR()};
    std::shared_ptr<Symbol> symbol = setter;
    if (readToo) symbol = std::make_shared<symbol_table::GetterAndSetter>(getter, setter);
    return {symbol, substituteObjectGenericArgs(params->front(), objectType)};
  }
  const std::shared_ptr<Symbol> getter = overloadChooser->getGetter(member);
  if (!getter) {
    if (astutils::expressions::isCallExprCallee(node)) {
      // Calling a setter is the call's to judge.
      if (std::shared_ptr<Symbol> setter = overloadChooser->getSetter(member)) return {setter, Types::VOID()};
    }
    return errorAt(ErrorCode::NoGetter);
  }
  const ZorvType getterType = TypeCreator::createFromSymbol(getter);
  if (isError(getterType)) return {nullptr, Types::ERROR()};
  return {getter, substituteObjectGenericArgs(getterType.getReturnType(), objectType)};
}

}  // namespace zorv::compiler
