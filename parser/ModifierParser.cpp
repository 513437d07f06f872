/*
 * Reads a run of modifier keywords and builds one wrapper node for each, the first keyword
 * outermost. The recursion in parse() ends at the first token that is no modifier, where
 * parseModified() reads the thing modified: a statement, a function expression or a parameter, as
 * the wrapper type decides. A caller must stand at a modifier, since the first token is consumed
 * before it is checked.
 */
#include "parser/Parser.h"
#include "parser/lexer/ParserUtils.h"

namespace zorv::parser {

template <>
std::unique_ptr<Statement> Parser::ModifierParser<StatementModifier>::parseModified() {
  return parser.parseStatement();
}

template <>
std::unique_ptr<Expression> Parser::ModifierParser<ExpressionModifier>::parseModified() {
  return parser.parseFunctionExpression();
}

template <>
std::unique_ptr<Parameter> Parser::ModifierParser<ParameterModifier>::parseModified() {
  return parser.parseParameter();
}

template <class T>
std::unique_ptr<T> Parser::ModifierParser<T>::parse() {
  // Each keyword costs one recursive call, so each counts as a nesting level until its wrapper is
  // built.
  NestingGuard depth = parser.enterNesting();
  const TokenPtr word = lexer.lex();
  const Modifiers modifier = decodeModifierToken(word.get());
  std::unique_ptr<typename T::NodeType> inner;
  // For "public static" before a declaration, PUBLIC wraps STATIC, which wraps the declaration.
  if (parser.matchModifier(0)) {
    inner = ModifierParser<T>(parser).parse();
  } else {
    inner = parseModified();
  }
  // The wrapper spans its keyword only, which lies on one line.
  std::unique_ptr<T> node = delegate.template createModifier<T>(modifier, std::move(inner));
  parser.locateAtToken(node.get(), *word);
  return node;
}

template <class T>
Modifiers Parser::ModifierParser<T>::decodeModifierToken(const Token* token) {
  switch (token->kind) {
    case TokenKind::Public:
      return Modifiers::PUBLIC;
    case TokenKind::Protected:
      return Modifiers::PROTECTED;
    case TokenKind::Private:
      return Modifiers::PRIVATE;
    case TokenKind::Static:
      return Modifiers::STATIC;
    case TokenKind::Final:
      return Modifiers::FINAL;
    case TokenKind::Property:
      return Modifiers::PROPERTY;
    case TokenKind::Abstract:
      return Modifiers::ABSTRACT;
    case TokenKind::Virtual:
      return Modifiers::VIRTUAL;
    case TokenKind::Override:
      return Modifiers::OVERRIDE;
    case TokenKind::Overwrite:
      return Modifiers::OVERWRITE;
    default:
      // No return follows, so throwError must not come back.
      lexer.throwError(*token, ParserUtils::format(ErrorMessages::UnexpectedToken, std::string(lexer.value(*token))));
  }
}

// The template bodies are visible in this file only; a new wrapper type needs a parseModified()
// specialization above and a line here.
template class Parser::ModifierParser<StatementModifier>;
template class Parser::ModifierParser<ExpressionModifier>;
template class Parser::ModifierParser<ParameterModifier>;

}  // namespace zorv::parser
