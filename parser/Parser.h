#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/EnumBitSet.h"
#include "common/Guard.h"
#include "parser/ParseError.h"
#include "parser/ScopeManager.h"
#include "parser/ast/SyntaxTreeDelegate.h"
#include "parser/lexer/Lexer.h"
#include "parser/lexer/LineStarts.h"

namespace zorv::parser {

// Options of one parse; bit n is the enumerator of value n.
enum class ParserOpt : uint32_t {
  DOC_COMMENTS = 0,     // doc comments become DocComment statements
  STD_LIB = 1,          // every location gets the standard-library flag
  NO_SYMBOL_TABLE = 2,  // parse returns the tree without its symbol table
  TOLERANT = 3,         // a failing statement is recorded and becomes a WrongStatement
};
using ParserOptions = common::EnumBitSet<ParserOpt>;

// Parses one source file. Throws ParseError on the first syntax error (outside
// tolerant mode) and for text that is not UTF-8. The path may be a null pointer.
std::unique_ptr<Program> parse(const std::string& text, const std::string& path, ParserOptions options);
std::unique_ptr<Program> parse(const std::string& text, std::shared_ptr<std::string> path, ParserOptions options);
// Parses a file already in the file table, whose entry gives the path and the
// standard-library flag (the STD_LIB option is not read).
std::unique_ptr<Program> parse(const std::string& text, SourceFileId file, ParserOptions options);
// Runs `first` on the calling thread and `second` at the same time on another thread
// with a large stack, or else on the calling thread after `first`; returns when both
// have ended. Neither job throws.
using RunAlongside = std::function<void(const std::function<void()>& first, const std::function<void()>& second)>;
// As parse above, with the symbol table built while the text is read: each statement
// of the program's body goes to the builder, which runs as `second` of runAlongside, as
// soon as it is read. The tree, its table and what is thrown are those of parse.
std::unique_ptr<Program> parse(const std::string& text, SourceFileId file, ParserOptions options,
                               const RunAlongside& runAlongside);
// Builds the symbol table of a tree that did not come from parse.
void buildSymbolTable(const std::unique_ptr<Program>& program);

// The statements of a program's body on their way from the parser to the symbol-table
// builder on another thread (see parse with RunAlongside).
class TopLevelHandoff;

// Binary and logical expressions: the nodes whose span is that of their operands.
inline bool isOperatorNode(const Node* node) { return isa<BinaryExpression>(node) || isa<LogicalExpression>(node); }

// The recursive-descent parser of one file. Parsing operations are members named by
// prefix: parse* consume tokens and build a node, match* look ahead without consuming,
// expect* consume a required token or fail, gen*/throw* build or throw errors.
// The operations live in several source files: Parser.cpp (entry, errors, expectations,
// statement lists, position tracking), ParserGlr.cpp (fork readings),
// ParserLookahead.cpp (lookahead predicates), ParserTypes.cpp (type annotations),
// ParserStatements.cpp, ParserDeclarations.cpp, ParserClasses.cpp (statements and
// declarations, the dispatcher included).
class Parser {
 public:
  // How a lookahead predicate sees an identifier token.
  enum class UserIdKind : uint32_t {
    NOT_IDENTIFIER = 0,
    UNKNOWN = 1,   // not a declared type, no decision recorded
    TYPE = 2,      // a declared type, or the decision to read it as a type
    NOT_TYPE = 3,  // the decision to read it as a value
  };

  // Where a type annotation stands; decides where var, external and function may stand.
  enum class TypeAnnotationCase : uint32_t {
    VARIABLE = 0,
    FUNCTION_RETURN = 1,
    PARAMETER = 2,
    GENERIC = 3,
    INHERITANCE = 4,
    CONVERSION_RULE_PARAMETER = 5,
    CAST = 7,
  };

  enum class VarMatchKind : uint32_t {
    STATEMENT = 0,   // the name must be followed by "=", ";" or a "," list
    FOR_HEADER = 1,  // type and name suffice; strict type matching
  };

  enum class ParseFuncType : uint32_t {
    DECLARATION = 0,  // body, or ";" where abstract functions are allowed
    WITH_BODY = 1,
    INTERFACE_METHOD = 2,  // ";" and no body
  };

  // Fork decisions of one statement, keyed by the source position of the ambiguity
  // (the digits of the path counter). A name means the same thing throughout one
  // statement: the candidate types of possible casts "(T)+x" are also indexed by their
  // text, so that every cast of one text takes the decision of its first.
  struct DecisionMap : std::map<Scanner::CodePos, UserIdKind> {
    std::unordered_map<std::string, Scanner::CodePos> castTypes;
  };
  // The decision maps of the statements being read, innermost last. A map popped is
  // kept, emptied, for the next statement, so that reading a statement allocates no map.
  class DecisionStack {
   public:
    DecisionMap& emplace_back() {
      if (count == maps.size()) [[unlikely]] {
        addMap();
      }
      return *maps[count++];
    }
    void pop_back() {
      DecisionMap& map = *maps[--count];
      if (!map.empty()) map.clear();
      if (!map.castTypes.empty()) map.castTypes.clear();
    }
    void clear() {
      while (count != 0) pop_back();
    }
    DecisionMap& operator[](size_t i) { return *maps[i]; }
    const DecisionMap& operator[](size_t i) const { return *maps[i]; }
    DecisionMap& front() { return *maps.front(); }
    DecisionMap& back() { return *maps[count - 1]; }
    const DecisionMap& back() const { return *maps[count - 1]; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }

   private:
    [[gnu::noinline]] void addMap() { maps.push_back(std::make_unique<DecisionMap>()); }
    std::vector<std::unique_ptr<DecisionMap>> maps;  // the first `count` in use
    size_t count = 0;
  };
  using TokenPtr = Lexer::TokenPtr;

