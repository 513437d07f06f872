/*
 * Parses function expressions: return type, optional name, parameter list and a body in braces.
 * parseFunctionExpression calls the other methods in source order, since they all advance the same
 * lexer, and then hands the parts to the delegate, which builds the node. A tracker is opened
 * before a node's first token is read and closed around the finished node.
 */
#include <optional>

#include "parser/Parser.h"
#include "parser/lexer/ParserUtils.h"

namespace zorv::parser {

std::unique_ptr<FunctionExpression> Parser::parseFunctionExpression() {
  NestingGuard depth = enterNesting();
  WrapTrackingFunction tracker(*this);
  std::unique_ptr<Type> returnType = parseTypeAnnotation(TypeAnnotationCase::FUNCTION_RETURN);
  std::unique_ptr<Identifier> name;
  // An opening bracket here means an anonymous function: name stays null and goes to the delegate
  // that way.
  if (!isPunctuator(0, "(")) {
    name = parseVariableIdentifier(false);
  }
  std::vector<std::unique_ptr<Parameter>> params = parseParams();
  std::unique_ptr<BlockStatement> body = parseFunctionSourceElements();
  return tracker.close(
      delegate.createFunctionExpression(std::move(returnType), std::move(name), std::move(params), std::move(body)));
}

std::unique_ptr<FormalParameter> Parser::parseParameter() {
  WrapTrackingFunction tracker(*this);
  const bool variadic = parseVariadicPrefixIfExist();
  std::unique_ptr<Type> type;
  // Any variadic prefix is already consumed. In "x, y" token 1 is ",", so x is the name; in "T x)"
  // token 1 is x, so T is read as a type first.
  if (isPunctuator(1, ",") || isPunctuator(1, ")")) {
    type = createEmptyRangeExternalTypeAnnotation();  // a name alone: the implicit "external"
  } else {
    type = parseTypeAnnotation(isParsingConversionRuleFrom ? TypeAnnotationCase::CONVERSION_RULE_PARAMETER
                                                           : TypeAnnotationCase::PARAMETER);
  }
  std::unique_ptr<Identifier> name = parseVariableIdentifier(false);
  return tracker.close(delegate.createParameter(std::move(type), std::move(name), variadic));
}

std::vector<std::unique_ptr<Parameter>> Parser::parseParams() {
  std::vector<std::unique_ptr<Parameter>> params;
  expectPunctuator("(");
  if (!isPunctuator(0, ")")) {
    // At the end of input the loop stops and the check for ")" below meets the missing bracket.
    while (!lexer->atEnd()) {
      if (matchModifier(0)) {
        params.push_back(ModifierParser<ParameterModifier>(*this).parse());
      } else {
        params.push_back(parseParameter());
      }
      if (isPunctuator(0, ")")) {
        break;
      }
      expectPunctuator(",");
    }
  }
  expectPunctuator(")");
  return params;
}

std::unique_ptr<BlockStatement> Parser::parseFunctionSourceElements() {
  WrapTrackingFunction tracker(*this);
  expectPunctuator("{");
  // The body is judged on its own: no labels of the code around it, and "return"
  // allowed while loops and switches outside it no longer count. Without labels around
  // it, the set stays: each label of the body leaves it again.
  std::optional<common::VarGuard<std::set<std::string>>> labels;
  if (!scopeManager.labels.empty()) [[unlikely]] {
    labels.emplace(scopeManager.labelSet({}));
  }
  // Held until the return, so the whole statement list is parsed inside this FUNCTION scope.
  ScopeManager::Guard scope = scopeManager.pushScope(ScopeManager::Type::FUNCTION);
  std::vector<std::unique_ptr<Statement>> body = parseStatementList();
  expectPunctuator("}");
  return tracker.close(delegate.createBlockStatement(std::move(body)));
}

}  // namespace zorv::parser
