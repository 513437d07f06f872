#include <algorithm>
#include <unordered_map>

#include "parser/Parser.h"
#include "parser/lexer/ParserUtils.h"

namespace zorv::parser {

namespace {

using MemExprAccessor = SyntaxTreeDelegate::MemExprAccessor;

bool isPunct(const Token& token, Punct punct) { return token.kind == punct.kind; }

// The operator of a "++" or "--" token.
UpdateExpression::Op updateOperator(TokenKind kind) {
  return kind == TokenKind::PlusPlus ? UpdateExpression::Op::INCREMENT : UpdateExpression::Op::DECREMENT;
}

// The operator of a token that parseUnaryExpression reads as a unary operator.
UnaryExpression::Op unaryOperator(TokenKind kind) {
  using Op = UnaryExpression::Op;
  switch (kind) {
    case TokenKind::Plus:
      return Op::PLUS;
    case TokenKind::Minus:
      return Op::MINUS;
    case TokenKind::Tilde:
      return Op::BIT_NOT;
    case TokenKind::Not:
      return Op::NOT;
    case TokenKind::Delete:
      return Op::DELETE;
    case TokenKind::Typeof:
      return Op::TYPEOF;
    default:
      return Op::TYPEID;
  }
}

}  // namespace

// ---- Primary expressions ----

// A word lies on one line: the node takes its token's span, which is the span a
// tracker opened at the token would give. Inlined into its callers, which read a name
// at almost every operand.
[[gnu::always_inline]] inline std::unique_ptr<Identifier> Parser::parseIdentifier(bool scopeLookup) {
  if (lexer->queuedCount() == 0) {
    lexer->skipToNextToken();
  }
  const TokenPtr token = lexer->lex();
  if (token->type != Token::Type::Identifier && !isIdentifierName(token.get())) {
    throwUnexpected(token);
  }
  std::unique_ptr<Identifier> identifier = delegate.createIdentifier(lexer->value(*token), scopeLookup);
  locateAtToken(identifier.get(), *token);
  return identifier;
}

std::unique_ptr<Expression> Parser::parsePrimaryExpression(bool scopeLookup, const WrapTrackingFunction* start) {
  WrapTrackingFunction tracker(*this, start);
  const TokenPtr t = lexer->peek();
  switch (t->type) {
    case Token::Type::Identifier:
      if (matchFunctionExpression(0)) {
        return parseFunctionExpression();
      }
      return parseIdentifier(scopeLookup);
    case Token::Type::StringLiteral:
    case Token::Type::NumericLiteral:
    case Token::Type::CharLiteral:
    case Token::Type::BooleanLiteral:
    case Token::Type::NullLiteral:
    case Token::Type::UndefinedLiteral: {
      const TokenPtr literal = lexer->lex();
      return tracker.close<Expression>(delegate.createLiteral(lexer->literalText(*literal)));
    }
    case Token::Type::Keyword: {
      if (t->is(TokenKind::This)) {
        lexer->lex();
        return tracker.close<Expression>(delegate.createThisExpression());
      }
      if (t->is(TokenKind::Super)) {
        lexer->lex();
        return tracker.close<Expression>(delegate.createSuperExpression());
      }
      if (isModifierKind(t->kind)) {
        return ModifierParser<ExpressionModifier>(*this).parse();
      }
      // A start that reads as a type begins a function expression: "function",
      // a type word, "signed"/"unsigned" with their type.
      if (primitiveWordStartsFunctionBody()) {
        return parseFunctionExpression();
      }
      bool parenFollows = false;
      const bool typed = typeStartsFunctionExpression(&parenFollows);
      if (parenFollows) {
        return parseFunctionExpression();
      }
      if (t->is(TokenKind::Import)) {
        const TokenPtr word = lexer->lex();
        lexer->throwError(*word,
                          ParserUtils::format(ErrorMessages::TopLevelScopeOnly, std::string(lexer->value(*word))));
      }
      if (t->is(TokenKind::External)) {
        const TokenPtr word = lexer->lex();
        lexer->throwError(*word,
                          ParserUtils::format(ErrorMessages::ExternalIsNotAllowed, std::string(lexer->value(*word))));
      }
      if (typed) {
        return parseFunctionExpression();
      }
      break;
    }
    case Token::Type::Punctuator:
      if (t->is(TokenKind::LeftBracket)) {
        return parseArrayInitialiser();
      }
      if (t->is(TokenKind::LeftBrace)) {
        return parseObjectInitialiser();
      }
      if (t->is(TokenKind::LeftParen)) {
        return parseGroupExpression();
      }
      if (t->is(TokenKind::Slash) || t->is(TokenKind::SlashAssign)) {
        // In operand position a slash always starts a pattern, "/=" included.
        const std::shared_ptr<RegExpToken> regExp = lexer->lexAsRegExpToken();
        return tracker.close<Expression>(delegate.createLiteral(regExp.get()));
      }
      break;
    default:
      break;
  }
  throwUnexpected(lexer->lex());
}

// testLoneOperand and readLoneOperand, inline where the expression levels ask them.
[[gnu::always_inline]] inline Parser::LoneOperand Parser::loneOperandAhead() {
  // The first two tokens, read from the lane where it holds them.
  const size_t queued = lexer->queuedCount();
  const Token& first = queued != 0 ? *lexer->queuedTokens()[0] : *lexer->tokenAhead(0);
  const auto second = [this, queued] { return queued >= 2 ? lexer->queuedTokens()[1] : scannedTokenPastQueue(1); };
  const Token* after = nullptr;
  bool name = false;
  switch (first.type) {
    case Token::Type::Identifier: {
      // The test that keeps a name from starting a function expression: the token after
      // the name is the one tokenAfterBareName(0) gives at 1, neither a name nor a
      // punctuator that may continue a type ("." a dotted name, "+" a mark, "?", "<",
      // "[", "]", "(" the rest), which the generic mode leaves alike. Past the nesting
      // limit only the full reading raises the error.
      if (nestingDepth >= MAX_NESTING_DEPTH) {
        return LoneOperand::NONE;
      }
      after = second();
      if (after == nullptr || after->type == Token::Type::Identifier) {
        return LoneOperand::NONE;
      }
      if (after->type == Token::Type::Punctuator) {
        switch (lexer->text[after->startOffset]) {
          case '.':
          case '+':
          case '?':
          case '<':
          case '[':
          case ']':
          case '(':
            return LoneOperand::NONE;
          default:
            break;
        }
      }
      name = true;
      break;
    }
    case Token::Type::StringLiteral:
    case Token::Type::NumericLiteral:
    case Token::Type::CharLiteral:
    case Token::Type::BooleanLiteral:
    case Token::Type::NullLiteral:
    case Token::Type::UndefinedLiteral:
      after = second();
      break;
    case Token::Type::Keyword:
      if (!first.is(TokenKind::This)) {
        return LoneOperand::NONE;
      }
      after = second();
      break;
    default:
      return LoneOperand::NONE;
  }
  if (after == nullptr) {
    return LoneOperand::NONE;
  }
  if (after->type == Token::Type::Punctuator) {
    switch (after->kind) {
      // No operator, "?" or assignment follows either.
      case TokenKind::Semicolon:
      case TokenKind::Comma:
      case TokenKind::Colon:
      case TokenKind::RightParen:
      case TokenKind::RightBracket:
      case TokenKind::RightBrace:
        return LoneOperand::WHOLE;
      default:
        break;
    }
  }
  switch (after->kind) {
    case TokenKind::LeftParen:
    case TokenKind::LeftBracket:
    case TokenKind::Dot:
    case TokenKind::QuestionDot:
    case TokenKind::PlusPlus:
    case TokenKind::MinusMinus:
      return LoneOperand::NONE;
    case TokenKind::Less:
      // Generic arguments may follow a name.
      return name ? LoneOperand::NONE : LoneOperand::OPERAND;
    default:
      return LoneOperand::OPERAND;
  }
}

[[gnu::always_inline]] inline std::unique_ptr<Expression> Parser::readLoneOperandAhead() {
  // testLoneOperand has queued the token.
  const Token& first = *lexer->tokenAhead(0);
  if (first.type == Token::Type::Identifier) {
    return parseIdentifier(true);
  }
  if (first.lineStart > first.startIndex) {
    // A literal over several lines: the tracker finds where its first line starts.
    WrapTrackingFunction tracker(*this);
    lexer->lex();
    return tracker.close<Expression>(delegate.createLiteral(lexer->literalText(first)));
  }
  lexer->lex();
  std::unique_ptr<Expression> operand = first.type == Token::Type::Keyword
                                            ? std::unique_ptr<Expression>(delegate.createThisExpression())
                                            : delegate.createLiteral(lexer->literalText(first));
  locateAtToken(operand.get(), first);
  return operand;
}

Parser::LoneOperand Parser::testLoneOperand() { return loneOperandAhead(); }

std::unique_ptr<Expression> Parser::readLoneOperand() { return readLoneOperandAhead(); }

std::unique_ptr<GroupExpression> Parser::parseGroupExpression() {
  WrapTrackingFunction tracker(*this);
  std::unique_ptr<Expression> inner = trackGroupExpression();
  return tracker.close(delegate.createGroupExpression(std::move(inner)));
}

std::unique_ptr<Expression> Parser::trackGroupExpression() {
  WrapTrackingFunction tracker(*this);
  expectPunctuator("(");
  std::unique_ptr<Expression> inner = parseExpression();
  expectPunctuator(")");
  return tracker.close(std::move(inner));
}

// ---- Left-hand-side expressions ----

std::unique_ptr<Expression> Parser::parseLeftHandSideExpression(LhsExprParseCase parseCase,
                                                                WrapTrackingFunction& tracker) {
  enum class Last { PLAIN_NAME, NAMED_MEMBER, OTHER };
  std::unique_ptr<Expression> chain;
  Last last = Last::OTHER;
  // Every suffix nests the chain one level deeper in the tree, though not in the source,
  // and counts as a chain level. A dotted name (a name, "this" or "super" and "." or
  // "?." accesses of names) counts its accesses as nesting instead: later phases take
  // such a name as one and spell or walk it whole at each of its accesses.
  bool dottedName = true;
  const Token& first = *lexer->tokenAhead(0);
  if (first.type == Token::Type::Identifier) {
    // parsePrimaryExpression's reading of a name, inline.
    if (matchFunctionExpression(0)) {
      chain = parseFunctionExpression();
      dottedName = false;
    } else {
      chain = parseIdentifier(true);
      last = Last::PLAIN_NAME;
    }
  } else if (first.is(TokenKind::This)) {
    // The same for "this", a word on one line: the span of its token is the one the
    // primary's tracker, opened where this one is, would give.
    lexer->lex();
    chain = delegate.createThisExpression();
    locateAtToken(chain.get(), first);
  } else if (first.is(TokenKind::New)) {
    chain = parseNewExpression();
    dottedName = false;
  } else {
    chain = parsePrimaryExpression(true, &tracker);
    if (isa<Identifier>(chain)) {
      last = Last::PLAIN_NAME;
    }
    dottedName = isa<Identifier>(chain) || isa<ThisExpression>(chain) || isa<SuperExpression>(chain);
  }
  NestingLevels depth(*this);
  for (;;) {
    const TokenKind next = tokenAt(0).kind;
    if (parseCase == LhsExprParseCase::GENERAL && next == TokenKind::LeftParen) {
      depth.enterChainLevel();
      dottedName = false;
      std::vector<std::unique_ptr<Expression>> arguments = parseArguments();
      chain = delegate.createCallExpression(std::move(chain), std::move(arguments));
      last = Last::OTHER;
    } else if (next == TokenKind::LeftBracket) {
      depth.enterChainLevel();
      dottedName = false;
      std::unique_ptr<Expression> property = parseComputedMember();
      chain = delegate.createMemberExpression(MemExprAccessor::BRACKETS, std::move(chain), std::move(property));
      last = Last::OTHER;
    } else if (next == TokenKind::Dot || next == TokenKind::QuestionDot) {
      if (dottedName) {
        depth.enterNesting();
      } else {
        depth.enterChainLevel();
      }
      const bool nullable = next == TokenKind::QuestionDot;
      lexer->lex();                                                   // the "." or "?." just seen
      std::unique_ptr<Identifier> property = parseIdentifier(false);  // parseNonComputedProperty
      chain = delegate.createMemberExpression(nullable ? MemExprAccessor::QUESTION_DOT : MemExprAccessor::DOT,
                                              std::move(chain), std::move(property));
      last = Last::NAMED_MEMBER;
    } else if (last != Last::OTHER && next == TokenKind::Less && matchGenericInstantiation(parseCase)) {
      depth.enterChainLevel();
      dottedName = false;
      GenericArguments arguments = parseGenericArguments();
      chain = delegate.createGenericInstantiation(std::move(chain), std::move(arguments.types),
                                                  std::move(arguments.variances));
      last = Last::OTHER;
    } else {
      break;
    }
    // The new call, member or instantiation has no span yet and is no operator node:
    // it takes the tracker's start and the end of the suffix just read.
    tracker.marker.end();
    chain->loc = NodeLocation(tracker.marker.startPosition, tracker.marker.endPosition, sourceFile);
  }
  tracker.clearEnd();
  return chain;
}

bool Parser::matchGenericInstantiation(LhsExprParseCase parseCase) {
  if (nestingDepth + 2 < MAX_NESTING_DEPTH) {
    // "< b;" and "< b)": a strict match refuses the list without its ">". These tokens
    // read alike in both modes, so the answer is known without the generic mode.
    const Token* argument = scannedTokenAt(1);
    const Token* end = scannedTokenAt(2);
    if (argument != nullptr && end != nullptr && argument->type == Token::Type::Identifier &&
        (end->kind == TokenKind::Semicolon || end->kind == TokenKind::RightParen)) {
      return false;
    }
  }
  common::VarGuard<bool> strict = strictTypeMatch(true);
  unsigned end = 0;
  GuardedTokenNum cursor(&end);
  const unsigned answer = matchGenericArguments(0, &cursor);
  if (answer == 0) {
    return false;
  }
  if (answer == 2 || parseCase == LhsExprParseCase::NEW_CALLEE) {
    return true;
  }
  const Token& after = tokenAt(end);
  if (after.type != Token::Type::Punctuator) {
    return false;  // "a < b > c": comparisons
  }
  static constexpr TokenKind valueStarts[] = {TokenKind::LeftParen, TokenKind::Plus,       TokenKind::Minus,
                                              TokenKind::PlusPlus,  TokenKind::MinusMinus, TokenKind::Not,
                                              TokenKind::Greater,   TokenKind::ShiftRight};
  const bool ambiguous = std::find(std::begin(valueStarts), std::end(valueStarts), after.kind) != std::end(valueStarts);
  if (!ambiguous) {
    return true;
  }
  switch (getIdentifierTokenKind(lexer->lookahead(1).get(), 0, "")) {
    case UserIdKind::TYPE:
      return true;
    case UserIdKind::UNKNOWN:
      // Read as generic arguments first; the fork loop reads the comparisons next.
      return glrDecisions.empty() || recordGlrDecision(lexer->startPos(tokenAt(0))) == UserIdKind::TYPE;
    default:
      return false;
  }
}

std::unique_ptr<Expression> Parser::parseNewExpression() {
  NestingGuard depth = enterNesting();
  WrapTrackingFunction tracker(*this);
  expectKeyword("new");
  WrapTrackingFunction calleeTracker(*this);
  std::unique_ptr<Expression> callee = parseLeftHandSideExpression(LhsExprParseCase::NEW_CALLEE, calleeTracker);
  std::vector<std::unique_ptr<Expression>> arguments;
  if (isPunctuator(0, "(")) {
    arguments = parseArguments();
  }
  return tracker.close<Expression>(delegate.createNewExpression(std::move(callee), std::move(arguments)));
}

// At the "(", which the callers have seen. The arguments gather above those of the
// enclosing lists on the parser's stack, which is left as it was found however this
// ends, and the list takes them at its exact size.
std::vector<std::unique_ptr<Expression>> Parser::parseArguments() {
  struct StackTop {
    std::vector<std::unique_ptr<Expression>>& stack;
    size_t size;
    ~StackTop() { stack.resize(size); }
  } top{argumentStack, argumentStack.size()};
  lexer->lex();
  if (!isPunctuator(0, ")")) {
    while (!lexer->atEnd()) {
      argumentStack.push_back(parseAssignmentExpression());
      if (isPunctuator(0, ")")) {
        break;
      }
      expectPunctuator(",");
    }
  }
  expectPunctuator(")");
  const auto first = argumentStack.begin() + static_cast<std::ptrdiff_t>(top.size);
  return std::vector<std::unique_ptr<Expression>>(std::make_move_iterator(first),
                                                  std::make_move_iterator(argumentStack.end()));
}

std::unique_ptr<Identifier> Parser::parseNonComputedProperty() { return parseIdentifier(false); }

std::unique_ptr<Identifier> Parser::parseNonComputedMember() {
  expectPunctuator(".");
  return parseNonComputedProperty();
}

std::unique_ptr<Identifier> Parser::parseNullableNonComputedMember() {
  expectPunctuator("?.");
  return parseNonComputedProperty();
}

// At the "[", which the caller has seen.
std::unique_ptr<Expression> Parser::parseComputedMember() {
  lexer->lex();
  std::unique_ptr<Expression> property = parseExpression();
  expectPunctuator("]");
  return property;
}

// Inlined into the unary level, which reads most operands through it.
[[gnu::always_inline]] inline std::unique_ptr<Expression> Parser::parsePostfixWith(WrapTrackingFunction& tracker) {
  std::unique_ptr<Expression> operand = parseLeftHandSideExpression(LhsExprParseCase::GENERAL, tracker);
  const TokenKind next = tokenAt(0).kind;
  if (next != TokenKind::PlusPlus && next != TokenKind::MinusMinus) [[likely]] {
    return operand;
  }
  if (!isLeftHandSide(operand.get())) {
    lexer->throwError(0, ErrorMessages::InvalidLHSInAssignment);
  }
  const TokenPtr op = lexer->lex();
  return tracker.close<Expression>(
      delegate.createUpdateExpression(updateOperator(op->kind), std::move(operand), false));
}

std::unique_ptr<Expression> Parser::parsePostfixExpression(const WrapTrackingFunction* start) {
  WrapTrackingFunction tracker(*this, start);
  return parsePostfixWith(tracker);
}

// ---- Unary expressions and casts ----

unsigned Parser::matchCast(bool* unaryAmbiguity, unsigned n, std::string* typeText) {
  if (isPunctuator(n, "(") && nameChainBeforeCoalescing(n + 1)) {
    *unaryAmbiguity = false;
    return 0;
  }
  return matchCastByType(unaryAmbiguity, n, typeText);
}

unsigned Parser::matchCastByType(bool* unaryAmbiguity, unsigned n, std::string* typeText) {
  *unaryAmbiguity = false;
  if (!isPunctuator(n, "(")) {
    return 0;
  }
  common::VarGuardCb<bool> generic = lexer->inGenericMode(true);
  unsigned m = n + 1;
  GuardedTokenNum cursor(&m);
  const unsigned r = matchType(false, n + 1, &cursor, "");
  if (r == 0 || !isPunctuator(m, ")")) {
    return 0;
  }
  ++m;
  const Token& x = tokenAt(m);
  if (isPunct(x, "=") || isPunct(x, ")") || isPunct(x, ";")) {
    return 0;  // "(a) = b", "f((a))", "(a);"
  }
  if (x.type == Token::Type::Identifier || isLiteral(x.type)) {
    return 2;
  }
  if (r == 2 || x.is(TokenKind::New)) {
    return 2;
  }
  *unaryAmbiguity = isPunct(x, "+") || isPunct(x, "-");
  typeText->clear();
  for (unsigned i = n + 1; i + 1 < m; ++i) {
    if (i > n + 1) {
      typeText->push_back(' ');
    }
    typeText->append(lexer->value(tokenAt(i)));
  }
  return 1;
}

std::unique_ptr<Expression> Parser::parseUnaryExpression(const WrapTrackingFunction* start) {
  countGlrWork();
  if (start == nullptr) {
    lexer->skipToNextToken();
  }
  if (loneOperandAhead() != LoneOperand::NONE) {
    return readLoneOperandAhead();
  }
  return parseUnaryOperand(start);
}

std::unique_ptr<Expression> Parser::parseUnaryOperand(const WrapTrackingFunction* start) {
  WrapTrackingFunction tracker(*this, start);
  const Token& t = *lexer->tokenAhead(0);
  if (t.type == Token::Type::Punctuator || t.type == Token::Type::Keyword) {
    switch (t.kind) {
      case TokenKind::PlusPlus:
      case TokenKind::MinusMinus: {
        NestingGuard depth = enterNesting();
        const TokenPtr op = lexer->lex();
        std::unique_ptr<Expression> operand = parseUnaryExpression();
        if (!isLeftHandSide(operand.get())) {
          lexer->throwError(0, ErrorMessages::InvalidLHSInAssignment);
        }
        return tracker.close<Expression>(
            delegate.createUpdateExpression(updateOperator(op->kind), std::move(operand), true));
      }
      case TokenKind::Plus:
      case TokenKind::Minus:
      case TokenKind::Tilde:
      case TokenKind::Not:
      case TokenKind::Delete:
      case TokenKind::Typeof:
      case TokenKind::Typeid: {
        NestingGuard depth = enterNesting();
        const TokenPtr op = lexer->lex();
        std::unique_ptr<Expression> operand = parseUnaryExpression();
        return tracker.close<Expression>(delegate.createUnaryExpression(unaryOperator(op->kind), std::move(operand)));
      }
      case TokenKind::LeftParen: {
        bool ambiguity = false;
        std::string typeText;
        switch (matchCast(&ambiguity, 0, &typeText)) {
          case 2:
            return parserCastExpression();
          case 1:
            return ambiguity ? parseGlrCastWithAmbiguityUnaryOp(typeText) : parseGlrCastAndPostfixExpression(typeText);
          default:
            break;
        }
        break;
      }
      default:
        break;
    }
  }
  // Neither an operator nor a cast: a postfix expression.
  return parsePostfixWith(tracker);
}

std::unique_ptr<Expression> Parser::parserCastExpression() {
  NestingGuard depth = enterNesting();
  WrapTrackingFunction tracker(*this);
  expectPunctuator("(");
  std::unique_ptr<Type> type = parseTypeAnnotation(TypeAnnotationCase::CAST);
  expectPunctuator(")");
  std::unique_ptr<Expression> operand = parseUnaryExpression();
  return tracker.close<Expression>(delegate.createCastExpression(std::move(type), std::move(operand)));
}

std::unique_ptr<Expression> Parser::parseReadingOrElse(ExpressionReader first, ExpressionReader second) {
  const Lexer::State start = lexer->getCurState();
  ErrorsGuard errors(*this);
  try {
    std::unique_ptr<Expression> reading = (this->*first)();
    if (!errors.isChanged()) {
      return reading;
    }
  } catch (const ParseError& error) {
    if (isNestingError(error)) throw;
  }
  lexer->restoreState(start);
  errors.restore();
  return (this->*second)();
}

// "(T)+x" and "(T)-x": a cast of a signed operand or a sum. The two readings end at
// different places, so the decision is the statement's: a digit of its path counter,
// shared by every cast of the same text in the statement.
std::unique_ptr<Expression> Parser::parseGlrCastWithAmbiguityUnaryOp(const std::string& typeText) {
  const Lexer::State start = lexer->getCurState();
  if (glrDecisions.empty()) {
    return parseReadingOrElse(&Parser::parserCastExpression, &Parser::parsePostfixExpression);
  }
  DecisionMap& map = glrDecisions.back();
  UserIdKind decided = UserIdKind::UNKNOWN;
  const auto found = map.find(start.pos);
  if (found != map.end()) {
    decided = found->second;
  } else {
    decided = castTypeDecision(typeText);
  }
  if (decided != UserIdKind::UNKNOWN) {
    return decided == UserIdKind::NOT_TYPE ? parsePostfixExpression() : parserCastExpression();
  }
  map.castTypes.insert_or_assign(typeText, start.pos);
  if (recordGlrDecision(start.pos) == UserIdKind::NOT_TYPE) {
    return parsePostfixExpression();
  }
  ErrorsGuard errors(*this);
  try {
    std::unique_ptr<Expression> cast = parserCastExpression();
    if (!errors.isChanged()) {
      return cast;
    }
  } catch (const ParseError& error) {
    if (isNestingError(error)) throw;
  }
  // Not a cast here: no decision to take.
  lexer->restoreState(start);
  DecisionMap& same = glrDecisions.back();
  same.erase(start.pos);
  const auto text = same.castTypes.find(typeText);
  if (text != same.castTypes.end() && text->second == start.pos) {
    same.castTypes.erase(text);
  }
  ++decisionsVersion;
  errors.restore();
  return parsePostfixExpression();
}

// "(T)(x)": a cast or a call, both ending at the same place: a fork of the two
// readings. Within each reading the text of T is decided so, and a fork on the same
// text inside takes that reading alone instead of forking again. Past the work budget
// the fork takes the kind of the reading around it.
std::unique_ptr<Expression> Parser::parseGlrCastAndPostfixExpression(const std::string& typeText) {
  WrapTrackingFunction tracker(*this);
  UserIdKind decided = castTypeDecision(typeText);
  if (decided == UserIdKind::UNKNOWN && !withinGlrBudget()) {
    const size_t level = glrDecisions.size();
    decided =
        !castTypeTies.empty() && castTypeTies.back().level == level ? castTypeTies.back().kind : glrNewDecisionKind;
  }
  const auto tie = [this, &typeText](UserIdKind kind) {
    castTypeTies.push_back({typeText, glrDecisions.size(), kind});
    return common::Guard([this] { castTypeTies.pop_back(); });
  };
  if (decided == UserIdKind::TYPE) {
    common::Guard untie = tie(decided);
    return parseReadingOrElse(&Parser::parserCastExpression, &Parser::parsePostfixExpression);
  }
  if (decided == UserIdKind::NOT_TYPE) {
    // The call reading, else (when it fails) the cast reading.
    common::Guard untie = tie(decided);
    return parseReadingOrElse(&Parser::parsePostfixExpression, &Parser::parserCastExpression);
  }

  const Lexer::State start = lexer->getCurState();
  ErrorsGuard errors(*this);
  std::unique_ptr<Expression> cast;
  Lexer::State afterCast;
  try {
    common::Guard untie = tie(UserIdKind::TYPE);
    cast = parserCastExpression();
    if (errors.isChanged()) {
      cast.reset();
    } else {
      afterCast = lexer->getCurState();
    }
  } catch (const ParseError& error) {
    if (isNestingError(error)) throw;
  }
  lexer->restoreState(start);
  errors.restore();
  common::Guard untie = tie(UserIdKind::NOT_TYPE);
  if (!cast) {
    return parsePostfixExpression();
  }
  std::unique_ptr<Expression> postfix;
  try {
    postfix = parsePostfixExpression();
  } catch (const ParseError& error) {
    if (isNestingError(error)) throw;
  }
  if (!postfix || errors.isChanged() || lexer->getCurState() != afterCast) {
    lexer->restoreState(afterCast);
    errors.restore();
    return cast;
  }
  return tracker.close<Expression>(delegate.createGlrForkExpression(std::move(cast), std::move(postfix)));
}

// ---- Binary, conditional and assignment expressions ----

namespace {

// The operator of a token that binaryPrecedence ranks, "&&" and "||" aside.
BinaryExpression::Op binaryOperator(TokenKind kind) {
  using Op = BinaryExpression::Op;
  switch (kind) {
    case TokenKind::Plus:
      return Op::ADD;
    case TokenKind::Minus:
      return Op::SUB;
    case TokenKind::Star:
      return Op::MUL;
    case TokenKind::Slash:
      return Op::DIV;
    case TokenKind::Percent:
      return Op::MOD;
    case TokenKind::Ampersand:
      return Op::BIT_AND;
    case TokenKind::Bar:
      return Op::BIT_OR;
    case TokenKind::Caret:
      return Op::BIT_XOR;
    case TokenKind::ShiftLeft:
      return Op::SHL;
    case TokenKind::ShiftRight:
      return Op::SHR;
    case TokenKind::ShiftRightUnsigned:
      return Op::USHR;
    case TokenKind::Equal:
      return Op::EQ;
    case TokenKind::NotEqual:
      return Op::NE;
    case TokenKind::StrictEqual:
      return Op::STRICT_EQ;
    case TokenKind::StrictNotEqual:
      return Op::STRICT_NE;
    case TokenKind::Less:
      return Op::LT;
    case TokenKind::Greater:
      return Op::GT;
    case TokenKind::LessEqual:
      return Op::LE;
    case TokenKind::GreaterEqual:
      return Op::GE;
    case TokenKind::QuestionQuestion:
      return Op::COALESCE;
    case TokenKind::Instanceof:
      return Op::INSTANCEOF;
    case TokenKind::In:
      return Op::IN;
    default:
      return Op::ADD;
  }
}

// The operator of a token that isAssignmentKind accepts.
AssignmentExpression::Op assignmentOperator(TokenKind kind) {
  using Op = AssignmentExpression::Op;
  switch (kind) {
    case TokenKind::PlusAssign:
      return Op::ADD_ASSIGN;
    case TokenKind::MinusAssign:
      return Op::SUB_ASSIGN;
    case TokenKind::StarAssign:
      return Op::MUL_ASSIGN;
    case TokenKind::SlashAssign:
      return Op::DIV_ASSIGN;
    case TokenKind::PercentAssign:
      return Op::MOD_ASSIGN;
    case TokenKind::AmpersandAssign:
      return Op::BIT_AND_ASSIGN;
    case TokenKind::BarAssign:
      return Op::BIT_OR_ASSIGN;
    case TokenKind::CaretAssign:
      return Op::BIT_XOR_ASSIGN;
    case TokenKind::ShiftLeftAssign:
      return Op::SHL_ASSIGN;
    case TokenKind::ShiftRightAssign:
      return Op::SHR_ASSIGN;
    case TokenKind::ShiftRightUnsignedAssign:
      return Op::USHR_ASSIGN;
    case TokenKind::QuestionAssign:
      return Op::COALESCE_ASSIGN;
    default:
      return Op::ASSIGN;
  }
}

}  // namespace

namespace {

// binaryPrecedence, inline where the expression levels ask it.
[[gnu::always_inline]] inline int precedenceOf(TokenKind kind, bool allowIn) {
  switch (kind) {
    case TokenKind::QuestionQuestion:
      return 1;
    case TokenKind::BarBar:
      return 2;
    case TokenKind::AmpersandAmpersand:
      return 3;
    case TokenKind::Bar:
      return 4;
    case TokenKind::Caret:
      return 5;
    case TokenKind::Ampersand:
      return 7;
    case TokenKind::In:
      return allowIn ? 7 : 0;
    case TokenKind::Equal:
    case TokenKind::NotEqual:
    case TokenKind::StrictEqual:
    case TokenKind::StrictNotEqual:
      return 8;
    case TokenKind::Less:
    case TokenKind::Greater:
    case TokenKind::LessEqual:
    case TokenKind::GreaterEqual:
    case TokenKind::Instanceof:
      return 9;
    case TokenKind::ShiftLeft:
    case TokenKind::ShiftRight:
    case TokenKind::ShiftRightUnsigned:
      return 10;
    case TokenKind::Plus:
    case TokenKind::Minus:
      return 11;
    case TokenKind::Star:
    case TokenKind::Slash:
    case TokenKind::Percent:
      return 12;
    default:
      return 0;
  }
}

}  // namespace

int Parser::binaryPrecedence(const Token* token, bool allowIn) { return precedenceOf(token->kind, allowIn); }

// Inlined, with the conditional level, into the assignment level, their one caller.
[[gnu::always_inline]] inline std::unique_ptr<Expression> Parser::parseBinaryExpression(WrapTrackingFunction& tracker,
                                                                                        LoneOperand lone) {
  const bool allowInHere = scopeManager.allowInFlag;
  common::VarGuard<bool> inGuard(&scopeManager.allowInFlag);  // scopeManager.allowIn(true)
  scopeManager.allowInFlag = true;

  // The first operand, where the assignment level has told it, as the unary level reads it.
  std::unique_ptr<Expression> first;
  switch (lone) {
    case LoneOperand::OPERAND:
      countGlrWork();
      first = readLoneOperand();
      break;
    case LoneOperand::NONE:
      countGlrWork();
      first = parseUnaryOperand(&tracker);
      break;
    default:
      first = parseUnaryExpression(&tracker);
      break;
  }
  const int precedence = precedenceOf(lexer->tokenAhead(0)->kind, allowInHere);
  if (precedence == 0) [[likely]] {
    return first;
  }
  return parseBinaryOperators(tracker, std::move(first), precedence, allowInHere);
}

namespace {

// The tracker's close of an operator node made here, whose operand nodes have their
// spans already: the span walk that close starts would find nothing to do. The end is
// cleared for the next close.
void closeOperatorRoot(Parser::WrapTrackingFunction& tracker, Node* node) {
  Lexer::Marker& marker = tracker.marker;
  if (marker.endIndex == Lexer::Marker::NO_INDEX) {
    marker.end();
  }
  node->loc = NodeLocation(marker.startPosition, marker.endPosition, tracker.parser.sourceFile);
  tracker.clearEnd();
}

}  // namespace

// After the first operand, at an operator of the given precedence.
std::unique_ptr<Expression> Parser::createOperatorNode(TokenKind op, std::unique_ptr<Expression> left,
                                                       std::unique_ptr<Expression> right) {
  if (op == TokenKind::AmpersandAmpersand || op == TokenKind::BarBar) {
    const auto logical = op == TokenKind::AmpersandAmpersand ? LogicalExpression::Op::AND : LogicalExpression::Op::OR;
    return delegate.createLogicalExpression(logical, std::move(left), std::move(right));
  }
  return delegate.createBinaryExpression(binaryOperator(op), std::move(left), std::move(right));
}

std::unique_ptr<Expression> Parser::parseBinaryOperators(WrapTrackingFunction& tracker,
                                                         std::unique_ptr<Expression> first, int precedence,
                                                         bool allowInHere) {
  const TokenKind firstOperator = lexer->lex()->kind;
  std::unique_ptr<Expression> second = parseUnaryExpression();
  const int next = precedenceOf(lexer->tokenAhead(0)->kind, allowInHere);
  if (next == 0) {
    // One operator between two operands, read without the stacks: the node is one
    // level of the tree, and takes the span of the tokens read, as the loop below does.
    NestingLevels depthGuards(*this);
    depthGuards.enterChainLevel();
    std::unique_ptr<Expression> root = createOperatorNode(firstOperator, std::move(first), std::move(second));
    closeOperatorRoot(tracker, root.get());
    return root;
  }

  // The operands and operators of this expression stand above those of the enclosing
  // ones on the parser's stacks, which are left as they were found however this ends.
  using Operand = BinaryOperand;
  std::vector<Operand>& operands = binaryOperands;
  std::vector<BinaryOperator>& operators = binaryOperators;
  struct StackTops {
    Parser& parser;
    size_t operands;
    size_t operators;
    ~StackTops() {
      parser.binaryOperands.erase(parser.binaryOperands.begin() + static_cast<std::ptrdiff_t>(operands),
                                  parser.binaryOperands.end());
      parser.binaryOperators.erase(parser.binaryOperators.begin() + static_cast<std::ptrdiff_t>(operators),
                                   parser.binaryOperators.end());
    }
  } tops{*this, operands.size(), operators.size()};
  // One chain level per level of the operator tree: a chain of operators of one
  // precedence builds a left-deep tree, nested in the tree though not in the source.
  NestingLevels depthGuards(*this);
  // An operator node becoming an operand is complete, and so are its operands: it takes
  // their span now, which keeps the walk at the root's close to the root alone. The
  // root takes the span of the tokens read.
  const auto combine = [&](TokenKind op, Operand left, Operand right) {
    const unsigned depth = std::max(left.depth, right.depth) + 1;
    if (left.depth != 0) {
      visitBinary(left.expression.get());
    }
    if (right.depth != 0) {
      visitBinary(right.expression.get());
    }
    while (depthGuards.chainLevels() < depth) {
      depthGuards.enterChainLevel();
    }
    return Operand{createOperatorNode(op, std::move(left.expression), std::move(right.expression)), depth};
  };

  operands.push_back({std::move(first), 0});
  operators.push_back({firstOperator, precedence});
  operands.push_back({std::move(second), 0});

  for (precedence = next; precedence != 0; precedence = precedenceOf(lexer->tokenAhead(0)->kind, allowInHere)) {
    while (operands.size() - tops.operands >= 2 && precedence <= operators.back().precedence) {
      Operand right = std::move(operands.back());
      operands.pop_back();
      Operand left = std::move(operands.back());
      operands.pop_back();
      const TokenKind op = operators.back().kind;
      operators.pop_back();
      operands.push_back(combine(op, std::move(left), std::move(right)));
    }
    operators.push_back({lexer->lex()->kind, precedence});
    std::unique_ptr<Expression> operand = parseUnaryExpression();
    operands.push_back({std::move(operand), 0});
  }

  Operand result = std::move(operands.back());
  operands.pop_back();
  while (operators.size() > tops.operators) {
    Operand left = std::move(operands.back());
    operands.pop_back();
    result = combine(operators.back().kind, std::move(left), std::move(result));
    operators.pop_back();
  }
  closeOperatorRoot(tracker, result.expression.get());
  return std::move(result.expression);
}

[[gnu::always_inline]] inline std::unique_ptr<Expression> Parser::parseConditionalExpression(
    WrapTrackingFunction& tracker, LoneOperand lone) {
  std::unique_ptr<Expression> test = parseBinaryExpression(tracker, lone);
  if (!isPunctuator(0, "?")) {
    return test;
  }
  lexer->lex();
  std::unique_ptr<Expression> consequent;
  {
    common::VarGuard<bool> inGuard = scopeManager.allowIn(true);
    consequent = parseAssignmentExpression();
  }
  expectPunctuator(":");
  std::unique_ptr<Expression> alternate = parseAssignmentExpression();
  std::unique_ptr<Expression> conditional = tracker.close<Expression>(
      delegate.createConditionalExpression(std::move(test), std::move(consequent), std::move(alternate)));
  tracker.clearEnd();
  return conditional;
}

std::unique_ptr<Expression> Parser::parseAssignmentExpression(const WrapTrackingFunction* start) {
  NestingGuard depth = enterNesting();
  if (start == nullptr) {
    lexer->skipToNextToken();
  }
  // Only at a token already queued: scanning the next one could fail, and the error
  // belongs to the full reading, after its work is counted. The answer holds for the
  // unary level that starts at the same token next.
  LoneOperand lone = LoneOperand::UNTESTED;
  if (lexer->queuedCount() != 0) {
    lone = loneOperandAhead();
    if (lone == LoneOperand::WHOLE) {
      countGlrWork();  // as parseUnaryExpression counts it
      return readLoneOperand();
    }
  }
  WrapTrackingFunction tracker(*this, start);
  std::unique_ptr<Expression> target = parseConditionalExpression(tracker, lone);
  if (!isAssignmentKind(tokenAt(0).kind)) {
    return target;
  }
  if (!isLeftHandSide(target.get())) {
    lexer->throwError(0, ErrorMessages::InvalidLHSInAssignment);
  }
  const TokenPtr op = lexer->lex();
  std::unique_ptr<Expression> value = parseAssignmentExpression();
  return tracker.close<Expression>(
      delegate.createAssignmentExpression(assignmentOperator(op->kind), std::move(target), std::move(value)));
}

std::unique_ptr<Expression> Parser::parseExpression() {
  WrapTrackingFunction tracker(*this);
  std::unique_ptr<Expression> first = parseAssignmentExpression(&tracker);
  if (!isPunctuator(0, ",")) {
    return first;
  }
  std::vector<std::unique_ptr<Expression>> items;
  items.push_back(std::move(first));
  while (matchAndSkipPunctuator(",")) {
    items.push_back(parseAssignmentExpression());
  }
  return tracker.close<Expression>(delegate.createSequenceExpression(std::move(items)));
}

// ---- Array and object initialisers ----

std::unique_ptr<ArrayExpression> Parser::parseArrayInitialiser() {
  WrapTrackingFunction tracker(*this);
  std::vector<std::unique_ptr<Expression>> elements;
  expectPunctuator("[");
  while (!isPunctuator(0, "]")) {
    if (isPunctuator(0, ",")) {
      lexer->lex();
      elements.emplace_back();  // a hole
      continue;
    }
    elements.push_back(parseAssignmentExpression());
    if (!isPunctuator(0, "]")) {
      expectPunctuator(",");
    }
  }
  expectPunctuator("]");
  return tracker.close(delegate.createArrayExpression(std::move(elements)));
}

std::unique_ptr<ObjectExpression> Parser::parseObjectInitialiser() {
  WrapTrackingFunction tracker(*this);
  std::vector<std::unique_ptr<Property>> properties;
  expectPunctuator("{");
  while (!isPunctuator(0, "}")) {
    properties.push_back(parseObjectProperty());
    if (!isPunctuator(0, "}")) {
      expectPunctuator(",");
    }
  }
  expectPunctuator("}");
  return tracker.close(delegate.createObjectExpression(std::move(properties)));
}

std::unique_ptr<Property> Parser::parseObjectProperty() {
  WrapTrackingFunction tracker(*this);
  const TokenPtr next = lexer->peek();
  if (next->type == Token::Type::EndOfFile || next->type == Token::Type::Punctuator) {
    throwUnexpected(next);
  }
  std::unique_ptr<Expression> key = parseObjectPropertyKey();
  expectPunctuator(":");
  std::unique_ptr<Expression> value = parseAssignmentExpression();
  return tracker.close(delegate.createProperty("init", std::move(key), std::move(value)));
}

std::unique_ptr<Expression> Parser::parseObjectPropertyKey() {
  WrapTrackingFunction tracker(*this);
  const TokenPtr token = lexer->lex();
  switch (token->type) {
    case Token::Type::StringLiteral:
    case Token::Type::NumericLiteral:
    case Token::Type::CharLiteral:
      return tracker.close<Expression>(delegate.createLiteral(lexer->literalText(*token)));
    default:
      // Keywords and "true", "false", "null", "undefined" are names here.
      return tracker.close<Expression>(delegate.createIdentifier(lexer->value(*token), false));
  }
}

}  // namespace zorv::parser
