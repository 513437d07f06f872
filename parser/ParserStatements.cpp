/*
 * Reads one statement of the source and builds its tree node through the delegate. Every nested
 * body comes back through parseStatement, which counts nesting and work and then picks how to
 * read: tolerantly, without a fork, with a lazy fork or with a full one. These ways meet again in
 * parseStatementForm, which looks ahead and hands the tokens to the parser of one form. The
 * executable forms first ask the shared scopeManager whether expressions are allowed, and push
 * scopes and labels that the jumps inside their bodies check. Those scopes and labels are held by
 * guards, so they must be opened and closed in the order of nesting.
 */
#include "parser/GlrReading.h"
#include "parser/Parser.h"
#include "parser/lexer/ParserUtils.h"

namespace zorv::parser {

namespace {

// parseStatement in tolerant mode: a statement that fails is recorded and becomes a
// WrongStatement. Kept apart so that the common path carries none of its state.
[[gnu::noinline]] std::unique_ptr<Statement> readStatementTolerantly(Parser& p) {
  // Opened before the reading, so that the wrong statement is closed from where the failed one
  // began and not from where the error was met.
  Parser::WrapTrackingFunction tracker(p);
  // Compared with the position after the skip to tell whether the failed reading moved the lexer
  // at all.
  const Scanner::CodePos start = p.lexer->position();
  try {
    return p._parseStatementWithGlr();
  } catch (const ParseError& error) {
    const bool eof = error.isEofErr();
    // Only the first end-of-file error is recorded, since enclosing statements can fail again at
    // the same end. Later ones still yield a WrongStatement but add nothing to tolerantErrors. An
    // error of another kind is recorded each time.
    if (!(eof && p.eofErrorRecorded)) {
      p.tolerantErrors.push_back(error);
    }
    if (eof) {
      p.eofErrorRecorded = true;
    }
    p.skipToNextAsi();
    // A statement that failed before its first token and stands at a statement end
    // would be read again forever: take that token into the wrong statement.
    if (p.lexer->position() == start && !p.matchEof(0)) {
      p.lexer->lex();
    }
    return tracker.close(p.delegate.createWrongStatement());
  }
}

}  // namespace

// ---- Dispatch ----

// Inlined into the statement's first reading; the other readings call it.
[[gnu::always_inline]] inline std::unique_ptr<Statement> Parser::_parseStatement() {
  // Cleared for each reading, so that a count left by an earlier reading of the same tokens does
  // not carry over into this one.
  toleratedErrorCount = 0;
  const Token& next = *lexer->peek();
  switch (next.type) {
    case Token::Type::EndOfFile:
      throwUnexpected(&next);
    case Token::Type::DocCommentLiteral:
      return parseDocComment();
    // Another punctuator, such as "[", leaves the switch and goes on to the general form, where
    // the expression statement is the last resort.
    case Token::Type::Punctuator:
      if (next.is(TokenKind::LeftParen)) return parseExpressionStatement();
      if (next.is(TokenKind::LeftBrace)) return parseBlock();
      if (next.is(TokenKind::Semicolon)) return parseEmptyStatement();
      break;
    default:
      break;
  }
  // Only the forms above see the doc-comment mode of the enclosing body.
  if (lexer->docCommentMode) [[unlikely]] {
    return parseStatementFormWithoutDocComments();
  }
  return parseStatementForm();
}

// The fork wrapper of a statement, inlined into its two callers.
[[gnu::always_inline]] inline std::unique_ptr<Statement> Parser::readStatementOnceOrFork() {
  // The first reading calls _parseStatement directly, the others through the reader.
  const GlrReader reader{[](const void* parser) -> std::unique_ptr<Node> {
                           return const_cast<Parser*>(static_cast<const Parser*>(parser))->_parseStatement();
                         },
                         this};
  std::unique_ptr<Node> statement = readOnceOrFork(
      *this, [this] { return _parseStatement(); }, reader, true);
  // Both readings come from _parseStatement, so the node is a Statement and the downcast holds. A
  // null from parseExpressionStatement passes through as null.
  return std::unique_ptr<Statement>(static_cast<Statement*>(statement.release()));
}

namespace {

// A statement whose reading records no fork decision of its own: each decision falls
// inside a statement or an initialiser nested in it, which forks on its own. It is read
// without the fork's saved state, keeping what the nested forks and the lookahead see
// of the fork: its empty decision map, the reading it counts and the version change at
// its end.
template <class Read>
[[gnu::always_inline]] inline std::unique_ptr<Statement> readWithoutFork(Parser& p, const Read& read) {
  resetBudgetAtTopLevel(p);
  // A named local, so that the level spans the whole reading and ends only after the result has
  // been built or an error has left it.
  const DecisionLevel level(p);
  // Raised before the reading, so that one that throws is counted too.
  ++p.glrReadingsRun;
  return read();
}

// Whether the statement that the token opens records no fork decision of its own, as
// parseStatementForm reads it: a block; a run of modifier words before a statement; a
// class or an interface, whose header reads types only; a variable or a function
// declaration opened by a type word, whose types read no expression and whose
// initialisers fork on their own. An "external" statement's initialisers do not.
bool readsNoDecision(const Token& next) {
  // Of the tokens that are not keywords only "{" qualifies. A name could open a declaration, a
  // label or an expression, which is what the fork is there to settle.
  if (next.type != Token::Type::Keyword) {
    return next.is(TokenKind::LeftBrace);
  }
  switch (next.kind) {
    case TokenKind::Var:
    case TokenKind::Class:
    case TokenKind::Interface:
      return true;
    // Named ahead of the default because the type-word test there covers "external" as well and
    // would accept it.
    case TokenKind::External:
      return false;
    default:
      return isModifierKind(next.kind) || isPrimitiveOrExternalTypeKind(next.kind) || isTypeModifierKind(next.kind);
  }
}

// _parseStatement for a token that readsNoDecision accepts, read before it: a keyword
// or "{". A run of modifier words goes straight to its parser, as parseStatementForm
// sends it.
std::unique_ptr<Statement> readStatementOpenedBy(Parser& p, const Token& next) {
  // Repeats what _parseStatement does before its dispatch, as this path goes round it.
  p.toleratedErrorCount = 0;
  if (next.type != Token::Type::Keyword) {
    // Stands before the doc-comment test, as in _parseStatement: a block is read in the mode of
    // the enclosing body.
    return p.parseBlock();
  }
  if (p.lexer->docCommentMode) [[unlikely]] {
    return p.parseStatementFormWithoutDocComments();
  }
  if (isModifierKind(next.kind)) {
    return Parser::ModifierParser<StatementModifier>(p).parse();
  }
  return p.parseStatementForm();
}

}  // namespace

// Chooses the way to read by what is already queued. With "{" queued the block is read without a
// fork of its own; with a name queued, as in "a = b;", the fork is prepared lazily; with nothing
// queued the full wrapper runs. The nesting guard lives until the return, so depth covers all that
// is read inside, and work is counted before the choice so that no way escapes it.
std::unique_ptr<Statement> Parser::parseStatement() {
  NestingGuard depth = enterNesting();
  countGlrWork();
  // The tolerant reader calls _parseStatementWithGlr and not this method, so one statement does
  // not enter nesting twice.
  if (tolerant) [[unlikely]] {
    return readStatementTolerantly(*this);
  }
  // Only a token already queued is looked at: a scan could fail here.
  if (lexer->queuedCount() != 0) [[likely]] {
    const Token& next = *lexer->queuedTokens()[0];
    if (readsNoDecision(next)) {
      return readWithoutFork(*this, [&] { return readStatementOpenedBy(*this, next); });
    }
    // The lexer at the start of the statement's first token, as it nearly always is
    // after the skip, gives the fork's start without saving it.
    resetBudgetAtTopLevel(*this);
    lexer->skipToNextToken();
    if (lexer->standsAtStartOf(next)) [[likely]] {
      const GlrReader reader{[](const void* parser) -> std::unique_ptr<Node> {
                               return const_cast<Parser*>(static_cast<const Parser*>(parser))->_parseStatement();
                             },
                             this};
      std::unique_ptr<Node> statement = readStatementForkingLazily(
          *this, next, [this] { return _parseStatement(); }, reader);
      return std::unique_ptr<Statement>(static_cast<Statement*>(statement.release()));
    }
  }
  // Reached when no token was queued, or when the lexer does not stand at the start of the first
  // queued one.
  return readStatementOnceOrFork();
}

// Entry for readStatementTolerantly. It neither enters nesting nor counts work, as parseStatement
// has done both by then.
std::unique_ptr<Statement> Parser::_parseStatementWithGlr() { return readStatementOnceOrFork(); }

std::unique_ptr<Statement> Parser::parseStatementFormWithoutDocComments() {
  // Held by a guard, so the mode stays off for the whole form, nested bodies included unless they
  // set it themselves, and returns to its former value afterwards.
  common::VarGuardCb<bool> noDocComments = lexer->shouldParseDocComment(false);
  return parseStatementForm();
}

// The order of the tests decides the meaning: constructor, fixed keywords, modifiers and type
// words, declarations opened by a name, label, and last the expression. For "foo: x;" the
// declaration tests fail, ":" is found at index 1 and the label parser runs. A new form must go
// ahead of any test that would also accept its first tokens.
std::unique_ptr<Statement> Parser::parseStatementForm() {
  const TokenPtr first = lexer->peek();
  // A constructor stands in a class only, and starts with a name.
  if (first->type == Token::Type::Identifier && scopeManager.inClassScope() && matchConstructorDeclaration(0)) {
    return parseConstructorDeclaration();
  }
  if (first->type == Token::Type::Keyword) {
    // A keyword token's kind names its word.
    const TokenKind word = first->kind;
    switch (word) {
      case TokenKind::Break:
        return parseBreakStatement();
      case TokenKind::Continue:
        return parseContinueStatement();
      case TokenKind::Debugger:
        return parseDebuggerStatement();
      case TokenKind::Do:
        return parseDoWhileStatement();
      case TokenKind::For:
      case TokenKind::Foreach:
        return parseForStatement();
      case TokenKind::If:
        return parseIfStatement();
      case TokenKind::Return:
        return parseReturnStatement();
      case TokenKind::Switch:
        return parseSwitchStatement();
      case TokenKind::Throw:
        return parseThrowStatement();
      case TokenKind::Try:
        return parseTryStatement();
      case TokenKind::Var:
        return parseVariableStatement();
      case TokenKind::While:
        return parseWhileStatement();
      case TokenKind::With:
        return parseWithStatement();
      case TokenKind::Module:
        return parseModuleDeclaration();
      case TokenKind::Enum:
        return parseEnumDeclaration();
      case TokenKind::Interface:
        return parseInterfaceDeclaration();
      case TokenKind::Class:
        return parseClassDeclaration();
      case TokenKind::This:
        // Only an interface reads a word before its first name as a method.
        if (!scopeManager.inInterfaceScope()) return parseExpressionStatement();
        break;
      default:
        break;
    }
    // The same two words have two meanings: outside a class they open an import or export
    // statement, inside one they open a conversion rule.
    const bool inClass = scopeManager.inClassScope();
    const bool importOrExport = word == TokenKind::Import || word == TokenKind::Export;
    if (!inClass && word == TokenKind::Import) return parseImportStatement();
    if (!inClass && word == TokenKind::Export) return parseExportStatement();
    // "external x = 1" has no "(" at index 1 or 2 and goes to its own parser. "external f(" has
    // one at index 2 and goes on to the function test, while "external (" has one at index 1 and
    // can still become a variable statement below.
    if (word == TokenKind::External && !match("(", 1) && !match("(", 2)) {
      return parseExternalStatement();
    }
    if (inClass && importOrExport) {
      return parseConversionRule();
    }
    if (isModifierKind(word)) {
      return ModifierParser<StatementModifier>(*this).parse();
    }
    // Must stand before the type words: in an interface any keyword that gets this far opens a
    // method, which ends with a semicolon and has no body.
    if (scopeManager.inInterfaceScope()) {
      return parseFunctionDeclaration(ParseFuncType::INTERFACE_METHOD);
    }
    if (isPrimitiveOrExternalTypeKind(word) || isTypeModifierKind(word)) {
      // A function and a variable both start with a type and a name, so the function is tried
      // first and the variable is what remains. typeWordBeforeVariable is a shorter test that
      // saves the function lookahead.
      if (!typeWordBeforeVariable() && matchFunctionDeclaration(0)) {
        return parseFunctionDeclaration(ParseFuncType::DECLARATION);
      }
      if (word != TokenKind::External || match("(", 1)) {
        return parseVariableStatement();
      }
    }
  }
  if (first->type == Token::Type::Identifier || matchGenericVarianceKeyword(0)) {
    // nameBeforeNoDeclaration rules out both lookaheads at once, while nameBeforePlusAssign rules
    // out the variable alone and so is asked after the function test.
    if (!nameBeforeNoDeclaration()) {
      if (matchFunctionDeclaration(0)) {
        return parseFunctionDeclaration(ParseFuncType::DECLARATION);
      }
      if (!nameBeforePlusAssign() && matchVariableDeclaration(0, VarMatchKind::STATEMENT)) {
        return parseVariableStatement();
      }
    }
  }
  if (first->type == Token::Type::Identifier && match(":", 1)) {
    return parseLabeledStatement();
  }
  return parseExpressionStatement();
}

std::unique_ptr<Statement> Parser::parseLabeledStatement() {
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("labelled");
  }
  common::VarGuard<bool> labelled = scopeManager.inLabelledStatement(true);
  WrapTrackingFunction tracker(*this);
  std::unique_ptr<Identifier> label = parseVariableIdentifier(false);
  // Taken without a check, because parseStatementForm has seen ":" at index 1 before it calls this
  // method.
  lexer->lex();  // ":"
  // The set holds the labels now in force, so "a: b: a: x;" fails at the second "a", while "a: x;
  // a: y;" passes because the first label has left the set by then.
  if (scopeManager.labels.count(label->name) != 0) {
    lexer->throwError(0, ParserUtils::format(ErrorMessages::Redeclaration, "Label", label->name));
  }
  // Leaves the set before the labelled mark is restored.
  common::ObjGuard<std::set<std::string>> inForce = scopeManager.labelSetInsert(label->name);
  std::unique_ptr<Statement> body = parseStatement();
  return tracker.close(delegate.createLabeledStatement(std::move(label), std::move(body)));
}