  static constexpr uint32_t NO_TOKEN = 0xFFFFFFFFu;
  // Nesting of statements, types and lookahead recursion beyond this is refused with
  // a parse error, so that no input can exhaust the stack.
  static constexpr unsigned MAX_NESTING_DEPTH = 500;
  // Operators of one binary loop and the calls, members and generic instantiations
  // after one operand are read without recursion, but each is one level of the tree,
  // which later phases walk recursively: their levels are counted apart, against this
  // far larger limit, on the path from the tree's root to the node being read. The
  // phases after reading run on a stack sized for it (common/LargeStack.h).
  static constexpr unsigned MAX_CHAIN_DEPTH = 200000;
  // Chains no deeper than this leave trees that any thread's stack can walk.
  static constexpr unsigned CHAIN_DEPTH_ON_ANY_STACK = 1000;
  // A statement whose readings meet more decision positions than this stops exploring
  // after the reading that met them, as the bounds below also stop it: the readings
  // found so far are kept, and one more reads every decision as a value (the first
  // read every one as a type). With no reading parsed, the error of the last is reported.
  static constexpr size_t MAX_GLR_DECISIONS = 16;
  // All fork readings run for one top-level statement, nested statements included;
  // once spent, every running fork procedure stops exploring after its current reading.
  static constexpr uint32_t MAX_GLR_READINGS = 1u << 16;
  // Readings of forks parse text again. Over a file, the operands and statements read
  // may number at most this plus GLR_WORK_PER_UNIT per code unit read so far (a file
  // without forks reads fewer than one per code unit); past that no fork explores
  // further (see parseWithGlrNodes and parseGlrCastAndPostfixExpression), so that
  // nested or many distinct ambiguous names cost time and tree linear in the input.
  static constexpr uint64_t GLR_WORK_BASE = 1u << 15;
  static constexpr uint64_t GLR_WORK_PER_UNIT = 2;
  static const char* const NestingTooDeep;
  static const char* const ChainTooDeep;
  // The error of one of the two limits above. Deep input is refused whichever reading
  // of a fork meets a limit: the other readings would only repeat the work, and the
  // error of one that fails otherwise would hide the limit.
  static bool isNestingError(const ParseError& error);

  // Gives the node built by a parse operation the span from its first token to the
  // end of the last consumed token, with the file's path and standard-library flag.
  class WrapTrackingFunction {
   public:
    explicit WrapTrackingFunction(Parser& parser) : parser(parser), marker(*parser.lexer) { resetStartPosition(); }
    // Starts where sameStart started, when it is given: the caller opened it and has read
    // nothing since, so that the skip to the next token would find the lexer there.
    WrapTrackingFunction(Parser& parser, const WrapTrackingFunction* sameStart)
        : parser(parser), marker(*parser.lexer) {
      if (sameStart == nullptr) {
        resetStartPosition();
        return;
      }
      marker.startIndex = sameStart->marker.startIndex;
      marker.startPosition = sameStart->marker.startPosition;
      marker.endPosition = marker.startPosition;
    }
    // Starts the span where the lexer stood in the given state, at a token; the lexer
    // is not moved.
    WrapTrackingFunction(Parser& parser, const Lexer::State& start) : parser(parser), marker(*parser.lexer) {
      marker.startIndex = start.pos.index;
      marker.startPosition = {start.lineNumber, start.pos.index - start.lineStart};
      marker.endPosition = marker.startPosition;
    }
    // Starts the span where a tracker opened before the given token, which lies on one
    // line and has been read since, would start it.
    WrapTrackingFunction(Parser& parser, const Token& first) : parser(parser), marker(*parser.lexer) {
      marker.startIndex = first.startIndex;
      marker.startPosition = {first.lineNumber, first.startIndex - first.lineStart};
      marker.endPosition = marker.startPosition;
    }
    WrapTrackingFunction(const WrapTrackingFunction&) = delete;
    WrapTrackingFunction& operator=(const WrapTrackingFunction&) = delete;

    // Skips white space and comments and restarts the span at the next token.
    void resetStartPosition() {
      parser.lexer->skipToNextToken();
      marker.open();
    }
    // Stamps a node that has no location yet; a located node keeps its own.
    template <class T>
    std::unique_ptr<T> close(std::unique_ptr<T> node) {
      closeNode(node.get());
      return node;
    }
    void closeNode(Node* node) {
      if (!node->loc) {
        if (marker.endIndex == Lexer::Marker::NO_INDEX) {
          marker.end();
        }
        node->loc = NodeLocation(marker.startPosition, marker.endPosition, parser.sourceFile);
      }
      if (isOperatorNode(node)) {
        parser.visitBinary(node);
      }
    }
    // Lets the next close record a new end while keeping the start.
    void clearEnd() { marker.endIndex = Lexer::Marker::NO_INDEX; }

    Parser& parser;
    Lexer::Marker marker;
  };

  // Gives a node just made the span of one token that lies on one line: the span that
  // a tracker opened before the token and closed right after it gives.
  void locateAtToken(Node* node, const Token& token) const {
    node->loc = NodeLocation({token.lineNumber, token.startIndex - token.lineStart},
                             {token.lineNumber, token.endIndex - token.lineStart}, sourceFile);
  }

  // The tolerant-error state at its creation, to undo the errors of a rejected reading.
  class ErrorsGuard {
   public:
    explicit ErrorsGuard(Parser& parser)
        : parser(parser),
          errorCount(static_cast<uint32_t>(parser.tolerantErrors.size())),
          toleratedCount(parser.toleratedErrorCount) {}
    bool isChanged() const;
    // Drops the errors recorded since, and the waivers they used.
    void restore();

    Parser& parser;
    uint32_t errorCount;
    uint32_t toleratedCount;
  };

  // Pairs every enterNesting and enterChainLevel with its exit.
  class NestingGuard {
   public:
    explicit NestingGuard(unsigned* depth) : depth(depth) {}
    NestingGuard(NestingGuard&& other) noexcept : depth(std::exchange(other.depth, nullptr)) {}
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    NestingGuard& operator=(NestingGuard&&) = delete;
    ~NestingGuard() {
      if (depth != nullptr) --*depth;
    }
    // Leaves the level to the caller, which counts it (see NestingLevels).
    void release() { depth = nullptr; }

   private:
    unsigned* depth;
  };

  // Levels entered one at a time by a loop and left together when it ends.
  class NestingLevels {
   public:
    explicit NestingLevels(Parser& parser) : parser(parser) {}
    NestingLevels(const NestingLevels&) = delete;
    NestingLevels& operator=(const NestingLevels&) = delete;
    ~NestingLevels() {
      parser.nestingDepth -= nesting;
      parser.chainDepth -= chain;
    }
    void enterNesting() {
      parser.enterNesting().release();
      ++nesting;
    }
    // Parser::enterChainLevel inline: the call is made only at the limit, to fail there.
    void enterChainLevel() {
      if (parser.chainDepth >= MAX_CHAIN_DEPTH) [[unlikely]] {
        parser.enterChainLevel().release();
      }
      ++parser.chainDepth;
      parser.deepestChain = std::max(parser.deepestChain, parser.chainDepth);
      ++chain;
    }
    unsigned chainLevels() const { return chain; }

