#include "parser/Parser.h"

#include <utf8.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <unordered_set>

#include "common/LargeStack.h"
#include "parser/ast/NestedModuleCorrector.h"
#include "parser/ast/SourceTables.h"
#include "parser/lexer/ParserUtils.h"
#include "symbol_table/SymbolTableBuilder.h"

namespace zorv::parser {

namespace {

// The operands of a binary or logical expression, or nulls for any other node.
std::pair<Expression*, Expression*> operandsOf(Node* node) {
  if (isa<BinaryExpression>(node)) {
    auto* binary = static_cast<BinaryExpression*>(node);
    return {binary->left.get(), binary->right.get()};
  }
  if (isa<LogicalExpression>(node)) {
    auto* logical = static_cast<LogicalExpression*>(node);
    return {logical->left.get(), logical->right.get()};
  }
  return {nullptr, nullptr};
}

// An operator node not yet given its span: the only nodes a span walk enters.
bool lacksSpan(const Expression* node) { return isOperatorNode(node) && !node->loc; }

// The ends of a node's location, those of the fake location when it has none.
Position startOf(const Node* node) { return node->loc ? node->loc.start() : SourceLocation::FAKE_LOCATION.start; }
Position endOf(const Node* node) { return node->loc ? node->loc.end() : SourceLocation::FAKE_LOCATION.end; }

}  // namespace

const char* const Parser::NestingTooDeep = "Nesting is too deep: more than %0 levels";
const char* const Parser::ChainTooDeep = "Expression is too deep: more than %0 chained operations";

// ---- Entry ----

std::unique_ptr<Program> parse(const std::string& text, const std::string& path, ParserOptions options) {
  return parse(text, std::make_shared<std::string>(path), options);
}

std::unique_ptr<Program> parse(const std::string& text, std::shared_ptr<std::string> path, ParserOptions options) {
  return parse(text, SourceFiles::add(std::move(path), options.test(ParserOpt::STD_LIB)), options);
}

namespace {

// The steps after reading: the nested modules corrected, then the symbol table.
void finishReading(std::unique_ptr<Program>& program, unsigned deepestChain, ParserOptions options) {
  // Reading keeps its own stack shallow, but the steps after it walk the tree with one
  // call per level: a tree with long chains gets the large stack (a thread of its own).
  const auto finish = [&] {
    NestedModuleCorrector::correct(program.get());
    if (!options.test(ParserOpt::NO_SYMBOL_TABLE)) {
      buildSymbolTable(program);
    }
  };
  if (deepestChain > Parser::CHAIN_DEPTH_ON_ANY_STACK) {
    // The thread reads and adds locations in the tables of this one.
    SourceTables* const sources = SourceTables::installedOnThisThread();
    common::runOnLargeStack([&] {
      if (sources == nullptr) return finish();
      const SourceTables::Use inTables(*sources);
      finish();
    });
  } else {
    finish();
  }
}

// The first statement of a body that NestedModuleCorrector changes: a module, alone or
// inside modifiers. It corrects nothing in a body that opens otherwise.
bool opensNestedModuleCorrection(const Statement* statement) {
  while (isa<StatementModifier>(statement)) {
    statement = static_cast<const StatementModifier*>(statement)->wrapped.get();
  }
  return isa<ModuleDeclaration>(statement);
}

}  // namespace

// The statements of a program's body on their way from the parser to the builder, which
// walks them in order on another thread while the parser reads on. The builder takes
// them in batches, woken once per few statements. The parser waits for it only when the
// text is read, before it links the body to the program (the parent of a statement is
// never read by the walk, and is the program's only once the program is made), and when
// reading fails, before it frees the statements.
//
// A body that opens with a module is not handed over: the corrector may move its first
// statements, so it is corrected and built after the reading, as parse does.
class TopLevelHandoff {
 public:
  // Parser side: a statement of the body, read.
  void put(Statement* statement) {
    if (held) return;
    if (first) {
      first = false;
      if (opensNestedModuleCorrection(statement)) {
        held = true;
        return;
      }
    }
    const std::lock_guard<std::mutex> lock(guard);
    pending.push_back(statement);
    if (builderWaits && pending.size() >= BATCH) changed.notify_all();
  }

