#include "parser/GlrReading.h"
#include "parser/Parser.h"
#include "parser/TypeWord.h"
#include "parser/lexer/ParserUtils.h"

namespace zorv::parser {

namespace {

// Fails at a same-line token that cannot end the statement; the missing ";" itself is
// left to expectSemicolon.
void rejectTokenBeforeSemicolon(Parser& p) {
  if (!p.matchAsi()) {
    p.throwUnexpected(p.lexer->lex());
  }
}

// identifier { "." identifier }: the first part a referring name, each further part a
// member of the name read so far.
std::unique_ptr<Expression> parseDottedName(Parser& p) {
  Parser::WrapTrackingFunction tracker(p);
  if (!p.matchIdentifier(0)) {
    p.throwUnexpected(p.lexer->peek());
  }
  std::unique_ptr<Expression> name = p.parsePrimaryExpression(true);
  while (p.match(".", 0)) {
    p.lexer->lex();
    std::unique_ptr<Identifier> part = p.parseVariableIdentifier(false);
    name = tracker.close(
        p.delegate.createMemberExpression(SyntaxTreeDelegate::MemExprAccessor::DOT, std::move(name), std::move(part)));
    tracker.clearEnd();
  }
  return name;
}

// An initialiser that is a lone operand (a name, a literal or "this" before the token
// that ends it) meets no fork decision: it is read as the one reading of its own fork
// would read it, with the fork's counts, and without the fork. Null elsewhere, with
// nothing read or counted.
[[gnu::always_inline]] inline std::unique_ptr<Expression> readLoneInitialiser(Parser& p) {
  if (p.glrDecisions.empty()) {
    return nullptr;
  }
  p.lexer->skipToNextToken();
  // At the nesting limit only the full reading raises the error.
  if (p.lexer->queuedCount() == 0 || p.nestingDepth >= Parser::MAX_NESTING_DEPTH) {
    return nullptr;
  }
  Parser::NestingGuard depth = p.enterNesting();  // that of the assignment level
  if (p.testLoneOperand() != Parser::LoneOperand::WHOLE) {
    return nullptr;
  }
  ++p.glrReadingsRun;
  p.countGlrWork();
  std::unique_ptr<Expression> operand = p.readLoneOperand();
  ++p.decisionsVersion;  // as the fork's empty decision map going would count
  return operand;
}

// An initialiser read as parseWithGlr<Expression> reads it, the first reading called
// directly. Out of line: the fork's frame is no cost of the lone operands.
[[gnu::noinline]] std::unique_ptr<Expression> readInitialiser(Parser& p) {
  const auto read = [&p] { return p.parseAssignmentExpression(); };
  const Parser::GlrReader reader{
      [](const void* parser) -> std::unique_ptr<Node> {
        return const_cast<Parser*>(static_cast<const Parser*>(parser))->parseAssignmentExpression();
      },
      &p};
  return std::unique_ptr<Expression>(static_cast<Expression*>(readOnceOrFork(p, read, reader, false).release()));
}

// The keyword of a declaration that may not stand here, consumed and reported.
[[noreturn]] void throwNotAllowedAt(Parser& p, const std::string& message) {
  const Parser::TokenPtr keyword = p.lexer->lex();
  p.throwErrorAt(*keyword, ParserUtils::format(message, std::string(p.lexer->value(*keyword))));
}

}  // namespace

// ---- Variables ----

namespace {

// A declarator from its name on, the name consumed: the node spans from the name to
// the end of the initialiser, if any.
[[gnu::always_inline]] inline std::unique_ptr<VariableDeclarator> readDeclarator(Parser& p, const Token& nameToken) {
  Parser::WrapTrackingFunction tracker(p, nameToken);
  std::unique_ptr<Identifier> name = p.delegate.createIdentifier(p.lexer->value(nameToken), false);
  p.locateAtToken(name.get(), nameToken);
  std::unique_ptr<Expression> init;
  if (p.match("=", 0)) {
    p.lexer->lex();
    // An initialiser forks on its own: its decisions never fork the statement.
    init = readLoneInitialiser(p);
    if (!init) {
      init = readInitialiser(p);
    }
  }
  return tracker.close(p.delegate.createVariableDeclarator(std::move(name), std::move(init)));
}

// The type and the declarators, closed by the tracker opened at the start.
[[gnu::always_inline]] inline std::unique_ptr<VariableDeclaration> readVariableDeclaration(
    Parser& p, Parser::WrapTrackingFunction& tracker) {
  std::unique_ptr<Type> type;
  std::vector<std::unique_ptr<VariableDeclarator>> declarators;
  declarators.reserve(1);  // most lists declare one name
  if (const Token* word = p.queuedTypeWordBeforeName()) {
    // The name is the identifier queued after the word: read without its checks.
    type = p.readQueuedTypeWord(*word);
    declarators.push_back(readDeclarator(p, *p.lexer->lex()));
  } else {
    type = p.parseTypeAnnotationInFull(Parser::TypeAnnotationCase::VARIABLE);
    declarators.push_back(p.parseVariableDeclaration());
  }
  while (p.match(",", 0)) {
    p.lexer->lex();
    declarators.push_back(p.parseVariableDeclaration());
  }
  return tracker.close(p.delegate.createVariableDeclaration(std::move(declarators), std::move(type)));
}

}  // namespace

std::unique_ptr<VariableStatement> Parser::parseVariableStatement() {
  WrapTrackingFunction tracker(*this);
  if (!scopeManager.isVarStatementAllowed()) {
    throwSuchStatementIsNotAllowedHere("variable");
  }
  // The declaration ends with its last declarator, the statement after the ";".
  std::unique_ptr<VariableDeclaration> declaration = readVariableDeclaration(*this, tracker);
  expectSemicolon();
  tracker.clearEnd();
  return tracker.close(delegate.createVariableStatement(std::move(declaration)));
}

std::unique_ptr<VariableDeclaration> Parser::parseVariableDeclarationFrom(WrapTrackingFunction& tracker) {
  return readVariableDeclaration(*this, tracker);
}

std::unique_ptr<VariableDeclarator> Parser::parseVariableDeclaration() {
  return readDeclarator(*this, lexVariableName());
}

// ---- Externals ----

std::unique_ptr<ExternalStatement> Parser::parseExternalStatement() {
  if (!scopeManager.isExternalStatementAllowed()) {
    throwNotAllowedAt(*this, ErrorMessages::ExternalIsNotAllowed);
  }
  WrapTrackingFunction tracker(*this);
  expectKeyword("external");
  std::vector<std::unique_ptr<ExternalDeclarator>> declarators;
  do {
    declarators.push_back(parseExternalDeclarator());
  } while (matchAndSkipPunctuator(","));
  rejectTokenBeforeSemicolon(*this);
  expectSemicolon();
  return tracker.close(delegate.createExternalStatement(std::move(declarators)));
}

std::unique_ptr<ExternalDeclarator> Parser::parseExternalDeclarator() {
  WrapTrackingFunction tracker(*this);
  std::unique_ptr<Identifier> name = parseVariableIdentifier(false);
  std::unique_ptr<Expression> init;
  if (match("=", 0)) {
    lexer->lex();
    // No fork of its own: its decisions belong to the statement's readings.
    init = parseAssignmentExpression();
  }
  return tracker.close(delegate.createExternalDeclarator(std::move(name), std::move(init)));
}

// ---- Imports and exports ----

std::unique_ptr<ImportStatement> Parser::parseImportStatement() {
  if (!scopeManager.isImportAllowed()) {
    throwNotAllowedAt(*this, ErrorMessages::TopLevelScopeOnly);
  }
  WrapTrackingFunction tracker(*this);
  expectKeyword("import");
  std::unique_ptr<Expression> name = parseDottedName(*this);
  rejectTokenBeforeSemicolon(*this);
  expectSemicolon();
  return tracker.close(delegate.createImportStatement(std::move(name)));
}

std::unique_ptr<ExportStatement> Parser::parseExportStatement() {
  WrapTrackingFunction tracker(*this);
  if (!scopeManager.isExpressionAllowed()) {
    throwSuchStatementIsNotAllowedHere("export");
  }
  expectKeyword("export");
  std::unique_ptr<Expression> name = parseDottedName(*this);
  rejectTokenBeforeSemicolon(*this);
  expectSemicolon();
  return tracker.close(delegate.createExportStatement(std::move(name)));
}

// ---- Generic parameters ----

std::unique_ptr<GenericParameter> Parser::parseGenericParameter() {
  WrapTrackingFunction tracker(*this);
  std::unique_ptr<Identifier> name = parseVariableIdentifier(false);
  std::vector<std::unique_ptr<Type>> constraints;
  if (match(":", 0)) {
    expectPunctuator(":");
    do {
      if (match("*", 0) || matchKeyword("function", 0) || matchKeyword("enum", 0)) {
        WrapTrackingFunction wordTracker(*this);
        const TokenPtr word = lexer->lex();
        constraints.push_back(wordTracker.close(delegate.createIdentifierType(lexer->value(*word), true, false)));
      } else {
        constraints.push_back(parseTypeAnnotation(TypeAnnotationCase::GENERIC));
      }
    } while (matchAndSkipPunctuator("&&"));
  }
  return tracker.close(delegate.createGenericParameter(std::move(name), std::move(constraints)));
}

std::unique_ptr<GenericParameterList> Parser::parseGenericParams() {
  if (!match("<", 0)) {
    return nullptr;
  }
  // ">>" closing a nested argument list of a constraint is two tokens.
  common::VarGuardCb<bool> generic = lexer->inGenericMode(true);
  expectPunctuator("<");
  auto params = std::make_unique<GenericParameterList>();
  do {
    params->push_back(parseGenericParameter());
  } while (matchAndSkipPunctuator(","));
  expectPunctuator(">");
  return params;
}

void Parser::parseWhereSyntaxParamConstraints(std::unique_ptr<GenericParameterList>* params,
                                              std::unique_ptr<GenericParameterList>* external) {
  while (matchKeyword("where", 0)) {
    expectKeyword("where");
    std::unique_ptr<GenericParameter> clause = parseGenericParameter();
    GenericParameter* own = nullptr;
    if (params != nullptr && *params) {
      for (const auto& param : **params) {
        if (param->id->name == clause->id->name) {
          own = param.get();
          break;
        }
      }
    }
    if (own != nullptr) {
      if (!own->constraints.empty()) {
        raiseNonFatalError(clause.get(),
                           ParserUtils::format(ErrorMessages::DuplicatedGenericConstraint, clause->id->name));
        continue;
      }
      own->constraints = std::move(clause->constraints);
      delegate.setParentForChildren(own);
    } else if (external != nullptr) {
      if (!*external) {
        *external = std::make_unique<GenericParameterList>();
      }
      (*external)->push_back(std::move(clause));
    } else {
      raiseNonFatalError(clause.get(),
                         ParserUtils::format(ErrorMessages::GenericConstraintForUnknownParam, clause->id->name));
    }
  }
}

// ---- Modules ----

std::unique_ptr<ModuleDeclaration> Parser::parseModuleDeclaration() {
  if (!scopeManager.isModuleAllowed()) {
    throwNotAllowedAt(*this, ErrorMessages::ModuleIsNotAllowedHere);
  }
  WrapTrackingFunction tracker(*this);
  expectKeyword("module");
  std::vector<std::unique_ptr<Identifier>> parts;
  do {
    parts.push_back(parseVariableIdentifier(false));
  } while (matchAndSkipPunctuator("."));

  // A.B.C reads its body as if the three modules were written nested.
  std::vector<ScopeManager::Guard> scopes;
  scopes.reserve(parts.size());
  for (const auto& part : parts) {
    scopes.push_back(scopeManager.pushNamedScope(ScopeManager::Type::MODULE, part->name));
  }
  expectPunctuator("{");
  std::vector<std::unique_ptr<Statement>> body;
  {
    common::VarGuardCb<bool> docComments = lexer->shouldParseDocComment(parseDocComments);
    body = parseStatementList();
  }
  expectPunctuator("}");
  while (!scopes.empty()) {
    scopes.pop_back();  // innermost first
  }

  // Innermost first; every node of a dotted name spans the whole declaration.
  std::unique_ptr<ModuleDeclaration> module =
      tracker.close(delegate.createModuleDeclaration(false, std::move(parts.back()), std::move(body)));
  for (size_t i = parts.size() - 1; i-- > 0;) {
    std::vector<std::unique_ptr<Statement>> outerBody;
    outerBody.push_back(std::move(module));
    module = tracker.close(delegate.createModuleDeclaration(true, std::move(parts[i]), std::move(outerBody)));
  }
  return module;
}

// ---- Enumerations ----

std::unique_ptr<EnumDeclaration> Parser::parseEnumDeclaration() {
  WrapTrackingFunction tracker(*this);
  expectKeyword("enum");
  std::unique_ptr<Identifier> name = parseVariableIdentifier(false);
  std::string typeName = "int";
  // Without a written type the type node has an empty range at the "{".
  WrapTrackingFunction typeTracker(*this);
  if (match(":", 0)) {
    lexer->lex();
    typeTracker.resetStartPosition();
    const TokenPtr word = lexer->lex();
    if (word->type != Token::Type::Identifier && word->type != Token::Type::Keyword) {
      throwUnexpected(word);
    }
    if (ParserUtils::isTypeModifier(std::string(lexer->value(*word)))) {
      typeName = parseModifierAndType(word);
    } else if (ParserUtils::isAllowedModifierType(std::string(lexer->value(*word)))) {
      typeName = std::string(lexer->value(*word));
    } else {
      throwErrorAt(*word, ParserUtils::format(ErrorMessages::WrongEnumType, std::string(lexer->value(*word))));
    }
  }
  std::unique_ptr<Type> type = typeTracker.close(delegate.createIdentifierType(typeName, true, false));
  expectPunctuator("{");
  std::vector<std::unique_ptr<Enumerator>> enumerators;
  if (!match("}", 0)) {
    do {
      enumerators.push_back(parseEnumerator());
    } while (matchAndSkipPunctuator(","));
  }
  expectPunctuator("}");
  return tracker.close(delegate.createEnumDeclaration(std::move(name), std::move(type), std::move(enumerators)));
}

std::unique_ptr<Enumerator> Parser::parseEnumerator() {
  WrapTrackingFunction tracker(*this);
  std::unique_ptr<Identifier> name = parseVariableIdentifier(false);
  std::unique_ptr<Expression> value;
  if (match("=", 0)) {
    lexer->lex();
    value = parseAssignmentExpression();
  }
  return tracker.close(delegate.createEnumerator(std::move(name), std::move(value)));
}

// ---- Conversion rules ----

std::unique_ptr<ConversionRule> Parser::parseConversionRule() {
  WrapTrackingFunction tracker(*this);
  const TokenPtr keyword = lexer->lex();  // "import" or "export"
  const ConversionRule::Direction direction =
      keyword->is(TokenKind::Export) ? ConversionRule::Direction::EXPORT : ConversionRule::Direction::IMPORT;
  std::vector<std::unique_ptr<Parameter>> params;
  {
    common::VarGuard<bool> fromRule = parsingConversionRuleFrom(true);
    params = parseParams();
  }
  std::unique_ptr<BlockStatement> body = parseFunctionSourceElements();
  return tracker.close(delegate.createConversionRule(direction, std::move(params), std::move(body)));
}

}  // namespace zorv::parser
