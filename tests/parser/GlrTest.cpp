/*
 * Drives the parser's exploration of ambiguous text and checks which readings survive. A decision
 * is kept in a map under the position of the token after a name, and says whether that name is a
 * type or a value. parseWithGlr runs a reading callback, steps the stored decisions from types
 * towards values, and runs it again over the same text; readings that throw or record tolerant
 * errors are dropped, and several survivors become one fork node. Tests that call parseWithGlr
 * clear the decision list first, so the map their callback sees is the one put there for it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ExprPrinter.h"
#include "ParserTestUtil.h"
#include "support/Compilation.h"
#include "support/Sanitizers.h"

namespace zorv::parser {
namespace {

using testing::describe;
using testing::errorOf;
using testing::ParserOver;
using testing::printExpr;
using testing::printTree;
using Kind = Parser::UserIdKind;

// Spells the newest decision map as one letter per decision, in the map's key order, which is text
// order here: a type at the "<" and a value at the "+" of "a < b + c" give "TV". Maps of enclosing
// statements are left out. The list must hold at least one map, since back() on an empty one is
// undefined.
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
  map[p.lexer->lookahead(1).start()] = Kind::TYPE;
  map[p.lexer->lookahead(3).start()] = Kind::TYPE;
  std::vector<std::string> paths{pathOf(p)};
  while (!p.isLastGlrPath()) {
    // Steps like a binary counter whose lowest digit is the latest decision in the text: TT, TV,
    // VT, VV. The earliest decision changes last, so the readings that take it as a type come
    // first.
    p.nextGlrPath();
    paths.push_back(pathOf(p));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"TT", "TV", "VT", "VV"}));
  p.nextGlrPath();  // past the last path the counter wraps round
  EXPECT_EQ(pathOf(p), "TT");

  // With nothing to decide, the single path is also the last one and a step changes nothing, both
  // for an empty map and for a list without maps. A loop on isLastGlrPath therefore ends at once.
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
  p.glrDecisions.front()[p.lexer->lookahead(1).start()] = Kind::NOT_TYPE;  // an enclosing statement's map
  p.glrDecisions.emplace_back();
  p.glrDecisions.back()[p.lexer->lookahead(3).start()] = Kind::TYPE;
  // Hands over the index of the following token along with the name, since that token's position
  // is what a decision is looked up by. The last name, token 10, has the end of the text after it.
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
  // This test steers the fork: it records a decision at an ambiguous "<" or "+" on the first run
  // and answers by the stored one on later runs, so the same callback reads a declaration first
  // and an expression next.
  if (p.matchVariableDeclaration(0, Parser::VarMatchKind::STATEMENT)) {
    std::unique_ptr<Type> type = p.parseTypeAnnotation(Parser::TypeAnnotationCase::VARIABLE);
    std::vector<std::unique_ptr<VariableDeclarator>> declarators;
    do {
      Parser::WrapTrackingFunction declaratorTracker(p);
      std::unique_ptr<Identifier> name = p.parseVariableIdentifier(false);
      // Skips a single token as the initialiser and keeps it out of the tree: "a < b > c = 1;"
      // prints as Var(Gen(a;b);c), without the 1.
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
    if (next.value() == "=") p.throwUnexpected(next);
    text += next.value();
  }
  p.expectSemicolon();
  return tracker.close(p.delegate.createExpressionStatement(p.delegate.createIdentifier(text, true)));
}

std::string readStatements(const std::string& source, const std::string& declared = "") {
  ParserOver over(source);
  Parser& p = over.parser;
  // Starts from no map at all, so the check after the loop proves that the parseWithGlr calls take
  // away the maps they worked with.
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

// A statement becomes a fork only when more than one of its paths parses. In "a < b > c, d + e;"
// the "+" after d breaks the declaration and the expression alone is left; with a declared, "a < b
// > c;" needs no decision and is a declaration alone. Statements are explored one at a time, so
// the two ambiguous ones in the longest row give two forks, not four combinations.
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
    // Four tokens are "a + b ;" and end at offset 6; eight reach the end of the second statement
    // at offset 13. The fork takes the first span, and the lexer must stand after those four
    // tokens, at c, whatever the other reading consumed.
    const unsigned tokens = ++reading == 1 ? 4 : 8;
    for (unsigned i = 0; i < tokens; ++i) p.lexer->lex();
    return tracker.close(p.delegate.createEmptyStatement());
  });
  ASSERT_EQ(printTree(fork.get()), "Fork[; | ;]");
  EXPECT_EQ(over.span(fork.get()), std::make_pair(0u, 6u));
  const auto* readings = static_cast<const GlrForkStatement*>(fork.get());
  EXPECT_EQ(over.span(readings->readings[1].get()).second, 13u);
  EXPECT_EQ(p.lexer->peek().value(), "c");
}

TEST(GlrTest, EveryFailingPathRethrowsTheErrorOfTheLastPath) {
  ParserOver over("x");
  Parser& p = over.parser;
  p.glrDecisions.clear();
  std::vector<std::string> paths;
  const std::string error = errorOf([&] {
    p.parseWithGlr<Statement>([&]() -> std::unique_ptr<Statement> {
      auto& map = p.glrDecisions.back();
      Scanner::CodePos first = p.lexer->lookahead(0).start();
      Scanner::CodePos second = p.lexer->lookahead(1).start();
      // emplace leaves an existing entry alone, so the first run adds both decisions as types and
      // later runs see the kinds set for their path. Overwriting them would bring back TT on each
      // run and the paths would not advance.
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

// With no decision there is one path, so the callback runs once whether it throws or succeeds: one
// run for the error and one for the statement make two.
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
      // The k tokens give k distinct positions. With 3 of them the paths run from TTT to VVV, 8 in
      // all; one more decision than the bound gives just the two extremes, so the work stays at
      // two readings instead of 2^k.
      for (unsigned i = 0; i < k; ++i) p.recordGlrDecision(p.lexer->lookahead(i).start());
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
    // Only the reading as a declaration records an error. It returns a node all the same, so it
    // must be dropped for its error alone, leaving a plain statement instead of a fork.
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
    // The first run stores a type here and reads it back; the next finds the value kind set for
    // its path, because emplace returns the existing entry. The key is the lexer's own place,
    // before the "(", not a token after a name.
    const auto decision = map.emplace(p.lexer->getCurState().pos, Kind::TYPE).first->second;
    std::string text = decision == Kind::TYPE ? "cast:" : "group:";
    while (!p.matchSemicolon()) text += p.lexer->lex().value();
    return tracker.close(p.delegate.createIdentifier(text, true));
  });
  ASSERT_EQ(expression->kindId, GlrForkExpression::ID);
  const auto* fork = static_cast<const GlrForkExpression*>(expression.get());
  ASSERT_EQ(fork->readings.size(), 2u);
  EXPECT_EQ(printTree(fork->readings[0].get()), "cast:(a)-b");
  EXPECT_EQ(printTree(fork->readings[1].get()), "group:(a)-b");
  EXPECT_EQ(fork->readings[0]->parent, fork);
  // The fork covers "(a) - b", offsets 0 to 7, and the ";" is still unread, since the callback
  // stops before it.
  EXPECT_EQ(over.span(fork), std::make_pair(0u, 7u));
  EXPECT_TRUE(p.matchSemicolon());
}

TEST(GlrTest, ErrorsGuardRestoresOnlyAChangedList) {
  ParserOver over("x", ParserOptions{ParserOpt::TOLERANT});
  Parser& p = over.parser;
  p.toleratedErrorCount = 1;
  // Restoring depends on the list of errors, not on the count. Raising the count alone leaves the
  // guard unchanged, so the 2 stays; once an error is added, restoring removes it and brings back
  // the saved 1. The guard can be used again after a restore.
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

// "(n0)(…(n1)(leaf))" with the names that `name` gives, the first outermost.
std::string nestedCasts(size_t levels, const std::function<std::string(size_t)>& name, const std::string& leaf) {
  // Builds from the inside out, so name(0) ends up outermost: two levels over b give "(a1)(b)",
  // then "(a0)((a1)(b))". Zero levels give the leaf. The condition tests before it decrements,
  // which keeps the unsigned index from running below zero inside the loop.
  std::string out = leaf;
  for (size_t i = levels; i-- > 0;) out = "(" + name(i) + ")(" + out + ")";
  return out;
}

// "(n0)<op>(n1)<op>…(nk)<op>last".
std::string signedChain(size_t terms, const std::function<std::string(size_t)>& name, const std::string& op,
                        const std::string& last) {
  std::string out;
  for (size_t i = 0; i < terms; ++i) out += "(" + name(i) + ")" + op;
  return out + last;
}

// Parenthesised names before "(" or a sign read as casts or as calls and sums, and each
// reading used to parse its operand again: nests and chains of them doubled the work
// and the tree at each name (20 nested levels took seconds and gigabytes), and a chain
// of more than 16 met more decisions than explored, its only reading all casts. Each
// text now takes one reading throughout a reading of the statement, and distinct names
// fork within a work budget: the first reading of the initialiser takes every name as
// a type, the last every name as a value, and the tree stays small.
TEST(GlrTest, AmbiguousCastChainsAndNestsStayLinear) {
  const auto same = [](size_t) { return std::string("a"); };
  const auto numbered = [](size_t i) { return "a" + std::to_string(i); };
  const auto casts = [](size_t levels, const std::function<std::string(size_t)>& name, const std::string& inner,
                        const std::string& leaf) {
    std::string out = leaf;
    for (size_t i = levels; i-- > 0;) out = "Cast(" + name(i) + ";" + inner + "(" + out + "))";
    return out;
  };
  const auto calls = [](size_t levels, const std::function<std::string(size_t)>& name, const std::string& leaf) {
    std::string out = leaf;
    for (size_t i = levels; i-- > 0;) out = "Call((" + name(i) + ");" + out + ")";
    return out;
  };
  // The type reading nests to the right, a cast taking everything after it as its operand: for a0,
  // a1 and b it is "Cast(a0;+(Cast(a1;+(b))))".
  const auto signedCasts = [](size_t terms, const std::function<std::string(size_t)>& name, const std::string& op,
                              const std::string& last) {
    std::string out = last;
    for (size_t i = terms; i-- > 0;) out = "Cast(" + name(i) + ";" + op + "(" + out + "))";
    return out;
  };
  // The value reading nests to the left, as binary signs group: the same text gives
  // "+(+((a0),(a1)),b)". At least one term is needed, since name(0) is used before the loop.
  const auto sums = [](size_t terms, const std::function<std::string(size_t)>& name, const std::string& op,
                       const std::string& last) {
    std::string out = "(" + name(0) + ")";
    for (size_t i = 1; i < terms; ++i) out = op + "(" + out + ",(" + name(i) + "))";
    return op + "(" + out + "," + last + ")";
  };
  struct Case {
    std::string name;
    std::string initialiser;
    std::string first;  // empty: not checked
    std::string last;
  } cases[] = {
      {"nested, one name", nestedCasts(20, same, "b"), casts(20, same, "", "b"), calls(20, same, "b")},
      {"sum chain, one name", signedChain(60, same, "+", "b"), signedCasts(60, same, "+", "b"),
       sums(60, same, "+", "b")},
      {"difference chain, one name", signedChain(60, same, "-", "b"), signedCasts(60, same, "-", "b"),
       sums(60, same, "-", "b")},
      {"sum chain, distinct names", signedChain(60, numbered, "+", "b"), signedCasts(60, numbered, "+", "b"),
       sums(60, numbered, "+", "b")},
      {"nested, distinct names", nestedCasts(20, numbered, "b"), "", ""},
      {"nested sum chains, distinct names", nestedCasts(12, numbered, signedChain(12, numbered, "+", "b")), "", ""},
      {"inside a call, an array and a function",
       "f(" + nestedCasts(20, same, "b") + ", [" + signedChain(60, same, "+", "b") + "], function() { return " +
           nestedCasts(20, same, "b") + "; })",
       "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = "var x = " + c.initialiser + ";";
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Program> program = parse(source, "t.zorv", ParserOptions{ParserOpt::NO_SYMBOL_TABLE});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), zorv::testing::timeBudget(15.0));
    // A few nodes per unit of work: the budget's base and a small multiple of the text.
    EXPECT_LE(zorv::testing::allNodes(program.get()).size(), 4 * Parser::GLR_WORK_BASE + 60 * source.size());
    const auto declarators = zorv::testing::nodesOf<VariableDeclarator>(program.get());
    ASSERT_EQ(declarators.size(), 1u);
    const Expression* init = declarators.front()->init.get();
    ASSERT_EQ(init->kindId, GlrForkExpression::ID);
    const auto& readings = static_cast<const GlrForkExpression*>(init)->readings;
    if (!c.first.empty()) {
      ASSERT_EQ(readings.size(), 2u);
      EXPECT_EQ(printExpr(readings.front().get()), c.first);
      EXPECT_EQ(printExpr(readings.back().get()), c.last);
    }
  }
}

}  // namespace
}  // namespace zorv::parser
