/*
 * Checks the parser's lookahead: predicates that read ahead from a token index and tell whether a
 * type, parameter list, declaration or cast stands there. The graded ones answer 0 for no match, 1
 * for a possible and 2 for a certain one, and a cursor receives the index after it; a guarded
 * cursor can also hold the lexer in generic mode while it lives. Earlier tests check answers
 * against tables. Later ones run quick shortcuts and the full matches they stand for on separate
 * parsers and compare what they answer and leave behind, then cover remembered matches and the
 * nesting limit.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "ParserTestUtil.h"

namespace zorv::parser {
namespace {

using testing::errorOf;
using testing::ParserOver;
using Kind = Parser::VarMatchKind;

// Declares the comma-separated type names, as if their declarations had been read.
void declare(Parser& parser, const std::string& names) {
  // Splits at commas and skips empty pieces, so "" declares nothing and "a,b" declares two names.
  // A piece is registered whole: "a.b" becomes one qualified name, not two names.
  std::stringstream in(names);
  std::string name;
  while (std::getline(in, name, ',')) {
    if (!name.empty()) parser.scopeManager.declareObject(name);
  }
}

// Lists the newest map as text offsets, not token indexes: a decision at the "<" of "a < b > c;"
// is " 2:T". Each entry starts with a space so that the list can be appended to "true" or "false";
// a kind other than TYPE shows as V.
std::string decisionsOf(const Parser& parser) {
  std::string out;
  for (const auto& [at, kind] : parser.glrDecisions.back()) {
    out += " " + std::to_string(at.index) + (kind == Parser::UserIdKind::TYPE ? ":T" : ":V");
  }
  return out;
}

// Runs a predicate with a guarded cursor and describes its answer, the cursor, the
// generic mode while the cursor is held and after it ends, and the marks it left.
using GuardedPredicate = std::function<unsigned(Parser&, GuardedTokenNum*)>;
std::string describeGuarded(Parser& p, const GuardedPredicate& predicate) {
  // The mark outlives a match, so it is cleared first; what is printed at the end was then left by
  // this predicate.
  p.existentMarkTokenNum = Parser::NO_TOKEN;
  std::ostringstream out;
  {
    // 99 is a value that no table row expects from a successful match, so it shows that the cursor
    // was not written.
    unsigned cursor = 99;
    GuardedTokenNum c(&cursor);
    const unsigned answer = predicate(p, &c);
    // Read before the block ends: the guarded cursor may hold generic mode on, and its end gives
    // the caller's mode back. The check after the block then catches a mode that was not given
    // back.
    out << answer << " @" << cursor << (p.lexer->genericMode ? " generic" : "");
  }
  if (p.lexer->genericMode) out << " LEAKED-GENERIC";
  if (p.existentMarkTokenNum != Parser::NO_TOKEN) out << " mark=" << p.existentMarkTokenNum;
  return out.str();
}

std::string runGuarded(const std::string& source, const std::string& declared, bool strict,
                       const GuardedPredicate& predicate) {
  ParserOver over(source);
  Parser& p = over.parser;
  declare(p, declared);
  p.isStrictTypeMatch = strict;
  return describeGuarded(p, predicate);
}

unsigned typeAt0(Parser& p, GuardedTokenNum* c) { return p.matchType(false, 0, c, ""); }

struct GuardedRow {
  const char* source;
  const char* declared;
  // A strict match refuses a list whose closing ">" or ")" is missing, where the loose one goes on
  // without it.
  bool strict;
  const char* expected;  // "answer @cursor [generic] [mark=n]"; cursor 99 = not written
};

TEST(LookaheadTest, MatchTypeAnswersStrengthCursorModeAndMark) {
  // A bare name grades 1, and evidence lifts it to 2: a declared name, a primitive word, array
  // brackets or a primitive parameter. In "List<List<int>> x" the ">>" counts as two tokens in
  // generic mode, so the tokens are List < List < int > > and the cursor is 7. The mark is the
  // index of the "<" or "+" that made an undeclared name look like a type; with List declared it
  // is absent. "int + b" keeps mark 1 although its answer is 2.
  const GuardedRow rows[] = {
      {"List<List<int>> x", "", false, "1 @7 generic mark=1"},
      {"List<List<int>> x", "List", false, "2 @7 generic"},
      {"a < b;", "", false, "1 @3 generic mark=1"},
      {"a < b;", "", true, "1 @1 mark=1"},
      {"int x", "", false, "2 @1"},
      {"x[] y", "", false, "2 @3"},
      {"x[][]", "", false, "2 @5"},
      {"T(int)", "", false, "2 @4"},
      {"x", "", false, "1 @1"},
      {"x.y", "", false, "1 @3"},
      {"x<y>", "", false, "1 @4 generic mark=1"},
      {"f(a)", "", false, "1 @4"},
      {"f(1)", "", false, "0 @99"},
      {"5", "", false, "0 @99"},
      {"(x)", "", false, "0 @99"},
      {"a + b", "", false, "1 @2 mark=1"},
      {"int + b", "", false, "2 @2 mark=1"},
      {"T?[]?[] x", "", false, "2 @7"},
      {"A<T>.B x", "", false, "1 @6 generic mark=1"},
      {"A.B x", "A.B", false, "2 @3"},
      {"descend Animal[] x", "", false, "2 @4"},
      {"unsigned int x", "", false, "2 @2"},
      {"f(a) { }", "", false, "0 @99"},
  };
  // A loose "a < b;" is taken up to the ";" at token 3 without its ">". Strict matching gives up
  // the argument list but still answers for the bare a, with the cursor at 1 and the mark left
  // from the attempt.
  for (const auto& row : rows) {
    EXPECT_EQ(runGuarded(row.source, row.declared, row.strict,
                         [](Parser& p, GuardedTokenNum* c) { return p.matchType(false, 0, c, ""); }),
              row.expected)
        << row.source << (row.strict ? " (strict)" : "");
  }
  // As a return type the parameters and body after the type belong to its function.
  EXPECT_EQ(
      runGuarded("f(a) { }", "", false, [](Parser& p, GuardedTokenNum* c) { return p.matchType(true, 0, c, ""); }),
      "1 @1");
}

TEST(LookaheadTest, GenericArgumentAndParameterListsAnswerTheirStrength) {
  // Matching starts at token 1, the "<", as the name before it belongs to the caller. A primitive
  // argument, or a list with "descend c[]" in it, gives 2, while a plain name gives 1. An empty
  // "<>" is accepted even strictly.
  const GuardedRow arguments[] = {
      {"a < b;", "", false, "1 @3 generic"},
      {"a < b;", "", true, "0 @99"},
      {"a < int > x", "", false, "2 @4 generic"},
      {"a <> x", "", true, "1 @3 generic"},
      {"a < b, descend c[] >", "", true, "2 @9 generic"},
  };
  for (const auto& row : arguments) {
    EXPECT_EQ(runGuarded(row.source, row.declared, row.strict,
                         [](Parser& p, GuardedTokenNum* c) { return p.matchGenericArguments(1, c); }),
              row.expected)
        << row.source;
  }
  // A parameter without a constraint grades 1, as does one bound to a plain name. A constraint
  // that is "*", a primitive word or "function && enum" grades 2, and one that cannot be a type,
  // the 5, fails the parameter as a whole.
  const GuardedRow parameters[] = {
      {"T", "", false, "1 @1"},       {"T : Base", "", false, "1 @3"},
      {"T : *", "", false, "2 @3"},   {"T : function && enum", "", false, "2 @5"},
      {"T : int", "", false, "2 @3"}, {"T : 5", "", false, "0 @99"},
  };
  for (const auto& row : parameters) {
    EXPECT_EQ(runGuarded(row.source, row.declared, row.strict,
                         [](Parser& p, GuardedTokenNum* c) { return p.matchGenericParameter(0, c); }),
              row.expected)
        << row.source;
  }
  // Here the cursor does not count a missing ">": "<T (" ends at 2, the "(", in loose matching,
  // while "<T> (" ends at 3.
  const GuardedRow lists[] = {
      {"<T, U : int> (", "", false, "2 @7 generic"}, {"<T> (", "", false, "1 @3 generic"}, {"<T (", "", true, "0 @99"},
      {"<T (", "", false, "1 @2 generic"},           {"<5>", "", false, "0 @99"},
  };
  for (const auto& row : lists) {
    EXPECT_EQ(runGuarded(row.source, row.declared, row.strict,
                         [](Parser& p, GuardedTokenNum* c) { return p.matchGenericParameters(0, c); }),
              row.expected)
        << row.source;
  }
}

TEST(LookaheadTest, MatchParametersAnswersAndReportsNames) {
  struct Row {
    const char* source;
    bool strict;
    const char* expected;
  };
  // A parameter may carry a name after its type, and the named flag tells a list such as "(a b)"
  // from "(a, b)", which could also be call arguments. "final" and "..." before the type are read
  // over. A loose match counts the place of the ")" whatever stands there, so "(int x;" gives
  // cursor 4 just as "(int a)" does. A function with a body, as in "(a b(c) { })", is a value and
  // fails the list.
  const Row rows[] = {
      {"()", false, "1 @2 unnamed"},
      {"(a, b)", false, "1 @5 unnamed"},
      {"(a b)", false, "1 @4 named"},
      {"(int a)", false, "2 @4 named"},
      {"(...string s)", false, "2 @5 named"},
      {"(final int a)", false, "2 @5 named"},
      {"(5)", false, "0 @99"},
      {"(-a)", false, "0 @99"},
      {"(a b(c) { })", false, "0 @99"},
      {"(a.b)", false, "1 @5 unnamed"},
      {"(a .)", false, "0 @99"},
      {"(int x;", false, "2 @4 named"},
      {"(int x;", true, "0 @99"},
  };
  for (const auto& row : rows) {
    bool named = false;
    std::string result = runGuarded(row.source, "", row.strict, [&named](Parser& p, GuardedTokenNum* c) {
      return p.matchParameters(0, c, &named);
    });
    // A failed list makes no promise about the flag, so it is printed for matches only.
    if (result[0] != '0') result += named ? " named" : " unnamed";
    EXPECT_EQ(result, row.expected) << row.source;
  }
}

TEST(LookaheadTest, PlainCursorPredicates) {
  struct Row {
    const char* source;
    bool strict;
    unsigned arrayAnswer;
    unsigned nullableAnswer;
    bool variadic;
  };
  const Row rows[] = {
      {"[]", false, 2, 0, false},   {"[][] x", false, 2, 0, false}, {"[", false, 1, 0, false},
      {"[[]]", false, 1, 0, false}, {"[]]", false, 1, 0, false},    {"[[]]", true, 0, 0, false},
      {"[]]", true, 0, 0, false},   {"x", false, 0, 0, false},      {"?", false, 0, 1, false},
      {"+", false, 0, 2, false},    {"?+", false, 0, 3, false},     {"+?", false, 0, 3, false},
      {"??", false, 0, 0, false},   {"...", false, 0, 0, true},     {".", false, 0, 0, false},
  };
  for (const auto& row : rows) {
    ParserOver over(row.source);
    over.parser.isStrictTypeMatch = row.strict;
    unsigned cursor = 99;
    EXPECT_EQ(over.parser.matchArrayPostfix(0, &cursor), row.arrayAnswer) << row.source;
    EXPECT_EQ(over.parser.matchNullable(0, nullptr), row.nullableAnswer) << row.source;
    EXPECT_EQ(over.parser.matchVariadicPrefix(0, nullptr), row.variadic) << row.source;
  }
  // The stray "]" at token 4 lowers the grade to 1 but is still stepped over, so the cursor is 5,
  // at x. The next call finds no nullable sign at token 0 and must leave the caller's cursor as it
  // was.
  ParserOver over("[][] ] x");
  unsigned cursor = 99;
  EXPECT_EQ(over.parser.matchArrayPostfix(0, &cursor), 1u);
  EXPECT_EQ(cursor, 5u);
  EXPECT_EQ(over.parser.matchNullable(0, &cursor), 0u);
  EXPECT_EQ(cursor, 5u);
}

// A word such as unsigned needs an integer word after it, and the match raises an error instead of
// answering 0. The place reported is that of the bad word: float starts at column 12. The lexer
// has not moved, since peek still gives x, so the text can still be read from its first token.
TEST(LookaheadTest, MatchBaseTypeValidatesModifiedWordsWithoutConsuming) {
  ParserOver over("x unsigned float");
  unsigned cursor = 0;
  EXPECT_EQ(errorOf([&] { over.parser.matchBaseType(1, &cursor, ""); }),
            "1:12: Line 1: Illegal type. `float' cannot be used on `unsigned'. Expected `byte`, `short`, `int`, or "
            "`long`");
  EXPECT_EQ(over.parser.lexer->peek().value(), "x");
  ParserOver more("signed 5");
  EXPECT_EQ(errorOf([&] { more.parser.matchBaseType(0, &cursor, ""); }), "1:8: Line 1: Unexpected number");
}

struct DeclarationRow {
  const char* source;
  Kind kind;
  const char* expected;  // answer and the decisions stored, as " index:T"
};

TEST(LookaheadTest, MatchVariableDeclarationAnswersAndRecordsTypeDecisions) {
  // A declaration needs a type, a name and then something that may follow the name: "=", "," or
  // ";" in a statement, and also ")" or "in" in a loop header, as the two "int a)" rows show. In
  // these rows a decision is stored, at the text offset of the "<" or "+", only when the whole
  // match holds and the type was not already settled; "a < b;" is false and stores nothing. A
  // primitive word or descend settles it, so "int + b;" and "descend a < b > c;" are true without
  // a decision.
  const DeclarationRow rows[] = {
      {"int a;", Kind::STATEMENT, "true"},
      {"int a = 1", Kind::STATEMENT, "true"},
      {"var a = 1", Kind::STATEMENT, "true"},
      {"a b, c = 2", Kind::STATEMENT, "true"},
      {"Foo<Bar> x;", Kind::STATEMENT, "true 3:T"},
      {"a < b > c;", Kind::STATEMENT, "true 2:T"},
      {"a + b;", Kind::STATEMENT, "true 2:T"},
      {"int a + b;", Kind::STATEMENT, "false"},
      {"int + b;", Kind::STATEMENT, "true"},
      {"int a)", Kind::STATEMENT, "false"},
      {"a b c;", Kind::STATEMENT, "false"},
      {"a b, c d;", Kind::STATEMENT, "false"},
      {"a < b;", Kind::STATEMENT, "false"},
      {"5 a;", Kind::STATEMENT, "false"},
      {"int a)", Kind::FOR_HEADER, "true"},
      {"a < b > c in", Kind::FOR_HEADER, "true 2:T"},
      {"descend a < b > c;", Kind::STATEMENT, "true"},
      {"a.b c;", Kind::STATEMENT, "true"},
      {"a.b = c;", Kind::STATEMENT, "false"},
      {"a.b.c;", Kind::STATEMENT, "false"},
      {"a? b;", Kind::STATEMENT, "true"},
      {"a[] b;", Kind::STATEMENT, "true"},
      {"a] b;", Kind::STATEMENT, "true"},
      {"a] b)", Kind::FOR_HEADER, "false"},
      {"a(b) c;", Kind::STATEMENT, "true"},
      {"a = b;", Kind::STATEMENT, "false"},
      {"a++ b;", Kind::STATEMENT, "false"},
      {"a+? b;", Kind::STATEMENT, "true"},
      {"a #", Kind::STATEMENT, "false"},
      {"int k = 0;", Kind::FOR_HEADER, "true"},
  };
  for (const auto& row : rows) {
    ParserOver over(row.source);
    Parser& p = over.parser;
    // An arbitrary mark, as an outer match might have left it. The declaration match must put this
    // 7 back when it is done, whether it answers true or false, even for rows with a "<" or "+" of
    // their own.
    p.existentMarkTokenNum = 7;
    const bool answer = p.matchVariableDeclaration(0, row.kind);
    EXPECT_EQ((answer ? "true" : "false") + decisionsOf(p), row.expected) << row.source;
    EXPECT_EQ(p.existentMarkTokenNum, 7u) << row.source;
    EXPECT_FALSE(p.isStrictTypeMatch) << row.source;
    EXPECT_FALSE(p.lexer->genericMode) << row.source;
    // Lookahead scans tokens ahead but consumes none, so the next token is still the first.
    EXPECT_EQ(p.lexer->peek().start().index, 0u) << row.source;
  }
}

// A primitive word before a name is answered without the type match, out of the
// nesting limit; one or two levels from it the match runs. Both must give the same
// answer, and leave the mark, the strict flag, the mode and the lexer as they were.
TEST(LookaheadTest, APrimitiveWordBeforeANameAnswersAsTheTypeMatchDoes) {
  const char* const sources[] = {"int a;",    "int a = 1",   "int a, b;",  "int a, b = 2", "int a, b c;", "int a, 1;",
                                 "string s)", "double d in", "int a + b;", "auto a",       "void v;",     "int a"};
  for (const char* source : sources) {
    for (const Kind kind : {Kind::STATEMENT, Kind::FOR_HEADER}) {
      const auto run = [&](int freeLevels) {
        ParserOver over(source);
        Parser& p = over.parser;
        // -1 leaves the depth as it is, far from the limit. With 1 or 2 levels left the full match
        // answers, with 3 or with -1 the shortcut does, so comparing the four runs compares the
        // two ways.
        if (freeLevels >= 0) p.nestingDepth = Parser::MAX_NESTING_DEPTH - static_cast<unsigned>(freeLevels);
        p.existentMarkTokenNum = 7;
        bool answer = false;
        EXPECT_EQ(errorOf([&] { answer = p.matchVariableDeclaration(0, kind); }), "no error") << source;
        EXPECT_EQ(p.existentMarkTokenNum, 7u) << source;
        EXPECT_FALSE(p.isStrictTypeMatch) << source;
        EXPECT_FALSE(p.lexer->genericMode) << source;
        EXPECT_EQ(p.lexer->peek().start().index, 0u) << source;
        return answer;
      };
      const bool matched = run(1);
      EXPECT_EQ(run(2), matched) << source;
      EXPECT_EQ(run(3), matched) << source;
      EXPECT_EQ(run(-1), matched) << source;
    }
  }
}

TEST(LookaheadTest, ARecordedDecisionIsKeptAndSteersTheTypeMatch) {
  ParserOver over("a < b > c;");
  Parser& p = over.parser;
  // The first match stores the "<" at offset 2 as a type. After the step to the next path the same
  // text is matched against the stored value kind and is no declaration; the match reads the entry
  // and does not write over it, or the second path would turn back into the first.
  ASSERT_TRUE(p.matchVariableDeclaration(0, Kind::STATEMENT));
  p.nextGlrPath();
  EXPECT_EQ(decisionsOf(p), " 2:V");
  EXPECT_FALSE(p.matchVariableDeclaration(0, Kind::STATEMENT));
  EXPECT_EQ(decisionsOf(p), " 2:V");
  // A declared name is a type without any decision.
  ParserOver declared("a < b > c;");
  declare(declared.parser, "a");
  EXPECT_TRUE(declared.parser.matchVariableDeclaration(0, Kind::STATEMENT));
  EXPECT_EQ(decisionsOf(declared.parser), "");
}

TEST(LookaheadTest, ConstructorFunctionAndFunctionExpressionStarts) {
  struct Row {
    const char* source;
    ScopeManager::Type scope;  // pushed above the global context; GLOBAL = nothing more
    bool constructor;
    bool function;
    bool functionExpression;
  };
  using S = ScopeManager::Type;
  // In a class, a name equal to the class's own starts a constructor if a body follows or the
  // parameters look declared: "Foo(int x);" counts, while "Foo();" may be a call and does not. For
  // functions the scope settles "a b(c);": in the global scope it is no declaration, in a class or
  // interface it is one without a body. As an expression "a (x) { }" counts but "a (x) { b: 1 }"
  // does not, since those braces are not read as a body.
  const Row rows[] = {
      {"Foo() {", S::CLASS, true, false, true},
      {"Foo(int x);", S::CLASS, true, false, false},
      {"Foo(a b)", S::CLASS, true, false, false},
      {"Foo();", S::CLASS, false, false, false},
      {"Foo() x", S::CLASS, false, false, false},
      {"Foo(a b, int c) {", S::CLASS, true, false, true},
      {"Foo(a, b) {", S::CLASS, true, false, true},
      {"Foo(a b, c)", S::CLASS, true, false, false},
      {"Bar() {", S::CLASS, false, false, true},
      {"Foo() {", S::GLOBAL, false, false, true},
      {"void f() {", S::GLOBAL, false, true, true},
      {"int f();", S::GLOBAL, false, true, true},
      {"T f<U>(U u) where", S::GLOBAL, false, true, false},
      {"a b(c) {", S::GLOBAL, false, true, true},
      {"a b(c);", S::GLOBAL, false, false, false},
      {"a b(c);", S::CLASS, false, true, false},
      {"a b(c);", S::INTERFACE, false, true, false},
      {"a b(c)", S::GLOBAL, false, true, false},
      {"List<int> f(a, b) {", S::GLOBAL, false, true, true},
      {"int (x) { }", S::GLOBAL, false, false, true},
      {"int f(x) { }", S::GLOBAL, false, true, true},
      {"a f(int x)", S::GLOBAL, false, true, true},
      {"a (x) { }", S::GLOBAL, false, false, true},
      {"a (x) { b: 1 }", S::GLOBAL, false, false, false},
      {"a (x) y", S::GLOBAL, false, false, false},
      {"a b c", S::GLOBAL, false, false, false},
      {"function (x) { }", S::GLOBAL, false, false, true},
      {"x = 1;", S::GLOBAL, false, false, false},
      // A name followed by what may go on with its type, in either generic mode.
      {"a.b f() {", S::GLOBAL, false, true, true},
      {"a.b (x) { }", S::GLOBAL, false, false, true},
      {"a.b.c;", S::GLOBAL, false, false, false},
      {"a.b = c;", S::GLOBAL, false, false, false},
      {"a? f() {", S::GLOBAL, false, true, true},
      {"a+ f() {", S::GLOBAL, false, true, true},
      {"a ?+ f() {", S::GLOBAL, false, true, true},
      {"a+= f() {", S::GLOBAL, false, false, false},
      {"a++ f() {", S::GLOBAL, false, false, false},
      {"a+ + f() {", S::GLOBAL, false, true, true},
      {"a+? f() {", S::GLOBAL, false, true, true},
      {"a<b>> f() {", S::GLOBAL, false, false, false},
      {"a<b<c>> f() {", S::GLOBAL, false, true, true},
      {"a[] f() {", S::GLOBAL, false, true, true},
      {"a] f() {", S::GLOBAL, false, true, true},
      {"a(b) f() {", S::GLOBAL, false, true, true},
      {"a - b;", S::GLOBAL, false, false, false},
      {"a 1;", S::GLOBAL, false, false, false},
      {"a true f() {", S::GLOBAL, false, false, false},
      {"a #", S::GLOBAL, false, false, false},
      {"int a = 1;", S::GLOBAL, false, false, false},
      {"int a b() {", S::GLOBAL, false, false, false},
      {"string s(x) {", S::GLOBAL, false, true, true},
      {"int f<T>(T t) {", S::GLOBAL, false, true, false},
      {"a b<T>() {", S::GLOBAL, false, true, false},
      {"void f", S::GLOBAL, false, false, false},
  };
  for (const auto& row : rows) {
    ParserOver over(row.source);
    Parser& p = over.parser;
    // Holds the pushed scope until the end of the iteration. It is declared after the parser, so
    // the guard ends while the parser still exists.
    std::optional<ScopeManager::Guard> inner;
    if (row.scope != S::GLOBAL) inner.emplace(p.scopeManager.pushNamedScope(row.scope, "Foo"));
    // The three predicates run on one parser, one after another, so none may leave generic mode on
    // or move the lexer for the next.
    EXPECT_EQ(p.matchConstructorDeclaration(0), row.constructor) << row.source;
    EXPECT_EQ(p.matchFunctionDeclaration(0), row.function) << row.source;
    EXPECT_EQ(p.matchFunctionExpression(0), row.functionExpression) << row.source;
    EXPECT_FALSE(p.lexer->genericMode) << row.source;
  }
}

// The function predicates answer common shapes without a type match. Each row is a
// text near the edge of such a shape; the answer, the existent mark left and the error
// raised must be those of the type match, for a statement start and for an operand.
TEST(LookaheadTest, FunctionPredicatesAnswerCommonShapesAsTheTypeMatchDoes) {
  enum class Decision { NONE, TYPE, VALUE };  // a fork decision at token 1
  struct Row {
    const char* source;
    const char* declared;
    int freeLevels;  // nesting levels left below the limit; -1: none entered
    Decision decision;
    const char* declaration;  // matchFunctionDeclaration(0): "1", "0" or the error
    const char* expression;   // matchFunctionExpression(0), likewise
  };
  using D = Decision;
  // The two columns differ where a shape can be one thing only: "int[] (x) { }" has no name and is
  // an expression alone, "int[] f<T>() {" is a declaration alone. The pair "unsigned string" in
  // the parameters raises an error for a declaration, while the expression match still answers 1.
  // At the nesting limit both must fail, even for "f(1);". A mark stays behind for a name read as
  // a type before "+", at token 1 for "a + b;" and 3 for "a.b + c;"; a stored value decision
  // prevents it.
  const Row rows[] = {
      // A primitive word, array postfixes, a name and what follows it.
      {"int f() {", "", -1, D::NONE, "1", "1"},
      {"int f(string s, Node n) {", "", -1, D::NONE, "1", "1"},
      {"int f(string s, Node n);", "", -1, D::NONE, "1", "1"},
      {"int f(string s, Node n) x", "", -1, D::NONE, "1", "1"},
      {"auto f(a b, c d)", "", -1, D::NONE, "1", "1"},
      {"int f(a) {", "", -1, D::NONE, "1", "1"},
      {"int f(int) {", "", -1, D::NONE, "1", "1"},
      {"int f(a.b c) {", "", -1, D::NONE, "1", "1"},
      {"int f(1) {", "", -1, D::NONE, "1", "1"},
      {"int f(a b(c) { }) {", "", -1, D::NONE, "1", "1"},
      {"int f(unsigned string s) {", "", -1, D::NONE,
       "1:16: Line 1: Illegal type. `string' cannot be used on `unsigned'. Expected `byte`, `short`, `int`, or `long`",
       "1"},
      {"int f(int a, int b", "", -1, D::NONE, "1", "1"},
      {"int f(int a, int b,", "", -1, D::NONE, "1", "1"},
      {"int[] f() {", "", -1, D::NONE, "1", "1"},
      {"int[][] xs = [];", "", -1, D::NONE, "0", "0"},
      {"string[] parts = [a.b(\"x\")];", "", -1, D::NONE, "0", "0"},
      {"int[] xs;", "", -1, D::NONE, "0", "0"},
      {"int[] xs", "", -1, D::NONE, "0", "0"},
      {"int[] xs < 3", "", -1, D::NONE, "1", "0"},
      {"int[] f<T>() {", "", -1, D::NONE, "1", "0"},
      {"int[ xs = 1;", "", -1, D::NONE, "0", "0"},
      {"int[]] xs = 1;", "", -1, D::NONE, "0", "0"},
      {"int[] (x) { }", "", -1, D::NONE, "0", "1"},
      {"void f(int a) {", "", 0, D::NONE, "Nesting", "Nesting"},
      {"void g(int a) {", "", 1, D::NONE, "1", "1"},
      {"void h(int a) {", "", 2, D::NONE, "1", "1"},
      {"void k(int a) {", "", 3, D::NONE, "1", "1"},
      {"int[] f(int a) {", "", 0, D::NONE, "Nesting", "Nesting"},
      {"int[] g(int a) {", "", 3, D::NONE, "1", "1"},
      // A call on a name or a qualified name.
      {"a.b(1, 2);", "", -1, D::NONE, "0", "0"},
      {"a.b(\"x\") + c", "", -1, D::NONE, "0", "0"},
      {"f(-1)", "", -1, D::NONE, "0", "0"},
      {"f([1]) {", "", -1, D::NONE, "0", "0"},
      {"f(...x) {", "", -1, D::NONE, "0", "1"},
      {"f(x) {", "", -1, D::NONE, "0", "1"},
      {"a.b();", "", -1, D::NONE, "0", "0"},
      {"a.b())", "", -1, D::NONE, "0", "0"},
      {"a.b(), c", "", -1, D::NONE, "0", "0"},
      {"a.b() {", "", -1, D::NONE, "0", "1"},
      {"a.b() c() {", "", -1, D::NONE, "1", "1"},
      {"a.b().c;", "", -1, D::NONE, "0", "0"},
      {"a.b()[0];", "", -1, D::NONE, "0", "0"},
      {"a.b() + c;", "", -1, D::NONE, "0", "0"},
      {"a.b() > c;", "", -1, D::NONE, "0", "0"},
      {"a.b() >> c;", "", -1, D::NONE, "0", "0"},
      {"a.1(2);", "", -1, D::NONE, "0", "0"},
      {"f(1);", "", 0, D::NONE, "Nesting", "Nesting"},
      {"g(1);", "", 3, D::NONE, "0", "0"},
      {"g();", "", 3, D::NONE, "0", "0"},
      // A name and "+", a name and "+=".
      {"a + b;", "", -1, D::NONE, "0 mark=1", "0 mark=1"},
      {"a + c;", "a", -1, D::NONE, "0 mark=1", "0 mark=1"},
      {"a + d;", "", -1, D::TYPE, "0 mark=1", "0 mark=1"},
      {"a + e;", "", -1, D::VALUE, "0", "0"},
      {"a + this.x;", "", -1, D::NONE, "0 mark=1", "0 mark=1"},
      {"a + 1;", "", -1, D::NONE, "0 mark=1", "0 mark=1"},
      {"a + b.c(1);", "", -1, D::NONE, "0 mark=1", "0 mark=1"},
      {"a + f(x) {", "", -1, D::NONE, "1 mark=1", "1 mark=1"},
      {"a + f() {", "", -1, D::NONE, "1 mark=1", "1 mark=1"},
      {"a + (b);", "", -1, D::NONE, "0 mark=1", "0 mark=1"},
      {"a + -b;", "", -1, D::NONE, "0 mark=1", "0 mark=1"},
      {"a + b >> c;", "", -1, D::NONE, "0 mark=1", "0 mark=1"},
      {"a.b + c;", "", -1, D::NONE, "0 mark=3", "0 mark=3"},
      {"a + g;", "", 0, D::NONE, "Nesting", "Nesting"},
      {"a + h;", "", 3, D::NONE, "0 mark=1", "0 mark=1"},
      {"a += c1;", "a", -1, D::NONE, "0 mark=1", "0 mark=1"},
      {"a += c2;", "", -1, D::TYPE, "0 mark=1", "0 mark=1"},
      {"a += c3;", "", -1, D::VALUE, "0", "0"},
      {"a += c4;", "", 0, D::NONE, "Nesting", "Nesting"},
      {"a += c5;", "", 3, D::NONE, "0 mark=1", "0 mark=1"},
      {"a.b + f(x) {", "", -1, D::NONE, "1 mark=3", "1 mark=3"},
      {"a.b + c.d;", "a.b", -1, D::NONE, "0 mark=3", "0 mark=3"},
      {"a.b += c;", "a.b", -1, D::NONE, "0 mark=3", "0 mark=3"},
      {"a.b.c += d;", "", -1, D::NONE, "0 mark=5", "0 mark=5"},
      {"a. += d;", "", -1, D::NONE, "0", "0"},
      {"a +== d;", "", -1, D::NONE, "0 mark=1", "0 mark=1"},
      // A name and "<" before a name and no ">".
      {"a < b;", "", -1, D::NONE, "0", "0"},
      {"a < c)", "", -1, D::NONE, "0", "0"},
      {"a < d;", "", -1, D::VALUE, "0", "0"},
      {"a < e;", "", -1, D::TYPE, "0", "0"},
      {"a < g;", "a", -1, D::NONE, "0", "0"},
      {"a.b < c;", "", -1, D::NONE, "0", "0"},
      {"a < b > c;", "", -1, D::NONE, "0", "0"},
      {"a < b, c;", "", -1, D::NONE, "0", "0"},
      {"a < 1;", "", -1, D::NONE, "0", "0"},
      {"a < b(c) {", "", -1, D::NONE, "1", "1"},
      {"a < int;", "", -1, D::NONE, "0", "0"},
      {"a < h;", "", 0, D::NONE, "Nesting", "Nesting"},
      {"a < k;", "", 3, D::NONE, "0", "0"},
      {"a += b;", "", -1, D::NONE, "0 mark=1", "0 mark=1"},
      {"a.b += new c(1);", "", -1, D::NONE, "0 mark=3", "0 mark=3"},
      {"int += b;", "", -1, D::NONE, "0 mark=1", "0 mark=1"},
  };
  for (const Row& row : rows) {
    const auto run = [&row](bool (Parser::*predicate)(unsigned)) -> std::string {
      ParserOver over(row.source);
      Parser& p = over.parser;
      declare(p, row.declared);
      if (row.freeLevels >= 0) p.nestingDepth = Parser::MAX_NESTING_DEPTH - static_cast<unsigned>(row.freeLevels);
      if (row.decision != Decision::NONE) {
        // Stored under token 1, the operator after a one-word name; a dotted name would need
        // another key, and the rows with one use no decision.
        p.glrDecisions.emplace_back().emplace(p.lexer->lookahead(1).start(), row.decision == Decision::TYPE
                                                                                 ? Parser::UserIdKind::TYPE
                                                                                 : Parser::UserIdKind::NOT_TYPE);
      }
      bool answer = false;
      const std::string error = errorOf([&] { answer = (p.*predicate)(0); });
      // A nesting error is shortened because its text carries a position; the other errors are
      // compared in full, position included.
      if (error != "no error")
        return error.find("Nesting is too deep") != std::string::npos ? std::string("Nesting") : error;
      std::string out = answer ? "1" : "0";
      if (p.existentMarkTokenNum != Parser::NO_TOKEN) out += " mark=" + std::to_string(p.existentMarkTokenNum);
      if (p.lexer->genericMode) out += " LEAKED-GENERIC";
      return out;
    };
    EXPECT_EQ(run(&Parser::matchFunctionDeclaration), row.declaration) << row.source;
    EXPECT_EQ(run(&Parser::matchFunctionExpression), row.expression) << row.source;
  }
}

// testLoneOperand reads a name's next token where the bare-name test of the type
// match reads on through a dotted name. Each row is a name before a token near the edge
// of a lone operand; the answer must be the one that the bare-name test and the token
// after the operand give, in both scanning modes and at the nesting limit.
TEST(LookaheadTest, TheLoneOperandTestOfANameAnswersAsTheBareNameTestDoes) {
  using L = Parser::LoneOperand;
  // Spells out the answer from the general test. tokenAfterBareName must stop at token 1, which
  // rules out "a.b", and the token there decides: a closing or separating sign makes the name a
  // whole operand, a sign that may carry on the name or its type gives NONE, and anything else
  // makes it an operand with more after it.
  const auto reference = [](Parser& p) {
    unsigned at = 0;
    const Token* after = p.tokenAfterBareName(0, &at);
    if (after == nullptr || at != 1 || after->type == Token::Type::Identifier) return L::NONE;
    switch (after->kind) {
      case TokenKind::Semicolon:
      case TokenKind::Comma:
      case TokenKind::Colon:
      case TokenKind::RightParen:
      case TokenKind::RightBracket:
      case TokenKind::RightBrace:
        // A token of one of these kinds that is no punctuator does not end the operand.
        return after->type == Token::Type::Punctuator ? L::WHOLE : L::OPERAND;
      case TokenKind::LeftParen:
      case TokenKind::LeftBracket:
      case TokenKind::Dot:
      case TokenKind::QuestionDot:
      case TokenKind::PlusPlus:
      case TokenKind::MinusMinus:
      case TokenKind::Less:
        return L::NONE;
      default:
        return L::OPERAND;
    }
  };
  struct Row {
    const char* source;
    L answer;  // out of the nesting limit, in either mode
  };
  // The signs that begin with "?", "+" or "<" are NONE as a family, "a += b" included, since the
  // name before them may yet be a type; after "a - b", "a = b" and "a > b" the name is an operand.
  // "a -- b" is NONE because the sign belongs to the name. One question mark is escaped so that
  // the text cannot be taken for a trigraph.
  const Row rows[] = {
      {"a;", L::WHOLE},        {"a,", L::WHOLE},       {"a)", L::WHOLE},
      {"a]", L::NONE},         {"a}", L::WHOLE},       {"a:", L::WHOLE},
      {"a", L::OPERAND},       {"a = b", L::OPERAND},  {"a - b", L::OPERAND},
      {"a -- b", L::NONE},     {"a -= b", L::OPERAND}, {"a * b", L::OPERAND},
      {"a / b", L::OPERAND},   {"a % b", L::OPERAND},  {"a == b", L::OPERAND},
      {"a != b", L::OPERAND},  {"a > b", L::OPERAND},  {"a >> b", L::OPERAND},
      {"a >= b", L::OPERAND},  {"a && b", L::OPERAND}, {"a || b", L::OPERAND},
      {"a & b", L::OPERAND},   {"a | b", L::OPERAND},  {"a ^ b", L::OPERAND},
      {"a ~ b", L::OPERAND},   {"a ! b", L::OPERAND},  {"a => b", L::OPERAND},
      {"a + b", L::NONE},      {"a += b", L::NONE},    {"a ++", L::NONE},
      {"a ? b : c", L::NONE},  {"a ?. b", L::NONE},    {"a ?? b", L::NONE},
      {"a ?\?= b", L::NONE},   {"a < b", L::NONE},     {"a <= b", L::NONE},
      {"a << b", L::NONE},     {"a <<= b", L::NONE},   {"a[0]", L::NONE},
      {"a[]", L::NONE},        {"a(b)", L::NONE},      {"a.b;", L::NONE},
      {"a.b", L::NONE},        {"a. ;", L::NONE},      {"a.1;", L::OPERAND},
      {"a b", L::NONE},        {"a int", L::OPERAND},  {"a 1", L::OPERAND},
      {"a \"s\"", L::OPERAND}, {"a true", L::OPERAND}, {"a instanceof b", L::OPERAND},
      {"a in b", L::OPERAND},  {"a #", L::NONE},       {"a @", L::NONE},
      {"a ... b", L::NONE},    {"a\n;", L::WHOLE},     {"a /* c */ )", L::WHOLE},
      {"a\u0062 c", L::NONE},  {"a {", L::OPERAND},
  };
  for (const Row& row : rows) {
    for (const bool generic : {false, true}) {
      for (const int freeLevels : {-1, 0, 1}) {
        // Runs one of the two tests on a fresh parser with the same mode and depth. The guard in
        // mode keeps generic mode on for the rest of the call and ends before the parser it refers
        // to.
        const auto run = [&](const std::function<L(Parser&)>& test) {
          ParserOver over(row.source);
          Parser& p = over.parser;
          std::optional<common::VarGuardCb<bool>> mode;
          if (generic) mode.emplace(p.lexer->inGenericMode(true));
          if (freeLevels >= 0) p.nestingDepth = Parser::MAX_NESTING_DEPTH - static_cast<unsigned>(freeLevels);
          L answer = L::NONE;
          EXPECT_EQ(errorOf([&] { answer = test(p); }), "no error") << row.source;
          return answer;
        };
        const std::string where =
            std::string(row.source) + (generic ? " (generic)" : "") + " free " + std::to_string(freeLevels);
        const L answer = run([](Parser& p) { return p.testLoneOperand(); });
        EXPECT_EQ(answer, run(reference)) << where;
        // At the limit the answer is NONE whatever the text, which leaves the name to the full
        // reading.
        EXPECT_EQ(answer, freeLevels == 0 ? L::NONE : row.answer) << where;
      }
    }
  }
}

