#include "parser/Parser.h"

namespace zorv::parser {

#define ZORV_STUB throwUnexpected(lexer->lex())

std::unique_ptr<Expression> Parser::parsePrimaryExpression(bool) { ZORV_STUB; }
std::unique_ptr<Identifier> Parser::parseIdentifier(bool) { ZORV_STUB; }
std::unique_ptr<GroupExpression> Parser::parseGroupExpression() { ZORV_STUB; }
std::unique_ptr<Expression> Parser::trackGroupExpression() { ZORV_STUB; }
std::unique_ptr<Expression> Parser::parseLeftHandSideExpression(LhsExprParseCase) { ZORV_STUB; }
bool Parser::matchGenericInstantiation(LhsExprParseCase) { return false; }
std::unique_ptr<Expression> Parser::parseNewExpression() { ZORV_STUB; }
std::vector<std::unique_ptr<Expression>> Parser::parseArguments() { ZORV_STUB; }
std::unique_ptr<Identifier> Parser::parseNonComputedProperty() { ZORV_STUB; }
std::unique_ptr<Identifier> Parser::parseNonComputedMember() { ZORV_STUB; }
std::unique_ptr<Identifier> Parser::parseNullableNonComputedMember() { ZORV_STUB; }
std::unique_ptr<Expression> Parser::parseComputedMember() { ZORV_STUB; }
std::unique_ptr<Expression> Parser::parsePostfixExpression() { ZORV_STUB; }
unsigned Parser::matchCast(bool* unaryAmbiguity, unsigned) {
  *unaryAmbiguity = false;
  return 0;
}
std::unique_ptr<Expression> Parser::parseUnaryExpression() { ZORV_STUB; }
std::unique_ptr<Expression> Parser::parserCastExpression() { ZORV_STUB; }
std::unique_ptr<Expression> Parser::parseGlrCastWithAmbiguityUnaryOp() { ZORV_STUB; }
std::unique_ptr<Expression> Parser::parseGlrCastAndPostfixExpression() { ZORV_STUB; }
int Parser::binaryPrecedence(const Token*, bool) { return 0; }
std::unique_ptr<Expression> Parser::parseBinaryExpression() { ZORV_STUB; }
std::unique_ptr<Expression> Parser::parseConditionalExpression() { ZORV_STUB; }
std::unique_ptr<Expression> Parser::parseAssignmentExpression() { ZORV_STUB; }
std::unique_ptr<Expression> Parser::parseExpression() { ZORV_STUB; }
std::unique_ptr<ArrayExpression> Parser::parseArrayInitialiser() { ZORV_STUB; }
std::unique_ptr<ObjectExpression> Parser::parseObjectInitialiser() { ZORV_STUB; }
std::unique_ptr<Property> Parser::parseObjectProperty() { ZORV_STUB; }
std::unique_ptr<Expression> Parser::parseObjectPropertyKey() { ZORV_STUB; }

}  // namespace zorv::parser