  // Parser side: the body is read. Waits until the builder has walked every statement
  // handed over, unless it never started, and then walks none.
  void close() {
    std::unique_lock<std::mutex> lock(guard);
    closed = true;
    changed.notify_all();
    changed.wait(lock, [this] { return !started || finished; });
    builtAlongside = started && !held;
  }

  // Parser side: reading failed. The builder stops after the statement it walks.
  void abandon() {
    std::unique_lock<std::mutex> lock(guard);
    abandoned = true;
    stop.store(true, std::memory_order_relaxed);
    changed.notify_all();
    changed.wait(lock, [this] { return !started || finished; });
  }

  // Builder side: walks the statements as they come, until the body is read or
  // reading fails. Nothing when the parser has already ended.
  void run() {
    std::unique_lock<std::mutex> lock(guard);
    if (closed || abandoned) return;
    started = true;
    std::vector<Statement*> taken;
    for (;;) {
      builderWaits = true;
      changed.wait(lock, [this] { return abandoned || closed || pending.size() >= BATCH; });
      builderWaits = false;
      if (abandoned || (closed && pending.empty())) break;
      taken.swap(pending);
      lock.unlock();
      try {
        for (Statement* statement : taken) {
          if (stop.load(std::memory_order_relaxed)) break;
          builder.buildStatement(statement);
        }
      } catch (...) {
        builderError = std::current_exception();
      }
      taken.clear();
      lock.lock();
      if (builderError) break;
    }
    finished = true;
    changed.notify_all();
  }

  SymbolTableBuilder builder;
  // Set by close: the builder has walked the whole body (or failed: builderError).
  bool builtAlongside = false;
  std::exception_ptr builderError;

 private:
  // Statements taken at once: the builder is woken once per batch.
  static constexpr size_t BATCH = 16;