// ---- Simple and conditional statements ----

std::unique_ptr<Statement> Parser::parseExpressionStatement() {
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("expression");
  }
  WrapTrackingFunction tracker(*this);
  std::unique_ptr<Expression> expression = parseExpression();
  // Needs the statement's start, so the tracker must be opened before the expression is read.
  if (!expectStatementSemicolon(tracker.marker.startIndex)) {
    return nullptr;  // a fork's reading that failed, its error in quietFailure
  }
  return tracker.close(delegate.createExpressionStatement(std::move(expression)));
}

std::unique_ptr<Statement> Parser::parseIfStatement() {
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("");
  }
  WrapTrackingFunction tracker(*this);
  expectKeyword("if");
  expectPunctuator("(");
  std::unique_ptr<Expression> test = parseExpression();
  expectPunctuator(")");
  std::unique_ptr<Statement> consequent;
  {
    // This scope closes with the block, before "else" is looked for, so the two branches never
    // share one.
    ScopeManager::Guard branch = scopeManager.pushScope(ScopeManager::Type::OTHER);
    consequent = parseStatement();
  }
  std::unique_ptr<Statement> alternate;
  // The innermost "if" gets the "else": in "if (a) if (b) x; else y;" the inner statement is read
  // to its end first and takes it. "else if" needs no case of its own, as the alternate is simply
  // another if statement.
  if (matchKeyword("else", 0)) {
    ScopeManager::Guard branch = scopeManager.pushScope(ScopeManager::Type::OTHER);
    lexer->lex();
    alternate = parseStatement();
  }
  return tracker.close(delegate.createIfStatement(std::move(test), std::move(consequent), std::move(alternate)));
}

