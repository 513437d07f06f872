#pragma once

#include <algorithm>
#include <memory>

#include "parser/Parser.h"

// Inline definitions of the reading of a one-word type before a name and of a name,
// shared by the type annotations and the variable declarations that read them without a
// call.
namespace zorv::parser {

// A word that is a whole type before a name: a name or a primitive type keyword.
inline bool isTypeWord(const Token& word) {
  return word.type == Token::Type::Identifier || (isPrimitiveOrExternalTypeKind(word.kind) &&
                                                  word.kind != TokenKind::External && word.kind != TokenKind::Function);
}

inline const Token* Parser::queuedTypeWordBeforeName() const {
  // Both queued is the case wordBeforeName gives 1 for without scanning; the room is
  // that of the two levels the full reading would enter.
  if (lexer->queuedCount() < 2 || nestingDepth + 1 >= MAX_NESTING_DEPTH) {
    return nullptr;
  }
  const Token* const* ahead = lexer->queuedTokens();
  return ahead[1]->type == Token::Type::Identifier && isTypeWord(*ahead[0]) ? ahead[0] : nullptr;
}

inline std::unique_ptr<Type> Parser::readQueuedTypeWord(const Token& word) {
  // What the full reading leaves of its levels: this one and the nullable check's.
  lookaheadTrace.deepest = std::max(lookaheadTrace.deepest, nestingDepth + 2);
  lexer->lex();
  return typeOfWord(word, word.type != Token::Type::Identifier);
}

inline const Token& Parser::lexVariableName() {
  // Consuming a queued name moves the lexer to its end from wherever it stands; any
  // other token is first stood before.
  if (lexer->queuedCount() == 0 || lexer->queuedTokens()[0]->type != Token::Type::Identifier) {
    lexer->skipToNextToken();
  }
  // expectIdentifier without the copy of the name.
  const TokenPtr next = lexer->lex();
  if (next->type != Token::Type::Identifier) [[unlikely]] {
    throwUnexpected(next);
  }
  return *next;
}

}  // namespace zorv::parser