// The statement dispatcher asks typeWordBeforeVariable, nameBeforePlusAssign and
// nameBeforeNoDeclaration before the full matches. Wherever one answers yes, the match
// it stands for must answer no, recording no mark and no decision and raising no
// error, in both scanning modes and near the nesting limit; the known column says
// which shortcuts answer yes out of the limit in the normal mode.
TEST(LookaheadTest, DispatcherShortcutsAnswerAsTheMatchesDo) {
  struct Row {
    const char* source;
    const char* known;  // F: typeWordBeforeVariable, P: nameBeforePlusAssign, N: nameBeforeNoDeclaration
  };
  // An empty column means that the shortcuts decline, not that a declaration is there: "x + 1;"
  // and "this.x = 1;" go on to the full matches. "int x = 1;" is F since a type word and a name
  // not followed by "(" or "<" cannot start a function; "int x < 3;" might, as far as its first
  // three tokens tell.
  const Row rows[] = {
      {"int x = 1;", "F"},
      {"int x;", "F"},
      {"string s, t;", "F"},
      {"double d = 0.5;", "F"},
      {"int x y", "F"},
      {"external x = 1;", "F"},
      {"int f() {", ""},
      {"int f<T>() {", ""},
      {"int[] xs = [];", ""},
      {"int x < 3;", ""},
      {"int x(", ""},
      {"unsigned int x = 1;", ""},
      {"int", "N"},
      {"int x", "F"},
      {"x += 1;", "P"},
      {"x+=y;", "P"},
      {"x.y += 1;", ""},
      {"x + 1;", ""},
      {"x = 1;", "N"},
      {"x++;", "N"},
      {"a.b++;", "N"},
      {"x--;", "N"},
      {"x;", "N"},
      {"x, y;", "N"},
      {"x(1);", ""},
      {"x y = 1;", ""},
      {"x ? a : b;", ""},
      {"x < y;", ""},
      {"a.b.c = d;", "N"},
      {"a.1;", "N"},
      {"x: while (1) {}", "N"},
      {"this.x = 1;", ""},
      {"a[1] = 2;", "N"},
      {"a.b[\"k\"] += c;", "N"},
      {"a[1](x) {", "N"},
      {"a[1] b;", "N"},
      {"a[1 b(c) {", "N"},
      {"a[true] = 1;", ""},
      {"a[null(x) {", ""},
      {"a[b] = 1;", ""},
      {"a[] b;", ""},
      {"a.[1] = 2;", ""},
      {"a[-1] = 2;", ""},
  };
  using Predicate = bool (Parser::*)() const;
  struct Shortcut {
    char letter;
    Predicate shortcut;
    bool function;  // stands for matchFunctionDeclaration, else for matchVariableDeclaration
  };
  // N appears twice because a yes from nameBeforeNoDeclaration rules out both a function and a
  // variable declaration, and both matches must agree with it. F rules out a function, P a
  // variable declaration.
  const Shortcut shortcuts[] = {
      {'F', &Parser::typeWordBeforeVariable, true},
      {'P', &Parser::nameBeforePlusAssign, false},
      {'N', &Parser::nameBeforeNoDeclaration, true},
      {'N', &Parser::nameBeforeNoDeclaration, false},
  };
  for (const Row& row : rows) {
    for (const bool generic : {false, true}) {
      for (const int freeLevels : {-1, 0, 1, 2}) {
        // Adds an empty map, so whatever the match records can be seen alone, and sets the mode
        // before the peek, so the first token is scanned in it.
        const auto setUp = [&](Parser& p, std::optional<common::VarGuardCb<bool>>& mode) {
          if (generic) mode.emplace(p.lexer->inGenericMode(true));
          if (freeLevels >= 0) p.nestingDepth = Parser::MAX_NESTING_DEPTH - static_cast<unsigned>(freeLevels);
          p.glrDecisions.emplace_back();
          p.lexer->peek();  // as the dispatcher has
        };
        const std::string where =
            std::string(row.source) + (generic ? " (generic)" : "") + " free " + std::to_string(freeLevels);
        for (const Shortcut& shortcut : shortcuts) {
          bool says = false;
          {
            ParserOver over(row.source);
            std::optional<common::VarGuardCb<bool>> mode;
            setUp(over.parser, mode);
            EXPECT_EQ(errorOf([&] { says = (over.parser.*shortcut.shortcut)(); }), "no error") << where;
          }
          // The column describes the normal mode away from the limit. In other settings a shortcut
          // may decline, and then only its yes answers are checked.
          if (!generic && freeLevels < 0) {
            EXPECT_EQ(says, std::string(row.known).find(shortcut.letter) != std::string::npos)
                << where << " " << shortcut.letter;
          }
          if (!says) continue;
          ParserOver over(row.source);
          Parser& p = over.parser;
          std::optional<common::VarGuardCb<bool>> mode;
          setUp(p, mode);
          bool answer = true;
          EXPECT_EQ(errorOf([&] {
                      answer = shortcut.function ? p.matchFunctionDeclaration(0)
                                                 : p.matchVariableDeclaration(0, Parser::VarMatchKind::STATEMENT);
                    }),
                    "no error")
              << where << " " << shortcut.letter;
          EXPECT_FALSE(answer) << where << " " << shortcut.letter;
          EXPECT_EQ(p.existentMarkTokenNum, Parser::NO_TOKEN) << where << " " << shortcut.letter;
          EXPECT_TRUE(p.glrDecisions.back().empty()) << where << " " << shortcut.letter;
        }
      }
    }
  }
}