std::unique_ptr<Statement> Parser::parseWhileStatement() {
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("");
  }
  WrapTrackingFunction tracker(*this);
  expectKeyword("while");
  expectPunctuator("(");
  std::unique_ptr<Expression> test = parseExpression();
  expectPunctuator(")");
  // Pushed after the test is read, so only the body counts as being inside the loop for "break"
  // and "continue".
  ScopeManager::Guard loop = scopeManager.pushScope(ScopeManager::Type::LOOP);
  std::unique_ptr<Statement> body = parseStatement();
  return tracker.close(delegate.createWhileStatement(std::move(test), std::move(body)));
}

std::unique_ptr<Statement> Parser::parseDoWhileStatement() {
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("");
  }
  WrapTrackingFunction tracker(*this);
  expectKeyword("do");
  std::unique_ptr<Statement> body;
  {
    ScopeManager::Guard loop = scopeManager.pushScope(ScopeManager::Type::LOOP);
    body = parseStatement();
  }
  // The closing test belongs to the enclosing context.
  expectKeyword("while");
  expectPunctuator("(");
  std::unique_ptr<Expression> test = parseExpression();
  expectPunctuator(")");
  expectSemicolon();
  return tracker.close(delegate.createDoWhileStatement(std::move(body), std::move(test)));
}