  std::mutex guard;
  std::condition_variable changed;
  std::vector<Statement*> pending;  // handed over, not yet taken
  bool started = false;             // the builder runs alongside the parser
  bool finished = false;            // and has ended
  bool builderWaits = false;
  bool closed = false;
  bool abandoned = false;
  std::atomic<bool> stop{false};  // abandoned, read between statements
  // The parser's own.
  bool first = true;
  bool held = false;
};

std::unique_ptr<Program> parse(const std::string& text, SourceFileId file, ParserOptions options) {
  std::unique_ptr<Program> program;
  unsigned deepestChain = 0;
  {
    // The parser and its tokens go before the symbol table is built, so that the
    // memory of the one serves the other.
    Parser parser(file, options);
    program = parser.parse(text);
    deepestChain = parser.deepestChain;
  }
  finishReading(program, deepestChain, options);
  return program;
}

std::unique_ptr<Program> parse(const std::string& text, SourceFileId file, ParserOptions options,
                               const RunAlongside& runAlongside) {
  // A tolerant reading may read a statement it has handed over again.
  if (!runAlongside || options.test(ParserOpt::NO_SYMBOL_TABLE) || options.test(ParserOpt::TOLERANT)) {
    return parse(text, file, options);
  }
  TopLevelHandoff handoff;
  std::unique_ptr<Program> program;
  unsigned deepestChain = 0;
  std::exception_ptr readingError;
  runAlongside(
      [&] {
        try {
          Parser parser(file, options);
          parser.topLevelHandoff = &handoff;
          program = parser.parse(text);
          deepestChain = parser.deepestChain;
        } catch (...) {
          handoff.abandon();
          readingError = std::current_exception();
        }
      },
      [&] { handoff.run(); });
  if (readingError) std::rethrow_exception(readingError);
  if (!handoff.builtAlongside) {
    finishReading(program, deepestChain, options);
    return program;
  }
  if (handoff.builderError) std::rethrow_exception(handoff.builderError);
  // The corrector changes nothing in a body handed over.
  handoff.builder.finishProgram(program.get());
  return program;
}

void buildSymbolTable(const std::unique_ptr<Program>& program) { SymbolTableBuilder::buildFor(program.get()); }

Parser::Parser(const std::string& path, ParserOptions options) : Parser(std::make_shared<std::string>(path), options) {}

Parser::Parser(std::shared_ptr<std::string> path, ParserOptions options)
    : Parser(SourceFiles::add(std::move(path), options.test(ParserOpt::STD_LIB)), options) {}

Parser::Parser(SourceFileId file, ParserOptions options)
    : delegate(common::EnumBitSet<SyntaxTreeDelegate::Options>{SyntaxTreeDelegate::Options::LINK_PARENTS}),
      sourcePath(SourceFiles::sharedPath(file)),
      sourceFile(file),
      parseDocComments(options.test(ParserOpt::DOC_COMMENTS)),
      tolerant(options.test(ParserOpt::TOLERANT)) {}

// Members go in reverse order: recorded errors, decision maps, path, context stack, lexer.
Parser::~Parser() = default;

void Parser::setSource(const std::string& text) {
  lexer = std::make_unique<Lexer>(text);
  lineStarts.reset();
  scopeManager = ScopeManager();
  nestingDepth = 0;
  chainDepth = 0;
  deepestChain = 0;
  glrReadingsRun = 0;
  glrWork = 0;
  furthestIndex = 0;
  rememberedMatches.clear();
}

std::unique_ptr<Program> Parser::parse(const std::string& text) {
  try {
    setSource(text);
    return parseProgram();
  } catch (const utf8::invalid_utf8&) {
    throw ParseError(ErrorMessages::InvalidFileEncoding, ParseError::NO_POSITION, ParseError::NO_POSITION,
                     ParseError::NO_POSITION);
  }
}

std::unique_ptr<Program> Parser::parseProgram() {
  ScopeManager::Guard global = scopeManager.pushScope(ScopeManager::Type::GLOBAL);
  common::VarGuardCb<bool> docComments = lexer->shouldParseDocComment(parseDocComments);
  WrapTrackingFunction tracker(*this);
  lexer->peek();
  std::vector<std::unique_ptr<Statement>> body = parseSourceElements();
  if (topLevelHandoff != nullptr) topLevelHandoff->close();
  std::unique_ptr<Program> program = delegate.createProgram(std::move(body), sourcePath, std::move(tolerantErrors));
  tolerantErrors.clear();
  return tracker.close(std::move(program));
}

common::VarGuard<bool> Parser::strictTypeMatch(bool strict) {
  common::VarGuard<bool> guard(&isStrictTypeMatch);
  isStrictTypeMatch = strict;
  return guard;
}

common::VarGuard<bool> Parser::parsingConversionRuleFrom(bool parsing) {
  common::VarGuard<bool> guard(&isParsingConversionRuleFrom);
  isParsingConversionRuleFrom = parsing;
  return guard;
}

// ---- Errors and tolerant mode ----

ParseError Parser::genErrorAt(const Token& token, const std::string& message) const {
  const uint32_t index = token.startIndex;
  // The token's own line start: a token only looked at may stand on a later line
  // than the lexer's current one. A token spanning lines starts before it.
  const uint32_t lineStart = index >= token.lineStart ? token.lineStart : lexer->currentLineStart();
  return ParseError(message, index, token.lineNumber, index + 1 - lineStart);
}

void Parser::throwErrorAt(const Token& token, const std::string& message) const { throw genErrorAt(token, message); }

ParseError Parser::genUnexpectedErr(const Token* token) const {
  std::string message;
  switch (token->type) {
    case Token::Type::EndOfFile:
      message = ErrorMessages::UnexpectedEOS;
      break;
    case Token::Type::Identifier:
      message = ErrorMessages::UnexpectedIdentifier;
      break;
    case Token::Type::Keyword:
      message = ParserUtils::isFutureReservedWord(std::string(lexer->value(*token)))
                    ? std::string(ErrorMessages::UnexpectedReserved)
                    : ParserUtils::format(ErrorMessages::UnexpectedToken, std::string(lexer->value(*token)));
      break;
    case Token::Type::NumericLiteral:
      message = ErrorMessages::UnexpectedNumber;
      break;
    case Token::Type::StringLiteral:
      message = ErrorMessages::UnexpectedString;
      break;
    case Token::Type::CharLiteral:
      message = ErrorMessages::UnexpectedChar;
      break;
    default:
      message = ParserUtils::format(ErrorMessages::UnexpectedToken, std::string(lexer->value(*token)));
      break;
  }
  return genErrorAt(*token, message);
}

void Parser::throwUnexpected(const Token* token) const { throw genUnexpectedErr(token); }

void Parser::throwUnexpected(const TokenPtr& token) const { throw genUnexpectedErr(token.get()); }

ParseError Parser::genError(const Node* node, const std::string& message) const {
  const SourceLocation& loc = node->getLoc();
  // Made on the first error at a node, so that a parse without one makes no table.
  if (!lineStarts) lineStarts = std::make_unique<LineStarts>(lexer->text);
  return ParseError(message, lineStarts->indexOf(loc.start), loc.start.line, loc.start.column + 1);
}

void Parser::throwError(const Node* node, const std::string& message) const { throw genError(node, message); }

void Parser::raiseNonFatalError(const Node* node, const std::string& message) {
  raiseNonFatalError(genError(node, message));
}

void Parser::raiseNonFatalError(ParseError error) {
  if (!tolerant) {
    throw error;
  }
  tolerantErrors.push_back(std::move(error));
}

bool Parser::shouldConsumeTokenAfterTolerantErr(Token::Type expectedType, const std::string& expected,
                                                const Token* actual) const {
  static const std::unordered_set<std::string> replaceable = {".", ",", "{", "}", "[", "]", "(", ")", "/"};
  return expectedType == Token::Type::Punctuator && actual->type == Token::Type::Punctuator &&
         replaceable.count(expected) != 0 && replaceable.count(std::string(lexer->value(*actual))) != 0;
}

bool Parser::ErrorsGuard::isChanged() const { return parser.tolerantErrors.size() != errorCount; }

void Parser::ErrorsGuard::restore() {
  if (!isChanged()) {
    return;
  }
  if (parser.tolerantErrors.size() > errorCount) {
    parser.tolerantErrors.erase(parser.tolerantErrors.begin() + errorCount, parser.tolerantErrors.end());
  }
  parser.toleratedErrorCount = toleratedCount;
}

bool Parser::isNestingError(const ParseError& error) {
  static const std::string nesting = ParserUtils::format(NestingTooDeep, std::to_string(MAX_NESTING_DEPTH));
  static const std::string chain = ParserUtils::format(ChainTooDeep, std::to_string(MAX_CHAIN_DEPTH));
  const auto endsWith = [&](const std::string& end) {
    return error.text.size() >= end.size() && error.text.compare(error.text.size() - end.size(), end.size(), end) == 0;
  };
  return endsWith(nesting) || endsWith(chain);
}

void Parser::throwNestingTooDeep(unsigned n) const {
  const TokenPtr at = lexer->lookahead(n);
  throwErrorAt(*at, ParserUtils::format(NestingTooDeep, std::to_string(MAX_NESTING_DEPTH)));
}

Parser::NestingGuard Parser::enterChainLevel() {
  if (chainDepth >= MAX_CHAIN_DEPTH) {
    throwErrorAt(*lexer->peek(), ParserUtils::format(ChainTooDeep, std::to_string(MAX_CHAIN_DEPTH)));
  }
  ++chainDepth;
  deepestChain = std::max(deepestChain, chainDepth);
  return NestingGuard(&chainDepth);
}

// ---- Expectations and simple lookahead ----

void Parser::unexpectedPunctuator(std::string_view text) {
  const TokenPtr next = lexer->peek();
  if (tolerant && toleratedErrorCount < 2) {
    ++toleratedErrorCount;
    tolerantErrors.push_back(genUnexpectedErr(next.get()));
    if (shouldConsumeTokenAfterTolerantErr(Token::Type::Punctuator, std::string(text), next.get())) {
      lexer->lex();
    }
    return;
  }
  lexer->lex();
  throwUnexpected(next);
}

void Parser::expectKeywordAfterScan(TokenKind kind) {
  const TokenPtr next = lexer->lex();
  if (kind == TokenKind::None || next->kind != kind) {
    throwUnexpected(next);
  }
}

std::string Parser::expectIdentifier() {
  const TokenPtr next = lexer->lex();
  if (next->type != Token::Type::Identifier) {
    throwUnexpected(next);
  }
  return std::string(lexer->value(*next));
}

void Parser::expectSemicolonAfterScan() {
  // Reported right after the previous token, not at the offending one.
  const Lexer::Pos at = lexer->curPos();
  if (matchSemicolon()) {
    lexer->lex();
    return;
  }
  if (tolerant && toleratedErrorCount < 2) {
    ++toleratedErrorCount;
    tolerantErrors.push_back(lexer->genError(at, ErrorMessages::ExpectedSemicolon));
    return;
  }
  lexer->lex();
  lexer->throwError(at, ErrorMessages::ExpectedSemicolon);
}

bool Parser::expectSemicolonOrKeepFailure() {
  const Lexer::Pos at = lexer->curPos();
  if (matchSemicolon()) {
    lexer->lex();
    return true;
  }
  if (tolerant && toleratedErrorCount < 2) {
    ++toleratedErrorCount;
    tolerantErrors.push_back(lexer->genError(at, ErrorMessages::ExpectedSemicolon));
    return true;
  }
  lexer->lex();
  quietFailure.emplace(lexer->genError(at, ErrorMessages::ExpectedSemicolon));
  return false;
}

bool Parser::matchKind(TokenKind kind, unsigned n, unsigned* next) const {
  if (kind == TokenKind::None || tokenAt(n).kind != kind) {
    return false;
  }
  if (next != nullptr) {
    *next = n + 1;
  }
  return true;
}

const Token& Parser::scanTokenAt(unsigned n) const {
  // Looking ahead can run into text that is not a token sequence at all, such as
  // the inside of a regular expression that only the parser can recognise
  // (`f(c ? /[\xA0]/ : d)`). The predicates then see a token that matches nothing;
  // the error is raised if and when the parser really scans that text.
  const Token* token = scannedTokenAt(n);
  return token != nullptr ? *token : lexer->unscannableToken();
}

const Token* Parser::scannedTokenPastQueue(unsigned n) const {
  if (lexer->isKnownUnscannable(n)) return nullptr;
  const Lexer::Pos saved = lexer->curPos();
  try {
    return lexer->lookahead(n).get();
  } catch (const ParseError&) {
    // The failed scan moved the lexer, so it is put back where it was.
    lexer->restorePosition(saved);
    return nullptr;
  }
}

bool Parser::matchIdentifier(unsigned n) const { return tokenAt(n).type == Token::Type::Identifier; }

bool Parser::matchEof(unsigned n) const { return tokenAt(n).type == Token::Type::EndOfFile; }

bool Parser::matchAnyPunctuator(unsigned n) const { return tokenAt(n).type == Token::Type::Punctuator; }

bool Parser::matchAnyLiteral(unsigned n) const { return isLiteral(tokenAt(n).type); }

bool Parser::matchWordLikeToken(unsigned n) const { return isIdentifierName(&tokenAt(n)); }

bool Parser::matchGenericVarianceKeyword(unsigned n) const {
  return matchKeyword("descend", n) || matchKeyword("ascend", n);
}

bool Parser::matchAssign(unsigned n) const { return isAssignmentKind(tokenAt(n).kind); }

bool Parser::matchSemicolon() const { return isPunctuator(0, ";"); }

bool Parser::matchAsi() const {
  const TokenPtr next = lexer->peek();
  if (next->type == Token::Type::EndOfFile) {
    return true;
  }
  if (next->is(TokenKind::Semicolon) || next->is(TokenKind::RightBrace)) {
    return true;
  }
  return lexer->isTokenOnNextLine(next.get());
}

bool Parser::isLeftHandSide(const Statement* statement) {
  if (statement == nullptr || !isa<ExpressionStatement>(statement)) {
    return false;
  }
  return isLeftHandSide(static_cast<const ExpressionStatement*>(statement)->expression.get());
}

bool Parser::isLeftHandSide(const Expression* expression) {
  return expression != nullptr && (isa<Identifier>(expression) || isa<MemberExpression>(expression));
}

// ---- Statement lists, blocks and dispatch ----

// Statements up to the end of the text, or also up to a "}" for a block's list.
std::vector<std::unique_ptr<Statement>> Parser::parseStatementsUntil(bool atClosingBrace) {
  // The lists being read share one stack, each list its top part, so that a list is
  // one block of its exact size rather than a vector grown statement by statement. The
  // stack owns the statements it holds until the list takes them.
  const size_t base = statementStack.size();
  struct Trim {
    std::vector<Statement*>& stack;
    size_t base;
    // The program's body, whose statements the builder may be walking (see
    // TopLevelHandoff): it stops before they go.
    TopLevelHandoff* handoff;
    ~Trim() {  // drops the statements of a list that failed
      if (handoff != nullptr && stack.size() > base) handoff->abandon();
      for (size_t i = base; i < stack.size(); ++i) {
        delete stack[i];
      }
      stack.resize(base);
    }
  } trim{statementStack, base, atClosingBrace ? nullptr : topLevelHandoff};
  // The end of the text reads as the end-of-file token.
  for (;;) {
    const Token& next = tokenAt(0);
    if (next.type == Token::Type::EndOfFile || (atClosingBrace && next.kind == TokenKind::RightBrace)) {
      break;
    }
    if (!atClosingBrace) {
      // A statement of the program's body is never read again: the tokens before it go.
      lexer->releaseBehind();
    }
    std::unique_ptr<Statement> statement = parseStatement();
    if (!statement) {
      break;
    }
    statementStack.push_back(statement.get());
    statement.release();
    if (trim.handoff != nullptr) trim.handoff->put(statementStack.back());
  }
  // Only the allocation may fail, before the list takes any statement.
  std::vector<std::unique_ptr<Statement>> list(statementStack.begin() + base, statementStack.end());
  statementStack.resize(base);
  return list;
}

std::vector<std::unique_ptr<Statement>> Parser::parseStatementList() { return parseStatementsUntil(true); }

std::unique_ptr<Statement> Parser::parseSourceElement() {
  if (matchEof(0)) {
    return nullptr;
  }
  return parseStatement();
}

std::unique_ptr<BlockStatement> Parser::parseBlock() {
  WrapTrackingFunction tracker(*this);
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("block");
  }
  ScopeManager::Guard scope = scopeManager.pushScope(ScopeManager::Type::OTHER);
  expectPunctuator("{");
  std::vector<std::unique_ptr<Statement>> body = parseStatementList();
  expectPunctuator("}");
  return tracker.close(delegate.createBlockStatement(std::move(body)));
}

