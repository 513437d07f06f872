#include "common/TypeNames.h"
#include "parser/Parser.h"
#include "parser/TypeWord.h"
#include "parser/lexer/ParserUtils.h"

namespace zorv::parser {

namespace {

using Case = Parser::TypeAnnotationCase;

bool allowsMaybeExternal(Case annotationCase) {
  return annotationCase == Case::CONVERSION_RULE_PARAMETER || annotationCase == Case::CAST;
}

// Whether the next two tokens, both queued, are a type word and a punctuator that
// continues no type and reads alike in both modes ("{", ",", ")", ";", ">" or "="):
// the word is the whole type, as it is before a name.
bool endsType(const Token& token) {
  switch (token.kind) {
    case TokenKind::LeftBrace:
    case TokenKind::Comma:
    case TokenKind::RightParen:
    case TokenKind::Semicolon:
    case TokenKind::Greater:
    case TokenKind::Assign:
      return token.type == Token::Type::Punctuator;
    default:
      return false;
  }
}

bool queuedWordEndsType(const Lexer& lexer) {
  if (lexer.queuedCount() < 2) return false;
  const Token* const* ahead = lexer.queuedTokens();
  return isTypeWord(*ahead[0]) && endsType(*ahead[1]);
}

// Whether the next three tokens, all queued, are a type word, "?" and a name or a token
// that ends the type as above: the type is the word's, nullable.
bool queuedNullableWordEndsType(const Lexer& lexer) {
  if (lexer.queuedCount() < 3) return false;
  const Token* const* ahead = lexer.queuedTokens();
  return isTypeWord(*ahead[0]) && ahead[1]->type == Token::Type::Punctuator && ahead[1]->kind == TokenKind::Question &&
         (ahead[2]->type == Token::Type::Identifier || endsType(*ahead[2]));
}

// A primitive type word that the general steps read as the whole type by itself.
bool isPrimitiveTypeWord(const Token& token) { return token.type != Token::Type::Identifier && isTypeWord(token); }

// Where the queued tokens are a primitive type word, a list of parameters that are each
// a primitive type word and a name, and "{" (a function expression's head, such as
// "int(string s, int v) {"): the levels the general steps enter reading the word as the
// return type, which are this one, the nullable check's, the list's and, where the list
// has parameters, their types' level; otherwise 0. Only words and one-character
// punctuators are looked at, which both modes read alike.
unsigned queuedPrimitiveFunctionHeadLevels(const Lexer& lexer) {
  const std::size_t queued = lexer.queuedCount();
  const Token* const* ahead = lexer.queuedTokens();
  if (queued < 4 || !isPrimitiveTypeWord(*ahead[0]) || ahead[1]->kind != TokenKind::LeftParen) return 0;
  std::size_t n = 2;
  if (ahead[n]->kind != TokenKind::RightParen) {
    for (;;) {
      if (n + 3 >= queued) return 0;  // the type, the name, "," or ")", and the "{"
      if (!isPrimitiveTypeWord(*ahead[n]) || ahead[n + 1]->type != Token::Type::Identifier) return 0;
      n += 2;
      if (ahead[n]->kind == TokenKind::RightParen) break;
      if (ahead[n]->kind != TokenKind::Comma) return 0;
      ++n;
    }
  }
  if (ahead[n + 1]->kind != TokenKind::LeftBrace) return 0;
  return n == 2 ? 2 : 3;
}

// The levels the general steps enter reading an instantiation as below: this one, the
// arguments', an argument's own and its nullable check's.
constexpr unsigned INSTANTIATION_LEVELS = 4;

// Where the queued tokens are a name, "<", primitive type words separated by "," and
// ">", then a name (a generic instantiation before a declared name, such as
// "Map<string, int> m"): the number of type words; otherwise 0. Only words and
// one-character punctuators are looked at, which both modes read alike.
std::size_t queuedPrimitiveInstantiationBeforeName(const Lexer& lexer) {
  const std::size_t queued = lexer.queuedCount();
  const Token* const* ahead = lexer.queuedTokens();
  if (queued < 5 || ahead[0]->type != Token::Type::Identifier || ahead[1]->kind != TokenKind::Less) return 0;
  std::size_t n = 2;
  for (;;) {
    if (n + 2 >= queued || !isPrimitiveTypeWord(*ahead[n])) return 0;  // the word, "," or ">", the name
    if (ahead[n + 1]->kind == TokenKind::Greater) break;
    if (ahead[n + 1]->kind != TokenKind::Comma) return 0;
    n += 2;
  }
  return ahead[n + 2]->type == Token::Type::Identifier ? n / 2 : 0;
}

}  // namespace

std::unique_ptr<Type> Parser::parseTypeAnnotation(TypeAnnotationCase annotationCase) {
  if (const Token* word = queuedTypeWordBeforeName()) {
    return readQueuedTypeWord(*word);
  }
  return parseTypeAnnotationInFull(annotationCase);
}

// Kept out of line, so that the common case above pays for none of its frame.
[[gnu::noinline]] std::unique_ptr<Type> Parser::parseTypeAnnotationInFull(TypeAnnotationCase annotationCase) {
  // Switching the mode finds the place again in the other mode's tokens: a type that
  // is one word, maybe with array postfixes, before a name, which both modes read
  // alike, is read without it.
  const unsigned nameAt = wordBeforeName();
  if ((nameAt == 1 || (nameAt == 0 && queuedWordEndsType(*lexer))) && nestingDepth + 1 < MAX_NESTING_DEPTH) {
    // One word right before the name or a token that ends the type: the base type is
    // the whole type. What the steps below leave of it is this level and that of the
    // nullable check, which cannot fail here.
    lookaheadTrace.deepest = std::max(lookaheadTrace.deepest, nestingDepth + 2);
    const Token& word = *lexer->lex();
    return typeOfWord(word, word.type != Token::Type::Identifier);
  }
  if (nameAt == 0 && nestingDepth + 1 < MAX_NESTING_DEPTH && queuedNullableWordEndsType(*lexer)) {
    // A word and "?" before a name or a token that ends the type: the nullable type of
    // the word, spanning both tokens, as the steps below read it at the same depth.
    lookaheadTrace.deepest = std::max(lookaheadTrace.deepest, nestingDepth + 2);
    WrapTrackingFunction tracker(*this);
    const Token& word = *lexer->lex();
    std::unique_ptr<Type> type = typeOfWord(word, word.type != Token::Type::Identifier);
    lexer->lex();  // "?"
    return tracker.close(delegate.createNullableType(std::move(type)));
  }
  if (nameAt > 1 && nestingDepth + 4 < MAX_NESTING_DEPTH) {
    // A word and pairs "[" "]" before the name: an array of the word's type, as the
    // steps below read it without a mark, arguments or a parameter list, entering this
    // level, those of the nullable checks before and after the postfixes and that of
    // the postfixes.
    lookaheadTrace.deepest = std::max(lookaheadTrace.deepest, nestingDepth + 4);
    WrapTrackingFunction tracker(*this);
    const Token& word = *lexer->lex();
    std::unique_ptr<Type> element = typeOfWord(word, word.type != Token::Type::Identifier);
    const unsigned dimensions = (nameAt - 1) / 2;
    for (unsigned i = 0; i < nameAt - 1; ++i) {
      lexer->lex();
    }
    return tracker.close(delegate.createArrayType(std::move(element), dimensions, VarianceKind::NONE));
  }
  if (annotationCase == Case::FUNCTION_RETURN && nameAt == 0) {
    // A function expression's return type that is one primitive word before a list of
    // plain parameters and a body: the steps below read the word as the whole type and
    // stop at the list, as a "{" follows it, without a mark or a decision.
    const unsigned levels = queuedPrimitiveFunctionHeadLevels(*lexer);
    if (levels != 0 && nestingDepth + levels <= MAX_NESTING_DEPTH) {
      ++lookaheadMatchesRun;
      lookaheadTrace.deepest = std::max(lookaheadTrace.deepest, nestingDepth + levels);
      const Token& word = *lexer->lex();
      return typeOfWord(word, true);
    }
  }
  if (nameAt == 0 && nestingDepth + INSTANTIATION_LEVELS <= MAX_NESTING_DEPTH) {
    if (const std::size_t count = queuedPrimitiveInstantiationBeforeName(*lexer); count != 0) {
      // A name with primitive type arguments before a name: the steps below read the
      // instantiation and stop at the name, without a mark, a variance or a decision.
      lookaheadTrace.deepest = std::max(lookaheadTrace.deepest, nestingDepth + INSTANTIATION_LEVELS);
      WrapTrackingFunction tracker(*this);
      const Token& word = *lexer->lex();
      std::unique_ptr<Type> base = typeOfWord(word, false);
      std::vector<std::unique_ptr<Type>> types;
      types.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        lexer->lex();  // "<" or ","
        types.push_back(typeOfWord(*lexer->lex(), true));
      }
      lexer->lex();  // ">"
      return tracker.close(delegate.createGenericInstantiationType(std::move(base), std::move(types)));
    }
  }
  NestingGuard depth = enterNesting();
  WrapTrackingFunction tracker(*this);
  common::VarGuardCb<bool> generic;
  if (nameAt == 0) {
    generic = lexer->inGenericMode(true);
  }
  // Every wrapper is one more level of the tree.
  NestingLevels wrapperLevels(*this);