// Runs a lookahead shortcut and the full match it stands for on each source, with
// each set of declared names, in both scanning modes, with each fork decision on the
// first token, near the nesting limit and in strict mode: the answers, marks, errors
// and modes must agree.
// With `decisions`, the fork decisions the two record must agree as well.
template <size_t SOURCES, size_t NAMES, class Predicate>
void expectShortcutAnswersAsTheTypeMatch(const char* const (&sources)[SOURCES], const char* const (&declared)[NAMES],
                                         const Predicate& shortcut, const Predicate& full, bool decisions = false) {
  // A pair of source and names goes through 48 settings: 2 modes, 3 decisions, 4 depths and 2
  // strictness values. Both predicates get a new parser in each, so neither can profit from a
  // match remembered by the other. A depth with no level left is not among them.
  for (const char* source : sources) {
    for (const char* names : declared) {
      for (const bool generic : {false, true}) {
        for (const int decision : {0, 1, 2}) {
          for (const int freeLevels : {-1, 1, 2, 3}) {
            for (const bool strict : {false, true}) {
              const auto run = [&](const Predicate& predicate) -> std::string {
                ParserOver over(source);
                Parser& p = over.parser;
                declare(p, names);
                p.isStrictTypeMatch = strict;
                std::optional<common::VarGuardCb<bool>> mode;
                // Generic mode goes on before a token is scanned for the decision, so the setup
                // and the predicate see tokens split in the same way.
                if (generic) mode.emplace(p.lexer->inGenericMode(true));
                if (freeLevels >= 0) p.nestingDepth = Parser::MAX_NESTING_DEPTH - static_cast<unsigned>(freeLevels);
                if (decision != 0) {
                  p.glrDecisions.back().emplace(p.lexer->lookahead(1).start(), decision == 1
                                                                                   ? Parser::UserIdKind::TYPE
                                                                                   : Parser::UserIdKind::NOT_TYPE);
                }
                bool answer = false;
                // std::invoke lets the same code call a pointer to a Parser member and a
                // std::function that takes the parser first. An error leaves the answer false, so
                // the text then holds the error and " 0".
                std::string out = errorOf([&] { answer = std::invoke(predicate, p, 0); });
                out += answer ? " 1" : " 0";
                if (p.existentMarkTokenNum != Parser::NO_TOKEN)
                  out += " mark=" + std::to_string(p.existentMarkTokenNum);
                // Compared with the mode that was set, not with false, since a run may have
                // started in generic mode.
                if (p.lexer->genericMode != generic) out += " mode changed";
                // The decision stored by the setup is listed as well, so a changed kind shows up
                // just like an added entry.
                if (decisions) {
                  for (const auto& [at, kind] : p.glrDecisions.back()) {
                    out += " decision@" + std::to_string(at.index) + "=" + std::to_string(static_cast<int>(kind));
                  }
                }
                return out;
              };
              EXPECT_EQ(run(shortcut), run(full))
                  << source << " declared '" << names << "'" << (generic ? " (generic)" : "") << " decision "
                  << decision << " free " << freeLevels << (strict ? " (strict)" : "");
            }
          }
        }
      }
    }
  }
}

