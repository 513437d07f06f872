// The conversion of a value between two static types: tested conversions of
// values from external code, user-defined conversion rules, boxing and unboxing,
// enumeration range checks and the primitive converters.

#include "common/TaskTurn.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/generators/ConversionGeneratorImpl.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/WrapperManager.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::conversion_detail {

namespace {

using parser::BinaryExpression;
using parser::Expression;
using Kind = ZorvType::Kind;

std::unique_ptr<Expression> cloneExpr(const Expression& expression) {
  return astutils::expressions::cloneExpression(expression);
}

bool isCallbackNotReturningExternal(const ZorvType& type) {
  return type.getKind() == Kind::CALLABLE && !type.getReturnType().isExternalOrExternalFunc();
}

// A literal whose value is already of the target's representation.
bool keepsUntrustedValue(Expression* e, const ZorvType& target) {
  switch (e->kindId) {
    case parser::NullLiteral::ID:
    case parser::UndefinedLiteral::ID:
    case parser::StringLiteral::ID:
    case parser::BooleanLiteral::ID:
      return true;
    case parser::NumericLiteral::ID:
      return target == Types::DOUBLE();
    default:
      return false;
  }
}

// Whether a type is external, or optional over external at some depth.
bool reachesExternal(const ZorvType& type) {
  const ZorvType* layer = &type;
  while (layer->getKind() == Kind::OPTIONAL) layer = &layer->getOptionalBaseType();
  return layer->isExternal();
}

// A conversion rule joins a class value and an external one, possibly through
// optional layers; alternatives of an open integral type are left to the checker.
bool mayConvertViaRule(const ZorvType& source, const ZorvType& target) {
  return source.getKind() == Kind::AMBIGUOUS_INTEGRAL || target.getKind() == Kind::AMBIGUOUS_INTEGRAL ||
         reachesExternal(source) || reachesExternal(target);
}

}  // namespace

void ConversionGeneratorImpl::convert(ExprPtr& expr, const ZorvType& target, Statements* newStmts,
                                      ConversionOpts opts) {
  if (!expr) return;
  // A value of the primitive type with a converter it goes to, the most common
  // request of the lowering: only an untrusted one is converted (see
  // convertBetweenTypes), and not when it keeps its representation or is converted
  // already, which the node itself tells before its marks are read.
  if (isConvertiblePrimitive(target)) {
    Expression* e = expr.get();
    const ZorvType* recorded = global_annotation::getValidZorvType(e);
    if (recorded != nullptr && *recorded == target) {
      if (!opts.test(ConversionOpt::UNTRUSTED_VALUE) || keepsUntrustedValue(e, target) || isConvertedValue(e)) return;
      // A fake value or an inlined call's result is left as it is.
      if (!annotation::isMarkedAsFake(e) && !global_annotation::isAuxFullInlineFuncCall(e))
        applyConverter(expr, target);
      return;
    }
  }
  parser::Node* parent = expr->parent;
  convertBetweenTypes(expr, target, newStmts, opts);
  if (expr) expr->parent = parent;
}