  VarianceWord pending = parseVarianceKind();
  bool isVarBase = false;
  bool isExternalBase = false;
  bool isFunctionBase = false;
  std::unique_ptr<Type> type = parseBaseTypeAnnotation(annotationCase, &isVarBase, &isExternalBase, &isFunctionBase);
  if (isVarBase) {
    return type;
  }

  const auto wrapped = [&](std::unique_ptr<Type> wrapper) {
    wrapper = tracker.close(std::move(wrapper));
    tracker.clearEnd();
    return wrapper;
  };

  TypeConstruct last = TypeConstruct::NONE;
  for (;;) {
    if (isPunctuator(0, "<")) {
      if (pending.kind != VarianceKind::NONE) {
        raiseNonFatalError(genUnexpectedErr(pending.token.get()));
      }
      if (last == TypeConstruct::GENERIC_ARGUMENTS) {
        throwUnexpected(lexer->lex());
      }
      wrapperLevels.enterNesting();
      GenericArguments arguments = parseGenericArguments();
      type = wrapped(delegate.createGenericInstantiationType(std::move(type), std::move(arguments.types),
                                                             std::move(arguments.variances)));
      pending = VarianceWord();
      last = TypeConstruct::GENERIC_ARGUMENTS;
      continue;
    }
    if (isPunctuator(0, ".")) {
      lexer->lex();
      wrapperLevels.enterNesting();
      std::unique_ptr<IdentifierType> member = parsePropertyAsTypeIdentifier();
      type = wrapped(delegate.createMemberedType(std::move(type), std::move(member)));
      last = TypeConstruct::MEMBER;
      continue;
    }
    break;
  }