// matchFunctionExpression answers the common shapes of calls, member reads and
// comparisons without the type match. Wherever it does, it must answer as the match
// alone would: the same answer, mark and error, whichever names are declared or
// decided, in both scanning modes and near the nesting limit.
TEST(LookaheadTest, FunctionExpressionShortcutsAnswerAsTheTypeMatch) {
  // The rows come in families around a shape, with a token changed to push it over the edge:
  // "f(x);" is a call, "f(x) {" may start a function, and in "f(x) g() {" the f(x) may be the
  // return type of g. Unbalanced texts such as "a] b;" are there because the type match tolerates
  // stray brackets, and a shortcut must not be stricter than it.
  const char* const sources[] = {
      "f(x);",
      "f(x))",
      "f(x),",
      "f(x):",
      "f(x)}",
      "f(x) {",
      "f(x) { a: 1 }",
      "f(x) g() {",
      "f(x)(y);",
      "f(x).g;",
      "f(x)[0];",
      "f(x) + 1;",
      "f(x);(",
      "a.b(x);",
      "a.b(c.d);",
      "f(x, y);",
      "f(x y);",
      "f(x) ?? g;",
      "f(...x);",
      "f(1);",
      "f();",
      "a ?? b;",
      "a?.b;",
      "a.b ?? c",
      "a.b?.c(d);",
      "a ?? f(x) {",
      "a? b(x) {",
      "a?.b(x) {",
      "a < 1;",
      "a < 1 > b;",
      "a < \"s\">(x) {",
      "a.b < 2)",
      "a < true;",
      "a < null(x) {",
      "a < b;",
      "a[1];",
      "a[b] = c;",
      "a.b[\"s\"] ?? 0",
      "a[b](c) {",
      "a[b(c)] {",
      "a[b(c) { }",
      "a[] b(c) {",
      "a[][] b;",
      "a[b][c] d(e) {",
      "a[[b]];",
      "a[b.c] = 1;",
      "a[-1];",
      "a < (b) {",
      "a < b(c) {",
      "a <= 1;",
      "a << 1;",
      "a < -1;",
      "a < 1, b > c;",
      "a.b() + \";\";",
      "f(x) + y;",
      "f() + y(z) {",
      "f(x) + y.z;",
      "f(x) + -1;",
      "f(x) + {",
      "f(x * 2);",
      "a.b(c - d, e);",
      "f(x * y);",
      "f(x * y(z)) {",
      "f(x * y) {",
      "f(x * {",
      "f(x = 1)",
      "f(x == 1);",
      "f(x => 1)",
      "f(x *= y) {",
      "f(x >> 1);",
      "f(x > 1);",
      "f(x ; y",
      "f(x } y(z) {",
      "f(x - -1);",
      "f(x || y);",
      "f(x ?? y);",
      "f(x ... y)",
      "a] ?? 0;",
      "a.b];",
      "a][] b(c) {",
      "a] b;",
      "a] b(c) {",
      "a] + 1;",
      "a]? b(c) {",
      "a].b(c) {",
      "a](c) {",
      "a]] ?. b",
      "a][ 1",
      "a] ...b",
      "a] 1",
      "a] = b;",
      "a.b] >= c",
      "a]",
      "a] this(c) {",
      "f(x + 1);",
      "a.b(x + 2, y);",
      "f(x + 1 {",
      "f(x + 1) {",
      "f(x + 1 + 2)",
      "f(x + 1 y(z) {",
      "f(x + 1 y;",
      "f(x + y);",
      "f(x + 1 ? b(c) {",
      "f(x + 1 . b(c) {",
      "f(x + 1 [] b(c) {",
      "f(x + \"s\" * 2)",
      "f(x + 1 (y) {",
      "a.b().c;",
      "a.b().c(\"s\");",
      "f(x).g(y);",
      "f().g().h(1);",
      "f().g(x).h(y) {",
      "a.b().c + 1;",
      "a.b().c += 1;",
      "f().g(x + 1);",
      "a.b().c(x) {",
      "f().g() {",
      "f().g() h(x) {",
      "f().g h(x) {",
      "f().g.h(x) {",
      "f(x).g[0];",
      "f(x).g[] h(y) {",
      "f().g ?? h;",
      "f().g < 1;",
      "f().g < h;",
      "f().g < h > (x) {",
      "f().g? h(x) {",
      "f()._;",
      "f().1;",
      "f().new;",
      "f(x, 1);",
      "a.b(x, \"s\");",
      "f(x, (y));",
      "f(x, ...y);",
      "f(x, ...y) {",
      "f(x, -1);",
      "f(x, y);",
      "f(x, 1) {",
      "f(x, true);",
      "f(x, null) {",
      "f(x, [1]);",
      "f(x, {",
      "f(x, );",
      "f(x, ,",
      "f(x, y, 1);",
      "A()];",
      "f()] ?? 0;",
      "f(x)];",
      "f()][] b(c) {",
      "f(x)] b;",
      "f()] b(c) {",
      "f()] + 1;",
      "f()]? b(c) {",
      "f()].b(c) {",
      "f()](c) {",
      "f()]] ?. b",
      "f(x)][ 1",
      "f()] = b;",
      "a.b()]",
      "f().g()] this(c) {",
      "f<x>(y);",
      "f<int>(1);",
      "f<x, int>(\"s\");",
      "f<x>(y) + 1;",
      "f<x>(y)(z);",
      "f<x>(y) {",
      "f<x>(y z) {",
      "f<x>();",
      "f<x>() {",
      "f<x>(-y);",
      "f<x>(y, z);",
      "f<x>(y).z;",
      "f<x>(y)]",
      "f<x>((y));",
      "f<x>(...y) {",
      "f<x>(y)",
      "f<x<y>>(z);",
      "a.b<x>(y);",
      "f<x>>(y);",
      "f<x>=(y);",
      "f<x>(y):",
      "f<x>(y)}",
      "f<x>(y),",
      "f<x>(y))",
      "f<x>(y + 1);",
      "f<x>[](y);",
      "f<x> (y) g(z) {",
      "f<x>(y) ?? z;",
      "a.b().c<x>(y);",
      "f<descend x>(y);",
      "f<x,>(y);",
      "f<>(y);",
      "f<x>(y)[0];",
      "f<x>(this);",
      "f<x>(true);",
      "f<x>() {}",
      "f<x>(y) => z;",
      "f<x> y(z) {",
      "a.b(int(int v) { return v; });",
      "f(bool(string s, T t) { });",
      "f(int() { });",
      "f(void(x y) {",
      "a.b(x).c(string(int w) {",
      "f(int(int v) g(x) {",
      "f(int(int v)) {",
      "f(int(int v) + {",
      "f(int(int v, ) {",
      "f(int(int) {",
      "f(int(v) {",
      "f(int(int v string w) {",
      "f(int(int... v) {",
      "f(int(public int v) {",
      "f(int[](int v) {",
      "f(int<T>(int v) {",
      "f(int (int v) {}, 1);",
      "f(function(int v) {",
      "f(int(int v)",
      "f(a.b);",
      "f(a.b.c) + 1;",
      "a.b(c.d).e(f.g);",
      "f(a.b) {",
      "f(a.b) g(x) {",
      "f(a.b)]",
      "f(a.b c) {",
      "f(a.b + 1);",
      "f(a.b.) {",
      "f(a.1);",
      "f(a.b)(c) {",
      "f(a.b)[] g(x) {",
      "f(a.b)? g(x) {",
      "f(T.b) g(x) {",
      "a].b(int(int v) {",
      "a]].b.c(bool(int v, T w) { });",
      "a][].b(int() {",
      "a].b(int(int v)) {",
      "a].b(int(int v) g(x) {",
      "a].b(c) {",
      "a].b(c(int v) {",
      "a].(int(int v) {",
      "a]...b(int(int v) {",
      "a].b.(int(int v) {",
      "a].b[0](int(int v) {",
      "a].b<T>(int(int v) {",
      "a] . b (int (int v) {",
      "a].b(int v) {",
      "a].b(int(int v) c) {",
      "a.b(c.d ?? \"x\");",
      "f(a.b.c ?? 0) + 1;",
      "f(a.b ?? 1) {",
      "f(a.b ?? 1 c) {",
      "f(a.b ?? c) {",
      "f(a.b ?? c(d) {",
      "f(a.b ?? (c) {",
      "f(a.b ?? ) {",
  };
  // Declared names change the grade of a type and whether a mark is left, so the rows run with the
  // called name, the argument, a dotted name and none of them declared.
  const char* const declared[] = {"", "f", "x", "a", "a.b", "f,x", "T"};
  // Compares the predicate that may take a shortcut with the variant that goes straight to the
  // type match; the recorded decisions are not compared here.
  expectShortcutAnswersAsTheTypeMatch(sources, declared, &Parser::matchFunctionExpression,
                                      &Parser::matchFunctionExpressionByType);
}