   private:
    Parser& parser;
    unsigned nesting = 0;
    unsigned chain = 0;
  };

  struct VarianceWord {
    VarianceKind kind = VarianceKind::NONE;
    TokenPtr token;  // null for NONE
  };

  struct GenericArguments {
    std::vector<std::unique_ptr<Type>> types;
    std::vector<VarianceKind> variances;
  };

  Parser(const std::string& path, ParserOptions options);
  Parser(std::shared_ptr<std::string> path, ParserOptions options);
  // The file's entry gives the path and the standard-library flag.
  Parser(SourceFileId file, ParserOptions options);
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  ~Parser();

  // ---- Entry ----
  // The lexer reads the text where it is: it must outlive the parser's use of it.
  std::unique_ptr<Program> parse(const std::string& text);
  // A new lexer over the text and a fresh context stack; the first steps of parse.
  void setSource(const std::string& text);
  std::unique_ptr<Program> parseProgram();
  [[nodiscard]] common::VarGuard<bool> strictTypeMatch(bool strict);
  [[nodiscard]] common::VarGuard<bool> parsingConversionRuleFrom(bool parsing);

  // ---- Errors and tolerant mode ----
  ParseError genUnexpectedErr(const Token* token) const;
  [[noreturn]] void throwUnexpected(const Token* token) const;
  [[noreturn]] void throwUnexpected(const TokenPtr& token) const;
  // At the start of a node, which must carry a location.
  ParseError genError(const Node* node, const std::string& message) const;
  [[noreturn]] void throwError(const Node* node, const std::string& message) const;
  // At the start of a token, its column counted from the start of the token's line.
  ParseError genErrorAt(const Token& token, const std::string& message) const;
  [[noreturn]] void throwErrorAt(const Token& token, const std::string& message) const;
  // Recorded in tolerant mode, thrown otherwise.
  void raiseNonFatalError(const Node* node, const std::string& message);
  void raiseNonFatalError(ParseError error);
  bool shouldConsumeTokenAfterTolerantErr(Token::Type expectedType, const std::string& expected,
                                          const Token* actual) const;
  ErrorsGuard saveTolerantErrState() { return ErrorsGuard(*this); }
  // One statement; in tolerant mode a failing one becomes a WrongStatement.
  std::unique_ptr<Statement> parseStatement();
  // Counts one level of nesting; fails at token n when the limit is reached.
  [[nodiscard]] NestingGuard enterNesting(unsigned n = 0) {
    if (nestingDepth >= MAX_NESTING_DEPTH) [[unlikely]] {
      throwNestingTooDeep(n);
    }
    ++nestingDepth;
    lookaheadTrace.deepest = std::max(lookaheadTrace.deepest, nestingDepth);
    return NestingGuard(&nestingDepth);
  }
  [[noreturn]] void throwNestingTooDeep(unsigned n) const;
  // Counts one operator, call, member or generic instantiation of a chain read in a
  // loop; fails at the next token when MAX_CHAIN_DEPTH is reached.
  [[nodiscard]] NestingGuard enterChainLevel();

  // ---- Expectations and simple lookahead ----
  void expectPunctuator(Punct punct) { expectPunctuatorKind(punct.kind, punct.text); }
  void expectKeyword(Kw keyword) { expectKeywordKind(keyword.kind); }
  // Forms for text known only at run time; a text that names no punctuator or keyword
  // matches nothing.
  // clang-format off
  template <class S>
    requires std::same_as<S, std::string>
  void expectPunctuator(const S& text) {
    // clang-format on
    expectPunctuatorKind(punctuatorKind(text), text);
  }
  // clang-format off
  template <class S>
    requires std::same_as<S, std::string>
  void expectKeyword(const S& text) {
    // clang-format on
    expectKeywordKind(keywordKind(text));
  }
  // clang-format off
  template <class S>
    requires std::same_as<S, std::string>
  bool match(const S& text, unsigned n, unsigned* next = nullptr) const {
    // clang-format on
    const TokenKind kind = punctuatorKind(text);
    return kind != TokenKind::None && matchKind(kind, n, next);
  }
  std::string expectIdentifier();
  // The common case, a ";" already scanned next, is taken inline; the rest (scanning,
  // the error) is expectSemicolonAfterScan's.
  void expectSemicolon() {
    if (lexer->queuedCount() != 0 && lexer->queuedTokens()[0]->kind == TokenKind::Semicolon) {
      lexer->lex();
      return;
    }
    expectSemicolonAfterScan();
  }
  void expectSemicolonAfterScan();
  // expectSemicolon for an expression statement, which may be a fork's reading armed to
  // fail without throwing: there the error is kept in quietFailure and false returned.
  bool expectStatementSemicolon(uint32_t startIndex) {
    if (quietFailureLevel == 0 || quietFailureLevel != glrDecisions.size() || quietFailureStart != startIndex)
        [[likely]] {
      expectSemicolon();
      return true;
    }
    return expectSemicolonOrKeepFailure();
  }
  bool expectSemicolonOrKeepFailure();
  // Punctuators and keywords are compared by kind: the literal text turns into the kind
  // at compile time.
  bool match(Punct punct, unsigned n) const { return isPunctuator(n, punct); }
  bool match(Punct punct, unsigned n, unsigned* next) const { return matchKind(punct.kind, n, next); }
  bool matchKeyword(Kw keyword, unsigned n) const { return tokenAt(n).kind == keyword.kind; }
  bool matchIdentifier(unsigned n) const;
  bool matchEof(unsigned n) const;
  bool matchAnyPunctuator(unsigned n) const;
  bool matchAnyLiteral(unsigned n) const;
  bool matchWordLikeToken(unsigned n) const;
  bool matchGenericVarianceKeyword(unsigned n) const;
  bool matchAssign(unsigned n) const;
  bool matchModifier(unsigned n) const { return isModifierKind(tokenAt(n).kind); }
  bool matchSemicolon() const;
  bool matchAsi() const;
  static bool isLeftHandSide(const Statement* statement);
  static bool isLeftHandSide(const Expression* expression);

