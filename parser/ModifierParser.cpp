#include "parser/Parser.h"

namespace zorv::parser {

template <class T>
Parser::ModifierParser<T>::ModifierParser(Parser& parser)
    : parser(parser), lexer(*parser.lexer), scopeManager(parser.scopeManager), delegate(parser.delegate) {}

template <class T>
std::unique_ptr<T> Parser::ModifierParser<T>::parse() {
  parser.throwUnexpected(lexer.lex());
}

template <class T>
Modifiers Parser::ModifierParser<T>::decodeModifierToken(const Token* token) {
  parser.throwUnexpected(token);
}

template <class T>
std::unique_ptr<typename T::NodeType> Parser::ModifierParser<T>::parseModified() {
  parser.throwUnexpected(lexer.lex());
}

template class Parser::ModifierParser<StatementModifier>;
template class Parser::ModifierParser<ExpressionModifier>;
template class Parser::ModifierParser<ParameterModifier>;

}  // namespace zorv::parser