// The declaration's shortcut against its full match, in the same configurations.
TEST(LookaheadTest, FunctionDeclarationShortcutsAnswerAsTheTypeMatch) {
  // Mostly a name with array brackets before another name, with what follows that name varied:
  // only some endings make a function, and the shortcut must find the same ones as the match, also
  // for incomplete brackets as in "a[ b;".
  const char* const sources[] = {
      "a[] b = c;", "a[] b;",           "a[][] b, c;", "a.b[] c = d;", "a[] b(c) {",   "a[] b(c d) {",
      "a[] b(1) {", "a[] b<c>(d) {",    "a[] b < c;",  "a[] b + c;",   "a[] b.c;",     "a[] b[] c;",
      "a[] 1;",     "a[] this;",        "a[1] b;",     "a[b] c;",      "a[ b;",        "a[]? b;",
      "a[] b",      "a.b.c[] d(e f) {", "a. [] b;",    "a[] b c(d) {", "int[] b = c;", "int[] b(c) {",
      "int b;",     "a += b;",          "a.b += c;",   "a + b;",       "a b;",         "a b(c) {",
  };
  // Parameters typed by callbacks.
  const char* const callbackSources[] = {
      "int b(int(T) c) {",
      "void b(bool(int, string) c, d e) {",
      "a[] b(c(d) e);",
      "int b(int() c)",
      "int b(int(T) c d) {",
      "int b(int(T c) d) {",
      "int b(int(T,) c) {",
      "int b(int(T) 1) {",
      "int b(int(T)) {",
      "int b(int(T)(U) c) {",
      "int b(int(T[]) c) {",
      "int b(unsigned(T) c) {",
      "int b(int(T) c, 1) {",
      "a b(int(T) c) {",
      "int b(int(T) c",
      "int b(int(descend T) c) {",
      "int b(int(unsigned T) c) {",
      "int b(c(d) e, f(g(h) i) j) {",
  };
  // A name before the function's name, nullable primitive words, calls as statements.
  // clang-format off
  const char* const namedSources[] = {
      "a b() {",       "a b(c d) {",       "a b(c d, e f) {", "a.b c(d e) {",  "a b();",        "a b(c d);",
      "a b() c",       "a b()",            "a b(c d",         "a b(1) {",      "a b<c>() {",    "descend b() {",
      "a b(c d) where", "a b() ;",         "int? b = c;",     "int? b;",       "int? b",        "int? b(c) {",
      "int? b<c>() {", "int? 1;",          "int?? b;",        "int? b.c;",     "int? b, c;",    "string? b() {",
      "int? b(c d) {", "int?[] b;",        "int? this;",      "a(1);",         "a.b(\"c\" + d);", "a.b(1) c() {",
      "a(1) b(c) {",   "a(b);",            "a.b();",          "a(b) c() {",    "a() b() {",     "a(b) c;",
      "a(b)[] c() {",  "a(b c);",          "a(b, c);",        "a.b(c)",        "a()",           "a(b) ;",
      "a(b)? c() {",   "a(1, b);",         "a.b(c) + d;",
  };
  // A nullable name or name chain before a name.
  const char* const nullableNameSources[] = {
      "a? b = c;", "a? b;",      "a? b",       "a? b(c) {",  "a? b<c>() {", "a.b? c = d;", "a.b.c? d;",  "a? 1;",
      "a? b.c;",   "a ? b : c;", "a ? b = c;", "a? this;",   "a? ? b;",     "a?? b;",      "a? b, c;",   "a?[] b;",
      "a? b()",    "a? b(c d);", "descend? b;", "a?.b c;",   "a? b[c];",    "a? b + c;",   "a.b? c(d) {",
  };
  // clang-format on
  // Type arguments before a name.
  const char* const genericSources[] = {
      "a<b> c = d;",   "a<int> c;",        "a<b, int> c, d;", "a.b<c> d = e;", "a<b> c(d) {",     "a<b> c<d>(e) {",
      "a<b> c",        "a<b> c < d;",      "a<b> c <= d;",    "a<b> c << d;",  "a<b> c (d);",     "a<b>> c;",
      "a<b>= c;",      "a<b>> c(d) {",     "a<b c> d;",       "a<b<c>> d;",    "a<b<c> > d(e) {", "a<descend b> c;",
      "descend<b> c;", "a<unsigned b> c;", "a<function> b;",  "a<> b;",        "a<b,> c;",        "a<b>c(d) {",
      "a<b> int;",     "a<b> c d(e) {",    "a<b[]> c;",       "a<b> 1;",       "a<b> c.d(e) {",   "a<b>.c d(e) {",
      "a<b>(c) {",
  };
  const char* const declared[] = {"", "a", "a.b", "b"};
  expectShortcutAnswersAsTheTypeMatch(genericSources, declared, &Parser::matchFunctionDeclaration,
                                      &Parser::matchFunctionDeclarationByType);
  expectShortcutAnswersAsTheTypeMatch(sources, declared, &Parser::matchFunctionDeclaration,
                                      &Parser::matchFunctionDeclarationByType);
  expectShortcutAnswersAsTheTypeMatch(callbackSources, declared, &Parser::matchFunctionDeclaration,
                                      &Parser::matchFunctionDeclarationByType);
  // These also record the fork decisions the match records.
  expectShortcutAnswersAsTheTypeMatch(namedSources, declared, &Parser::matchFunctionDeclaration,
                                      &Parser::matchFunctionDeclarationByType, true);
  expectShortcutAnswersAsTheTypeMatch(nullableNameSources, declared, &Parser::matchFunctionDeclaration,
                                      &Parser::matchFunctionDeclarationByType, true);
  // A list long enough that reading it scans far past the queue, which moves the
  // lexer's lane under the shortcut's reader (caught by the address sanitizer).
  std::string longList = "a b(c d";
  // 300 more parameters of three tokens each bring the list to more than 900 tokens. It is tried
  // with a body and with a ";" after the closing ")", so that what stands beyond the far end
  // differs.
  for (int i = 0; i < 300; ++i) longList += ", c d";
  const std::string longWithBody = longList + ") {";
  const std::string longWithoutBody = longList + ");";
  // The array holds pointers into the two strings, so these must outlive the comparison below; as
  // locals of the test they do.
  const char* const longSources[] = {longWithBody.c_str(), longWithoutBody.c_str()};
  expectShortcutAnswersAsTheTypeMatch(longSources, declared, &Parser::matchFunctionDeclaration,
                                      &Parser::matchFunctionDeclarationByType, true);
}