void ConversionGeneratorImpl::convertBetweenTypes(ExprPtr& expr, const ZorvType& target, Statements* newStmts,
                                                  ConversionOpts opts) {
  Expression* e = expr.get();
  if (e == nullptr) return;
  // The value's own record, read in place: no path below uses it once the value is
  // replaced or changed.
  const ZorvType* recorded = global_annotation::getValidZorvType(e);
  const ZorvType& source = recorded != nullptr ? *recorded : Types::NONE();
  const bool unsafeFallback = opts.test(ConversionOpt::UNSAFE_CAST_FALLBACK);
  // A fake value or an inlined call's result is left as it is.
  auto leftAsItIs = [e] { return annotation::isMarkedAsFake(e) || global_annotation::isAuxFullInlineFuncCall(e); };

  // A value of the target type itself, the most common case: of the cases below only
  // a dictionary literal, an untrusted primitive value and the unsafe fallback apply,
  // and a value none of them applies to is passed before its marks are read.
  if (source == target) {
    const bool dictionary = parser::isa<parser::ObjectExpression>(e) && globalSymbolFinder.isSystemDictionary(target);
    const bool primitive = !dictionary && isConvertiblePrimitive(target);
    if (!dictionary && !(primitive ? opts.test(ConversionOpt::UNTRUSTED_VALUE) : unsafeFallback)) return;
    if (leftAsItIs()) return;
    if (dictionary) {
      wrapDictionaryLiteral(expr, target);
    } else if (primitive) {
      convertUntrusted(expr, target);
    } else {
      expr = astModifyHelper.wrapByUnsafeCast(std::move(expr), target);
    }
    return;
  }
  if (leftAsItIs()) return;
  const bool externalLike = source.isExternalOrExternalFunc();

  if (externalLike && target.getKind() == Kind::OPTIONAL) {
    // The search ends here even when no conversion applies to the base type.
    const ZorvType& base = target.getOptionalBaseType();
    if (isConvertiblePrimitive(base)) {
      convertNullTested(expr, target, base, [this](ExprPtr& x, const ZorvType& b) { applyConverter(x, b); });
      recordConverted(expr.get());
    } else if (isCallbackNotReturningExternal(base)) {
      convertNullTested(expr, target, base, [this](ExprPtr& x, const ZorvType& b) { convertExternalToCallback(x, b); });
    } else if (base.isNonEmptyTypedArray()) {
      convertNullTested(expr, target, base, [this](ExprPtr& x, const ZorvType& b) { convertArrayViaFunction(x, b); });
    }
    return;
  }

  if (externalLike && target == Types::STRING()) {
    parser::Node* parent = e->parent;
    const ScopePtr scope = e->scope.lock();
    auto test = astCreator.createBinaryExpression(BinaryExpression::Op::NE, cloneExpr(*e),
                                                  astCreator.createNullLiteral(scope), Types::NONE());
    auto text = astCreator.createBinaryExpression(BinaryExpression::Op::ADD, std::move(expr),
                                                  astCreator.createEmptyString(scope), Types::NONE());
    auto conditional = astCreator.createConditionalExpression(std::move(test), std::move(text),
                                                              astCreator.createEmptyString(scope), Types::NONE());
    conditional->parent = parent;
    global_annotation::insertType(conditional.get(), Types::STRING());
    expr = std::move(conditional);
    recordConverted(expr.get());
    return;
  }

  if (externalLike && target.isNonEmptyTypedArray()) {
    convertArrayViaFunction(expr, target);
    return;
  }

  if (externalLike && isCallbackNotReturningExternal(target)) {
    convertExternalToCallback(expr, target);
    return;
  }

  if (source.isPrimitive() && target.getKind() == Kind::ENUM) {
    // Without a list of statements or without the library the value passes unchecked.
    if (newStmts != nullptr && useStdLib) newStmts->push_back(createEnumRangeCheck(e, target));
    return;
  }

  // Only values that meet external code convert through a rule: otherwise the
  // checker is not asked.
  if (mayConvertViaRule(source, target) && castChecker.getCastType(source, target) == CastChecker::CAST_VIA_RULE) {
    convertViaRule(expr, source, target);
    return;
  }

  if (source.isExternal() && target.getKind() == Kind::STRUCT) {
    if (globalSymbolFinder.isSystemRegExp(target)) {
      expr = astModifyHelper.wrapByCastViaConstr(std::move(expr), source, target);
    } else if (wrapperManager.isArrayOfExternal(target)) {
      autobox(expr, target);
    } else if (unsafeFallback) {
      expr = astModifyHelper.wrapByUnsafeCast(std::move(expr), target);
    }
    return;
  }

  // A class or interface type has no wrapper: the wrapper table is not asked for one.
  if (target.getKind() == Kind::STRUCT && source.getKind() != Kind::STRUCT && wrapperManager.hasWrapper(source)) {
    autobox(expr, wrapperManager.isWrapper(target) ? target : Types::NONE());
    return;
  }

  if ((source.getKind() == Kind::MIXED_ARRAY || source.getKind() == Kind::EMPTY_ARRAY) &&
      globalSymbolFinder.isSystemArray(target)) {
    autobox(expr, target);
    return;
  }

  if ((source.getKind() == Kind::OPTIONAL || source.getKind() == Kind::STRUCT) && target == Types::BOOLEAN() &&
      !globalSymbolFinder.isSystemBoolean(source)) {
    astModifyHelper.wrapByNullComparison(&expr);
    return;
  }

  if (source.getKind() == Kind::STRUCT &&
      ((target.getKind() != Kind::STRUCT && wrapperManager.hasWrapper(target)) || target.isExternal())) {
    unbox(expr);
    return;
  }

  if (parser::isa<parser::ObjectExpression>(e) && globalSymbolFinder.isSystemDictionary(target)) {
    wrapDictionaryLiteral(expr, target);
    return;
  }

  if (target.isVoid() && !source.isVoid()) {
    applyConverter(expr, Types::VOID());
    return;
  }

  if (isConvertiblePrimitive(target)) {
    applyConverter(expr, target);
    return;
  }

  if (unsafeFallback) expr = astModifyHelper.wrapByUnsafeCast(std::move(expr), target);
}