// ---- Loops ----

std::unique_ptr<Statement> Parser::parseForStatement() {
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("");
  }
  WrapTrackingFunction tracker(*this);
  // Kept so that requireIn can point its error at the "foreach" word after the lexer has moved on.
  const TokenPtr keyword = lexer->peek();
  const bool isForeach = keyword->is(TokenKind::Foreach);
  expectKeyword(isForeach ? Kw("foreach") : Kw("for"));
  expectPunctuator("(");
  // Called wherever a ";" has just shown the classic form. It does nothing for "for", and for
  // "foreach" it throws.
  const auto requireIn = [&] {
    if (isForeach) throwErrorAt(*keyword, ErrorMessages::ForEachRequiresIn);
  };

  // The initialiser (classic form) or the left side (in form); "in" after it decides.
  std::unique_ptr<Statement> head;
  bool inForm = false;
  if (match(";", 0)) {
    lexer->lex();
    requireIn();
  } else if (matchVariableDeclaration(0, VarMatchKind::FOR_HEADER)) {
    std::unique_ptr<VariableDeclaration> declaration;
    {
      // Without this, the initialiser in "for (var k = x in o)" would swallow "x in o". The guard
      // ends before "in" is tested, so the object, test and update parts may use the operator
      // again.
      common::VarGuard<bool> noIn = scopeManager.allowIn(false);
      declaration = parseForVariableDeclaration();
    }
    // The in form takes one declarator only: "for (var a, b in o)" goes to the other branch and
    // fails for want of ";".
    if (declaration->declarators.size() == 1 && matchKeyword("in", 0)) {
      inForm = true;
    } else {
      expectPunctuator(";");
      requireIn();
    }
    head = std::move(declaration);
  } else {
    std::unique_ptr<ForHeaderStatement> header;
    {
      common::VarGuard<bool> noIn = scopeManager.allowIn(false);
      header = parseForHeaderStatement();
    }
    if (matchKeyword("in", 0)) {
      // Checked only once "in" is seen, because a classic initialiser such as "i = 0" need not be
      // a left side.
      if (!isLeftHandSide(header->expression.get())) {
        lexer->throwError(0, isForeach ? ErrorMessages::InvalidLHSInForEach : ErrorMessages::InvalidLHSInForIn);
      }
      inForm = true;
    } else {
      expectPunctuator(";");
      requireIn();
    }
    head = std::move(header);
  }

  std::unique_ptr<Expression> test;
  std::unique_ptr<Expression> update;
  std::unique_ptr<Expression> object;
  // The in form fills object and leaves test and update null; the classic form does the reverse,
  // and each of its parts may be missing. For "for (;;)" the first ";" was taken above, the second
  // is expected here, and head, test and update all stay null.
  if (inForm) {
    lexer->lex();  // "in"
    object = parseExpression();
  } else {
    if (!match(";", 0)) test = parseExpression();
    expectPunctuator(";");
    if (!match(")", 0)) update = parseExpression();
  }
  expectPunctuator(")");

  ScopeManager::Guard loop = scopeManager.pushScope(ScopeManager::Type::LOOP);
  std::unique_ptr<Statement> body = parseStatement();
  // A "foreach" that gets here is in the in form, as requireIn has thrown otherwise, so object is
  // set.
  if (isForeach) {
    return tracker.close(delegate.createForEachStatement(std::move(head), std::move(object), std::move(body)));
  }
  if (inForm) {
    return tracker.close(delegate.createForInStatement(std::move(head), std::move(object), std::move(body)));
  }
  return tracker.close(
      delegate.createForStatement(std::move(head), std::move(test), std::move(update), std::move(body)));
}