  // ---- Statement lists, blocks and dispatch ----
  std::vector<std::unique_ptr<Statement>> parseStatementList();
  std::vector<std::unique_ptr<Statement>> parseStatementsUntil(bool atClosingBrace);
  std::unique_ptr<Statement> parseSourceElement();
  std::unique_ptr<BlockStatement> parseBlock();
  [[noreturn]] void throwSuchStatementIsNotAllowedHere(const std::string& name);
  std::vector<std::unique_ptr<Statement>> parseSourceElements();
  std::unique_ptr<Statement> _parseStatementWithGlr();
  std::unique_ptr<Statement> readStatementOnceOrFork();
  std::unique_ptr<Statement> _parseStatement();
  // _parseStatement past the forms that open with a doc comment, "(", "{" or ";".
  std::unique_ptr<Statement> parseStatementForm();
  // parseStatementForm with the doc-comment mode off for the statement.
  std::unique_ptr<Statement> parseStatementFormWithoutDocComments();
  void skipToNextAsi();
  std::unique_ptr<Statement> parseDocComment();
  std::unique_ptr<Statement> parseEmptyStatement();

  // Statements and declarations
  // ParserStatements.cpp: the statement forms and function declarations.
  std::unique_ptr<Statement> parseLabeledStatement();
  std::unique_ptr<Statement> parseExpressionStatement();
  std::unique_ptr<Statement> parseIfStatement();
  std::unique_ptr<Statement> parseWhileStatement();
  std::unique_ptr<Statement> parseDoWhileStatement();
  std::unique_ptr<Statement> parseForStatement();
  std::unique_ptr<VariableDeclaration> parseForVariableDeclaration();
  std::unique_ptr<ForHeaderStatement> parseForHeaderStatement();
  std::unique_ptr<Statement> parseContinueStatement();
  std::unique_ptr<Statement> parseBreakStatement();
  std::unique_ptr<Statement> parseReturnStatement();
  std::unique_ptr<Statement> parseThrowStatement();
  std::unique_ptr<Statement> parseWithStatement();
  std::unique_ptr<Statement> parseDebuggerStatement();
  std::unique_ptr<Statement> parseSwitchStatement();
  std::unique_ptr<SwitchCase> parseSwitchCase();
  std::unique_ptr<Statement> parseTryStatement();
  std::unique_ptr<CatchClause> parseCatchClause();
  std::unique_ptr<FunctionDeclaration> parseFunctionDeclaration(ParseFuncType kind);
  // ParserDeclarations.cpp: variables, externals, imports and exports, generic
  // parameters, modules, enumerations and conversion rules.
  std::unique_ptr<VariableStatement> parseVariableStatement();
  // The type and the declarators of a statement or a for head, closed by the tracker
  // opened at its start.
  std::unique_ptr<VariableDeclaration> parseVariableDeclarationFrom(WrapTrackingFunction& tracker);
  std::unique_ptr<VariableDeclarator> parseVariableDeclaration();
  std::unique_ptr<ExternalStatement> parseExternalStatement();
  std::unique_ptr<ExternalDeclarator> parseExternalDeclarator();
  std::unique_ptr<ImportStatement> parseImportStatement();
  std::unique_ptr<ExportStatement> parseExportStatement();
  std::unique_ptr<GenericParameter> parseGenericParameter();
  // Null when the next token is not "<".
  std::unique_ptr<GenericParameterList> parseGenericParams();
  // Merges each "where" clause into the parameter of its name in *params; a clause for
  // another name goes to *external (created on demand), or is an error without it.
  void parseWhereSyntaxParamConstraints(std::unique_ptr<GenericParameterList>* params,
                                        std::unique_ptr<GenericParameterList>* external);
  std::unique_ptr<ModuleDeclaration> parseModuleDeclaration();
  std::unique_ptr<EnumDeclaration> parseEnumDeclaration();
  std::unique_ptr<Enumerator> parseEnumerator();
  std::unique_ptr<ConversionRule> parseConversionRule();
  // ParserClasses.cpp: classes, interfaces and constructors.
  std::vector<std::unique_ptr<Type>> parseInherits();
  std::unique_ptr<ClassDeclaration> parseClassDeclaration();
  std::unique_ptr<InterfaceDeclaration> parseInterfaceDeclaration();
  std::unique_ptr<ConstructorDeclaration> parseConstructorDeclaration();

  // ---- Fork decisions and readings ----
  UserIdKind getIdentifierTokenKind(const Token* token, unsigned n, const std::string& prefix) const;
  // The same, with the token whose position keys the fork decision on the name, or null
  // where no decision is asked.
  UserIdKind identifierKind(const Token* token, const Token* decisionAt, const std::string& prefix) const;
  bool isValidGlrTypeDecisionToken(unsigned n) const;
  bool isLastGlrPath() const;
  void nextGlrPath();
  // Turns every decision of the newest statement to a value reading.
  void setGlrPathOfValues();
  // Records the decision at a position not decided yet: the current default kind.
  UserIdKind recordGlrDecision(Scanner::CodePos at);
  bool withinGlrBudget() const { return glrWork <= GLR_WORK_BASE + GLR_WORK_PER_UNIT * furthestIndex; }
  // One operand or statement read, and the furthest place read.
  void countGlrWork() {
    ++glrWork;
    furthestIndex = std::max(furthestIndex, lexer->index());
  }
  // The decision on a candidate cast type by its text in the newest statement: a
  // reading in progress of a fork on that text, else the statement's decision on it.
  UserIdKind castTypeDecision(const std::string& text) const;
  static bool isIdentifierName(const Token* token);
  // Reads one T once per decision path; several kept readings become a fork node
  // (GlrForkStatement for Statement, GlrForkExpression for Expression).
  template <class T, class F>
  std::unique_ptr<T> parseWithGlr(const F& readOne) {
    const GlrReader reader{[](const void* f) -> std::unique_ptr<Node> { return (*static_cast<const F*>(f))(); },
                           &readOne};
    std::unique_ptr<Node> result = parseWithGlrNodes(reader, std::is_same_v<T, Statement>);
    return std::unique_ptr<T>(static_cast<T*>(result.release()));
  }
  // One reading of parseWithGlr: the caller's callable and the function that calls it.
  struct GlrReader {
    std::unique_ptr<Node> (*read)(const void* readOne);
    const void* readOne;
    std::unique_ptr<Node> operator()() const { return read(readOne); }
  };
  std::unique_ptr<Node> parseWithGlrNodes(const GlrReader& readOne, bool statementFork);
  // The readings after the first, which met a decision: `reading` is the first one,
  // or `failure` its error.
  std::unique_ptr<Node> readOtherPaths(const GlrReader& readOne, bool statementFork, const Lexer::State& start,
                                       ErrorsGuard& errors, bool explore, std::unique_ptr<Node> reading,
                                       std::exception_ptr failure);