// The variable declaration's shortcut for type arguments against its full match, in the
// same configurations, also as a for-loop header; the decision the "<" may record must
// agree too.
TEST(LookaheadTest, VariableDeclarationShortcutsAnswerAsTheTypeMatch) {
  // Signs that begin with ">" are the hard part: the ">>" of "a<b<c>> d;" closes two lists once
  // generic mode splits it, while in "a<b>> c;" one ">" is left over. The row with "in" is there
  // for the loop header.
  const char* const sources[] = {
      "a<b> c = d;",    "a<int> c;",     "a<b, int> c, d;", "a<b> c, d = e;",    "a<b> c, 1;",     "a<b> c d;",
      "a<b> c",         "a<b> c(d);",    "a<b> c >= d;",    "a<b> c >> d;",      "a<b> c, d >= e", "a<b>> c;",
      "a<b>= c;",       "a<b c> d;",     "a<b<c>> d;",      "a<descend b> c;",   "descend<b> c;",  "a<unsigned b> c;",
      "a<function> b;", "a<> b;",        "a<b,> c;",        "a<b> int;",         "a<b[]> c;",      "a<b> 1;",
      "a<b>c = d;",     "a.b<c> d = e;", "a<b> c in d",     "a<b>+ c;",          "a<b>? c;",       "a<b> c.d;",
      "a<b>[] c;",      "a<b>.c d;",     "a<b> c += d;",    "a<b> c, d, e = f;", "a<b> c<d> e;",   "a<b>(c) d;",
  };
  // A word or a name, with array postfixes, before a name.
  const char* const plainSources[] = {
      "a b = c;",      "a b;",    "a b, c = d;", "a b c;",       "a b(c);", "a b += c;", "a[] b = c;", "a[][] b;",
      "a[1] b;",       "a[ b;",   "a[] 1;",      "a[]? b;",      "a? b;",   "a+ b;",     "int b = c;", "int[] b;",
      "int[][] b, c;", "int[ b;", "descend b;",  "descend[] b;", "a b",     "a b in c",  "a.b c = d;", "a[] b[] c;",
      "a b, 1;",       "a[]] b;", "a[b[] c;",    "a[1][] b;",    "a[[] b;", "a[]b c;",
  };
  // The same with "?" marks among the postfixes.
  const char* const nullableSources[] = {
      "a? b = null;",   "a? b, c = d;", "a?[] b;",     "a[]?[] b;", "a? ? b;", "a?? b;",   "a ? b : c;",
      "a ? b = c : d;", "a? 1;",        "a?.b c;",     "a? b(c);",  "a?+ b;",  "a? [ b;",  "descend? b;",
      "int? b = c;",    "int?[]? b;",   "int? b in c", "a.b? c;",   "a? b c;", "a?[1] b;", "a? b += c;",
  };
  const char* const declared[] = {"", "a", "b", "a,b", "a.b"};
  for (const Parser::VarMatchKind kind : {Parser::VarMatchKind::STATEMENT, Parser::VarMatchKind::FOR_HEADER}) {
    // Both sides are wrapped in the same std::function type, because the helper takes one
    // Predicate type for the two, and the wrapper carries the kind that the helper does not know
    // about.
    const std::function<bool(Parser&, unsigned)> shortcut = [kind](Parser& p, unsigned n) {
      return p.matchVariableDeclaration(n, kind);
    };
    const std::function<bool(Parser&, unsigned)> full = [kind](Parser& p, unsigned n) {
      return p.matchVariableDeclarationByType(n, kind);
    };
    // Decisions are compared too: a shortcut that answered right but stored no decision would lose
    // the second reading of an ambiguous statement.
    expectShortcutAnswersAsTheTypeMatch(sources, declared, shortcut, full, true);
    expectShortcutAnswersAsTheTypeMatch(plainSources, declared, shortcut, full, true);
    expectShortcutAnswersAsTheTypeMatch(nullableSources, declared, shortcut, full, true);
  }
}