// Gives the declaration a range of its own inside the loop's, and leaves the "in" or ";" after it
// to parseForStatement.
std::unique_ptr<VariableDeclaration> Parser::parseForVariableDeclaration() {
  WrapTrackingFunction tracker(*this);
  return parseVariableDeclarationFrom(tracker);
}

// Wraps the expression as a statement, so that the loop's head can hold either this or a variable
// declaration.
std::unique_ptr<ForHeaderStatement> Parser::parseForHeaderStatement() {
  WrapTrackingFunction tracker(*this);
  std::unique_ptr<Expression> expression = parseExpression();
  return tracker.close(delegate.createForHeaderStatement(std::move(expression)));
}

// ---- Jumps ----

namespace {

// The optional label of "break" and "continue": the label, or null when there is none.
// Throws for an unknown label and for a token that cannot end the statement.
std::unique_ptr<Identifier> parseJumpLabel(Parser& p) {
  if (p.matchIdentifier(0)) {
    std::unique_ptr<Identifier> label = p.parseVariableIdentifier(true);
    // The set is filled by parseLabeledStatement for the length of its body, so a label is known
    // only to jumps inside the statement it marks.
    if (p.scopeManager.labels.count(label->name) == 0) {
      p.lexer->throwError(0, ParserUtils::format(ErrorMessages::UnknownLabel, label->name));
    }
    return label;
  }
  if (!p.matchAsi()) {
    p.throwUnexpected(p.lexer->lex());
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<Statement> Parser::parseContinueStatement() {
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("");
  }
  WrapTrackingFunction tracker(*this);
  expectKeyword("continue");
  std::unique_ptr<Identifier> label;
  if (!match(";", 0)) {
    label = parseJumpLabel(*this);
  }
  expectSemicolon();
  // Tested after the semicolon, so a badly ended statement is reported first. A switch alone does
  // not permit an unlabelled "continue", though it does permit "break".
  if (!label && !scopeManager.inIteration()) {
    lexer->throwError(0, ErrorMessages::IllegalContinue);
  }
  return tracker.close(delegate.createContinueStatement(std::move(label)));
}

std::unique_ptr<Statement> Parser::parseBreakStatement() {
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("");
  }
  WrapTrackingFunction tracker(*this);
  expectKeyword("break");
  std::unique_ptr<Identifier> label;
  if (!match(";", 0)) {
    label = parseJumpLabel(*this);
  }
  expectSemicolon();
  // A known label is enough without a loop or a switch, so "a: { break a; }" is accepted.
  if (!label && !scopeManager.inIteration() && !scopeManager.inSwitch()) {
    lexer->throwError(0, ErrorMessages::IllegalBreak);
  }
  return tracker.close(delegate.createBreakStatement(std::move(label)));
}

std::unique_ptr<Statement> Parser::parseReturnStatement() {
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("");
  }
  WrapTrackingFunction tracker(*this);
  expectKeyword("return");
  if (!scopeManager.inFunctionBody()) {
    lexer->throwError(0, ErrorMessages::IllegalReturn);
  }
  std::unique_ptr<Expression> argument;
  // Only a ";" right after the word makes a bare return, whose argument is then null.
  if (!match(";", 0)) {
    argument = parseExpression();
  }
  expectSemicolon();
  return tracker.close(delegate.createReturnStatement(std::move(argument)));
}

