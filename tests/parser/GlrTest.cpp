#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParserTestUtil.h"

namespace zorv::parser {
namespace {

using testing::describe;
using testing::errorOf;
using testing::ParserOver;
using testing::printTree;
using Kind = Parser::UserIdKind;

std::string pathOf(const Parser& parser) {
  std::string out;
  for (const auto& entry : parser.glrDecisions.back()) {
    out += entry.second == Kind::TYPE ? "T" : entry.second == Kind::NOT_TYPE ? "V" : "?";
  }
  return out;
}

TEST(GlrTest, NextGlrPathCountsThroughEveryCombination) {
  ParserOver over("a < b + c");
  Parser& p = over.parser;
  auto& map = p.glrDecisions.back();
  map[p.lexer->lookahead(1)->start] = Kind::TYPE;
  map[p.lexer->lookahead(3)->start] = Kind::TYPE;
  std::vector<std::string> paths{pathOf(p)};
  while (!p.isLastGlrPath()) {
    p.nextGlrPath();
    paths.push_back(pathOf(p));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"TT", "TV", "VT", "VV"}));
  p.nextGlrPath();  // past the last path the counter wraps round
  EXPECT_EQ(pathOf(p), "TT");

  ParserOver empty("x");
  empty.parser.nextGlrPath();
  EXPECT_TRUE(empty.parser.isLastGlrPath());
  empty.parser.glrDecisions.clear();
  empty.parser.nextGlrPath();
  EXPECT_TRUE(empty.parser.isLastGlrPath());
}

TEST(GlrTest, IdentifierKindsComeFromDeclaredNamesAndDecisions) {
  ParserOver over("a < b + c ; while < d + e");
  Parser& p = over.parser;
  p.scopeManager.declareObject("d");
  p.scopeManager.declareObject("M.e");
  p.glrDecisions.front()[p.lexer->lookahead(1)->start] = Kind::NOT_TYPE;  // an enclosing statement's map
  p.glrDecisions.emplace_back();
  p.glrDecisions.back()[p.lexer->lookahead(3)->start] = Kind::TYPE;
  const auto kindOf = [&](unsigned n, const std::string& prefix = "") {
    return p.getIdentifierTokenKind(p.lexer->lookahead(n).get(), n + 1, prefix);
  };
  EXPECT_EQ(kindOf(0), Kind::NOT_TYPE);  // "a <": found in the older map
  EXPECT_EQ(kindOf(2), Kind::TYPE);      // "b +": the newest map
  EXPECT_EQ(kindOf(4), Kind::UNKNOWN);   // "c ;": no decision token after it
  EXPECT_EQ(kindOf(6), Kind::NOT_IDENTIFIER);
  EXPECT_EQ(kindOf(8), Kind::TYPE);  // declared
  EXPECT_EQ(kindOf(10), Kind::UNKNOWN);
  EXPECT_EQ(kindOf(10, "M."), Kind::TYPE);
  // A decision only counts when the token after the name is "<" or "+".
  EXPECT_EQ(p.getIdentifierTokenKind(p.lexer->lookahead(0).get(), 2, ""), Kind::UNKNOWN);
  EXPECT_EQ(p.getIdentifierTokenKind(p.lexer->lookahead(0).get(), Parser::NO_TOKEN, ""), Kind::UNKNOWN);
}

// A stand-in for the statement dispatcher: a variable declaration ("= token"
// initialisers allowed) when the declaration lookahead holds, otherwise an
// expression statement whose text is its tokens up to the ";". The expression
// reading refuses an assignment, as the expression parser refuses one to a comparison.
std::unique_ptr<Statement> readDeclarationOrExpression(Parser& p) {
  Parser::WrapTrackingFunction tracker(p);
  if (p.matchVariableDeclaration(0, Parser::VarMatchKind::STATEMENT)) {
    std::unique_ptr<Type> type = p.parseTypeAnnotation(Parser::TypeAnnotationCase::VARIABLE);
    std::vector<std::unique_ptr<VariableDeclarator>> declarators;
    do {
      Parser::WrapTrackingFunction declaratorTracker(p);
      std::unique_ptr<Identifier> name = p.parseVariableIdentifier(false);
      if (p.matchAndSkipPunctuator("=")) p.lexer->lex();
      declarators.push_back(declaratorTracker.close(p.delegate.createVariableDeclarator(std::move(name), nullptr)));
    } while (p.matchAndSkipPunctuator(","));
    auto declaration = p.delegate.createVariableDeclaration(std::move(declarators), std::move(type));
    p.expectSemicolon();
    return tracker.close(p.delegate.createVariableStatement(std::move(declaration)));
  }
  std::string text;
  while (!p.matchSemicolon() && !p.matchEof(0)) {
    const auto next = p.lexer->lex();
    if (next->value == "=") p.throwUnexpected(next);
    text += next->value;
  }
  p.expectSemicolon();
  return tracker.close(p.delegate.createExpressionStatement(p.delegate.createIdentifier(text, true)));
}