  // ---- Lookahead predicates ----
  bool matchAndSkipPunctuator(Punct punct);
  unsigned matchArrayPostfix(unsigned n, unsigned* cursor) const;
  unsigned matchNullable(unsigned n, unsigned* cursor) const;
  bool matchVariadicPrefix(unsigned n, unsigned* cursor) const;
  unsigned matchBaseType(unsigned n, unsigned* cursor, const std::string& prefix);
  // matchType and matchParameters remember their outcomes (see RememberedMatch below).
  unsigned matchType(bool functionHead, unsigned n, GuardedTokenNum* cursor, const std::string& prefix);
  unsigned matchGenericArguments(unsigned n, GuardedTokenNum* cursor);
  template <class Element>
  unsigned matchAngleList(unsigned n, GuardedTokenNum* cursor, Element&& element);
  unsigned matchGenericParameter(unsigned n, GuardedTokenNum* cursor);
  unsigned matchGenericParameters(unsigned n, GuardedTokenNum* cursor);
  unsigned matchParameters(unsigned n, GuardedTokenNum* cursor, bool* anyNamed);
  bool matchFunctionParameters(unsigned n);
  // Where token n starts a name, a qualified name or a primitive type word that a
  // type matched from there surely ends with, the token after it, its number in *at;
  // null where only a match can tell.
  const Token* tokenAfterBareName(unsigned n, unsigned* at) const;
  unsigned matchTypeAnnotation(Kw word, unsigned n, GuardedTokenNum* cursor);
  unsigned matchVariableType(unsigned n, GuardedTokenNum* cursor);
  bool matchVariableDeclaration(unsigned n, VarMatchKind kind);
  // The same answered by the type match alone, with none of the shortcuts above it.
  bool matchVariableDeclarationByType(unsigned n, VarMatchKind kind);
  // After a type and the name at token n: whether the rest makes a declaration.
  bool namesFollowType(unsigned n, VarMatchKind kind) const;
  bool matchConstructorDeclaration(unsigned n);
  bool matchFunctionDeclaration(unsigned n);
  // Answers the statement dispatcher asks before the matches, from the next tokens:
  // true where matchFunctionDeclaration(0) surely answers no (a primitive, external or
  // function word, a name and a token that opens no parameters), where
  // matchVariableDeclaration(0, STATEMENT) surely answers no (a name and "+="), and
  // where both do (a name before a token that is no name and continues no type, or
  // before "[" and a literal).
  // Either match, so answered, would record nothing and raise no error.
  bool typeWordBeforeVariable() const;
  bool nameBeforePlusAssign() const;
  bool nameBeforeNoDeclaration() const;
  bool matchFunctionExpression(unsigned n);
  // The two matches where their shortcuts leave the answer open, apart so that the
  // shortcuts' callers keep no frame of the full match.
  [[gnu::noinline]] bool matchFunctionDeclarationByType(unsigned n);
  [[gnu::noinline]] bool matchFunctionExpressionByType(unsigned n);
  // The answers of matchFunctionDeclaration and matchFunctionExpression from token n
  // for common shapes of text, told without a type match: what the match answers, with
  // the existent mark it records, where it could raise no error. UNSURE elsewhere.
  // The expression's also answers the bare-name test that its match starts with.
  enum class Shortcut : uint8_t { NO, YES, UNSURE };
  Shortcut functionDeclarationShortcut(unsigned n);
  Shortcut functionExpressionShortcut(unsigned n);
  // functionExpressionShortcut for a call whose first argument is a name followed at
  // token n by no ")".
  template <class Reader>
  Shortcut operatorAfterArgumentShortcut(Reader& read, unsigned n);
  // The same where the operator is a "+".
  template <class Reader>
  Shortcut plusAfterArgumentShortcut(Reader& read, unsigned n);
  // functionExpressionShortcut for a call whose first argument opens with a primitive
  // word followed at token n by a list.
  template <class Reader>
  Shortcut functionArgumentShortcut(Reader& read, unsigned n);
  // functionExpressionShortcut for a name's plain type arguments closed at token n.
  template <class Reader>
  Shortcut typeArgumentsBeforeCallShortcut(Reader& read, unsigned n);
  // matchVariableDeclaration's answer for a name with plain type arguments before a
  // name, recording the fork decision that the match would record.
  Shortcut genericVariableDeclarationShortcut(unsigned n, VarMatchKind kind);
  // functionDeclarationShortcut for a name followed at token n by "<".
  Shortcut genericVariableShortcut(unsigned n) const;
  // Whether token n opens a list of parameters of a primitive word or a name each,
  // each named, which a parameter match accepts without nesting.
  bool isPlainParameterList(unsigned n) const;
  // The ")" that closes such a list opened at token n; NO_TOKEN where there is none.
  unsigned plainParameterListEnd(unsigned n) const;
  // Whether the tokens ahead are a primitive word, a plain parameter list and a "{":
  // a function expression, as typeStartsFunctionExpression would answer with "(" after
  // the type, told without the type match.
  bool primitiveWordStartsFunctionBody();
  // Whether the keyword ahead reads as a type that starts a function expression (a type
  // match, or a base type that is certain), and whether a "(" follows the type.
  bool typeStartsFunctionExpression(bool* parenFollows);
  // The same where a parameter's type may also be a callback's: such a word before a
  // list of such words ("int(T) f", "bool(int, string) test").
  bool isCallbackParameterList(unsigned n) const;
  // Where tokens first..n are a name or a qualified name and token n + 1 a "+" or a
  // "+=" (read as "+" "=" in the generic mode), records the existent mark that a type
  // match records on that "+": where none is recorded yet and no decision reads the
  // name as a value.
  void markPlusAfterName(unsigned first, unsigned n, const Token* plus);
  // The last token of the name or qualified name that starts at token n (n itself when
  // no "." follows), or NO_TOKEN where a "." is followed by no name.
  unsigned nameChainEnd(unsigned n) const;