std::unique_ptr<Statement> Parser::parseThrowStatement() {
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("");
  }
  WrapTrackingFunction tracker(*this);
  expectKeyword("throw");
  // Read without a test for ";" first: unlike "return", this statement has no form without an
  // argument.
  std::unique_ptr<Expression> argument = parseExpression();
  expectSemicolon();
  return tracker.close(delegate.createThrowStatement(std::move(argument)));
}

std::unique_ptr<Statement> Parser::parseWithStatement() {
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("");
  }
  WrapTrackingFunction tracker(*this);
  expectKeyword("with");
  expectPunctuator("(");
  std::unique_ptr<Expression> object = parseExpression();
  expectPunctuator(")");
  // Opened after the object is read, so the object belongs to the enclosing scope and the body to
  // the new one.
  ScopeManager::Guard scope = scopeManager.pushScope(ScopeManager::Type::OTHER);
  std::unique_ptr<Statement> body = parseStatement();
  return tracker.close(delegate.createWithStatement(std::move(object), std::move(body)));
}

std::unique_ptr<Statement> Parser::parseDebuggerStatement() {
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("");
  }
  WrapTrackingFunction tracker(*this);
  expectKeyword("debugger");
  expectSemicolon();
  return tracker.close(delegate.createDebuggerStatement());
}

