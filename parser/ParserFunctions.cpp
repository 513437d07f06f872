#include "parser/Parser.h"

namespace zorv::parser {

std::unique_ptr<FunctionExpression> Parser::parseFunctionExpression() { throwUnexpected(lexer->lex()); }
std::unique_ptr<FormalParameter> Parser::parseParameter() { throwUnexpected(lexer->lex()); }
std::vector<std::unique_ptr<Parameter>> Parser::parseParams() { throwUnexpected(lexer->lex()); }
std::unique_ptr<BlockStatement> Parser::parseFunctionSourceElements() { throwUnexpected(lexer->lex()); }

}  // namespace zorv::parser