std::string readStatements(const std::string& source, const std::string& declared = "") {
  ParserOver over(source);
  Parser& p = over.parser;
  p.glrDecisions.clear();
  if (!declared.empty()) p.scopeManager.declareObject(declared);
  std::string out;
  while (!p.matchEof(0)) {
    auto statement = p.parseWithGlr<Statement>([&p] { return readDeclarationOrExpression(p); });
    out += (out.empty() ? "" : " ") + printTree(statement.get());
  }
  EXPECT_TRUE(p.glrDecisions.empty());
  return out;
}

TEST(GlrTest, AmbiguousStatementsKeepEveryReadingThatParsesInPathOrder) {
  const struct {
    const char* source;
    const char* declared;
    const char* tree;
  } cases[] = {
      {"a < b > c;", "", "Fork[Var(Gen(a;b);c) | Expr(a<b>c)]"},
      {"a < b > c;", "a", "Var(Gen(a;b);c)"},
      {"a < b > c = 1;", "", "Var(Gen(a;b);c)"},  // the expression reading fails
      {"a + b;", "", "Fork[Var(Ex(a);b) | Expr(a+b)]"},
      {"int a; x y;", "", "Var(#int;a) Var(x;y)"},
      {"a < b > c, d;", "", "Fork[Var(Gen(a;b);c,d) | Expr(a<b>c,d)]"},
      {"a < b > c, d + e;", "", "Expr(a<b>c,d+e)"},
      {"a < b > c; d + e; f;", "", "Fork[Var(Gen(a;b);c) | Expr(a<b>c)] Fork[Var(Ex(d);e) | Expr(d+e)] Expr(f)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readStatements(c.source, c.declared), c.tree) << c.source;
  }
}

TEST(GlrTest, AForkSpansItsFirstReadingAndParsingResumesAfterIt) {
  // The first path reads "a b;" as a declaration, the second the longer text up to the next ";".
  ParserOver over("a + b; c + d;");
  Parser& p = over.parser;
  p.glrDecisions.clear();
  int reading = 0;
  auto fork = p.parseWithGlr<Statement>([&]() -> std::unique_ptr<Statement> {
    Parser::WrapTrackingFunction tracker(p);
    p.matchVariableDeclaration(0, Parser::VarMatchKind::STATEMENT);  // records the decision at "+"
    const unsigned tokens = ++reading == 1 ? 4 : 8;
    for (unsigned i = 0; i < tokens; ++i) p.lexer->lex();
    return tracker.close(p.delegate.createEmptyStatement());
  });
  ASSERT_EQ(printTree(fork.get()), "Fork[; | ;]");
  EXPECT_EQ(std::make_pair(fork->rangeStart, fork->rangeEnd), std::make_pair(0u, 6u));
  const auto* readings = static_cast<const GlrForkStatement*>(fork.get());
  EXPECT_EQ(readings->readings[1]->rangeEnd, 13u);
  EXPECT_EQ(p.lexer->peek()->value, "c");
}

TEST(GlrTest, EveryFailingPathRethrowsTheErrorOfTheLastPath) {
  ParserOver over("x");
  Parser& p = over.parser;
  p.glrDecisions.clear();
  std::vector<std::string> paths;
  const std::string error = errorOf([&] {
    p.parseWithGlr<Statement>([&]() -> std::unique_ptr<Statement> {
      auto& map = p.glrDecisions.back();
      Scanner::CodePos first = p.lexer->lookahead(0)->start;
      Scanner::CodePos second = p.lexer->lookahead(1)->start;
      map.emplace(first, Kind::TYPE);
      map.emplace(second, Kind::TYPE);
      paths.push_back(pathOf(p));
      throw ParseError("path " + pathOf(p), 0, 1, 1);
    });
  });
  EXPECT_EQ(paths, (std::vector<std::string>{"TT", "TV", "VT", "VV"}));
  EXPECT_EQ(error, "1:1: Line 1: path VV");
  EXPECT_TRUE(p.glrDecisions.empty());
}

TEST(GlrTest, AReadingWithoutDecisionsIsReturnedOrFailsAtOnce) {
  ParserOver over("x");
  Parser& p = over.parser;
  p.glrDecisions.clear();
  int runs = 0;
  EXPECT_EQ(errorOf([&] {
              p.parseWithGlr<Statement>([&]() -> std::unique_ptr<Statement> {
                ++runs;
                throw ParseError("plain", 0, 1, 1);
              });
            }),
            "1:1: Line 1: plain");
  auto statement = p.parseWithGlr<Statement>([&] {
    ++runs;
    return p.delegate.createEmptyStatement();
  });
  EXPECT_EQ(printTree(statement.get()), ";");
  EXPECT_EQ(runs, 2);
}

TEST(GlrTest, DecisionsBeyondTheBoundStopTheExploration) {
  // Each reading records k decisions and succeeds: 2^k readings up to the bound; past
  // it the path of all types and then the path of no types.
  for (const size_t k : {size_t{3}, Parser::MAX_GLR_DECISIONS + 1}) {
    std::string source;
    for (size_t i = 0; i < k; ++i) source += "x ";
    ParserOver over(source);
    Parser& p = over.parser;
    p.glrDecisions.clear();
    std::vector<std::string> paths;
    auto result = p.parseWithGlr<Statement>([&] {
      for (unsigned i = 0; i < k; ++i) p.recordGlrDecision(p.lexer->lookahead(i)->start);
      paths.push_back(pathOf(p));
      return p.delegate.createEmptyStatement();
    });
    const auto* fork = static_cast<const GlrForkStatement*>(result.get());
    if (k == 3) {
      EXPECT_EQ(paths.size(), 8u);
      EXPECT_EQ(fork->readings.size(), 8u);
    } else {
      EXPECT_EQ(paths, (std::vector<std::string>{std::string(k, 'T'), std::string(k, 'V')}));
      EXPECT_EQ(fork->readings.size(), 2u);
    }
    EXPECT_EQ(p.glrNewDecisionKind, Kind::TYPE);
  }
}

TEST(GlrTest, ReadingsThatRecordTolerantErrorsAreDropped) {
  ParserOver over("a + b;", ParserOptions{ParserOpt::TOLERANT});
  Parser& p = over.parser;
  p.glrDecisions.clear();
  p.toleratedErrorCount = 1;
  auto statement = p.parseWithGlr<Statement>([&]() -> std::unique_ptr<Statement> {
    const bool declaration = p.matchVariableDeclaration(0, Parser::VarMatchKind::STATEMENT);
    if (declaration) p.tolerantErrors.push_back(ParseError("declaration reading", 0, 1, 1));
    while (!p.matchEof(0)) p.lexer->lex();
    return p.delegate.createEmptyStatement();
  });
  EXPECT_EQ(printTree(statement.get()), ";");
  EXPECT_TRUE(p.tolerantErrors.empty());
  EXPECT_EQ(p.toleratedErrorCount, 1u);
}

TEST(GlrTest, ExpressionReadingsBecomeAnExpressionFork) {
  ParserOver over("(a) - b;");
  Parser& p = over.parser;
  p.glrDecisions.clear();
  auto expression = p.parseWithGlr<Expression>([&]() -> std::unique_ptr<Expression> {
    Parser::WrapTrackingFunction tracker(p);
    auto& map = p.glrDecisions.back();
    const auto decision = map.emplace(p.lexer->getCurState().pos, Kind::TYPE).first->second;
    std::string text = decision == Kind::TYPE ? "cast:" : "group:";
    while (!p.matchSemicolon()) text += p.lexer->lex()->value;
    return tracker.close(p.delegate.createIdentifier(text, true));
  });
  ASSERT_EQ(expression->kindId, GlrForkExpression::ID);
  const auto* fork = static_cast<const GlrForkExpression*>(expression.get());
  ASSERT_EQ(fork->readings.size(), 2u);
  EXPECT_EQ(printTree(fork->readings[0].get()), "cast:(a)-b");
  EXPECT_EQ(printTree(fork->readings[1].get()), "group:(a)-b");
  EXPECT_EQ(fork->readings[0]->parent, fork);
  EXPECT_EQ(std::make_pair(fork->rangeStart, fork->rangeEnd), std::make_pair(0u, 7u));
  EXPECT_TRUE(p.matchSemicolon());
}

TEST(GlrTest, ErrorsGuardRestoresOnlyAChangedList) {
  ParserOver over("x", ParserOptions{ParserOpt::TOLERANT});
  Parser& p = over.parser;
  p.toleratedErrorCount = 1;
  Parser::ErrorsGuard guard = p.saveTolerantErrState();
  p.toleratedErrorCount = 2;
  EXPECT_FALSE(guard.isChanged());
  guard.restore();
  EXPECT_EQ(p.toleratedErrorCount, 2u);  // unchanged list: the count stays
  p.tolerantErrors.push_back(ParseError("e", 0, 1, 1));
  EXPECT_TRUE(guard.isChanged());
  guard.restore();
  EXPECT_TRUE(p.tolerantErrors.empty());
  EXPECT_EQ(p.toleratedErrorCount, 1u);
}

}  // namespace
}  // namespace zorv::parser