  wrapperLevels.enterNesting();
  parseNullablePostfixIfExist(type, last, tracker);
  if ((isExternalBase || isFunctionBase) && isPunctuator(0, "[")) {
    validateArrayType(isExternalBase, isFunctionBase);
  }
  if (isFunctionBase && annotationCase != Case::FUNCTION_RETURN && !isPunctuator(0, "(")) {
    throwError(type.get(), allowsMaybeExternal(annotationCase)
                               ? ParserUtils::format(ErrorMessages::CantBeUsedMaybeExternal, "function")
                               : std::string(ErrorMessages::FunctionAllowedForReturnOnly));
  }

  for (;;) {
    if (isPunctuator(0, "[")) {
      wrapperLevels.enterNesting();
      const unsigned dimensions = parseArrayTypePostfix(isExternalBase, isFunctionBase);
      type = wrapped(delegate.createArrayType(std::move(type), dimensions, pending.kind));
      pending = VarianceWord();
      last = TypeConstruct::ARRAY;
      wrapperLevels.enterNesting();
      parseNullablePostfixIfExist(type, last, tracker);
      continue;
    }
    if (isPunctuator(0, "(")) {
      if (annotationCase == Case::FUNCTION_RETURN && matchFunctionParameters(0)) {
        break;  // the "(" opens the parameters of the function this type is the result of
      }
      if (isExternalBase) {
        throwError(type.get(), ErrorMessages::ExternalAllowedForArgsOnly);
      }
      wrapperLevels.enterNesting();
      type = parserCallbackType(std::move(type), tracker);
      tracker.clearEnd();
      last = TypeConstruct::CALLBACK;
      wrapperLevels.enterNesting();
      parseNullablePostfixIfExist(type, last, tracker);
      continue;
    }
    break;
  }