  // ---- Type annotations ----
  std::unique_ptr<Type> parseTypeAnnotation(TypeAnnotationCase annotationCase);
  // The commonest type, a type word queued right before a name, decided from the queue
  // alone: the word, or null with nothing read; and the type it makes, the word
  // consumed as parseTypeAnnotation consumes it (inline, in parser/TypeWord.h).
  inline const Token* queuedTypeWordBeforeName() const;
  inline std::unique_ptr<Type> readQueuedTypeWord(const Token& word);
  // parseTypeAnnotation past its check for one queued type word before a name.
  std::unique_ptr<Type> parseTypeAnnotationInFull(TypeAnnotationCase annotationCase);
  std::unique_ptr<Type> parseBaseTypeAnnotation(TypeAnnotationCase annotationCase, bool* isVarBase,
                                                bool* isExternalBase, bool* isFunctionBase);
  // The type that a plain primitive word or a name read as a whole base type makes,
  // located at the word.
  std::unique_ptr<Type> typeOfWord(const Token& word, bool primitive);
  // The names of the primitive type words met so far, by kind, each interned once.
  std::array<common::Name, 256> typeWordNames;
  // parseBaseTypeAnnotation after a word that is not a plain primitive type word.
  std::unique_ptr<Type> parseNonPrimitiveBaseType(TypeAnnotationCase annotationCase, const TokenPtr& word,
                                                  WrapTrackingFunction& tracker, bool* isVarBase, bool* isExternalBase,
                                                  bool* isFunctionBase);
  std::string parseModifierAndType(const TokenPtr& modifier);
  void validateTypeModifiedToken(const Token* modifier, const Token* modified) const;
  unsigned parseArrayTypePostfix(bool isExternalBase, bool isFunctionBase);
  void validateArrayType(bool isExternalBase, bool isFunctionBase);
  std::unique_ptr<Type> createEmptyRangeExternalTypeAnnotation();
  std::unique_ptr<Type> parseFunctionStart() { return parseTypeAnnotation(TypeAnnotationCase::FUNCTION_RETURN); }
  std::unique_ptr<Type> parseVariableType() { return parseTypeAnnotation(TypeAnnotationCase::VARIABLE); }
  VarianceWord parseVarianceKind();
  GenericArguments parseGenericArguments();
  std::unique_ptr<CallbackType> parserCallbackType(std::unique_ptr<Type> returnType, WrapTrackingFunction& marker);
  bool parseVariadicPrefixIfExist();
  std::unique_ptr<IdentifierType> parsePropertyAsTypeIdentifier();
  std::unique_ptr<Identifier> parseVariableIdentifier(bool isReference);
  // Consumes the name parseVariableIdentifier reads and gives its token (inline, in
  // parser/TypeWord.h).
  inline const Token& lexVariableName();

  // Expressions
  // The context of a left-hand-side expression.
  enum class LhsExprParseCase : uint32_t {
    GENERAL = 0,     // calls belong to the chain
    NEW_CALLEE = 1,  // after "new": the argument list belongs to the NewExpression
  };
  // The parse* operations given a tracker start where it started (see WrapTrackingFunction).
  std::unique_ptr<Expression> parsePrimaryExpression(bool scopeLookup, const WrapTrackingFunction* start = nullptr);
  // Whether the next token is a name, a literal or "this" that the token after it
  // leaves alone (OPERAND): one that continues no call, member, generic instantiation
  // or postfix operation; WHOLE when that token also ends the expression. Such an
  // operand is read by readLoneOperand without the levels of the expression chain,
  // to the same node. Looks from the current position (at a token); consumes nothing.
  // UNTESTED stands for an answer not asked yet (testLoneOperand never gives it).
  enum class LoneOperand : uint8_t { NONE, OPERAND, WHOLE, UNTESTED };
  LoneOperand testLoneOperand();
  std::unique_ptr<Expression> readLoneOperand();
  // The two, inline in the expression levels.
  LoneOperand loneOperandAhead();
  std::unique_ptr<Expression> readLoneOperandAhead();
  std::unique_ptr<Identifier> parseIdentifier(bool scopeLookup);
  std::unique_ptr<GroupExpression> parseGroupExpression();
  std::unique_ptr<Expression> trackGroupExpression();
  // Shares the caller's tracker, opened at the chain's first token and not closed yet,
  // and leaves its end cleared.
  std::unique_ptr<Expression> parseLeftHandSideExpression(LhsExprParseCase parseCase, WrapTrackingFunction& tracker);
  bool matchGenericInstantiation(LhsExprParseCase parseCase);
  std::unique_ptr<Expression> parseNewExpression();
  std::vector<std::unique_ptr<Expression>> parseArguments();
  std::unique_ptr<Identifier> parseNonComputedProperty();
  std::unique_ptr<Identifier> parseNonComputedMember();
  std::unique_ptr<Identifier> parseNullableNonComputedMember();
  std::unique_ptr<Expression> parseComputedMember();
  std::unique_ptr<Expression> parsePostfixExpression() { return parsePostfixExpression(nullptr); }
  std::unique_ptr<Expression> parsePostfixExpression(const WrapTrackingFunction* start);
  // The same, closing its node with the caller's tracker, which has closed none yet.
  std::unique_ptr<Expression> parsePostfixWith(WrapTrackingFunction& tracker);
  // 0 no cast, 1 maybe, 2 certainly a cast at token n; unaryAmbiguity tells whether
  // a "+" or "-" follows the ")" of a possible cast. For a possible cast, typeText gets
  // the tokens between the parentheses, separated by spaces.
  unsigned matchCast(bool* unaryAmbiguity, unsigned n, std::string* typeText);
  // The same with the type match always run.
  unsigned matchCastByType(bool* unaryAmbiguity, unsigned n, std::string* typeText);
  // Whether the tokens from n are a name or a qualified name before "??" ("(a ?? 0)",
  // "(a.b ?? c)"): the type that matchCast reads there ends at the "??" or fails, so no
  // ")" follows it and no cast starts; told without the type match.
  bool nameChainBeforeCoalescing(unsigned n);
  std::unique_ptr<Expression> parseUnaryExpression(const WrapTrackingFunction* start = nullptr);
  // The same once no lone operand stands at the next token.
  std::unique_ptr<Expression> parseUnaryOperand(const WrapTrackingFunction* start);
  std::unique_ptr<Expression> parserCastExpression();
  std::unique_ptr<Expression> parseGlrCastWithAmbiguityUnaryOp(const std::string& typeText);
  std::unique_ptr<Expression> parseGlrCastAndPostfixExpression(const std::string& typeText);
  // The first reading, else (when it fails or reports errors) the second, read from
  // the same place.
  using ExpressionReader = std::unique_ptr<Expression> (Parser::*)();
  std::unique_ptr<Expression> parseReadingOrElse(ExpressionReader first, ExpressionReader second);
  // 0 when the token is no binary operator.
  static int binaryPrecedence(const Token* token, bool allowIn);
  // Share the tracker of the assignment level, which starts where they do: each clears
  // the end it closed a node with. `lone` is the assignment level's answer of
  // testLoneOperand at the first operand, or UNTESTED.
  std::unique_ptr<Expression> parseBinaryExpression(WrapTrackingFunction& tracker, LoneOperand lone);
  std::unique_ptr<Expression> parseBinaryOperators(WrapTrackingFunction& tracker, std::unique_ptr<Expression> first,
                                                   int precedence, bool allowInHere);
  // The binary or logical expression of an operator that binaryPrecedence ranks.
  std::unique_ptr<Expression> createOperatorNode(TokenKind op, std::unique_ptr<Expression> left,
                                                 std::unique_ptr<Expression> right);
  std::unique_ptr<Expression> parseConditionalExpression(WrapTrackingFunction& tracker, LoneOperand lone);
  std::unique_ptr<Expression> parseAssignmentExpression(const WrapTrackingFunction* start = nullptr);
  std::unique_ptr<Expression> parseExpression();
  std::unique_ptr<ArrayExpression> parseArrayInitialiser();
  std::unique_ptr<ObjectExpression> parseObjectInitialiser();
  std::unique_ptr<Property> parseObjectProperty();
  std::unique_ptr<Expression> parseObjectPropertyKey();
  std::unique_ptr<FunctionExpression> parseFunctionExpression();
  std::unique_ptr<FormalParameter> parseParameter();
  std::vector<std::unique_ptr<Parameter>> parseParams();
  std::unique_ptr<BlockStatement> parseFunctionSourceElements();

