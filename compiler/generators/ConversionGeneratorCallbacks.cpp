// Converter functions of callback types: a value from external code becomes a
// wrapper function that passes its arguments on, falls back to the default value
// of the return type when the value is not a function, and converts the result;
// a callback return type is wrapped again, level by level.

#include "common/TaskTurn.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/generators/ConversionGeneratorImpl.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"

namespace zorv::compiler::conversion_detail {

namespace {

// Sets the parent first, as the move empties the pointer.
void append(parser::BlockStatement* block, std::unique_ptr<parser::Statement> statement) {
  statement->parent = block;
  block->body.push_back(std::move(statement));
}

// Array types are spread over several kinds, so all three checks are needed; one missed here would
// get the inline test in createCallbackConverterFunc instead of the array converter.
bool isArrayType(const ZorvType& type) {
  return type.getKind() == ZorvType::Kind::MIXED_ARRAY || type.getKind() == ZorvType::Kind::EMPTY_ARRAY ||
         type.isNonEmptyTypedArray();
}

}  // namespace

// Replaces expr in place with a call of the converter for this type. The map lookup leaves an
// empty symbol for a new type, which is filled once and reused by later conversions to the same
// type.
void ConversionGeneratorImpl::convertExternalToCallback(ExprPtr& expr, const ZorvType& callbackType) {
  common::TaskTurn::awaitTurn();
  SymbolPtr& converter = callbackConverterFuncs[callbackType];
  if (!converter) converter = createCallbackConverterFunc(callbackType);
  // Read before expr is moved into the argument list, after which it is null.
  const ScopePtr scope = expr->scope.lock();
  std::vector<ExprPtr> arguments;
  arguments.push_back(std::move(expr));
  expr = astCreator.createCallExpressionOfSym(converter, std::move(arguments), scope, callbackType);
}

// Builds x.apply(null, arguments). As arguments belongs to the nearest enclosing function, the
// call must stand directly in the body of the wrapper whose arguments it forwards.
ConversionGeneratorImpl::ExprPtr ConversionGeneratorImpl::createApplyCall(const SymbolPtr& function,
                                                                          const ScopePtr& scope) {
  auto apply =
      astCreator.createMemberExpression(astCreator.createIdentifier(function, scope), "apply", Types::EXTERNAL());
  std::vector<ExprPtr> arguments;
  arguments.push_back(astCreator.createNullLiteral(scope));
  arguments.push_back(astCreator.createIdentifier("arguments", true, scope, Types::EXTERNAL(), nullptr));
  return astCreator.createCallExpression(std::move(apply), std::move(arguments), Types::EXTERNAL());
}

// The converter returns a wrapper without testing the value first; the tests sit inside the
// wrapper and run when it is called. So a value that is not a function still yields something
// callable.
ConversionGeneratorImpl::SymbolPtr ConversionGeneratorImpl::createCallbackConverterFunc(const ZorvType& callbackType) {
  common::TaskTurn::awaitTurn();
  parser::FunctionDeclaration* converter =
      createHolderFunction(TypeCreator::createFunctionTypeParamsByValue(callbackType, {Types::EXTERNAL()}, {}, -1));
  // One type serves wrappers of any arity: it declares no parameters because they arrive through
  // arguments, and the cast below gives each wrapper its callback type.
  const ZorvType wrapperType = TypeCreator::createFunctionTypeParamsByValue(Types::EXTERNAL(), {}, {}, -1);

  ScopePtr scope = astTransformUtils.getInternalScopeOf(converter->body.get());
  SymbolPtr value = astutils::node_symbols::getSymbolOfNode(converter->params.front().get());
  parser::BlockStatement* current = converter->body.get();
  ZorvType callback = callbackType;
  parser::BlockStatement* wrapperBody = nullptr;
  ZorvType returnType;
  // Each round adds one wrapper and stops at the first return type that is not a callback. For a
  // callback returning a callback returning int, round 1 wraps x and stores its result in t, then
  // round 2 returns a wrapper around t from the first wrapper's body and leaves the loop with
  // returnType int.
  for (;;) {
    ScopePtr inner = scope->createChildScope("");
    returnType = callback.getReturnType();
    auto function = astCreator.createAnonymousFuncExpr(wrapperType, astCreator.createBlockStmt({}, inner), scope);
    // Taken before function is moved into the cast; later statements are added to the wrapper
    // through this pointer.
    wrapperBody = function->body.get();
    auto cast = astModifyHelper.wrapByUnsafeCast(std::move(function), callback);
    append(current, astCreator.createReturnStmt(std::move(cast), scope, Types::NONE()));
    if (returnType.getKind() != ZorvType::Kind::CALLABLE) break;

    // var <t> = typeof unsafe_cast<external>(x) == "function" ? x.apply(null, arguments) : null;
    auto test = createTypeofTest(value, callback, scope);
    auto call = createApplyCall(value, scope);
    // A non-function gives null here rather than an early return, since this level must still
    // return a wrapper. The null then fails the typeof test one level down, and so on to the
    // innermost wrapper, which returns the default value.
    auto conditional = astCreator.createConditionalExpression(std::move(test), std::move(call),
                                                              astCreator.createNullLiteral(scope), Types::NONE());
    auto [statement, result] = astCreator.createVarStmtAndSym(std::move(conditional), Types::EXTERNAL(), nullptr);
    append(wrapperBody, std::move(statement));
    value = result;
    callback = returnType;
    scope = inner;
    current = wrapperBody;
  }

  // Only the innermost wrapper returns early: its result is no callback, so the default of the
  // return type can stand in for the call.
  auto notFunction =
      astCreator.createUnaryExpression(parser::UnaryExpression::Op::NOT, createTypeofTest(value, callback, scope));
  auto early = astCreator.createReturnStmt(astModifyHelper.createDefaultValue(returnType, scope), scope, Types::NONE());
  append(wrapperBody, astCreator.createIfStmt(std::move(notFunction), std::move(early), nullptr));

  // The result is stored because the test and the returned expression both read it, while the
  // external function must run only once.
  auto [statement, result] = astCreator.createVarStmtAndSym(createApplyCall(value, scope), Types::EXTERNAL(), nullptr);
  append(wrapperBody, std::move(statement));
  value = result;

  ExprPtr converted;
  // Checking an array takes loops over its elements, which do not fit in an expression, so it goes
  // through a converter function. Other types become a conditional that yields the result if it
  // passes the test and the type's default otherwise.
  if (isArrayType(returnType)) {
    converted = astCreator.createIdentifier(value, scope);
    convertArrayViaFunction(converted, returnType);
  } else {
    auto test = createConvertedEqualsTest(value, returnType, scope);
    converted =
        astCreator.createConditionalExpression(std::move(test), astCreator.createIdentifier(value, scope),
                                               astModifyHelper.createDefaultValue(returnType, scope), Types::NONE());
  }
  append(wrapperBody, astCreator.createReturnStmt(std::move(converted), scope, returnType));
  return astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>(converter));
}

}  // namespace zorv::compiler::conversion_detail