  if (pending.kind != VarianceKind::NONE) {
    raiseNonFatalError(genUnexpectedErr(pending.token.get()));
  }
  if (isPunctuator(0, ".")) {
    const TokenPtr dot = lexer->peek();
    switch (last) {
      case TypeConstruct::NULLABLE:
        throwErrorAt(*dot, ErrorMessages::NullableTypeWithMember);
      case TypeConstruct::ARRAY:
        throwErrorAt(*dot, ErrorMessages::ArrayTypeWithMember);
      case TypeConstruct::CALLBACK:
        throwErrorAt(*dot, ErrorMessages::CallbackTypeWithMember);
      default:
        break;
    }
  }
  return type;
}

unsigned Parser::wordBeforeName() const {
  // The next token is read without scanning, and the one after it only where it scans.
  QueuedReader read(*this);
  if (read.queuedCount() == 0) {
    return 0;
  }
  const Token* word = read(0);
  unsigned n = 1;
  const Token* name = read(n);
  while (name != nullptr && name->kind == TokenKind::LeftBracket) {
    const Token* close = read(n + 1);
    if (close == nullptr || close->kind != TokenKind::RightBracket) {
      return 0;
    }
    n += 2;
    name = read(n);
  }
  if (name == nullptr || name->type != Token::Type::Identifier) {
    return 0;
  }
  return isTypeWord(*word) ? n : 0;
}

void Parser::parseNullablePostfixIfExist(std::unique_ptr<Type>& type, TypeConstruct& last,
                                         WrapTrackingFunction& tracker) {
  const unsigned kind = matchNullable(0, nullptr);
  if (kind == 0) {
    return;
  }
  lexer->lex();
  last = TypeConstruct::NULLABLE;
  if (kind == 1 || kind == 3) {
    type = tracker.close(delegate.createNullableType(std::move(type)));
  }
  if (kind == 2 || kind == 3) {
    // "?+" gives the existent type the nullable's range: the marker's end is still set.
    type = tracker.close(delegate.createExistentType(std::move(type)));
  }
  tracker.clearEnd();
}

std::unique_ptr<Type> Parser::parseBaseTypeAnnotation(TypeAnnotationCase annotationCase, bool* isVarBase,
                                                      bool* isExternalBase, bool* isFunctionBase) {
  *isVarBase = false;
  *isExternalBase = false;
  *isFunctionBase = false;
  WrapTrackingFunction tracker(*this);
  const TokenPtr word = lexer->lex();
  const bool primitive =
      isPrimitiveOrExternalTypeKind(word->kind) && !word->is(TokenKind::External) && !word->is(TokenKind::Function);
  if (primitive || word->type == Token::Type::Identifier) {
    return typeOfWord(*word, primitive);
  }
  return parseNonPrimitiveBaseType(annotationCase, word, tracker, isVarBase, isExternalBase, isFunctionBase);
}