void ConversionGeneratorImpl::wrapDictionaryLiteral(ExprPtr& expr, const ZorvType& target) {
  annotation::markAsDictionaryBacking(static_cast<parser::ObjectExpression*>(expr.get()));
  expr = astModifyHelper.wrapByCastViaConstr(std::move(expr), Types::EXTERNAL(), target);
}

void ConversionGeneratorImpl::convertUntrusted(ExprPtr& expr, const ZorvType& type) {
  Expression* e = expr.get();
  if (!keepsUntrustedValue(e, type) && !isConvertedValue(e)) applyConverter(expr, type);
}

bool ConversionGeneratorImpl::isConvertedValue(Expression* expression) const {
  auto* cast = parser::dyn_cast<parser::CastExpression>(expression);
  return isConverted(expression) || (cast != nullptr && isConverted(cast->expression.get()));
}

void ConversionGeneratorImpl::convertNullTested(ExprPtr& expr, const ZorvType& target, const ZorvType& base,
                                                const std::function<void(ExprPtr&, const ZorvType&)>& inner) {
  parser::Node* parent = expr->parent;
  const ScopePtr scope = expr->scope.lock();
  auto test = astModifyHelper.createNullCheck(AstModifyHelper::CheckSign::NOT_EQUAL, cloneExpr(*expr));
  ExprPtr absent;
  if (target.isNullableAndExistent()) {
    absent = cloneExpr(*expr);
  } else if (target.isExistent()) {
    absent = astCreator.createUndefinedLiteral(scope);
  } else {
    absent = astCreator.createNullLiteral(scope);
  }
  inner(expr, base);
  auto conditional =
      astCreator.createConditionalExpression(std::move(test), std::move(expr), std::move(absent), Types::NONE());
  conditional->parent = parent;
  global_annotation::insertType(conditional.get(), target);
  expr = std::move(conditional);
}

void ConversionGeneratorImpl::convertViaRule(ExprPtr& expr, const ZorvType& source, const ZorvType& target) {
  common::TaskTurn::awaitTurn();
  const SymbolPtr rule = castChecker.getConversionRuleSym(source, target);
  auto* ruleNode = rule ? parser::dyn_cast<parser::ConversionRule>(rule->node) : nullptr;
  if (ruleNode == nullptr) return;
  SymbolPtr& method = conversionRuleFuncs[ruleNode];
  if (!method) method = astModifyHelper.convertToStaticMethod(ruleNode);
  parser::Node* parent = expr->parent;
  const ScopePtr scope = expr->scope.lock();
  std::vector<ExprPtr> arguments;
  arguments.push_back(std::move(expr));
  expr =
      astCreator.createCallExpression(astCreator.createIdentifier(method, scope), std::move(arguments), Types::NONE());
  expr->parent = parent;
}

std::unique_ptr<parser::Statement> ConversionGeneratorImpl::createEnumRangeCheck(Expression* value,
                                                                                 const ZorvType& target) {
  const ScopePtr scope = value->scope.lock();
  const std::string& name = target.getEnumObjSymbol()->fqn;
  auto prefix = astCreator.createBinaryExpression(
      BinaryExpression::Op::ADD, astCreator.createStringLiteral("Value `", scope), cloneExpr(*value), Types::STRING());
  auto message = astCreator.createBinaryExpression(
      BinaryExpression::Op::ADD, std::move(prefix),
      astCreator.createStringLiteral("' is not in range for enum `" + name + "'", scope), Types::STRING());
  auto throwStmt =
      astCreator.createThrowZorvExcStmt(globalSymbolFinder.getCastExceptionStrConstructor(), std::move(message));
  const SymbolPtr check = getEnumRangeCheckFunc(target);
  std::vector<ExprPtr> arguments;
  arguments.push_back(cloneExpr(*value));
  auto call =
      astCreator.createCallExpression(astCreator.createIdentifier(check, scope), std::move(arguments), Types::NONE());
  auto test = astCreator.createUnaryExpression(parser::UnaryExpression::Op::NOT, std::move(call));
  return astCreator.createIfStmt(std::move(test), std::move(throwStmt), nullptr);
}

}  // namespace zorv::compiler::conversion_detail