// A cast's shortcut for a name or qualified name before "??" against the cast's full
// match, in the same configurations: whether a cast may start and whether it certainly
// does must agree. The shortcut must answer the shapes it is for.
TEST(LookaheadTest, CastShortcutBeforeCoalescingAnswersAsTheTypeMatch) {
  const char* const sources[] = {
      "(a ?? 0)",      "(a.b ?? c)",     "(a.b.c ?? \"s\") + 1",
      "(a ?? )",       "(a ?\?)",        "(a ?? b) c",
      "(a ?? b)(c)",   "(a . b ?? 0)",   "(a.b. ?? 0)",
      "(a ? ? 0)",     "(a?.b ?? 0)",    "(a[0] ?? 1)",
      "(a<b> ?? 1)",   "(int ?? 0)",     "(a + ?? 0)",
      "(a ?? 0",       "(a) b",          "(a.b) c",
      "(a ?? b ?? c)", "(descend ?? 0)", "(a.descend ?? 0)",
      "(a b ?? 0)",    "((a ?? 0))",     "(a.1 ?? 0)",
      "(a ?? 0) - 1",  "(a+ ?? 0)",      "(a? ?? 0)",
      "(a.b ?? -1) b", "(a ?? new b())", "(this ?? 0)",
  };
  const char* const declared[] = {"", "a", "b", "a.b", "a,b", "T"};
  for (const bool certain : {false, true}) {
    // Turns a graded cast match into a yes or no: when certain is set just 2 counts, otherwise 1
    // does as well. Checking the two apart finds a shortcut that answers 1 where the match answers
    // 2. The ambiguity flag and the type text are outputs that are not compared.
    const auto answer = [certain](unsigned (Parser::*match)(bool*, unsigned, std::string*)) {
      return std::function<bool(Parser&, unsigned)>([certain, match](Parser& p, unsigned n) {
        bool ambiguity = false;
        std::string typeText;
        const unsigned found = (p.*match)(&ambiguity, n, &typeText);
        return certain ? found == 2 : found != 0;
      });
    };
    expectShortcutAnswersAsTheTypeMatch(sources, declared, answer(&Parser::matchCast), answer(&Parser::matchCastByType),
                                        true);
  }
  // Answered means that the shortcut settles the text, not that a cast starts there. Without this
  // table the comparison above would also pass for a shortcut that declined every text.
  const struct {
    const char* source;
    bool answered;
  } rows[] = {
      {"(a ?? 0)", true},    {"(a.b.c ?? \"s\")", true}, {"(a ?? )", true},
      {"(a ? ? 0)", false},  {"(a.b. ?? 0)", false},     {"(a)", false},
      {"(int ?? 0)", false}, {"(a[0] ?? 1)", false},
  };
  for (const auto& row : rows) {
    ParserOver over(row.source);
    EXPECT_EQ(over.parser.nameChainBeforeCoalescing(1), row.answered) << row.source;
    // At the limit it declines even for its own shapes, so it is left to the full match to meet
    // the limit.
    over.parser.nestingDepth = Parser::MAX_NESTING_DEPTH;
    EXPECT_FALSE(over.parser.nameChainBeforeCoalescing(1)) << row.source << " at the limit";
  }
}

// Where the shortcut for a primitive word before a plain list and a body answers, the
// full reading must answer a typed start with "(" after the type, raise no error, leave
// no mark, mode or token consumed; the
// plain shapes must be answered by it while the levels are free.
TEST(LookaheadTest, APrimitiveWordBeforeAPlainListAndABodyStartsAFunctionAsTheTypeMatchTells) {
  struct Row {
    const char* source;
    bool answered;  // by the shortcut, with the levels free
  };
  // Plain means a primitive word, then parameters that are each a type word or name followed by a
  // name, then "{". An unnamed "int", a trailing comma, brackets, type arguments or a nested list
  // make the shortcut decline; the full reading may still find a function there.
  const Row rows[] = {
      {"bool(int v) { return v; }", true},
      {"int() {}", true},
      {"string(a b, int c) {", true},
      {"void(a b, c d, e f) {", true},
      {"bool(int v)", false},
      {"bool(int v) => v", false},
      {"bool(int v).x", false},
      {"bool(int) {", false},
      {"bool(int v,) {", false},
      {"bool(int(T) v) {", false},
      {"bool(int[] v) {", false},
      {"bool(a<b> v) {", false},
      {"bool(int v) ;", false},
      {"bool[](int v) {", false},
      {"bool?(int v) {", false},
      {"function(int v) {", false},
      {"unsigned(int v) {", false},
      {"external(int v) {", false},
      {"bool (1) {", false},
      {"bool(descend a b) {", false},
  };
  for (const Row& row : rows) {
    for (const char* names : {"", "a", "a,b"}) {
      for (const int freeLevels : {-1, 1, 2, 3, 4}) {
        const auto prepare = [&](Parser& p) {
          declare(p, names);
          if (freeLevels >= 0) p.nestingDepth = Parser::MAX_NESTING_DEPTH - static_cast<unsigned>(freeLevels);
          p.existentMarkTokenNum = Parser::NO_TOKEN;
        };
        ParserOver shortOver(row.source);
        Parser& s = shortOver.parser;
        prepare(s);
        bool answered = false;
        EXPECT_EQ(errorOf([&] { answered = s.primitiveWordStartsFunctionBody(); }), "no error") << row.source;
        // The shortcut needs more than three free levels, so it declines with 1, 2 or 3 and
        // answers with 4. Near the limit the full reading must run, since it may meet the limit
        // where the shortcut would not.
        const bool free = freeLevels < 0 || freeLevels > 3;
        EXPECT_EQ(answered, row.answered && free) << row.source << " free " << freeLevels;
        if (!answered) continue;
        // The full reading gets a parser of its own with the same setup, so its mark, mode and
        // place in the text come from it alone.
        ParserOver fullOver(row.source);
        Parser& f = fullOver.parser;
        prepare(f);
        bool typed = false;
        bool parenFollows = false;
        EXPECT_EQ(errorOf([&] { typed = f.typeStartsFunctionExpression(&parenFollows); }), "no error")
            << row.source << " free " << freeLevels;
        EXPECT_TRUE(typed && parenFollows) << row.source << " declared '" << names << "'";
        EXPECT_EQ(f.existentMarkTokenNum, Parser::NO_TOKEN) << row.source;
        EXPECT_FALSE(f.lexer->genericMode) << row.source;
        EXPECT_EQ(f.lexer->peek().start().index, 0u) << row.source;
        EXPECT_EQ(s.lexer->peek().start().index, 0u) << row.source;
      }
    }
  }
}