  // Modifiers
  // Reads one run of modifier words as a chain of T wrappers, the first word outermost,
  // around the construct that follows (T::NodeType: a statement, a function expression
  // or a parameter). Defined for StatementModifier, ExpressionModifier and ParameterModifier.
  template <class T>
  class ModifierParser {
   public:
    explicit ModifierParser(Parser& parser)
        : parser(parser), lexer(*parser.lexer), scopeManager(parser.scopeManager), delegate(parser.delegate) {}
    std::unique_ptr<T> parse();
    Modifiers decodeModifierToken(const Token* token);
    std::unique_ptr<typename T::NodeType> parseModified();

   private:
    Parser& parser;
    Lexer& lexer;
    ScopeManager& scopeManager;
    SyntaxTreeDelegateToken& delegate;
  };

  // ---- Position tracking ----
  // Gives a binary or logical expression, and every one without a span in the operator
  // tree below it, the span of its operands; other nodes are left as they are. A located
  // operator node is not entered: its own operands were located before it.
  void visitBinary(Node* node);
  void visit(Expression* node, Expression* left, Expression* right);
  // The span of the operands, on a node that lacks its location.
  void spanFromOperands(Expression* node, const Expression* left, const Expression* right) const;

  // ---- State ----
  std::unique_ptr<Lexer> lexer;
  SyntaxTreeDelegateToken delegate;
  ScopeManager scopeManager;
  std::shared_ptr<std::string> sourcePath;
  // The file table entry that the locations of this parse refer to.
  SourceFileId sourceFile;
  bool parseDocComments;
  bool tolerant;
  bool isStrictTypeMatch = false;
  bool isParsingConversionRuleFrom = false;
  uint32_t existentMarkTokenNum = NO_TOKEN;
  DecisionStack glrDecisions;
  std::vector<ParseError> tolerantErrors;
  // The lines of the text, for the index of an error at a node; made on the first one.
  mutable std::unique_ptr<LineStarts> lineStarts;
  uint32_t toleratedErrorCount = 0;
  bool eofErrorRecorded = false;
  unsigned nestingDepth = 0;
  unsigned chainDepth = 0;
  unsigned deepestChain = 0;    // the most chainDepth reached in this source
  uint32_t glrReadingsRun = 0;  // readings of the current top-level statement
  // The kind a decision gets when first met: TYPE while paths are explored (the counter
  // turns it later), NOT_TYPE in the reading that takes every name as a value.
  UserIdKind glrNewDecisionKind = UserIdKind::TYPE;
  // A statement fork reads its later readings with this armed: the expression statement
  // that starts at quietFailureStart at this size of glrDecisions (0: none), the
  // reading itself, fails on a missing ";" by returning no statement with its error
  // kept here, which the fork would otherwise catch, at the cost of an unwinding.
  size_t quietFailureLevel = 0;
  uint32_t quietFailureStart = 0;
  std::optional<ParseError> quietFailure;
  // Readings in progress of forks on a candidate cast type, innermost last; `level` is
  // the size of glrDecisions when the fork began.
  struct CastTypeTie {
    std::string text;
    size_t level;
    UserIdKind kind;
  };
  std::vector<CastTypeTie> castTypeTies;
  uint64_t glrWork = 0;        // operands and statements read in this file, again or not
  uint32_t furthestIndex = 0;  // the furthest code unit read in this file
  // Counts the changes of glrDecisions, which outdate the outcomes of lookahead that
  // asked them; every change made by the parser counts one.
  uint32_t decisionsVersion = 0;
  uint64_t lookaheadMatchesRun = 0;  // type and parameter-list matches run, not replayed
  // The operands, with the depth of the operator tree built over each (0 for a leaf),
  // and the pending operators of the binary expressions being read, innermost last.
  struct BinaryOperand {
    std::unique_ptr<Expression> expression;
    unsigned depth;
  };
  struct BinaryOperator {
    TokenKind kind;
    int precedence;
  };
  std::vector<BinaryOperand> binaryOperands;
  std::vector<BinaryOperator> binaryOperators;
  // The arguments read so far of the argument lists being read (parseArguments).
  std::vector<std::unique_ptr<Expression>> argumentStack;
  // The statements read so far of the statement lists being read, owned here until
  // their list takes them (parseStatementsUntil).
  std::vector<Statement*> statementStack;
  // Where each statement of the program's body goes once read, or null.
  TopLevelHandoff* topLevelHandoff = nullptr;

