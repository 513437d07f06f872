#include <algorithm>
#include <cstdint>

#include "common/Guard.h"
#include "parser/Parser.h"
#include "parser/lexer/ParserUtils.h"

namespace zorv::parser {

namespace {

// The generic-mode guard that a predicate hands on to its caller: the first one a
// nested predicate passed up after switching the mode on. Guards of later nested
// calls end with their cursors, before this one.
class GuardSlot {
 public:
  explicit GuardSlot(const Lexer& lexer) : lexer(lexer) {}

  // Takes the cursor's guard when the nested call left the mode switched on.
  void takeFrom(GuardedTokenNum& cursor, bool modeBefore) {
    if (!held && !modeBefore && lexer.genericMode) {
      guard = std::move(cursor.guard);
      held = true;
    }
  }

  void handTo(GuardedTokenNum* cursor, unsigned n) {
    if (cursor != nullptr) {
      cursor->setTokenAndGuard(n, std::move(guard));
    }
  }

 private:
  const Lexer& lexer;
  common::VarGuardCb<bool> guard;
  bool held = false;
};

}  // namespace

bool Parser::matchAndSkipPunctuator(Punct punct) {
  if (!isPunctuator(0, punct)) {
    return false;
  }
  lexer->lex();
  return true;
}

unsigned Parser::matchArrayPostfix(unsigned n, unsigned* cursor) const {
  if (!isPunctuator(n, "[") && !isPunctuator(n, "]")) {
    return 0;
  }
  bool malformed = false;
  bool expectOpen = true;
  unsigned length = 0;
  for (;; ++n, ++length, expectOpen = !expectOpen) {
    const bool open = isPunctuator(n, "[");
    if (!open && !isPunctuator(n, "]")) {
      break;
    }
    if (open != expectOpen) {
      malformed = true;
    }
  }
  const unsigned answer = (malformed || length % 2 != 0) ? 1 : 2;
  if (answer == 1 && isStrictTypeMatch) {
    return 0;
  }
  if (cursor != nullptr) {
    *cursor = n;
  }
  return answer;
}

unsigned Parser::matchNullable(unsigned n, unsigned* cursor) const {
  unsigned kind = 0;
  switch (tokenAt(n).kind) {
    case TokenKind::Question:
      kind = 1;
      break;
    case TokenKind::Plus:
      kind = 2;
      break;
    case TokenKind::QuestionPlus:
    case TokenKind::PlusQuestion:
      kind = 3;
      break;
    default:
      return 0;
  }
  if (cursor != nullptr) {
    *cursor = n + 1;
  }
  return kind;
}

bool Parser::matchVariadicPrefix(unsigned n, unsigned* cursor) const {
  if (!isPunctuator(n, "...")) {
    return false;
  }
  if (cursor != nullptr) {
    *cursor = n + 1;
  }
  return true;
}

unsigned Parser::matchBaseType(unsigned n, unsigned* cursor, const std::string& prefix) {
  const TokenPtr t = lexer->lookahead(n);
  if (isTypeModifierKind(t->kind)) {
    const TokenPtr modified = lexer->lookahead(n + 1);
    validateTypeModifiedToken(t.get(), modified.get());
    *cursor = n + 2;
    return 2;
  }
  if (isPrimitiveOrExternalTypeKind(t->kind)) {
    *cursor = n + 1;
    return 2;
  }
  if (t->type == Token::Type::Identifier && isValidGlrTypeDecisionToken(n + 1)) {
    lookaheadTrace.usedDecisions = true;
  }
  switch (getIdentifierTokenKind(t.get(), n + 1, prefix)) {
    case UserIdKind::TYPE:
      *cursor = n + 1;
      return 2;
    case UserIdKind::UNKNOWN:
      *cursor = n + 1;
      return 1;
    default:
      return 0;
  }
}

template <class Match>
unsigned Parser::rememberedMatch(uint32_t kind, unsigned n, GuardedTokenNum* cursor, bool* anyNamed,
                                 const Match& match) {
  const Token* token = scannedTokenAt(n);
  if (token == nullptr || token->type == Token::Type::EndOfFile) {
    return match(cursor, anyNamed);  // nothing worth keeping, and no position of its own
  }
  const bool markFree = existentMarkTokenNum == NO_TOKEN;
  const uint64_t key = (uint64_t{token->startIndex} << 6) | kind | (lexer->genericMode ? 4u : 0u) |
                       (isStrictTypeMatch ? 8u : 0u) | (markFree ? 16u : 0u) | (lexer->docCommentMode ? 32u : 0u);
  const uint64_t names = scopeManager.namesSignature();
  const auto found = rememberedMatches.find(key);
  if (found != rememberedMatches.end() && found->second.names == names &&
      nestingDepth + found->second.depth <= MAX_NESTING_DEPTH &&
      (!found->second.usedDecisions || found->second.decisionsVersion == decisionsVersion) &&
      (found->second.base == NO_TOKEN || found->second.base == lexer->index())) {
    const RememberedMatch& slot = found->second;
    lookaheadTrace.deepest = std::max(lookaheadTrace.deepest, nestingDepth + slot.depth);
    lookaheadTrace.usedDecisions |= slot.usedDecisions;
    lookaheadTrace.baseDependent |= slot.base != NO_TOKEN;
    if (markFree && slot.mark != RememberedMatch::NO_MARK) {
      existentMarkTokenNum = static_cast<uint32_t>(static_cast<int64_t>(n) + slot.mark);
    }
    if (slot.answer != 0) {
      if (cursor != nullptr) {
        common::VarGuardCb<bool> guard;
        if (slot.genericModeOn) guard = lexer->inGenericMode(true);
        cursor->setTokenAndGuard(n + slot.span, std::move(guard));
      }
      if (anyNamed != nullptr) *anyNamed = slot.anyNamed;
    }
    return slot.answer;
  }

  const LookaheadTrace enclosing = lookaheadTrace;
  lookaheadTrace = LookaheadTrace{nestingDepth, false, false};
  const unsigned depthBefore = nestingDepth;
  const bool modeBefore = lexer->genericMode;
  const uint32_t base = lexer->index();
  const uint64_t runsBefore = lookaheadMatchesRun;
  unsigned end = n;
  bool named = false;
  GuardedTokenNum own(&end);
  const unsigned answer = match(&own, &named);

  // A match that ran no other and spanned a few tokens costs no more than looking it
  // up: only the others are kept, which keeps the map small.
  if (lookaheadMatchesRun - runsBefore > 1 || end - n > 8) {
    RememberedMatch& result = rememberedMatches[key];
    result.answer = static_cast<uint8_t>(answer);
    result.genericModeOn = !modeBefore && lexer->genericMode;
    result.anyNamed = named;
    result.usedDecisions = lookaheadTrace.usedDecisions;
    result.span = end - n;
    result.mark = markFree && existentMarkTokenNum != NO_TOKEN
                      ? static_cast<int32_t>(static_cast<int64_t>(existentMarkTokenNum) - n)
                      : RememberedMatch::NO_MARK;
    result.depth = lookaheadTrace.deepest - depthBefore;
    result.base = lookaheadTrace.baseDependent ? base : NO_TOKEN;
    result.decisionsVersion = decisionsVersion;
    result.names = names;
  }
  lookaheadTrace = LookaheadTrace{std::max(enclosing.deepest, lookaheadTrace.deepest),
                                  enclosing.usedDecisions || lookaheadTrace.usedDecisions,
                                  enclosing.baseDependent || lookaheadTrace.baseDependent};
  if (answer != 0) {
    if (cursor != nullptr) cursor->setTokenAndGuard(end, std::move(own.guard));
    if (anyNamed != nullptr) *anyNamed = named;
  }
  return answer;
}

unsigned Parser::matchType(bool functionHead, unsigned n, GuardedTokenNum* cursor, const std::string& prefix) {
  if (!prefix.empty()) {
    return matchTypeAfresh(functionHead, n, cursor, prefix);  // a qualified name's tail, matched with its head
  }
  return rememberedMatch(functionHead ? 1 : 0, n, cursor, nullptr,
                         [&](GuardedTokenNum* c, bool*) { return matchTypeAfresh(functionHead, n, c, prefix); });
}

unsigned Parser::matchTypeAfresh(bool functionHead, unsigned n, GuardedTokenNum* cursor, const std::string& prefix) {
  ++lookaheadMatchesRun;
  NestingGuard depth = enterNesting(n);
  GuardSlot g(*lexer);
  bool arrayCertain = false;
  bool callbackCertain = false;
  // A qualified name is read one segment per turn, each qualified by the segments
  // before it, so that a long member chain read as a type costs no stack.
  std::string qualifier = prefix;
  unsigned segments = 0;
  unsigned b = 0;

  for (;;) {
    if (matchGenericVarianceKeyword(n)) {
      ++n;
    }
    const TokenPtr t0 = lexer->lookahead(n);
    if (t0->type != Token::Type::Identifier && t0->type != Token::Type::Keyword) {
      return 0;
    }
    b = matchBaseType(n, &n, qualifier);
    if (b == 0) {
      return 0;
    }
    if (matchNullable(n, &n) == 2 && existentMarkTokenNum == NO_TOKEN) {
      existentMarkTokenNum = n - 1;  // the "+" just passed over
    }
    if (b == 1 && !lexer->genericMode && isPunctuator(n, "<") && existentMarkTokenNum == NO_TOKEN) {
      existentMarkTokenNum = n;
    }
    {
      unsigned m = n;
      GuardedTokenNum c(&m);
      const bool modeBefore = lexer->genericMode;
      if (matchGenericArguments(n, &c) != 0) {
        n = m;
      }
      g.takeFrom(c, modeBefore);
    }
    matchNullable(n, &n);
    for (;;) {
      if (matchArrayPostfix(n, &n) == 2) {
        arrayCertain = true;
      }
      if (matchNullable(n, &n) == 0) {
        break;
      }
    }
    while (isPunctuator(n, "(")) {
      unsigned m = n;
      GuardedTokenNum c(&m);
      const bool modeBefore = lexer->genericMode;
      const unsigned p = matchParameters(n, &c, nullptr);
      if (p == 0) {
        return 0;
      }
      if (p == 2) {
        callbackCertain = true;
      }
      g.takeFrom(c, modeBefore);
      if (isPunctuator(m, "{")) {
        if (!functionHead) {
          return 0;
        }
        break;  // the list and the body after it belong to a function with this return type
      }
      n = m;
      matchNullable(n, &n);
      matchArrayPostfix(n, &n);
      matchNullable(n, &n);
    }
    if (t0->type != Token::Type::Identifier || !isPunctuator(n, ".")) {
      break;
    }
    ++n;
    qualifier += lexer->value(*t0);
    qualifier += '.';
    ++segments;
  }
  // Each segment ends with an optional mark, the last one's and then those of the
  // segments before it, innermost first.
  for (unsigned i = 0; i <= segments && matchNullable(n, &n) != 0; ++i) {
  }
  g.handTo(cursor, n);
  return (b == 2 || arrayCertain || callbackCertain) ? 2 : 1;
}

// Matches "<" element ("," element)* ">" in generic mode, the mode staying on for the
// caller through the cursor's guard. `element(n)` moves n past one element and
// answers 1 (weak) or 2 (strong), or 0 to fail the whole list. A missing ">" fails
// only a strict match.
template <class Element>
unsigned Parser::matchAngleList(unsigned n, GuardedTokenNum* cursor, Element&& element) {
  if (!isPunctuator(n, "<")) {
    return 0;
  }
  ++n;
  if (!lexer->genericMode && n > 1) {
    // The switch scans the tokens from the lexer's position again, so what this match
    // sees after it depends on where the lexer stands.
    lookaheadTrace.baseDependent = true;
  }
  common::VarGuardCb<bool> g = lexer->inGenericMode(true);
  if (isPunctuator(n, ">")) {
    if (cursor != nullptr) cursor->setTokenAndGuard(n + 1, std::move(g));
    return 1;
  }
  unsigned answer = 1;
  for (;;) {
    const unsigned r = element(n);
    if (r == 0) {
      return 0;
    }
    if (r == 2) {
      answer = 2;
    }
    if (!isPunctuator(n, ",")) {
      break;
    }
    ++n;
  }
  if (isPunctuator(n, ">")) {
    ++n;
  } else if (isStrictTypeMatch) {
    return 0;
  }
  if (cursor != nullptr) cursor->setTokenAndGuard(n, std::move(g));
  return answer;
}

unsigned Parser::matchGenericArguments(unsigned n, GuardedTokenNum* cursor) {
  // An argument that is no type fails only a strict match; otherwise it is skipped.
  return matchAngleList(n, cursor, [this](unsigned& k) -> unsigned {
    if (matchGenericVarianceKeyword(k)) {
      ++k;
    }
    unsigned m = k;
    GuardedTokenNum c(&m);
    const unsigned r = matchType(false, k, &c, "");
    if (r == 0) {
      return isStrictTypeMatch ? 0 : 1;
    }
    k = m;
    return r;
  });
}

unsigned Parser::matchGenericParameter(unsigned n, GuardedTokenNum* cursor) {
  if (tokenAt(n).type != Token::Type::Identifier) {
    return 0;
  }
  ++n;
  if (!isPunctuator(n, ":")) {
    if (cursor != nullptr) cursor->setTokenAndGuard(n, common::VarGuardCb<bool>());
    return 1;
  }
  unsigned answer = 1;
  do {
    ++n;  // past ":" or "&&"
    if (isPunctuator(n, "*") || matchKeyword("function", n) || matchKeyword("enum", n)) {
      ++n;
      answer = 2;
      continue;
    }
    unsigned m = n;
    GuardedTokenNum c(&m);
    const unsigned r = matchType(false, n, &c, "");
    if (r == 0) {
      return 0;
    }
    if (r == 2) {
      answer = 2;
    }
    n = m;
  } while (isPunctuator(n, "&&"));
  if (cursor != nullptr) cursor->setTokenAndGuard(n, common::VarGuardCb<bool>());
  return answer;
}

unsigned Parser::matchGenericParameters(unsigned n, GuardedTokenNum* cursor) {
  return matchAngleList(n, cursor, [this](unsigned& k) -> unsigned {
    unsigned m = k;
    GuardedTokenNum c(&m);
    const unsigned r = matchGenericParameter(k, &c);
    if (r != 0) {
      k = m;
    }
    return r;
  });
}

unsigned Parser::matchParameters(unsigned n, GuardedTokenNum* cursor, bool* anyNamed) {
  return rememberedMatch(2, n, cursor, anyNamed,
                         [&](GuardedTokenNum* c, bool* named) { return matchParametersAfresh(n, c, named); });
}

unsigned Parser::matchParametersAfresh(unsigned n, GuardedTokenNum* cursor, bool* anyNamed) {
  ++lookaheadMatchesRun;
  if (!isPunctuator(n, "(")) {
    return 0;
  }
  ++n;
  GuardSlot g(*lexer);
  unsigned answer = 1;
  bool named = false;
  if (!isPunctuator(n, ")")) {
    for (bool first = true;; first = false) {
      if (!first) {
        ++n;  // past ","
      }
      if (isPunctuator(n, "...")) {
        ++n;
      }
      while (matchModifier(n)) {
        ++n;
      }
      const Token::Type type = tokenAt(n).type;
      if (type == Token::Type::Punctuator || isLiteral(type)) {
        return 0;
      }
      {
        unsigned m = n;
        GuardedTokenNum c(&m);
        const bool modeBefore = lexer->genericMode;
        const unsigned r = matchType(false, n, &c, "");
        if (r == 0) {
          return 0;
        }
        if (r == 2) {
          answer = 2;
        }
        n = m;
        g.takeFrom(c, modeBefore);
      }
      if (matchIdentifier(n)) {
        ++n;
        named = true;
        if (isPunctuator(n, "(")) {
          // A named function with a body, such as a function expression passed as an argument.
          unsigned m = n;
          GuardedTokenNum c(&m);
          if (matchParameters(n, &c, nullptr) != 0 && isPunctuator(m, "{")) {
            return 0;
          }
        }
      }
      if (!isPunctuator(n, ",")) {
        break;
      }
    }
  }
  if (isPunctuator(n, ".")) {
    return 0;
  }
  if (isStrictTypeMatch && !isPunctuator(n, ")")) {
    return 0;
  }
  ++n;  // without the strict flag whatever stands here is taken as the ")"
  g.handTo(cursor, n);
  if (anyNamed != nullptr) {
    *anyNamed = named;
  }
  return answer;
}

bool Parser::matchFunctionParameters(unsigned n) {
  unsigned m = n;
  GuardedTokenNum c(&m);
  if (matchParameters(n, &c, nullptr) != 0) {
    n = m;
  }
  return isPunctuator(n, "{");
}

const Token* Parser::tokenAfterBareName(unsigned n, unsigned* at) const {
  // A match past its nesting limit fails with an error, which only the match raises.
  if (nestingDepth >= MAX_NESTING_DEPTH) {
    return nullptr;
  }
  QueuedReader read(*this);
  const Token* first = read(n);
  const bool named = first != nullptr && first->type == Token::Type::Identifier;
  if (!named && (first == nullptr || !isPrimitiveOrExternalTypeKind(first->kind))) {
    return nullptr;
  }
  for (;;) {
    const Token* next = read(n + 1);
    *at = n + 1;
    if (next == nullptr || next->type != Token::Type::Punctuator) {
      return next;
    }
    // The generic mode changes only where a punctuator ends, so its first character
    // tells in both modes whether a mark, type arguments, an array postfix, a
    // parameter list or a qualified name's next segment may follow the name.
    switch (lexer->text[next->startOffset]) {
      case '.':
        if (!named || next->kind != TokenKind::Dot) {
          return nullptr;
        }
        if (const Token* segment = read(n + 2); segment == nullptr || segment->type != Token::Type::Identifier) {
          return nullptr;
        }
        n += 2;
        continue;
      case '+':
        // "++" reads alike in both modes and is no mark; "+", "+=" and "+?" may be one.
        return next->kind == TokenKind::PlusPlus ? next : nullptr;
      case '?':
      case '<':
      case '[':
      case ']':
      case '(':
        return nullptr;
      default:
        return next;
    }
  }
}

namespace {

// The type words that a type match reads as a whole type by themselves (unlike
// "signed", "unsigned", "external" and "function").
bool isPlainPrimitiveKind(TokenKind kind) {
  return isPrimitiveOrExternalTypeKind(kind) && kind != TokenKind::External && kind != TokenKind::Function;
}

// Where a list of type arguments that are names or primitive words, opened by the "<"
// at token n, closes with a ">"; NO_TOKEN where the list has another shape.
template <class Reader>
unsigned plainTypeArgumentsEnd(Reader& read, unsigned n) {
  for (;;) {
    const Token* argument = read(++n);
    if (argument == nullptr || (argument->type != Token::Type::Identifier && !isPlainPrimitiveKind(argument->kind))) {
      return Parser::NO_TOKEN;
    }
    const Token* after = read(++n);
    if (after == nullptr) return Parser::NO_TOKEN;
    if (after->kind == TokenKind::Greater) return n;
    if (after->kind != TokenKind::Comma) return Parser::NO_TOKEN;
  }
}

}  // namespace

// The shapes below are made of words, literals and one-character punctuators, which
// the generic mode reads as the normal mode does, so that the tokens seen here are
// those the match would see; a longer punctuator is asked about by its first
// character, which both modes read alike. Each level of nesting that the match would
// enter is left free, so that it could not have failed with the nesting error either.

bool Parser::isPlainParameterList(unsigned n) const { return plainParameterListEnd(n) != NO_TOKEN; }

unsigned Parser::plainParameterListEnd(unsigned n) const {
  QueuedReader read(*this);
  const Token* token = read(n);
  if (token == nullptr || token->kind != TokenKind::LeftParen) return NO_TOKEN;
  token = read(++n);
  if (token != nullptr && token->kind == TokenKind::RightParen) return n;
  for (;;) {
    // A parameter: a type that is a primitive word or a name, then its name.
    if (token == nullptr || (token->type != Token::Type::Identifier && !isPlainPrimitiveKind(token->kind))) {
      return NO_TOKEN;
    }
    token = read(++n);
    if (token == nullptr || token->type != Token::Type::Identifier) return NO_TOKEN;
    token = read(++n);
    if (token == nullptr) return NO_TOKEN;
    if (token->kind == TokenKind::RightParen) return n;
    if (token->kind != TokenKind::Comma) return NO_TOKEN;
    token = read(++n);
  }
}

bool Parser::primitiveWordStartsFunctionBody() {
  // "bool(int v) { ... }": the type match reads the word, then the list as a callback's
  // parameters, and stops before the list as a "{" follows it, entering a level for the
  // type, one for the list and one for each parameter's type; only words and
  // one-character punctuators are read, alike in both modes, and no mark is recorded.
  if (nestingDepth + 3 >= MAX_NESTING_DEPTH) return false;
  const Token* word = scannedTokenAt(0);
  if (word == nullptr || !isPlainPrimitiveKind(word->kind)) return false;
  const unsigned close = plainParameterListEnd(1);
  if (close == NO_TOKEN) return false;
  const Token* body = scannedTokenAt(close + 1);
  if (body == nullptr || body->kind != TokenKind::LeftBrace) return false;
  ++lookaheadMatchesRun;
  lookaheadTrace.deepest = std::max(lookaheadTrace.deepest, nestingDepth + 3);
  return true;
}

bool Parser::nameChainBeforeCoalescing(unsigned n) {
  // The type match reads the names segment by segment on one level and stops at the
  // "??", which adds no mark, type arguments, postfix, parameter list or segment; or it
  // fails at a name that a decision reads as a value. Names, dots and "??" are read
  // alike in both modes, and a name before "." or "??" leaves no decision to look up.
  if (nestingDepth >= MAX_NESTING_DEPTH) return false;
  QueuedReader read(*this);
  const Token* token = read(n);
  for (;;) {
    if (token == nullptr || token->type != Token::Type::Identifier) return false;
    token = read(++n);
    if (token == nullptr || token->kind != TokenKind::Dot) break;
    token = read(++n);
  }
  if (token == nullptr || token->kind != TokenKind::QuestionQuestion) return false;
  ++lookaheadMatchesRun;
  lookaheadTrace.deepest = std::max(lookaheadTrace.deepest, nestingDepth + 1);
  return true;
}

bool Parser::typeStartsFunctionExpression(bool* parenFollows) {
  bool typed = false;
  unsigned n = 0;
  GuardedTokenNum cursor(&n);
  if (matchTypeAnnotation("function", 0, &cursor) != 0) {
    typed = true;
  } else {
    unsigned m = 0;
    if (matchBaseType(0, &m, "") == 2) {
      typed = true;
      n = m;
    }
  }
  *parenFollows = typed && (isPunctuator(n, "(") || isPunctuator(n + 1, "("));
  return typed;
}

bool Parser::isCallbackParameterList(unsigned n) const {
  QueuedReader read(*this);
  const auto isTypeWord = [](const Token* token) {
    return token != nullptr && (token->type == Token::Type::Identifier || isPlainPrimitiveKind(token->kind));
  };
  const Token* token = read(n);
  if (token == nullptr || token->kind != TokenKind::LeftParen) return false;
  token = read(++n);
  if (token != nullptr && token->kind == TokenKind::RightParen) return true;
  for (;;) {
    // A parameter: a type that is a primitive word or a name, which may take a list of
    // such types as a callback's, then its name.
    if (!isTypeWord(token)) return false;
    token = read(++n);
    if (token != nullptr && token->kind == TokenKind::LeftParen) {
      token = read(++n);
      if (token != nullptr && token->kind != TokenKind::RightParen) {
        for (;;) {
          if (!isTypeWord(token)) return false;
          token = read(++n);
          if (token == nullptr || token->kind != TokenKind::Comma) break;
          token = read(++n);
        }
      }
      if (token == nullptr || token->kind != TokenKind::RightParen) return false;
      token = read(++n);
    }
    if (token == nullptr || token->type != Token::Type::Identifier) return false;
    token = read(++n);
    if (token == nullptr) return false;
    if (token->kind == TokenKind::RightParen) return true;
    if (token->kind != TokenKind::Comma) return false;
    token = read(++n);
  }
}

void Parser::markPlusAfterName(unsigned first, unsigned n, const Token* plus) {
  if (existentMarkTokenNum != NO_TOKEN) return;
  std::string qualifier;
  for (unsigned i = first; i < n; i += 2) {
    qualifier += lexer->value(*scannedTokenAt(i));
    qualifier += '.';
  }
  const UserIdKind kind = identifierKind(scannedTokenAt(n), plus, qualifier);
  if (kind == UserIdKind::TYPE || kind == UserIdKind::UNKNOWN) {
    existentMarkTokenNum = n + 1;
  }
}

unsigned Parser::nameChainEnd(unsigned n) const {
  for (;;) {
    const Token* next = scannedTokenAt(n + 1);
    if (next == nullptr || next->kind != TokenKind::Dot) return n;
    const Token* segment = scannedTokenAt(n + 2);
    if (segment == nullptr || segment->type != Token::Type::Identifier) return NO_TOKEN;
    n += 2;
  }
}

Parser::Shortcut Parser::genericVariableShortcut(unsigned n) const {
  // "a<b> c = d;", "a.b<int, c> d;": type arguments that are names or primitive words,
  // then a name before neither "(" nor "<". The type ends at that name at the latest
  // (or fails, or ends earlier where an argument or the name's decision fails it), and
  // no word in the text matched is followed by a parameter list or generic parameters:
  // no function is declared, whatever the names are. The type and each argument enter
  // one level of nesting, and the parameter match after the type one more.
  if (nestingDepth + 4 >= MAX_NESTING_DEPTH) return Shortcut::UNSURE;
  QueuedReader read(*this);
  n = plainTypeArgumentsEnd(read, n);
  if (n == NO_TOKEN) return Shortcut::UNSURE;
  const Token* name = read(n + 1);
  if (name == nullptr || name->type != Token::Type::Identifier) return Shortcut::UNSURE;
  const Token* after = read(n + 2);
  if (after == nullptr) return Shortcut::UNSURE;
  if (after->type == Token::Type::Punctuator) {
    const char opening = lexer->text[after->startOffset];
    if (opening == '(' || opening == '<') return Shortcut::UNSURE;
  }
  return Shortcut::NO;
}

// Both shortcuts are inlined into their one caller: they answer most questions, and a
// call of its own for each would cost a good part of what they save.
[[gnu::always_inline]] inline Parser::Shortcut Parser::functionDeclarationShortcut(unsigned n) {
  if (nestingDepth + 2 >= MAX_NESTING_DEPTH) return Shortcut::UNSURE;
  QueuedReader read(*this);
  const Token* type = read(n);
  if (type == nullptr) return Shortcut::UNSURE;
  // "int? a = b;", "a.B? c;": a nullable type word or name chain, whose "?" at `mark`
  // no fork decision reads, and a name that neither "(" nor "<" follows is no
  // function, however the match reads the "?". Anything else after the "?" is left
  // to the match.
  const auto nullableBeforeName = [&](unsigned mark) {
    const Token* name = read(mark + 1);
    if (name == nullptr || name->type != Token::Type::Identifier) return Shortcut::UNSURE;
    const Token* after = read(mark + 2);
    if (after == nullptr) return Shortcut::UNSURE;
    const char opening = after->type == Token::Type::Punctuator ? lexer->text[after->startOffset] : '\0';
    return opening == '(' || opening == '<' ? Shortcut::UNSURE : Shortcut::NO;
  };
  bool beforeName = false;  // a name chain right before the function's name
  if (type->type == Token::Type::Identifier) {
    const unsigned last = nameChainEnd(n);
    const Token* next = last == NO_TOKEN ? nullptr : scannedTokenAt(last + 1);
    if (next == nullptr) return Shortcut::UNSURE;
    if (next->kind == TokenKind::Question && !matchGenericVarianceKeyword(n)) {
      read.refresh();  // the walk may have scanned past the queue
      return nullableBeforeName(last + 1);
    }
    if (next->kind == TokenKind::PlusAssign) {
      // "a += b": the type is the name with the existent mark "+", and "=" follows it.
      markPlusAfterName(n, last, next);
      return Shortcut::NO;
    }
    if (next->kind == TokenKind::Less) return genericVariableShortcut(last + 1);
    if (next->kind == TokenKind::LeftParen) {
      // A call as a statement: a literal as the list's first token is no parameter,
      // which fails the type; "()" or a list of one name takes the type up to a ";",
      // which is no function's name ("a.b(1 + c);", "f(x);", "a.b();").
      const Token* argument = scannedTokenAt(last + 2);
      if (argument == nullptr) return Shortcut::UNSURE;
      if (isLiteral(argument->type)) return Shortcut::NO;
      unsigned close = last + 2;
      if (argument->type == Token::Type::Identifier) {
        const Token* after = scannedTokenAt(++close);
        if (after == nullptr || after->kind != TokenKind::RightParen) return Shortcut::UNSURE;
      } else if (argument->kind != TokenKind::RightParen) {
        return Shortcut::UNSURE;
      }
      const Token* end = scannedTokenAt(close + 1);
      return end != nullptr && end->kind == TokenKind::Semicolon ? Shortcut::NO : Shortcut::UNSURE;
    }
    // "a[] b = c", "a.b[][] c;": an array of the name is a certain type as an array of
    // a primitive word is, answered below. So is the name before a name ("T first()",
    // "a.B make(int x) {"), which the type match reads with no fork decision and no
    // mark; a variance word is left to the match.
    beforeName = next->type == Token::Type::Identifier && !matchGenericVarianceKeyword(n);
    if (next->kind != TokenKind::LeftBracket && !beforeName) return Shortcut::UNSURE;
    n = last;
    read.refresh();  // the walk may have scanned past the queue
  } else if (!isPlainPrimitiveKind(type->kind)) {
    return Shortcut::UNSURE;
  } else if (const Token* mark = read(n + 1); mark != nullptr && mark->kind == TokenKind::Question) {
    return nullableBeforeName(n + 1);
  }
  // The word or name, with well-formed array postfixes, is a certain type.
  const Token* token = read(++n);
  while (token != nullptr && token->kind == TokenKind::LeftBracket) {
    token = read(++n);
    if (token == nullptr || token->kind != TokenKind::RightBracket) return Shortcut::UNSURE;
    token = read(++n);
  }
  if (token == nullptr || token->type != Token::Type::Identifier) return Shortcut::UNSURE;
  const Token* after = read(++n);
  if (after == nullptr) return Shortcut::UNSURE;
  const char opening = after->type == Token::Type::Punctuator ? lexer->text[after->startOffset] : '\0';
  if (opening == '<') return Shortcut::UNSURE;
  if (opening != '(') {
    return Shortcut::NO;  // a certain type and a name, with neither parameters nor generic ones
  }
  // A certain type, a name and a parameter list is a function whatever the list
  // holds; only a list that the match could fail on is left to it. The match of a
  // callback type of plain types in it nests one level below the parameter's, which
  // the limit checked on entry leaves room for.
  if (!isPlainParameterList(n)) {
    return !beforeName && isCallbackParameterList(n) ? Shortcut::YES : Shortcut::UNSURE;
  }
  if (!beforeName) return Shortcut::YES;
  // A bare name's type is not a certain one: the match takes it for a function where a
  // body follows the list, and answers other endings by what it made of the list. The
  // list's reading may have scanned past the queue, which moves the lane.
  read.refresh();
  do {
    after = read(++n);
  } while (after != nullptr && after->kind != TokenKind::RightParen);
  const Token* body = after == nullptr ? nullptr : read(n + 1);
  return body != nullptr && body->kind == TokenKind::LeftBrace ? Shortcut::YES : Shortcut::UNSURE;
}

namespace {

// Whether a type match that ends at token n, a literal or a name before no "(", is
// followed by no function: what matchFunctionExpressionByType asks after the type.
template <class Reader>
bool operandStartsNoFunction(Reader& read, unsigned n) {
  const Token* operand = read(n);
  if (operand == nullptr) return false;
  if (isLiteral(operand->type)) return true;
  if (operand->type != Token::Type::Identifier) return false;
  const Token* after = read(n + 1);
  return after != nullptr && after->kind != TokenKind::LeftParen;
}

// Whether a token after a call's list "()" or "(x)" ends the expression around it,
// so that the type taking the list ends there and no function follows.
bool endsExpressionAfterCallList(TokenKind kind) {
  switch (kind) {
    case TokenKind::Semicolon:
    case TokenKind::RightParen:
    case TokenKind::Comma:
    case TokenKind::Colon:
    case TokenKind::RightBrace:
      return true;
    default:
      return false;
  }
}

}  // namespace

template <class Reader>
Parser::Shortcut Parser::operatorAfterArgumentShortcut(Reader& read, unsigned n) {
  // "f(x * 2)", "a.b(c - d, e)": the parameter's type is the name alone, and the operator
  // at token n, which is no name and no ",", is taken as the list's ")" (or fails a
  // strict match). A "{" there or after it could open a body, and "+", "?", "<", "[",
  // "(" and "." continue a type; ">" and a punctuator that the generic mode splits are
  // read as one token there: the list then ends inside the operator, before a part
  // that starts no function. Otherwise the type ends after the operator.
  const Token* op = read(n);
  if (op->type != Token::Type::Punctuator || op->kind == TokenKind::LeftBrace) return Shortcut::UNSURE;
  if (op->kind == TokenKind::Plus) return plusAfterArgumentShortcut(read, n);
  if (op->kind == TokenKind::Comma) {
    // "f(x, 1)", "f(x, (y))": the second parameter starts with a literal or with a
    // punctuator other than "...", which fails the list and the type with it.
    const Token* second = read(n + 1);
    if (second == nullptr) return Shortcut::UNSURE;
    return isLiteral(second->type) || (second->type == Token::Type::Punctuator && second->kind != TokenKind::Ellipsis)
               ? Shortcut::NO
               : Shortcut::UNSURE;
  }
  const char* const text = lexer->text.data() + op->startOffset;
  switch (text[0]) {
    case '+':
    case '.':
    case '?':
    case '<':
    case '>':
    case '[':
    case ']':
    case '(':
    case ')':
    case ',':
      return Shortcut::UNSURE;
    default:
      break;
  }
  if (op->endOffset - op->startOffset >= 2 && (text[1] == '=' || text[1] == '<' || text[1] == '>')) {
    return Shortcut::NO;
  }
  return operandStartsNoFunction(read, n + 1) ? Shortcut::NO : Shortcut::UNSURE;
}

template <class Reader>
Parser::Shortcut Parser::typeArgumentsBeforeCallShortcut(Reader& read, unsigned n) {
  // "new A<b>(c);", "new A<int>(\"d\")": the list of plain type arguments, closed at
  // token n, then a call's list. The type fails there when the list's first argument is
  // a literal or an operator, and otherwise takes the list "()" or "(x)" and ends after
  // it, at a token that starts no function; it fails earlier where a decision reads the
  // name as a value. Either way no function starts. In the generic mode that the match
  // turns on, the type arguments record no existent mark.
  const Token* open = read(n + 1);
  if (open == nullptr || open->kind != TokenKind::LeftParen) return Shortcut::UNSURE;
  const Token* argument = read(n + 2);
  if (argument == nullptr) return Shortcut::UNSURE;
  if (isLiteral(argument->type) || (argument->type == Token::Type::Punctuator &&
                                    argument->kind != TokenKind::RightParen && argument->kind != TokenKind::Ellipsis)) {
    return Shortcut::NO;
  }
  unsigned close = n + 2;
  if (argument->type == Token::Type::Identifier) {
    const Token* after = read(++close);
    if (after == nullptr || after->kind != TokenKind::RightParen) return Shortcut::UNSURE;
  } else if (argument->kind != TokenKind::RightParen) {
    return Shortcut::UNSURE;
  }
  const Token* end = read(close + 1);
  if (end == nullptr) return Shortcut::UNSURE;
  return endsExpressionAfterCallList(end->kind) ? Shortcut::NO : Shortcut::UNSURE;
}

template <class Reader>
Parser::Shortcut Parser::plusAfterArgumentShortcut(Reader& read, unsigned n) {
  // "f(x + 1)", "f(x + 1, y)": the parameter's type is the name with the mark "+" at
  // token n, which the match records unless a decision reads the name as a value (then
  // the type fails). The literal after it is taken as the list's ")", or fails a strict
  // match; the type goes on after it only at a "{" (a body), a mark, a bracket, a "(" or
  // a ".", and otherwise ends where no function starts.
  const Token* literal = read(n + 1);
  if (literal == nullptr || !isLiteral(literal->type)) return Shortcut::UNSURE;
  const Token* after = read(n + 2);
  if (after == nullptr) return Shortcut::UNSURE;
  if (after->type == Token::Type::Punctuator) {
    switch (lexer->text[after->startOffset]) {
      case '{':
      case '+':
      case '?':
      case '[':
      case ']':
      case '(':
      case '.':
        return Shortcut::UNSURE;
      default:
        break;
    }
  } else if (after->type == Token::Type::Identifier && !operandStartsNoFunction(read, n + 2)) {
    return Shortcut::UNSURE;
  }
  markPlusAfterName(n - 1, n - 1, read(n));
  return Shortcut::NO;
}

template <class Reader>
Parser::Shortcut Parser::functionArgumentShortcut(Reader& read, unsigned n) {
  // "a.b(int(int v) {", "f(bool(string s, T t) {": a call whose first argument is a
  // function expression with a plain return type and plain named parameters. The type
  // takes the call's list as its parameters, whose first one is typed by the primitive
  // word and the list at token n; that list ends where its body's "{" stands, which
  // only a function's return type may have after it. So the parameter's type fails, and
  // with it the list and the type: no function starts, and no mark is recorded on the way.
  // The callback's parameters nest the match one level below the argument's type, which
  // the limit checked on entry leaves room for.
  const Token* open = read(n);
  if (open == nullptr || open->kind != TokenKind::LeftParen) return Shortcut::UNSURE;
  const Token* token = read(++n);
  if (token != nullptr && token->kind != TokenKind::RightParen) {
    for (;;) {
      if (token == nullptr || (token->type != Token::Type::Identifier && !isPlainPrimitiveKind(token->kind))) {
        return Shortcut::UNSURE;
      }
      const Token* name = read(++n);
      if (name == nullptr || name->type != Token::Type::Identifier) return Shortcut::UNSURE;
      token = read(++n);
      if (token == nullptr || token->kind != TokenKind::Comma) break;
      token = read(++n);
    }
  }
  if (token == nullptr || token->kind != TokenKind::RightParen) return Shortcut::UNSURE;
  const Token* body = read(n + 1);
  return body != nullptr && body->kind == TokenKind::LeftBrace ? Shortcut::NO : Shortcut::UNSURE;
}

[[gnu::always_inline]] inline Parser::Shortcut Parser::functionExpressionShortcut(unsigned n) {
  QueuedReader read(*this);
  const Token* name = nestingDepth + 2 >= MAX_NESTING_DEPTH ? nullptr : read(n);
  if (name == nullptr || name->type != Token::Type::Identifier) {
    // The bare-name test alone: a type that is only a name or a primitive word,
    // followed by neither "(" nor a name, starts no function.
    unsigned at = 0;
    const Token* after = tokenAfterBareName(n, &at);
    return after != nullptr && after->type != Token::Type::Identifier ? Shortcut::NO : Shortcut::UNSURE;
  }
  // One walk over the dotted name answers the bare-name test and finds the token
  // after the name for the shapes below. A call's list followed by "." and a name
  // ("a.b().c") goes on as a further segment of the type, and the walk with it.
  const unsigned first = n;
  bool chained = false;  // a segment after a call's list was reached
  const Token* next = nullptr;
  for (;;) {
    for (;;) {
      next = read(n + 1);
      if (next == nullptr) return Shortcut::UNSURE;
      if (next->type != Token::Type::Punctuator) {
        // A name after the type may be a function's; any other word or a literal ends it.
        return next->type == Token::Type::Identifier ? Shortcut::UNSURE : Shortcut::NO;
      }
      if (next->kind != TokenKind::Dot) break;
      const Token* segment = read(n + 2);
      if (segment == nullptr || segment->type != Token::Type::Identifier) return Shortcut::UNSURE;
      n += 2;
    }
    // As in tokenAfterBareName, a punctuator is told by its first character, which both
    // modes read alike: only those that may continue a type leave the answer open.
    switch (lexer->text[next->startOffset]) {
      case '+':
        if (next->kind == TokenKind::PlusPlus) return Shortcut::NO;
        break;
      case '.':
      case '?':
      case '<':
      case '[':
      case ']':
      case '(':
        break;
      default:
        return Shortcut::NO;
    }
    if (next->kind == TokenKind::LeftParen) {
      // A call: a literal or an operator as its first argument is no parameter, which
      // fails the type; after "()" the type ends at a token that starts no function.
      const Token* argument = read(n + 2);
      if (argument == nullptr) return Shortcut::UNSURE;
      if (isLiteral(argument->type) ||
          (argument->type == Token::Type::Punctuator && argument->kind != TokenKind::RightParen &&
           argument->kind != TokenKind::Ellipsis)) {
        return Shortcut::NO;
      }
      // "()" or a list of one name or qualified name: whatever the names are, the type
      // takes the list and ends after it, where a token that starts no function ends the
      // match.
      unsigned close = n + 2;
      if (argument->type == Token::Type::Identifier) {
        const Token* after = read(++close);
        if (after == nullptr) return Shortcut::UNSURE;
        if (after->kind == TokenKind::Dot) {
          do {
            const Token* segment = read(++close);
            if (segment == nullptr || segment->type != Token::Type::Identifier) return Shortcut::UNSURE;
            after = read(++close);
            if (after == nullptr) return Shortcut::UNSURE;
          } while (after->kind == TokenKind::Dot);
          if (after->kind == TokenKind::QuestionQuestion) {
            // "a.b(c.d ?? 1)": the "??" adds no mark to the qualified name and is taken
            // as the list's ")" (or fails a strict match); the type then ends at the
            // literal after it, where no function starts.
            const Token* operand = read(close + 1);
            return operand != nullptr && isLiteral(operand->type) ? Shortcut::NO : Shortcut::UNSURE;
          }
          if (after->kind != TokenKind::RightParen) return Shortcut::UNSURE;
        } else if (after->kind != TokenKind::RightParen) {
          return operatorAfterArgumentShortcut(read, close);
        }
      } else if (isPlainPrimitiveKind(argument->kind)) {
        return functionArgumentShortcut(read, n + 3);
      } else if (argument->kind != TokenKind::RightParen) {
        return Shortcut::UNSURE;
      }
      const Token* end = read(close + 1);
      if (end == nullptr) return Shortcut::UNSURE;
      if (endsExpressionAfterCallList(end->kind)) return Shortcut::NO;
      switch (end->kind) {
        case TokenKind::Plus:
          // "f(x) + 1", "a.b() + c": the "+" after the list is a mark that records nothing,
          // and the type ends at the operand, where no function starts unless a "(" follows.
          return operandStartsNoFunction(read, close + 2) ? Shortcut::NO : Shortcut::UNSURE;
        case TokenKind::Dot: {
          // "a.b().c": the list ends a segment, and the name after the "." starts the next.
          const Token* segment = read(close + 2);
          if (segment == nullptr || segment->type != Token::Type::Identifier) return Shortcut::UNSURE;
          n = close + 2;
          chained = true;
          continue;
        }
        case TokenKind::RightBracket:
          // "new A()]": the list takes the run of brackets after it as a name does,
          // answered below as the name's.
          n = close;
          next = end;
          break;
        default:
          return Shortcut::UNSURE;
      }
    }
    break;
  }
  if (next->kind == TokenKind::Plus || next->kind == TokenKind::PlusAssign) {
    // "a + b", "a += b": the type is the name with the existent mark "+", and what
    // follows starts no function (no "(", nor a name before one): the "=" of "+=",
    // a literal, a word other than a name, or a name before no "(". After a call's
    // list the mark's name is qualified by more than the names walked: left to the match.
    if (chained) return Shortcut::UNSURE;
    if (next->kind == TokenKind::Plus) {
      const Token* operand = read(n + 2);
      if (operand == nullptr || operand->type == Token::Type::Punctuator) return Shortcut::UNSURE;
      if (operand->type == Token::Type::Identifier) {
        const Token* afterOperand = read(n + 3);
        if (afterOperand == nullptr || afterOperand->kind == TokenKind::LeftParen) return Shortcut::UNSURE;
      }
    }
    markPlusAfterName(first, n, next);
    return Shortcut::NO;
  }
  if (next->kind == TokenKind::LeftBracket) {
    // "a[1]", "a[b]": no well-formed array postfix, so the type ends inside the brackets,
    // at a literal or at a name before no "(", where no function starts.
    const Token* index = read(n + 2);
    if (index == nullptr) return Shortcut::UNSURE;
    if (isLiteral(index->type)) return Shortcut::NO;
    if (index->type != Token::Type::Identifier) return Shortcut::UNSURE;
    const Token* after = read(n + 3);
    return after == nullptr || after->kind == TokenKind::LeftParen ? Shortcut::UNSURE : Shortcut::NO;
  }
  if (next->kind == TokenKind::QuestionQuestion || next->kind == TokenKind::QuestionDot) {
    // "a ?? b", "a?.b": no mark, so the type is the name, and neither "(" nor a name follows it.
    return Shortcut::NO;
  }
  if (next->kind == TokenKind::RightBracket) {
    // "a]" (the end of an index, of an array literal): a run of brackets that opens with
    // "]" is a malformed array postfix, which a strict match refuses at the "]" and any
    // other takes whole. The type then ends after the run, at a token that adds no mark,
    // "(" or further segment to it, and there no function starts.
    unsigned end = n + 2;
    const Token* after = read(end);
    while (after != nullptr && (after->kind == TokenKind::LeftBracket || after->kind == TokenKind::RightBracket)) {
      after = read(++end);
    }
    if (after == nullptr) return Shortcut::UNSURE;
    if (after->type == Token::Type::Punctuator) {
      switch (lexer->text[after->startOffset]) {
        case '.': {
          // "a].b(int(int v) {": a strict match ends the type before the run; any other
          // goes on with the name after the ".", whose call fails the type where its first
          // argument is a function expression (see functionArgumentShortcut).
          if (after->kind != TokenKind::Dot) return Shortcut::UNSURE;
          do {
            const Token* segment = read(++end);
            if (segment == nullptr || segment->type != Token::Type::Identifier) return Shortcut::UNSURE;
            after = read(++end);
            if (after == nullptr) return Shortcut::UNSURE;
          } while (after->kind == TokenKind::Dot);
          const Token* argument = after->kind == TokenKind::LeftParen ? read(end + 1) : nullptr;
          if (argument == nullptr || !isPlainPrimitiveKind(argument->kind)) return Shortcut::UNSURE;
          return functionArgumentShortcut(read, end + 2);
        }
        case '+':
        case '(':
          return Shortcut::UNSURE;
        case '?':
          if (after->kind != TokenKind::QuestionQuestion && after->kind != TokenKind::QuestionDot) {
            return Shortcut::UNSURE;
          }
          return Shortcut::NO;
        default:
          return Shortcut::NO;
      }
    }
    return after->type != Token::Type::Identifier || operandStartsNoFunction(read, end) ? Shortcut::NO
                                                                                        : Shortcut::UNSURE;
  }
  if (next->kind == TokenKind::Less) {
    // "a < 1": a literal is no type argument; a match that is not strict passes over it
    // and the type ends there, where no function starts.
    const Token* argument = read(n + 2);
    if (argument != nullptr && isLiteral(argument->type)) return Shortcut::NO;
    if (!chained && nestingDepth + 4 < MAX_NESTING_DEPTH) {
      if (const unsigned close = plainTypeArgumentsEnd(read, n + 1); close != NO_TOKEN) {
        return typeArgumentsBeforeCallShortcut(read, close);
      }
    }
    // "a < b;", "a < b)": the list of type arguments "< b" has no ">", which only a
    // strict match refuses; either way the type ends where no function starts. The
    // generic mode is on, so no existent mark is recorded.
    const Token* end = read(n + 3);
    if (argument == nullptr || end == nullptr || argument->type != Token::Type::Identifier ||
        (end->kind != TokenKind::Semicolon && end->kind != TokenKind::RightParen)) {
      return Shortcut::UNSURE;
    }
    return Shortcut::NO;
  }
  return Shortcut::UNSURE;
}

bool Parser::typeWordBeforeVariable() const {
  // The check that matchFunctionDeclaration makes first, on queued tokens: the word is
  // one that tokenAfterBareName reads as a whole type, so the token after it is the name.
  // The three tokens are read from the queue once, with no scan.
  if (lexer->queuedCount() < 3 || nestingDepth >= MAX_NESTING_DEPTH) {
    return false;
  }
  const Token* const* ahead = lexer->queuedTokens();
  if (!isPrimitiveOrExternalTypeKind(ahead[0]->kind) || ahead[1]->type != Token::Type::Identifier) {
    return false;
  }
  const Token* third = ahead[2];
  if (third->type != Token::Type::Punctuator) {
    return true;
  }
  const char first = lexer->text[third->startOffset];
  return first != '(' && first != '<';
}

bool Parser::nameBeforePlusAssign() const {
  // The type matched is the name alone: "+=" is no mark, and no generic arguments, array
  // postfix, parameters or further segment follow; the nesting it enters is left free.
  if (nestingDepth + 2 >= MAX_NESTING_DEPTH || lexer->queuedCount() < 2) {
    return false;
  }
  return lexer->tokenAhead(0)->type == Token::Type::Identifier && lexer->tokenAhead(1)->kind == TokenKind::PlusAssign;
}

bool Parser::nameBeforeNoDeclaration() const {
  // The first check of both matches.
  unsigned at = 0;
  if (const Token* after = tokenAfterBareName(0, &at)) return !isIdentifierName(after);
  // "a[1] = b", "a.b[\"k\"] += c": a literal after "[" is no array postfix, so the
  // type ends at the literal (taking the "[" as a malformed postfix, or there a strict
  // match refuses it), where neither a variable nor a function name stands. A literal
  // word ("true", "null") could stand for a name, and is left to the matches.
  if (nestingDepth + 2 >= MAX_NESTING_DEPTH) return false;
  const Token* first = scannedTokenAt(0);
  if (first == nullptr || first->type != Token::Type::Identifier) return false;
  const unsigned last = nameChainEnd(0);
  if (last == NO_TOKEN) return false;
  const Token* open = scannedTokenAt(last + 1);
  if (open == nullptr || open->kind != TokenKind::LeftBracket) return false;
  const Token* index = scannedTokenAt(last + 2);
  return index != nullptr && isLiteral(index->type) && !isIdentifierName(index);
}

unsigned Parser::matchTypeAnnotation(Kw word, unsigned n, GuardedTokenNum* cursor) {
  const Token& t = tokenAt(n);
  if (t.kind == word.kind) {
    if (cursor != nullptr) cursor->setTokenAndGuard(n + 1, common::VarGuardCb<bool>());
    return 2;
  }
  if (t.type == Token::Type::Keyword || t.type == Token::Type::Identifier) {
    return matchType(true, n, cursor, "");
  }
  return 0;
}

unsigned Parser::matchVariableType(unsigned n, GuardedTokenNum* cursor) {
  return matchTypeAnnotation("var", n, cursor);
}

bool Parser::namesFollowType(unsigned n, VarMatchKind kind) const {
  ++n;
  if (kind == VarMatchKind::FOR_HEADER || isPunctuator(n, "=") || isPunctuator(n, ";")) {
    return true;
  }
  while (isPunctuator(n, ",") && matchIdentifier(n + 1)) {
    n += 2;
    if (isPunctuator(n, "=") || isPunctuator(n, ";")) {
      return true;
    }
  }
  return false;
}

bool Parser::matchVariableDeclaration(unsigned n, VarMatchKind kind) {
  if (nestingDepth + 2 < MAX_NESTING_DEPTH) {
    // A primitive word or a name, with well-formed array postfixes and "?" marks in any
    // order, before a name: the type match would read the word or the name (which no
    // fork decision reads before "[", "?" or a name), the postfixes and the marks as
    // the type, entering one level and recording no mark, and end at the name.
    const Token* word = scannedTokenAt(n);
    if (word != nullptr && (isPlainPrimitiveKind(word->kind) ||
                            (word->type == Token::Type::Identifier && !matchGenericVarianceKeyword(n)))) {
      unsigned at = n + 1;
      const Token* name = scannedTokenAt(at);
      while (name != nullptr) {
        if (name->kind == TokenKind::Question) {
          name = scannedTokenAt(++at);
          continue;
        }
        if (name->kind != TokenKind::LeftBracket) break;
        const Token* close = scannedTokenAt(at + 1);
        if (close == nullptr || close->kind != TokenKind::RightBracket) break;
        at += 2;
        name = scannedTokenAt(at);
      }
      if (name != nullptr && name->type == Token::Type::Identifier) {
        ++lookaheadMatchesRun;
        lookaheadTrace.deepest = std::max(lookaheadTrace.deepest, nestingDepth + 1);
        return namesFollowType(at, kind);
      }
    }
  }
  if (const Shortcut known = genericVariableDeclarationShortcut(n, kind); known != Shortcut::UNSURE) {
    return known == Shortcut::YES;
  }
  return matchVariableDeclarationByType(n, kind);
}

Parser::Shortcut Parser::genericVariableDeclarationShortcut(unsigned n, VarMatchKind kind) {
  // "a<b> c = d;", "a<int, b> c, d;": a name, type arguments that are names or primitive
  // words, and a name. The type match reads the first name as matchBaseType does, with
  // the fork decision on the "<": one that reads it as a value fails the type. Otherwise
  // the type takes the arguments (and the ">" that a strict match asks for) and ends at
  // the name right after them, which continues no type; the names and punctuators read there are read alike in both
  // modes, and the tokens after the name are asked about by their first characters only.
  // Where the name's kind is unknown the "<" is the type's existent mark, which makes
  // the declaration ambiguous: the decision there answers, recorded as the match would.
  // Outside the generic mode only, where that mark is recorded; the type and each
  // argument enter one level of nesting.
  if (lexer->genericMode || nestingDepth + 4 >= MAX_NESTING_DEPTH) return Shortcut::UNSURE;
  QueuedReader read(*this);
  const Token* name = read(n);
  if (name == nullptr || name->type != Token::Type::Identifier || matchGenericVarianceKeyword(n)) {
    return Shortcut::UNSURE;
  }
  const Token* open = read(n + 1);
  if (open == nullptr || open->kind != TokenKind::Less) return Shortcut::UNSURE;
  const unsigned close = plainTypeArgumentsEnd(read, n + 1);
  if (close == NO_TOKEN) return Shortcut::UNSURE;
  for (unsigned k = n + 2; k < close; k += 2) {
    if (matchGenericVarianceKeyword(k)) return Shortcut::UNSURE;
  }
  const Token* variable = scannedTokenAt(close + 1);
  if (variable == nullptr || variable->type != Token::Type::Identifier) return Shortcut::UNSURE;
  const UserIdKind nameKind = identifierKind(name, open, "");
  if (nameKind == UserIdKind::NOT_TYPE) return Shortcut::NO;
  bool answer = namesFollowType(close + 1, kind);
  if (answer && nameKind == UserIdKind::UNKNOWN && !glrDecisions.empty()) {
    answer = recordGlrDecision(lexer->startPos(*open)) == UserIdKind::TYPE;
  }
  return answer ? Shortcut::YES : Shortcut::NO;
}

bool Parser::matchVariableDeclarationByType(unsigned n, VarMatchKind kind) {
  if (unsigned at = 0; const Token* after = tokenAfterBareName(n, &at)) {
    if (after->type != Token::Type::Identifier) {
      return false;  // a type that is only a name, and no variable name after it
    }
  }
  // Both fields get the caller's values back however the predicate ends.
  common::VarGuard<bool> strict(&isStrictTypeMatch);
  common::VarGuard<uint32_t> mark(&existentMarkTokenNum);
  if (kind == VarMatchKind::FOR_HEADER) {
    isStrictTypeMatch = true;
  }
  existentMarkTokenNum = NO_TOKEN;

  const unsigned start = n;
  unsigned m = n;
  GuardedTokenNum c(&m);
  const unsigned r = matchTypeAnnotation("var", n, &c);
  if (r == 0) {
    return false;
  }
  n = m;
  const bool ambiguous = r == 1 && existentMarkTokenNum != NO_TOKEN && tokenAt(start).type == Token::Type::Identifier;

  bool answer = matchIdentifier(n) && namesFollowType(n, kind);
  if (answer && ambiguous && !glrDecisions.empty()) {
    // First met, the decision takes the default kind; an existing decision stands.
    answer = recordGlrDecision(lexer->startPos(tokenAt(existentMarkTokenNum))) == UserIdKind::TYPE;
  }
  return answer;
}

bool Parser::matchConstructorDeclaration(unsigned n) {
  if (!scopeManager.inClassScope()) {
    return false;
  }
  const Token& name = tokenAt(n);
  if (name.type != Token::Type::Identifier || lexer->value(name) != scopeManager.parentClassName()) {
    return false;
  }
  ++n;
  if (nestingDepth + 2 < MAX_NESTING_DEPTH && isPlainParameterList(n)) {
    // Without the generic mode, which reads these tokens alike: a list of named
    // parameters is a constructor's, and "()" is where a body follows.
    const Token* after = scannedTokenAt(n + 1);
    if (after != nullptr && after->kind == TokenKind::RightParen) {
      const Token* body = scannedTokenAt(n + 2);
      if (body != nullptr) {
        return body->type == Token::Type::Punctuator && lexer->text[body->startOffset] == '{';
      }
    } else {
      return true;
    }
  }
  common::VarGuardCb<bool> generic = lexer->inGenericMode(true);
  unsigned m = n;
  GuardedTokenNum c(&m);
  bool named = false;
  const unsigned r = matchParameters(n, &c, &named);
  if (r != 0 && (r == 2 || named)) {
    return true;
  }
  if (r != 0) {
    n = m;
  }
  return isPunctuator(n, "{");
}

bool Parser::matchFunctionDeclaration(unsigned n) {
  // The shortcut first: where it answers, the bare-name test that the match starts
  // with lets the text pass or answers no as well.
  if (const Shortcut known = functionDeclarationShortcut(n); known != Shortcut::UNSURE) {
    return known == Shortcut::YES;
  }
  return matchFunctionDeclarationByType(n);
}

bool Parser::matchFunctionDeclarationByType(unsigned n) {
  if (unsigned at = 0; const Token* after = tokenAfterBareName(n, &at)) {
    if (!isIdentifierName(after)) {
      return false;  // a type that is only a name, and no function name after it
    }
    // Nor a function where neither a parameter list nor generic parameters follow
    // the name (the modes read the first character of a punctuator alike).
    const Token* third = scannedTokenAt(at + 1);
    if (third != nullptr && (third->type != Token::Type::Punctuator ||
                             (lexer->text[third->startOffset] != '(' && lexer->text[third->startOffset] != '<'))) {
      return false;
    }
  }
  common::VarGuardCb<bool> generic = lexer->inGenericMode(true);
  unsigned m = n;
  GuardedTokenNum c(&m);
  const unsigned r = matchTypeAnnotation("function", n, &c);
  if (r == 0) {
    return false;
  }
  n = m;
  const bool strong = matchIdentifier(n) && (isPunctuator(n + 1, "(") || isPunctuator(n + 1, "<"));
  if (!strong && !matchWordLikeToken(n)) {
    return false;
  }
  ++n;
  {
    unsigned next = n;
    GuardedTokenNum generics(&next);
    if (matchGenericParameters(n, &generics) != 0) {
      n = next;
    }
  }
  unsigned next = n;
  GuardedTokenNum params(&next);
  const unsigned p = matchParameters(n, &params, nullptr);
  if (p == 0) {
    return r == 2 && strong;
  }
  n = next;
  if (isPunctuator(n, "{") || matchKeyword("where", n)) {
    return true;
  }
  if (isPunctuator(n, ";") && scopeManager.isAbstractFuncAllowed()) {
    return true;
  }
  if (!strong) {
    return false;
  }
  return r == 2 || p == 2 || matchEof(n);
}

bool Parser::matchFunctionExpression(unsigned n) {
  if (const Shortcut known = functionExpressionShortcut(n); known != Shortcut::UNSURE) {
    return known == Shortcut::YES;
  }
  return matchFunctionExpressionByType(n);
}

bool Parser::matchFunctionExpressionByType(unsigned n) {
  common::VarGuardCb<bool> generic = lexer->inGenericMode(true);
  unsigned m = n;
  GuardedTokenNum c(&m);
  const unsigned r = matchTypeAnnotation("function", n, &c);
  if (r == 0) {
    return false;
  }
  n = m;
  if (!isPunctuator(n, "(")) {
    if (!matchIdentifier(n) || !isPunctuator(n + 1, "(")) {
      return false;
    }
    ++n;  // the name
  }
  if (r == 2) {
    return true;
  }
  unsigned next = n;
  GuardedTokenNum params(&next);
  const unsigned p = matchParameters(n, &params, nullptr);
  if (p == 0) {
    return false;
  }
  if (p == 2) {
    return true;
  }
  // A "{" whose second token after it is ":" opens an object literal, not a body.
  return isPunctuator(next, "{") && !isPunctuator(next + 2, ":");
}

}  // namespace zorv::parser