TEST(LookaheadTest, MatchAndSkipPunctuatorConsumesOnlyAMatch) {
  ParserOver over(", ;");
  // A miss must leave the "," in place, or the next call would not find it; the match then
  // consumes that one token and the ";" is next.
  EXPECT_FALSE(over.parser.matchAndSkipPunctuator(";"));
  EXPECT_TRUE(over.parser.matchAndSkipPunctuator(","));
  EXPECT_EQ(over.parser.lexer->peek().value(), ";");
}

TEST(LookaheadTest, ThePredicatesKeepTokensLexedInGenericModeWhileTheCursorLives) {
  // After "List<List<int" the ">>" is two tokens while the cursor is held, and the
  // queue is scanned again in the caller's mode once it ends.
  ParserOver over("List<List<int>> x");
  Parser& p = over.parser;
  {
    // Token 5 is asked for during the life of the cursor and after it, and changes from ">" to
    // ">>". An index found while the cursor lives may therefore point elsewhere once it is gone: x
    // is token 7 inside the block and token 6 after it.
    unsigned cursor = 0;
    GuardedTokenNum c(&cursor);
    ASSERT_EQ(p.matchType(false, 0, &c, ""), 1u);
    EXPECT_EQ(p.lexer->lookahead(5).value(), ">");
    EXPECT_EQ(p.lexer->lookahead(6).value(), ">");
  }
  EXPECT_EQ(p.lexer->lookahead(5).value(), ">>");
}

// A match asked again from the same token in the same modes is replayed: no match runs
// again, and the answer, the cursor, the generic mode held through the cursor, the mark
// and the names found are those of the first time.
TEST(LookaheadTest, AMatchAskedAgainIsReplayed) {
  const char* const sources[] = {"List<List<int>> x", "a < b;",   "x<y[]>[] z",    "T(int)",      "f(a)", "f(1)",
                                 "a + (b)",           "A<T>.B x", "f(a b(c) { })", "f(g(h(a b] c"};
  for (const bool strict : {false, true}) {
    for (const char* source : sources) {
      ParserOver over(source);
      Parser& p = over.parser;
      p.isStrictTypeMatch = strict;
      // describeGuarded clears the mark before each run, so equal texts prove that the replay sets
      // the mark again, and also the cursor and the generic mode, without a match running.
      const std::string first = describeGuarded(p, typeAt0);
      // The counter is read after the first run; an unchanged value after the second is what tells
      // a replay from a repeated match with the same result.
      const uint64_t runs = p.lookaheadMatchesRun;
      EXPECT_EQ(describeGuarded(p, typeAt0), first) << source << (strict ? " (strict)" : "");
      EXPECT_EQ(p.lookaheadMatchesRun, runs) << source << (strict ? " (strict)" : "");
    }
  }
  ParserOver over("(a b) {");
  Parser& p = over.parser;
  bool named = false;
  // The names flag is an output as well: a replay that gave back just the grade would leave
  // namedAgain false.
  ASSERT_EQ(p.matchParameters(0, nullptr, &named), 1u);
  const uint64_t runs = p.lookaheadMatchesRun;
  bool namedAgain = false;
  EXPECT_EQ(p.matchParameters(0, nullptr, &namedAgain), 1u);
  EXPECT_TRUE(named && namedAgain);
  EXPECT_EQ(p.lookaheadMatchesRun, runs);
}

// A remembered match is run again when what it read has changed, and then answers as a
// match on a fresh parser would.
TEST(LookaheadTest, ARememberedMatchIsRunAgainWhenWhatItReadChanges) {
  {
    // A name declared since.
    ParserOver over("Foo<Bar> x");
    Parser& p = over.parser;
    // Foo < Bar > are four tokens, so the cursor is 4, and undeclared they give a possible type
    // with a mark. Entering a class scope named Foo makes Foo a known type, which changes the
    // answer to 2 and drops the mark; a replay of the first answer would be stale.
    EXPECT_EQ(describeGuarded(p, typeAt0), "1 @4 generic mark=1");
    ScopeManager::Guard scope = p.scopeManager.pushNamedScope(ScopeManager::Type::CLASS, "Foo");
    EXPECT_EQ(describeGuarded(p, typeAt0), "2 @4 generic");
  }
  {
    // A fork decision turned to a value: "a +" is then no existent type.
    ParserOver over("a + (b)");
    Parser& p = over.parser;
    EXPECT_EQ(describeGuarded(p, typeAt0), "1 @5 mark=1");
    // Stores the "+" as a type and steps once, which turns the single decision into a value. With
    // a read as a value there is no type left to match, and the answer falls from 1 to 0.
    p.glrDecisions.back().emplace(p.lexer->lookahead(1).start(), Parser::UserIdKind::TYPE);
    p.nextGlrPath();
    EXPECT_EQ(describeGuarded(p, typeAt0), "0 @99");
  }
  {
    // Deeper nesting: a match that fitted from the top fails where it does not fit.
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += "f(";
    ParserOver over(deep + "a");
    Parser& p = over.parser;
    // 100 pairs of "f(" and the a are 201 tokens; the 100 missing ")" are each counted as a place,
    // which makes 301.
    EXPECT_EQ(describeGuarded(p, typeAt0), "1 @301");
    // Fifty levels are left, so the match fails at the f of level 51, which starts at column 101
    // as each level takes two characters. The remembered answer needed more levels than that and
    // must not be used.
    p.nestingDepth = Parser::MAX_NESTING_DEPTH - 50;
    EXPECT_EQ(errorOf([&] { describeGuarded(p, typeAt0); }),
              "1:101: Line 1: Nesting is too deep: more than 500 levels");
  }
  {
    // The lexer moved on: the match of a later token is replayed, its cursor counted
    // from the new place.
    ParserOver over("x f(a b) y");
    Parser& p = over.parser;
    EXPECT_EQ(describeGuarded(p, [](Parser& q, GuardedTokenNum* c) { return q.matchType(false, 1, c, ""); }), "1 @6");
    // Consuming x shifts the indexes by one: f was token 1 and is now token 0, and the cursor 6
    // becomes 5. The unchanged counter shows that the match was found again by its place in the
    // text and not by the index.
    p.lexer->lex();
    const uint64_t runs = p.lookaheadMatchesRun;
    EXPECT_EQ(describeGuarded(p, typeAt0), "1 @5");
    EXPECT_EQ(p.lookaheadMatchesRun, runs);
  }
  {
    // Generic mode switched on after the first token scans again from where the lexer
    // stands, where "==" is read as "=" "=": such a match holds only from that place.
    ParserOver over("x == a<b> c");
    Parser& p = over.parser;
    const std::string fromX =
        describeGuarded(p, [](Parser& q, GuardedTokenNum* c) { return q.matchType(false, 2, c, ""); });
    p.lexer->lex();
    p.lexer->lex();
    // The result is checked against a new parser on the text from a on, because the match made
    // from x may have rested on tokens split differently. The first result serves only as the
    // message on a failure.
    EXPECT_EQ(describeGuarded(p, typeAt0), runGuarded("a<b> c", "", false, typeAt0)) << fromX;
  }
}

TEST(LookaheadTest, DeepLookaheadStopsWithAParseError) {
  // 100000 nested argument lists are far over the limit of 500 levels. The match must end in a
  // parse error there, as recursion that deep could exhaust the stack.
  std::string generic;
  for (int i = 0; i < 100000; ++i) generic += "a<";
  ParserOver over(generic + " x;");
  const std::string error = errorOf([&] { over.parser.matchVariableDeclaration(0, Kind::STATEMENT); });
  EXPECT_NE(error.find("Nesting is too deep"), std::string::npos) << error;
}

// At the nesting limit a predicate that would read a type fails, however short the
// type: the error is the same wherever the limit is met.
TEST(LookaheadTest, APredicateAtTheNestingLimitFails) {
  const std::function<void(Parser&)> predicates[] = {
      [](Parser& p) { p.matchVariableDeclaration(0, Kind::STATEMENT); },
      [](Parser& p) { p.matchFunctionDeclaration(0); },
      [](Parser& p) { p.matchFunctionExpression(0); },
  };
  // These texts hold no nested type, and a shortcut could answer them without entering a level;
  // the predicates must raise the error all the same, or it would depend on which way the answer
  // was found.
  for (const char* source : {"x;", "x = 1;", "a.b;"}) {
    for (const auto& predicate : predicates) {
      ParserOver over(source);
      over.parser.nestingDepth = Parser::MAX_NESTING_DEPTH;
      const std::string error = errorOf([&] { predicate(over.parser); });
      EXPECT_NE(error.find("Nesting is too deep"), std::string::npos) << source << ": " << error;
    }
  }
}

// The segments of a qualified name are scanned in a loop, as a statement that starts
// with a long call chain needs: the scan answers, however long the name (reading it as
// a type then meets the nesting limit), and the chain is scanned to its end.
TEST(LookaheadTest, QualifiedNamesAndCallChainsAreScannedWithoutNesting) {
  std::string qualified = "a";
  // A dotted name of 100001 segments is matched without an error though the limit is 500 levels,
  // so the segments cannot each take a level. The depth must be back at zero afterwards.
  for (int i = 0; i < 100000; ++i) qualified += ".a";
  ParserOver declaration(qualified + " x;");
  bool matched = false;
  EXPECT_EQ(errorOf([&] { matched = declaration.parser.matchVariableDeclaration(0, Kind::STATEMENT); }), "no error");
  EXPECT_TRUE(matched);
  EXPECT_EQ(declaration.parser.nestingDepth, 0u);

  std::string calls = "c";
  for (int i = 0; i < 100000; ++i) calls += ".f()";
  ParserOver statement(calls + ";");
  unsigned end = 0;
  GuardedTokenNum cursor(&end);
  EXPECT_EQ(statement.parser.matchType(false, 0, &cursor, ""), 1u);
  // The c is one token and each ".f()" is four, so the end is 1 + 4 * 100000 = 400001, the index
  // of the ";". Reaching it proves that the chain was read whole and not cut short at a limit.
  EXPECT_EQ(end, 1u + 4u * 100000u);
}

}  // namespace
}  // namespace zorv::parser