void Parser::throwSuchStatementIsNotAllowedHere(const std::string& name) {
  const TokenPtr first = lexer->lex();
  throwErrorAt(*first, ParserUtils::format(ErrorMessages::SuchStatementIsNotAllowedHere,
                                           name.empty() ? std::string(lexer->value(*first)) : name));
}

std::vector<std::unique_ptr<Statement>> Parser::parseSourceElements() { return parseStatementsUntil(false); }

void Parser::skipToNextAsi() {
  while (!matchAsi()) {
    lexer->lex();
  }
  if (matchSemicolon()) {
    lexer->lex();
  }
}

std::unique_ptr<Statement> Parser::parseDocComment() {
  WrapTrackingFunction tracker(*this);
  const TokenPtr comment = lexer->lex();
  if (comment->type != Token::Type::DocCommentLiteral) {
    throwUnexpected(comment);
  }
  return tracker.close(delegate.createDocComment(std::string(lexer->rawValue(*comment))));
}

std::unique_ptr<Statement> Parser::parseEmptyStatement() {
  WrapTrackingFunction tracker(*this);
  expectPunctuator(";");
  return tracker.close(delegate.createEmptyStatement());
}

// ---- Position tracking ----

void Parser::visitBinary(Node* node) {
  const auto [left, right] = operandsOf(node);
  if (left == nullptr) {
    return;
  }
  auto* expression = static_cast<Expression*>(node);
  if (!lacksSpan(left) && !lacksSpan(right)) {
    spanFromOperands(expression, left, right);
    return;
  }
  visit(expression, left, right);
}

void Parser::visit(Expression* node, Expression* left, Expression* right) {
  // Children before parents, left before right; iterative, since an operator chain
  // is as long as the input. Operands built by the expression parser already have
  // their spans, so the walk goes deep only for trees assembled elsewhere.
  struct Entry {
    Expression* node;
    Expression* left;
    Expression* right;
    bool operandsDone;
  };
  std::vector<Entry> pending{{node, left, right, false}};
  while (!pending.empty()) {
    Entry& top = pending.back();
    if (!top.operandsDone) {
      top.operandsDone = true;
      const Entry current = top;
      for (Expression* operand : {current.right, current.left}) {
        if (lacksSpan(operand)) {
          const auto [l, r] = operandsOf(operand);
          pending.push_back({operand, l, r, false});
        }
      }
      continue;
    }
    const Entry done = pending.back();
    pending.pop_back();
    spanFromOperands(done.node, done.left, done.right);
  }
}

void Parser::spanFromOperands(Expression* node, const Expression* left, const Expression* right) const {
  if (!node->loc) {
    node->loc = NodeLocation(startOf(left), endOf(right), sourceFile);
  }
}

}  // namespace zorv::parser
