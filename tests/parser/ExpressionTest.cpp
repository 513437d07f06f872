#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExprPrinter.h"
#include "ParserTestUtil.h"

namespace zorv::parser {
namespace {

using testing::errorOf;
using testing::ParserOver;
using testing::printExpr;

struct Case {
  const char* source;
  const char* expected;
};

// Reads one whole expression (a closing ";" may follow) and prints it; names in
// `types` are declared type names. Input left over is reported after the tree.
std::string parsed(const std::string& source, bool ranges = false, const std::vector<std::string>& types = {},
                   bool forked = false) {
  ParserOver over(source);
  Parser& p = over.parser;
  for (const std::string& type : types) p.scopeManager.declaredObjects.insert(type);
  std::unique_ptr<Expression> e = forked ? p.parseWithGlr<Expression>([&p] { return p.parseExpression(); })
                                         : p.parseExpression();
  std::string out = printExpr(e.get(), ranges);
  p.matchAndSkipPunctuator(";");
  if (!p.matchEof(0)) out += " <rest " + p.lexer->peek()->value + ">";
  return out;
}

// "line:column: message" of the error that reading the source as one expression gives.
std::string errorIn(const std::string& source) {
  std::string out = errorOf([&source] {
    ParserOver over(source);
    Parser& p = over.parser;
    p.parseWithGlr<Expression>([&p] { return p.parseExpression(); });
    if (!p.matchEof(0)) p.throwUnexpected(p.lexer->lex());
  });
  const size_t line = out.find(" Line ");
  const size_t message = out.find(": ", line);
  if (line != std::string::npos && message != std::string::npos) out.erase(line + 1, message + 1 - line);
  return out;
}

void expectTrees(const std::vector<Case>& cases, bool ranges = false) {
  for (const Case& c : cases) EXPECT_EQ(parsed(c.source, ranges), c.expected) << c.source;
}

void expectErrors(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(errorIn(c.source), c.expected) << c.source;
}

TEST(ExpressionTest, PrimaryExpressions) {
  expectTrees({
      {"this", "this"},
      {"super", "super"},
      {"a", "a"},
      {"true", "true"},
      {"false", "false"},
      {"null", "null"},
      {"undefined", "undefined"},
      {"12", "12"},
      {"'s'", "'s'"},
      {"/ab+/g", "/ab+/g"},
      {"/=a/", "/=a/"},  // "/=" in operand position starts a pattern
      {"x /= 2", "/=(x,2)"},
      {"(a, b)", "(Seq(a,b))"},
      {"((a))", "((a))"},
      {"this.a", ".(this,.a)"},
      {"super(a)", "Call(super;a)"},
      {"function (a) {}", "Fn(#external;;#external a;{})"},
      {"function f() {}", "Fn(#external;.f;;{})"},
      {"void f() {}", "Fn(#void;.f;;{})"},
      {"int (a) {}", "Fn(#int;;#external a;{})"},
      {"unsigned int f() {}", "Fn(#unsigned int;.f;;{})"},
      {"Foo f() {}", "Fn(Foo;.f;;{})"},
  });
}

TEST(ExpressionTest, PrimaryExpressionErrors) {
  expectErrors({
      {"a +", "1:4: Unexpected end of input"},
      {")", "1:1: Unexpected token )"},
      {"()", "1:2: Unexpected token )"},
      {"if", "1:1: Unexpected token if"},
      {"x = import",
       "1:5: Unexpected `import' statement inside block or function. This statement can only be used at the top-level "
       "scope"},
      {"external + 1",
       "1:1: Unexpected `external' statement inside block or function. This statement can only be used at the "
       "top-level scope or inside 'module'"},
      {"external (a) {}",
       "1:1: `external` can be used only as a statement or as the type for function parameters, class conversions, "
       "or `alias`"},
      {"void 5", "1:6: Unexpected number"},
      {"/a", "1:3: Invalid regular expression: missing /"},
  });
}

TEST(ExpressionTest, LeftHandSideChains) {
  expectTrees({
      {"a.b.c", ".(.(a,.b),.c)"},
      {"a?.b", "?.(a,.b)"},
      {"a[b, c]", "[](a,Seq(b,c))"},
      {"a.null.class?.true", "?.(.(.(a,.null),.class),.true)"},
      {"f(x)(y)", "Call(Call(f;x);y)"},
      {"f()", "Call(f;)"},
      {"f(a, b = 1)", "Call(f;a,=(b,1))"},
      {"new X", "New(X;)"},
      {"new X()", "New(X;)"},
      {"new X(a).b", ".(New(X;a),.b)"},
      {"new a.b(c)", "New(.(a,.b);c)"},
      {"new X()(1)", "Call(New(X;);1)"},
      {"new new X()()", "New(New(X;);)"},
      {"new Foo<T>(x)", "New(Inst(Foo;T);x)"},
      {"f<int>(x)", "Call(Inst(f;#int);x)"},
      {"f<T>;", "Inst(f;T)"},
      {"g(f<T>, x)", "Call(g;Inst(f;T),x)"},
      {"a.b<T>(x)[0]", "[](Call(Inst(.(a,.b);T);x),0)"},
      {"a < b > c", ">(<(a,b),c)"},
      {"f()<T>(x)", ">(<(Call(f;),T),(x))"},
      {"a[0]<T>(x)", ">(<([](a,0),T),(x))"},
      {"x++", "(x)++"},
      {"a.b--", "(.(a,.b))--"},
      {"a\n++", "(a)++"},
  });
  EXPECT_EQ(parsed("f<T>(x)", false, {"T"}), "Call(Inst(f;T);x)");
}

TEST(ExpressionTest, LeftHandSideErrors) {
  expectErrors({
      {"f(a,)", "1:5: Unexpected token )"},
      {"f(a b)", "1:5: Unexpected identifier"},
      {"a.'s'", "1:3: Unexpected string"},
      {"a.", "1:3: Unexpected end of input"},
      {"a[1", "1:4: Unexpected end of input"},
      {"f()++", "1:4: Invalid left-hand side in assignment"},
      {"1++", "1:2: Invalid left-hand side in assignment"},
      {"(a)++", "1:4: Invalid left-hand side in assignment"},
      {"f<int>++", "1:7: Invalid left-hand side in assignment"},
  });
}

TEST(ExpressionTest, UnaryExpressionsAndCasts) {
  expectTrees({
      {"++x", "++(x)"},
      {"--a.b", "--(.(a,.b))"},
      {"- - x", "-(-(x))"},
      {"--x", "--(x)"},
      {"!typeof x", "!(typeof(x))"},
      {"~+x", "~(+(x))"},
      {"delete a.b", "delete(.(a,.b))"},
      {"typeid x", "typeid(x)"},
      {"(int) x", "Cast(#int;x)"},
      {"(int) -x", "Cast(#int;-(x))"},
      {"(int) a.b", "Cast(#int;.(a,.b))"},
      {"(int[]) a", "Cast(Arr(#int,1);a)"},
      {"(x) y", "Cast(x;y)"},
      {"(x) 5", "Cast(x;5)"},
      {"(x) new Y()", "Cast(x;New(Y;))"},
      {"(int) + y", "Cast(#int;+(y))"},
      {"!(bool) x", "!(Cast(#bool;x))"},
      {"(int) x * y", "*(Cast(#int;x),y)"},
      {"f((a))", "Call(f;(a))"},
      {"(a);", "(a)"},
      {"((a)) + b", "+(((a)),b)"},
      {"(5) + x", "+((5),x)"},
  });
  // The operator values the operator words map to.
  ParserOver over("delete typeof typeid x");
  std::unique_ptr<Expression> e = over.parser.parseExpression();
  const auto* del = static_cast<const UnaryExpression*>(e.get());
  const auto* type = static_cast<const UnaryExpression*>(del->argument.get());
  const auto* id = static_cast<const UnaryExpression*>(type->argument.get());
  EXPECT_EQ(std::vector<uint32_t>({static_cast<uint32_t>(del->op), static_cast<uint32_t>(type->op),
                                   static_cast<uint32_t>(id->op)}),
            std::vector<uint32_t>({4, 5, 6}));
}

TEST(ExpressionTest, UnaryErrors) {
  expectErrors({
      {"++f()", "1:6: Invalid left-hand side in assignment"},
      {"++(x)", "1:6: Invalid left-hand side in assignment"},
      {"++-x", "1:5: Invalid left-hand side in assignment"},
      {"(x) (y", "1:7: Unexpected end of input"},
      {"(int) ]", "1:7: Unexpected token ]"},
  });
}

TEST(ExpressionTest, CastForksKeepBothReadingsInPathOrder) {
  const std::vector<Case> forks = {
      {"(x)(y)", "Fork[Cast(x;(y)) | Call((x);y)]"},
      {"(x)[0]", "Fork[Cast(x;[0]) | []((x),0)]"},
      {"(x) + y", "Fork[Cast(x;+(y)) | +((x),y)]"},
      {"(x) - 1", "Fork[Cast(x;-(1)) | -((x),1)]"},
      {"f<T>(x)", "Fork[Call(Inst(f;T);x) | >(<(f,T),(x))]"},
      // Three decision positions met over the readings: "<", then "(y)" or "(x)".
      {"f<T>(x) + (y) - z",
       "Fork[+(Call(Inst(f;T);x),Cast(y;-(z))) | -(+(Call(Inst(f;T);x),(y)),z)"
       " | >(<(f,T),Cast(x;+(Cast(y;-(z))))) | >(<(f,T),-(Cast(x;+((y))),z))"
       " | >(<(f,T),+((x),Cast(y;-(z)))) | >(<(f,T),-(+((x),(y)),z))]"},
  };
  for (const Case& c : forks) EXPECT_EQ(parsed(c.source, false, {}, true), c.expected) << c.source;
  // A declared type name leaves a single reading.
  EXPECT_EQ(parsed("(x) + y", false, {"x"}, true), "Cast(x;+(y))");
  EXPECT_EQ(parsed("(x)(y)", false, {"x"}, true), "Cast(x;(y))");
}

}  // namespace
}  // namespace zorv::parser