// ---- Switch ----

std::unique_ptr<Statement> Parser::parseSwitchStatement() {
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("");
  }
  WrapTrackingFunction tracker(*this);
  expectKeyword("switch");
  expectPunctuator("(");
  std::unique_ptr<Expression> discriminant = parseExpression();
  expectPunctuator(")");
  expectPunctuator("{");
  std::vector<std::unique_ptr<SwitchCase>> cases;
  // An empty body returns before the switch scope is opened, with no cases in the node.
  if (match("}", 0)) {
    lexer->lex();
    return tracker.close(delegate.createSwitchStatement(std::move(discriminant), std::move(cases)));
  }
  // Lets an unlabelled "break" pass its check inside the clauses; the discriminant was read
  // outside it.
  ScopeManager::Guard scope = scopeManager.pushScope(ScopeManager::Type::SWITCH);
  bool defaultSeen = false;
  // At the end of input the loop just stops, and the expected "}" after it reports the missing
  // brace.
  while (!lexer->atEnd()) {
    if (match("}", 0)) {
      break;
    }
    std::unique_ptr<SwitchCase> clause = parseSwitchCase();
    // A null test is the mark of "default". A second one is refused only after its statements have
    // been read, so an error inside them comes first.
    if (!clause->test) {
      if (defaultSeen) {
        lexer->throwError(0, ErrorMessages::MultipleDefaultsInSwitch);
      }
      defaultSeen = true;
    }
    cases.push_back(std::move(clause));
  }
  expectPunctuator("}");
  return tracker.close(delegate.createSwitchStatement(std::move(discriminant), std::move(cases)));
}

std::unique_ptr<SwitchCase> Parser::parseSwitchCase() {
  WrapTrackingFunction tracker(*this);
  std::unique_ptr<Expression> test;
  if (matchKeyword("default", 0)) {
    lexer->lex();
  } else {
    // Whatever is not "default" must be "case", so a statement placed directly in the switch body
    // fails here.
    expectKeyword("case");
    test = parseExpression();
  }
  expectPunctuator(":");
  std::vector<std::unique_ptr<Statement>> statements;
  while (!lexer->atEnd()) {
    // The closing word is looked at but not taken, as parseSwitchStatement needs it to go on. In
    // "case 1: case 2: x;" the first clause thus ends at once with no statements, and the second
    // holds "x;".
    if (match("}", 0) || matchKeyword("default", 0) || matchKeyword("case", 0)) {
      break;
    }
    statements.push_back(parseStatement());
  }
  return tracker.close(delegate.createSwitchCase(std::move(test), std::move(statements)));
}