std::unique_ptr<Type> Parser::typeOfWord(const Token& word, bool primitive) {
  // A word alone: every primitive keyword names a built-in type.
  if (primitive) {
    common::Name& name = typeWordNames[static_cast<uint8_t>(word.kind)];
    if (name.empty()) [[unlikely]] {
      name = lexer->value(word);
    }
    std::unique_ptr<IdentifierType> type = delegate.createIdentifierType(name, true, false);
    locateAtToken(type.get(), word);
    return type;
  }
  const common::Name name(lexer->value(word));
  std::unique_ptr<IdentifierType> type =
      delegate.createIdentifierType(name, common::type::isBuiltIn(name.str()), false);
  locateAtToken(type.get(), word);
  return type;
}

std::unique_ptr<Type> Parser::parseNonPrimitiveBaseType(TypeAnnotationCase annotationCase, const TokenPtr& word,
                                                        WrapTrackingFunction& tracker, bool* isVarBase,
                                                        bool* isExternalBase, bool* isFunctionBase) {
  if (word->type != Token::Type::Identifier && word->type != Token::Type::Keyword) {
    throwUnexpected(word);
  }
  const bool isKeyword = word->type == Token::Type::Keyword;
  if (word->is(TokenKind::Var)) {
    if (annotationCase == Case::VARIABLE) {
      *isVarBase = true;
      return tracker.close(delegate.createIdentifierType(common::type::EXTERNAL, true, false));
    }
    if (allowsMaybeExternal(annotationCase)) {
      if (isPunctuator(0, "(")) {
        throwUnexpected(word);
      }
      throwErrorAt(*word, ParserUtils::format(ErrorMessages::CantBeUsedMaybeExternal, "var"));
    }
  }

  std::string name;
  if (!isKeyword) {
    name = std::string(lexer->value(*word));
  } else if (isTypeModifierKind(word->kind)) {
    name = parseModifierAndType(word);
  } else if (word->is(TokenKind::External)) {
    if (annotationCase == Case::VARIABLE || annotationCase == Case::FUNCTION_RETURN ||
        annotationCase == Case::INHERITANCE) {
      throwErrorAt(*word, ErrorMessages::ExternalAllowedForArgsOnly);
    }
    name = common::type::EXTERNAL;
    *isExternalBase = true;
  } else if (word->is(TokenKind::Function)) {
    name = common::type::EXTERNAL;
    *isFunctionBase = true;
  } else {
    throwUnexpected(word);
  }
  return tracker.close(delegate.createIdentifierType(name, common::type::isBuiltIn(name), false));
}

std::string Parser::parseModifierAndType(const TokenPtr& modifier) {
  const TokenPtr modified = lexer->lex();
  validateTypeModifiedToken(modifier.get(), modified.get());
  return ParserUtils::toShortestTypeAlias(std::string(lexer->value(*modifier)) + " " +
                                          std::string(lexer->value(*modified)));
}

void Parser::validateTypeModifiedToken(const Token* modifier, const Token* modified) const {
  if (modified->type != Token::Type::Keyword || isTypeModifierKind(modified->kind)) {
    throwUnexpected(modified);
  }
  if (!ParserUtils::isAllowedModifierType(std::string(lexer->value(*modified)))) {
    throwErrorAt(*modified,
                 ParserUtils::format(ErrorMessages::IllegalModifiedType, std::string(lexer->value(*modified)),
                                     std::string(lexer->value(*modifier))));
  }
}

unsigned Parser::parseArrayTypePostfix(bool isExternalBase, bool isFunctionBase) {
  if (!isPunctuator(0, "[")) {
    return 0;
  }
  validateArrayType(isExternalBase, isFunctionBase);
  unsigned count = 0;
  do {
    expectPunctuator("[");
    expectPunctuator("]");
    ++count;
  } while (isPunctuator(0, "["));
  return count;
}