 private:
  // The last construct a type annotation read, which decides the message of a "." after it.
  enum class TypeConstruct { NONE, GENERIC_ARGUMENTS, MEMBER, NULLABLE, ARRAY, CALLBACK };
  void parseNullablePostfixIfExist(std::unique_ptr<Type>& type, TypeConstruct& last, WrapTrackingFunction& tracker);
  // Where the next token is a name or a primitive type word and, after array
  // postfixes "[]" if any, a name follows (a whole type that reads alike in both
  // modes), the number of that name's token; 0 elsewhere.
  unsigned wordBeforeName() const;
  // The token n places ahead; valid until the lookahead queue is emptied.
  // A token beyond the next one that cannot be scanned reads as a token that matches
  // nothing (see Parser.cpp).
  const Token& tokenAt(unsigned n) const {
    // Queued tokens, and the next one, are read without the guard against failed scans.
    if (n == 0 || n < lexer->queuedCount()) return *lexer->lookahead(n);
    return scanTokenAt(n);
  }
  // tokenAt for a token not queued yet.
  const Token& scanTokenAt(unsigned n) const;
  // The token n places ahead, or null where tokenAt gives the token that matches nothing.
  const Token* scannedTokenAt(unsigned n) const {
    if (n == 0 || n < lexer->queuedCount()) return lexer->tokenAhead(n);
    return scannedTokenPastQueue(n);
  }
  // scannedTokenAt for a token not queued yet.
  const Token* scannedTokenPastQueue(unsigned n) const;
  // Reads tokens ahead as scannedTokenAt does, the queued ones straight from the
  // lexer's lane, which is read afresh after any scan past it.
  class QueuedReader {
   public:
    explicit QueuedReader(const Parser& parser)
        : parser(parser), queued(parser.lexer->queuedCount()), ahead(parser.lexer->queuedTokens()) {}
    const Token* operator()(unsigned n) {
      if (n < queued) return ahead[n];
      const Token* token = parser.scannedTokenAt(n);
      refresh();
      return token;
    }
    std::size_t queuedCount() const { return queued; }
    // Reads the lane afresh, after a scan made other than through this reader.
    void refresh() {
      queued = parser.lexer->queuedCount();
      ahead = parser.lexer->queuedTokens();
    }

   private:
    const Parser& parser;
    std::size_t queued;
    const Token* const* ahead;
  };

  // ---- Remembered lookahead ----
  // Nested type-like text (calls inside calls, generic openers, parameter lists) is
  // matched again and again: by a parameter list and by the name check after it, by the
  // predicate of each level of the parse, by each reading of a fork. A match of a type or
  // of a parameter list from a token depends only on the tokens from there on (in the
  // lexer's modes), on the strict flag, on whether it may still record an existent mark,
  // on the declared names and, for a name before "<" or "+", on the fork decisions. Its
  // outcome is kept under the token's position and those modes, and replayed (answer,
  // cursor, generic mode handed over, mark recorded) while what it read is unchanged.
  struct RememberedMatch {
    static constexpr int32_t NO_MARK = INT32_MIN;
    uint8_t answer = 0;
    bool genericModeOn = false;  // the cursor held the guard that switched generic mode on
    bool anyNamed = false;
    bool usedDecisions = false;
    uint32_t span = 0;         // cursor minus start, in tokens
    int32_t mark = NO_MARK;    // existentMarkTokenNum minus start, when it recorded one
    uint32_t depth = 0;        // nesting levels it entered below its start
    uint32_t base = NO_TOKEN;  // the lexer position it holds for, or NO_TOKEN for any
    uint32_t decisionsVersion = 0;
    uint64_t names = 0;  // scopeManager.namesSignature() when it was matched
  };
  // What a match in progress has relied on; each match starts its own and adds it to
  // the enclosing one's.
  struct LookaheadTrace {
    unsigned deepest = 0;        // the deepest nesting entered
    bool usedDecisions = false;  // asked the fork decisions about a name
    bool baseDependent = false;  // saw what a start elsewhere could see otherwise
  };
  template <class Match>
  unsigned rememberedMatch(uint32_t kind, unsigned n, GuardedTokenNum* cursor, bool* anyNamed, const Match& match);
  unsigned matchTypeAfresh(bool functionHead, unsigned n, GuardedTokenNum* cursor, const std::string& prefix);
  unsigned matchParametersAfresh(unsigned n, GuardedTokenNum* cursor, bool* anyNamed);
  std::unordered_map<uint64_t, RememberedMatch> rememberedMatches;
  mutable LookaheadTrace lookaheadTrace;
  bool isPunctuator(unsigned n, Punct punct) const { return tokenAt(n).kind == punct.kind; }
  // Whether token n has the kind, which is not None; sets *next past it if so.
  bool matchKind(TokenKind kind, unsigned n, unsigned* next) const;
  // The common case, the expected token next, is decided inline; the rest is
  // unexpectedPunctuator's.
  void expectPunctuatorKind(TokenKind kind, std::string_view text) {
    if (kind != TokenKind::None && tokenAt(0).kind == kind) {
      lexer->lex();
      return;
    }
    unexpectedPunctuator(text);
  }
  void unexpectedPunctuator(std::string_view text);
  // The expected keyword already scanned next is consumed inline; the rest (scanning,
  // the error) is expectKeywordAfterScan's.
  void expectKeywordKind(TokenKind kind) {
    if (kind != TokenKind::None && lexer->queuedCount() != 0 && lexer->queuedTokens()[0]->kind == kind) {
      lexer->lex();
      return;
    }
    expectKeywordAfterScan(kind);
  }
  void expectKeywordAfterScan(TokenKind kind);
};

}  // namespace zorv::parser