// ---- Try ----

std::unique_ptr<Statement> Parser::parseTryStatement() {
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("");
  }
  WrapTrackingFunction tracker(*this);
  expectKeyword("try");
  std::unique_ptr<BlockStatement> block = parseBlock();
  std::vector<std::unique_ptr<CatchClause>> handlers;
  // Handlers are kept in source order, and there may be several; "finally" can only follow the
  // last of them.
  while (matchKeyword("catch", 0)) {
    handlers.push_back(parseCatchClause());
  }
  std::unique_ptr<BlockStatement> finalizer;
  if (matchKeyword("finally", 0)) {
    lexer->lex();
    finalizer = parseBlock();
  }
  // Tested once both parts have been looked for, since either alone is enough. The node has an
  // empty handler list or a null finalizer, but not both.
  if (handlers.empty() && !finalizer) {
    lexer->throwError(0, ErrorMessages::NoCatchOrFinally);
  }
  return tracker.close(delegate.createTryStatement(std::move(block), std::move(handlers), std::move(finalizer)));
}

std::unique_ptr<CatchClause> Parser::parseCatchClause() {
  WrapTrackingFunction tracker(*this);
  expectKeyword("catch");
  expectPunctuator("(");
  std::unique_ptr<FormalParameter> param;
  // Refuses an empty "()" on its ")" token, before parseParameter is asked to read it. A null
  // param can therefore only mean the "..." clause.
  if (match(")", 0)) {
    throwUnexpected(lexer->peek());
  }
  if (match("...", 0)) {
    expectPunctuator("...");  // the catch-all clause
  } else {
    param = parseParameter();
  }
  expectPunctuator(")");
  std::unique_ptr<BlockStatement> body = parseBlock();
  return tracker.close(delegate.createCatchClause(std::move(param), std::move(body)));
}

// ---- Function declarations ----

std::unique_ptr<FunctionDeclaration> Parser::parseFunctionDeclaration(ParseFuncType kind) {
  WrapTrackingFunction tracker(*this);
  // The FUNCTION_RETURN case lets "function" stand alone as the type, which is refused elsewhere,
  // and makes "external" an error.
  std::unique_ptr<Type> returnType = parseTypeAnnotation(TypeAnnotationCase::FUNCTION_RETURN);
  std::unique_ptr<Identifier> name = parseVariableIdentifier(false);
  std::unique_ptr<GenericParameterList> generics = parseGenericParams();
  std::vector<std::unique_ptr<Parameter>> params = parseParams();
  std::unique_ptr<GenericParameterList> external;
  // Runs after the parameters, because the constraints are written behind them. It gets both lists
  // by address, and external stays null unless it is set here.
  parseWhereSyntaxParamConstraints(&generics, &external);
  std::unique_ptr<BlockStatement> body;
  // The body stays null in two cases: an interface method, which must end with a semicolon, and a
  // declaration ending in ";" where abstract functions are allowed. Elsewhere a ";" goes to
  // parseFunctionSourceElements like any other token.
  if (kind == ParseFuncType::INTERFACE_METHOD) {
    expectSemicolon();
  } else if (kind == ParseFuncType::DECLARATION && match(";", 0) && scopeManager.isAbstractFuncAllowed()) {
    expectSemicolon();
  } else {
    body = parseFunctionSourceElements();
  }
  return tracker.close(delegate.createFunctionDeclarationWithExternalGenericConstraint(
      std::move(returnType), std::move(name), std::move(params), std::move(body), std::move(generics),
      std::move(external)));
}

}  // namespace zorv::parser