void Parser::validateArrayType(bool isExternalBase, bool isFunctionBase) {
  if (!isExternalBase && !isFunctionBase) {
    return;
  }
  const TokenPtr bracket = lexer->lex();
  throwErrorAt(*bracket, isExternalBase ? ErrorMessages::ExternalCantBeUsedForArrays
                                        : ErrorMessages::FunctionCantBeUsedForArrays);
}

std::unique_ptr<Type> Parser::createEmptyRangeExternalTypeAnnotation() {
  WrapTrackingFunction tracker(*this);
  return tracker.close(delegate.createIdentifierType(common::type::EXTERNAL, true, false));
}

Parser::VarianceWord Parser::parseVarianceKind() {
  if (matchKeyword("descend", 0)) {
    return {VarianceKind::COVARIANCE, lexer->lex()};
  }
  if (matchKeyword("ascend", 0)) {
    return {VarianceKind::CONTRAVARIANCE, lexer->lex()};
  }
  return {};
}

Parser::GenericArguments Parser::parseGenericArguments() {
  // ">>" never forms one token inside the list, also after an expression.
  common::VarGuardCb<bool> generic = lexer->inGenericMode(true);
  expectPunctuator("<");
  GenericArguments arguments;
  if (isPunctuator(0, ">")) {
    lexer->lex();
    return arguments;
  }
  do {
    VarianceKind variance = VarianceKind::NONE;
    if (matchKeyword("ascend", 0)) {
      expectKeyword("ascend");
      variance = VarianceKind::CONTRAVARIANCE;
    } else if (matchKeyword("descend", 0)) {
      lexer->lex();
      variance = VarianceKind::COVARIANCE;
    }
    arguments.types.push_back(parseTypeAnnotation(Case::GENERIC));
    arguments.variances.push_back(variance);
  } while (matchAndSkipPunctuator(","));
  expectPunctuator(">");
  return arguments;
}

std::unique_ptr<CallbackType> Parser::parserCallbackType(std::unique_ptr<Type> returnType,
                                                         WrapTrackingFunction& marker) {
  expectPunctuator("(");
  std::vector<std::unique_ptr<Type>> types;
  std::vector<std::unique_ptr<Identifier>> names;
  std::vector<uint32_t> variadic;
  if (isPunctuator(0, ")")) {
    lexer->lex();
  } else {
    uint32_t index = 0;
    do {
      if (parseVariadicPrefixIfExist()) {
        variadic.push_back(index);
      }
      types.push_back(parseTypeAnnotation(Case::PARAMETER));
      names.push_back(matchIdentifier(0) ? parseVariableIdentifier(false) : nullptr);
      ++index;
    } while (matchAndSkipPunctuator(","));
    expectPunctuator(")");
  }
  const int32_t firstVariadic = variadic.empty() ? -1 : static_cast<int32_t>(variadic.front());
  std::unique_ptr<std::vector<uint32_t>> allVariadic;
  if (variadic.size() >= 2) {
    allVariadic = std::make_unique<std::vector<uint32_t>>(std::move(variadic));
  }
  return marker.close(delegate.createCallbackType(std::move(returnType), std::move(types), std::move(names),
                                                  firstVariadic, std::move(allVariadic)));
}

bool Parser::parseVariadicPrefixIfExist() { return matchAndSkipPunctuator("..."); }

std::unique_ptr<IdentifierType> Parser::parsePropertyAsTypeIdentifier() {
  WrapTrackingFunction tracker(*this);
  const TokenPtr name = lexer->lex();
  if (!isIdentifierName(name.get())) {
    throwUnexpected(name);
  }
  return tracker.close(delegate.createIdentifierType(lexer->value(*name), false, true));
}

std::unique_ptr<Identifier> Parser::parseVariableIdentifier(bool isReference) {
  const Token& name = lexVariableName();
  std::unique_ptr<Identifier> identifier = delegate.createIdentifier(lexer->value(name), isReference);
  locateAtToken(identifier.get(), name);
  return identifier;
}

}  // namespace zorv::parser
