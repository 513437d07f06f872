#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExprPrinter.h"
#include "ParserTestUtil.h"
#include "StatementPrinter.h"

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
                   bool forked = false, bool queued = false) {
  ParserOver over(source);
  Parser& p = over.parser;
  if (queued) p.matchEof(16);  // the tokens scanned ahead first, as a statement's lookahead leaves them
  for (const std::string& type : types) p.scopeManager.declareObject(type);
  std::unique_ptr<Expression> e =
      forked ? p.parseWithGlr<Expression>([&p] { return p.parseExpression(); }) : p.parseExpression();
  std::string out = printExpr(e.get(), ranges ? &over.text : nullptr);
  p.matchAndSkipPunctuator(";");
  if (!p.matchEof(0)) out += " <rest " + std::string(p.lexer->peek().value()) + ">";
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
      // Argument lists inside argument lists, before and after other arguments.
      {"f(g(a, b), c)", "Call(f;Call(g;a,b),c)"},
      {"f(a, g(), h(b)(c, d), e)", "Call(f;a,Call(g;),Call(Call(h;b);c,d),e)"},
      {"new X(f(a), b)", "New(X;Call(f;a),b)"},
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
      {"a < b;", "<(a,b)"},
      {"f(a < b)", "Call(f;<(a,b))"},
      {"f(a.b < c, d)", "Call(f;<(.(a,.b),c),d)"},
      {"new X < b;", "<(New(X;),b)"},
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
      {"a ?.5 : b", "1:5: Unexpected number"},  // "?." before a digit stays the member accessor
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
  EXPECT_EQ(std::vector<uint32_t>(
                {static_cast<uint32_t>(del->op), static_cast<uint32_t>(type->op), static_cast<uint32_t>(id->op)}),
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
      // One text is read one way throughout: each reading of "(x)" decides every
      // "(x)" inside it, however it is spaced; other names fork on their own.
      {"(x)((x)(y))", "Fork[Cast(x;(Cast(x;(y)))) | Call((x);Call((x);y))]"},
      {"(x . y)((x.y)(z))", "Fork[Cast(Mem(x,.y);(Cast(Mem(x,.y);(z)))) | Call((.(x,.y));Call((.(x,.y));z))]"},
      {"(x)((x)[0](y))", "Fork[Cast(x;(Cast(x;Call([0];y)))) | Call((x);Call([]((x),0);y))]"},
      {"(x)+(x)+y", "Fork[Cast(x;+(Cast(x;+(y)))) | +(+((x),(x)),y)]"},
      {"(x)((x)+y)", "Fork[Cast(x;(Cast(x;+(y)))) | Call((x);+((x),y))]"},
      {"(x)+(x)(y)", "Fork[Cast(x;+(Cast(x;(y)))) | +((x),Call((x);y))]"},
      {"(x)((y)(z))", "Fork[Cast(x;(Fork[Cast(y;(z)) | Call((y);z)])) | Call((x);Fork[Cast(y;(z)) | Call((y);z)])]"},
  };
  for (const Case& c : forks) EXPECT_EQ(parsed(c.source, false, {}, true), c.expected) << c.source;
  // A declared type name leaves a single reading.
  EXPECT_EQ(parsed("(x) + y", false, {"x"}, true), "Cast(x;+(y))");
  EXPECT_EQ(parsed("(x)(y)", false, {"x"}, true), "Cast(x;(y))");
}

TEST(ExpressionTest, OperatorPrecedenceAndGrouping) {
  expectTrees({
      {"a + b * c", "+(a,*(b,c))"},
      {"a * b + c", "+(*(a,b),c)"},
      {"a - b - c", "-(-(a,b),c)"},
      {"a / b % c * d", "*(%(/(a,b),c),d)"},
      {"a || b && c", "||(a,&&(b,c))"},
      {"a ?? b || c", "?\?(a,||(b,c))"},
      {"a || b ?? c", "?\?(||(a,b),c)"},
      {"a & b in c", "in(&(a,b),c)"},
      {"a in b == c", "in(a,==(b,c))"},
      {"a == b in c", "in(==(a,b),c)"},
      {"a | b ^ c & d", "|(a,^(b,&(c,d)))"},
      {"a < b << c + d", "<(a,<<(b,+(c,d)))"},
      {"a << b >> c >>> d", ">>>(>>(<<(a,b),c),d)"},
      {"a instanceof B === c !== d", "!==(===(instanceof(a,B),c),d)"},
      {"a <= b >= c != d", "!=(>=(<=(a,b),c),d)"},
      {"a * b + c * d - e", "-(+(*(a,b),*(c,d)),e)"},
      {"-a * b", "*(-(a),b)"},
      {"a ? b : c", "?:(a,b,c)"},
      {"a ? b : c ? d : e", "?:(a,b,?:(c,d,e))"},
      {"a || b ? c : d", "?:(||(a,b),c,d)"},
      {"a ? b : c = d", "?:(a,b,=(c,d))"},
      {"x = y = z", "=(x,=(y,z))"},
      {"a.b += 1", "+=(.(a,.b),1)"},
      {"x ?= y", "?=(x,y)"},
      {"a[0] >>>= b ? c : d", ">>>=([](a,0),?:(b,c,d))"},
      {"a, b, c", "Seq(a,b,c)"},
      {"a = 1, b", "Seq(=(a,1),b)"},
  });
  // "||" and "&&" build logical nodes, every other operator a binary node.
  ParserOver over("a ?? b || c");
  std::unique_ptr<Expression> e = over.parser.parseExpression();
  ASSERT_EQ(e->kindId, BinaryExpression::ID);
  EXPECT_EQ(static_cast<BinaryExpression*>(e.get())->right->kindId, LogicalExpression::ID);
}

TEST(ExpressionTest, InIsExcludedWhereTheFlagIsClearedButNotInsideOperands) {
  const auto withoutIn = [](const std::string& source) {
    ParserOver over(source);
    common::VarGuard<bool> noIn = over.parser.scopeManager.allowIn(false);
    std::unique_ptr<Expression> e = over.parser.parseExpression();
    std::string out = printExpr(e.get());
    if (!over.parser.matchEof(0)) out += " <rest " + std::string(over.parser.lexer->peek().value()) + ">";
    EXPECT_FALSE(over.parser.scopeManager.allowInFlag) << source;
    return out;
  };
  EXPECT_EQ(withoutIn("a in b"), "a <rest in>");
  EXPECT_EQ(withoutIn("a + b in c"), "+(a,b) <rest in>");
  EXPECT_EQ(withoutIn("(a in b)"), "(in(a,b))");
  EXPECT_EQ(withoutIn("f(a in b)"), "Call(f;in(a,b))");
  EXPECT_EQ(withoutIn("a ? b in c : d"), "?:(a,in(b,c),d)");
  EXPECT_EQ(withoutIn("a ? b : c in d"), "?:(a,b,c) <rest in>");
}

TEST(ExpressionTest, AssignmentErrors) {
  expectErrors({
      {"f() = 1", "1:4: Invalid left-hand side in assignment"},
      {"(a) = 1", "1:4: Invalid left-hand side in assignment"},
      {"a + b = c", "1:6: Invalid left-hand side in assignment"},
      {"(a ? b : c) = d", "1:12: Invalid left-hand side in assignment"},
      {"1 += 2", "1:2: Invalid left-hand side in assignment"},
      {"a ? b", "1:6: Unexpected end of input"},
      {"a ? b ; c", "1:7: Unexpected token ;"},
      {"a, ", "1:4: Unexpected end of input"},
  });
}

// Ranges are "@start:end", end exclusive; binary nodes get theirs from their operands.
TEST(ExpressionTest, Ranges) {
  expectTrees(
      {
          {"a + b * c", "+(a@0:1,*(b@4:5,c@8:9)@4:9)@0:9"},
          {"a * b + c", "+(*(a@0:1,b@4:5)@0:5,c@8:9)@0:9"},
          {" /*c*/ a  ||  b ", "||(a@7:8,b@14:15)@7:15"},
          {"(a + b) * c", "*((+(a@1:2,b@5:6)@1:6)@0:7,c@10:11)@0:11"},
          {"x = a - b - c", "=(x@0:1,-(-(a@4:5,b@8:9)@4:9,c@12:13)@4:13)@0:13"},
          {"f(a + b)", "Call(f@0:1;+(a@2:3,b@6:7)@2:7)@0:8"},
          {"a.b(c)", "Call(.(a@0:1,.b@2:3)@0:3;c@4:5)@0:6"},
          {"new X(a).b", ".(New(X@4:5;a@6:7)@0:8,.b@9:10)@0:10"},
          {"a ? b : c", "?:(a@0:1,b@4:5,c@8:9)@0:9"},
          {"-a++", "-((a@1:2)++@1:4)@0:4"},
          {"(int) x", "Cast(#int;x@6:7)@0:7"},
          {"a, b", "Seq(a@0:1,b@3:4)@0:4"},
          {"x = /a/g", "=(x@0:1,/a/g@4:8)@0:8"},
          {"f( /*c*/ /=/ )", "Call(f@0:1;/=/@9:12)@0:14"},
          {"[a, , b]", "[a@1:2,_,b@6:7]@0:8"},
          {"{k: 1}", "{.k@1:2:1@4:5}@0:6"},
          {"a\n  + b", "+(a@0:1,b@6:7)@0:7"},
          {"a * b + c * d - e", "-(+(*(a@0:1,b@4:5)@0:5,*(c@8:9,d@12:13)@8:13)@0:13,e@16:17)@0:17"},
          {"a || b && c | d == e + f * g",
           "||(a@0:1,&&(b@5:6,|(c@10:11,==(d@14:15,+(e@19:20,*(f@23:24,g@27:28)@23:28)@19:28)@14:28)@10:28)@5:28)@0:"
           "28"},
          {"a - ( b - c ) - d", "-(-(a@0:1,(-(b@6:7,c@10:11)@6:11)@4:13)@0:13,d@16:17)@0:17"},
          {"x = y = a + b * c", "=(x@0:1,=(y@4:5,+(a@8:9,*(b@12:13,c@16:17)@12:17)@8:17)@4:17)@0:17"},
          {"a + (b ? c : d) * e", "+(a@0:1,*((?:(b@5:6,c@9:10,d@13:14)@5:14)@4:15,e@18:19)@4:19)@0:19"},
          {"a || b ? c + d : e && f", "?:(||(a@0:1,b@5:6)@0:6,+(c@9:10,d@13:14)@9:14,&&(e@17:18,f@22:23)@17:23)@0:23"},
      },
      true);
  // Widened nodes carry the path and the standard-library flag as stamped ones do.
  ParserOver over("a + b * c", ParserOptions{ParserOpt::STD_LIB});
  std::unique_ptr<Expression> e = over.parser.parseExpression();
  const Expression* inner = static_cast<BinaryExpression*>(e.get())->right.get();
  ASSERT_TRUE(inner->loc && e->loc);
  EXPECT_TRUE(inner->getLoc().isStdLib && e->getLoc().isStdLib);
  ASSERT_TRUE(inner->getLoc().path);
  EXPECT_EQ(*inner->getLoc().path, "test.zorv");
  EXPECT_EQ(inner->getLoc().start.column, 4u);
  EXPECT_EQ(inner->getLoc().end.column, 9u);
  // Over several lines, an inner node's location runs from its first operand's start
  // to its last operand's end.
  ParserOver lines("a\n  * b\n  + c * (d\n- e)");
  std::unique_ptr<Expression> sum = lines.parser.parseExpression();
  const auto* plus = static_cast<BinaryExpression*>(sum.get());
  struct Row {
    const Expression* node;
    Position start;
    Position end;
  };
  for (const auto& [node, start, end] : {Row{plus->left.get(), {1, 0}, {2, 5}}, Row{plus->right.get(), {3, 4}, {4, 4}},
                                         Row{sum.get(), {1, 0}, {4, 4}}}) {
    ASSERT_TRUE(node->loc);
    EXPECT_EQ(node->getLoc().start, start);
    EXPECT_EQ(node->getLoc().end, end);
  }
  // Operands after line ends, and a string over several lines, alone or before a token
  // that leaves them whole.
  struct Lone {
    const char* source;
    Position start;
    Position end;
  };
  for (const auto& [source, start, end] : {
           Lone{"\n  x", {2, 2}, {2, 3}},
           Lone{"\n  x;", {2, 2}, {2, 3}},
           Lone{"\n\n   'abc' )", {3, 3}, {3, 8}},
           Lone{"\n  this", {2, 2}, {2, 6}},
           Lone{"\n  12.5", {2, 2}, {2, 6}},
           Lone{"\n\"\"\"\n  a\n  \"\"\"", {2, 0}, {4, 5}},
           Lone{"  \"\"\"\n  a\n  \"\"\" ;", {1, 2}, {3, 5}},
           Lone{"a\n  .b", {1, 0}, {2, 4}},
       }) {
    ParserOver over(source);
    std::unique_ptr<Expression> e = over.parser.parseExpression();
    ASSERT_TRUE(e->loc) << source;
    EXPECT_EQ(e->getLoc().start, start) << source;
    EXPECT_EQ(e->getLoc().end, end) << source;
  }
}

// A name, literal or "this" before each kind of token: the token either continues the
// operand (call, member, index, generic arguments, postfix) or leaves it whole; read
// with the tokens still to scan and with them scanned ahead.
TEST(ExpressionTest, OperandBeforeEachKindOfToken) {
  const std::vector<Case> cases = {
      {"a", "a@0:1"},
      {"a )", "a@0:1 <rest )>"},
      {"a ]", "a@0:1 <rest ]>"},
      {"a }", "a@0:1 <rest }>"},
      {"a : b", "a@0:1 <rest :>"},
      {"a b", "a@0:1 <rest b>"},
      {"a ++", "(a@0:1)++@0:4"},
      {"a --", "(a@0:1)--@0:4"},
      {"a + b", "+(a@0:1,b@4:5)@0:5"},
      {"a += b", "+=(a@0:1,b@5:6)@0:6"},
      {"a % b", "%(a@0:1,b@4:5)@0:5"},
      {"a = b", "=(a@0:1,b@4:5)@0:5"},
      {"a ? b : c", "?:(a@0:1,b@4:5,c@8:9)@0:9"},
      {"a in b", "in(a@0:1,b@5:6)@0:6"},
      {"a instanceof b", "instanceof(a@0:1,b@13:14)@0:14"},
      {"a.b", ".(a@0:1,.b@2:3)@0:3"},
      {"a?.b", "?.(a@0:1,.b@3:4)@0:4"},
      {"a[b]", "[](a@0:1,b@2:3)@0:4"},
      {"a(b)", "Call(a@0:1;b@2:3)@0:4"},
      {"a<b>(c)", "Call(Inst(a@0:1;b)@0:4;c@5:6)@0:7"},
      {"a < b > (c)", "Call(Inst(a@0:1;b)@0:7;c@9:10)@0:11"},
      {"a<b>c", ">(<(a@0:1,b@2:3)@0:3,c@4:5)@0:5"},
      {"a < b", "<(a@0:1,b@4:5)@0:5"},
      {"a.b < c", "<(.(a@0:1,.b@2:3)@0:3,c@6:7)@0:7"},
      {"f(a, 1, this)", "Call(f@0:1;a@2:3,1@5:6,this@8:12)@0:13"},
      {"[a, 'x', this]", "[a@1:2,'x'@4:7,this@9:13]@0:14"},
      {"{k: a, j: this}", "{.k@1:2:a@4:5,.j@7:8:this@10:14}@0:15"},
      {"x = a", "=(x@0:1,a@4:5)@0:5"},
      {"this", "this@0:4"},
      {"this.a", ".(this@0:4,.a@5:6)@0:6"},
      {"this[a]", "[](this@0:4,a@5:6)@0:7"},
      {"this(a)", "Call(this@0:4;a@5:6)@0:7"},
      {"this < a", "<(this@0:4,a@7:8)@0:8"},
      {"this + 1", "+(this@0:4,1@7:8)@0:8"},
      {"1", "1@0:1"},
      {"1 .a", ".(1@0:1,.a@3:4)@0:4"},
      {"'s'.length", ".('s'@0:3,.length@4:10)@0:10"},
      {"'s'[0]", "[]('s'@0:3,0@4:5)@0:6"},
      {"1 < a", "<(1@0:1,a@4:5)@0:5"},
      {"1 + a", "+(1@0:1,a@4:5)@0:5"},
      {"true ? null : undefined", "?:(true@0:4,null@7:11,undefined@14:23)@0:23"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parsed(c.source, true), c.expected) << c.source;
    EXPECT_EQ(parsed(c.source, true, {}, false, true), c.expected) << "scanned ahead: " << c.source;
  }
  expectErrors({
      {"1 ++", "1:2: Invalid left-hand side in assignment"},
      {"this --", "1:5: Invalid left-hand side in assignment"},
      {"this = a", "1:5: Invalid left-hand side in assignment"},
      {"1 = a", "1:2: Invalid left-hand side in assignment"},
  });
}

TEST(ExpressionTest, ArrayAndObjectInitialisers) {
  expectTrees({
      {"[]", "[]"},
      {"[,]", "[_]"},
      {"[,,a]", "[_,_,a]"},
      {"[a,]", "[a]"},
      {"[a,,]", "[a,_]"},
      {"[a, b = 1, [c]]", "[a,=(b,1),[c]]"},
      {"{}", "{}"},
      {"{a: 1,}", "{.a:1}"},
      {"{if: 1, class: 2, default: 3}", "{.if:1,.class:2,.default:3}"},
      {"{true: 1, null: 2, undefined: 3}", "{.true:1,.null:2,.undefined:3}"},
      {"{'k': 1, 5: 2, `c`: 3}", "{'k':1,5:2,`c`:3}"},
      {"{a: 1, a: b ? c : d}", "{.a:1,.a:?:(b,c,d)}"},
      {"{a: {b: [1]}}", "{.a:{.b:[1]}}"},
  });
}

TEST(ExpressionTest, InitialiserErrors) {
  expectErrors({
      {"[a", "1:3: Unexpected end of input"},
      {"[a,", "1:4: Unexpected end of input"},
      {"[a b]", "1:4: Unexpected identifier"},
      {"{,}", "1:2: Unexpected token ,"},
      {"{a: 1,,}", "1:7: Unexpected token ,"},
      {"{a}", "1:3: Unexpected token }"},
      {"{get a: 1}", "1:6: Unexpected identifier"},
      {"{[a]: 1}", "1:2: Unexpected token ["},
      {"{a: 1 b: 2}", "1:7: Unexpected identifier"},
      {"{a: 1", "1:6: Unexpected end of input"},
  });
}

TEST(ExpressionTest, FunctionExpressionsAndParameters) {
  expectTrees({
      {"function () {}", "Fn(#external;;;{})"},
      {"function f(a, b) {}", "Fn(#external;.f;#external a,#external b;{})"},
      {"function (...rest) {}", "Fn(#external;;...#external rest;{})"},
      {"function (int a, ...int b) {}", "Fn(#external;;#int a,...#int b;{})"},
      {"function (List<T> a, int[] b, T? c) {}", "Fn(#external;;Gen(List;T) a,Arr(#int,1) b,Null(T) c;{})"},
      {"function (public int a, b) {}", "Fn(#external;;public(#int a),#external b;{})"},
      {"function (public static a) {}", "Fn(#external;;public(static(#external a));{})"},
      {"function (a) { {} ; }", "Fn(#external;;#external a;{{} ;})"},
      {"f(function () {}, 1)", "Call(f;Fn(#external;;;{}),1)"},
  });
  // A parameter without a type gets an "external" type with an empty range where the
  // type would stand; its name is a declared name.
  ParserOver over("function (a, ...b) {}");
  std::unique_ptr<FunctionExpression> f = over.parser.parseFunctionExpression();
  ASSERT_EQ(f->params.size(), 2u);
  const auto* a = static_cast<const FormalParameter*>(f->params[0].get());
  const auto* b = static_cast<const FormalParameter*>(f->params[1].get());
  EXPECT_EQ(over.span(a->type.get()), std::make_pair(10u, 10u));
  EXPECT_EQ(over.span(a), std::make_pair(10u, 11u));
  EXPECT_EQ(over.span(b).first, 13u);  // from the "..."
  EXPECT_FALSE(a->id->isReference());
  EXPECT_EQ(over.span(f.get()), std::make_pair(0u, 21u));
  EXPECT_EQ(over.span(f->body.get()).first, 19u);
}

TEST(ExpressionTest, FunctionExpressionErrors) {
  expectErrors({
      {"function (a,) {}", "1:13: Unexpected token )"},
      {"function (int) {}", "1:11: Unexpected token int"},
      {"function (a = 1) {}", "1:13: Unexpected token ="},
      {"function (a b c) {}", "1:15: Unexpected identifier"},
      {"function (a) {", "1:15: Unexpected end of input"},
      {"function (a) 1", "1:14: Unexpected number"},
      {"function (a", "1:12: Unexpected end of input"},
  });
}

TEST(ExpressionTest, FunctionBodiesHaveTheirOwnScopeAndLabels) {
  // Inside the body: an empty label set and a function scope; both restored after,
  // also when the body fails.
  for (const char* source : {"{}", "{ {} ", "{ ) }"}) {
    ParserOver over(source);
    Parser& p = over.parser;
    common::VarGuard<std::set<std::string>> labels = p.scopeManager.labelSet({"outer"});
    ScopeManager::Guard loop = p.scopeManager.pushScope(ScopeManager::Type::LOOP);
    const size_t depth = p.scopeManager.scopeTypes.size();
    try {
      p.parseFunctionSourceElements();
    } catch (const ParseError&) {
      EXPECT_NE(std::string(source), "{}");
    }
    EXPECT_EQ(p.scopeManager.scopeTypes.size(), depth) << source;
    EXPECT_EQ(p.scopeManager.labels, std::set<std::string>{"outer"}) << source;
    EXPECT_TRUE(p.scopeManager.inIteration()) << source;
  }
}

std::string repeated(const std::string& part, size_t times) {
  std::string out;
  out.reserve(part.size() * times);
  for (size_t i = 0; i < times; ++i) out += part;
  return out;
}

// Deep input must end in the nesting error, never in a stack overflow while parsing
// or while the partly built tree is destroyed.
TEST(ExpressionTest, DeepInputIsRefusedWithTheNestingError) {
  const size_t n = 100000;
  const std::vector<std::string> sources = {
      repeated("a.b", n),
      "this" + repeated(".a", n),  // a dotted name counts its accesses as nesting
      repeated("(", n) + "a" + repeated(")", n),
      repeated("(a + a * a + ", n) + "a",  // chains inside real nesting leave it counted
      repeated("-", n) + "a",
      repeated("x = ", n) + "a",
      repeated("a ? b : ", n) + "c",
      repeated("[", n),
      repeated("{a:", n),
      repeated("new ", n) + "X",
      repeated("(int) ", n) + "a",
      repeated("(x)", n),
      repeated("public ", n) + "function () {}",
      "function () { " + repeated("{", n),
  };
  for (const std::string& source : sources) {
    const std::string error = errorIn(source);
    EXPECT_NE(error.find("Nesting is too deep: more than 500 levels"), std::string::npos)
        << source.substr(0, 12) << ": " << error;
  }
  // Below the limit the same shapes parse.
  EXPECT_EQ(parsed(repeated("a.b", 300)).substr(0, 6), ".(.(.(");
  EXPECT_EQ(parsed(repeated("(", 200) + "a" + repeated(")", 200)).size(), 401u);
}

// The first-operand links of a chain (left operands, callees, member objects) from its
// root down, walked without recursion.
std::vector<const Node*> spineOf(const Expression* root) {
  std::vector<const Node*> spine;
  for (const Expression* e = root; e != nullptr;) {
    spine.push_back(e);
    switch (e->kindId) {
      case BinaryExpression::ID:
        e = static_cast<const BinaryExpression*>(e)->left.get();
        break;
      case LogicalExpression::ID:
        e = static_cast<const LogicalExpression*>(e)->left.get();
        break;
      case CallExpression::ID:
        e = static_cast<const CallExpression*>(e)->callee.get();
        break;
      case MemberExpression::ID:
        e = static_cast<const MemberExpression*>(e)->object.get();
        break;
      default:
        e = nullptr;
    }
  }
  return spine;
}

std::string operatorOf(const Node* node) {
  switch (node->kindId) {
    case BinaryExpression::ID:
      return static_cast<const BinaryExpression*>(node)->opAsStr();
    case LogicalExpression::ID:
      return static_cast<const LogicalExpression*>(node)->opAsStr();
    case CallExpression::ID:
      return "()";
    case MemberExpression::ID:
      return static_cast<const MemberExpression*>(node)->computed ? "[]" : ".";
    default:
      return printExpr(node);
  }
}

// The operators of one binary loop and the suffixes of one operand are read in a loop:
// a chain is as deep in the tree as it is long but not nested in the source, so it
// parses at any length up to the chain limit, and its tree is destroyed without
// recursion. The operand before the last operator is the root's first operand.
TEST(ExpressionTest, ChainsAreNotNestingAndParseToTheirOwnLimit) {
  const size_t n = 50000;
  struct Chain {
    std::string source;
    size_t links;  // the operators and suffixes on the first-operand spine
    const char* root;
    const char* leaf;
  } chains[] = {
      {repeated("a + ", n) + "a", n, "+", "a"},
      {"a" + repeated(" + a - a", n / 2), n, "-", "a"},
      {repeated("\"s\" + ", n) + "\"t\"", n, "+", "\"s\""},
      {repeated("a && ", n) + "b", n, "&&", "a"},
      {repeated("a * b + ", n) + "c * d", n + 1, "+", "a"},  // the first operand is a * b
      {repeated("a < b || ", n) + "c", n + 1, "||", "a"},
      {"c" + repeated(".f()", n), 2 * n, "()", "c"},
      {"c" + repeated(".f(x + y)", n), 2 * n, "()", "c"},
      {"a" + repeated("[0]", n), n, "[]", "a"},
      {"f" + repeated("()", n), n, "()", "f"},
  };
  for (const Chain& chain : chains) {
    ParserOver over(chain.source);
    std::unique_ptr<Expression> tree;
    try {
      tree = over.parser.parseExpression();
    } catch (const ParseError& e) {
      ADD_FAILURE() << chain.source.substr(0, 12) << ": " << e.text;
      continue;
    }
    EXPECT_TRUE(over.parser.matchEof(0)) << chain.source.substr(0, 12);
    const std::vector<const Node*> spine = spineOf(tree.get());
    EXPECT_EQ(spine.size(), chain.links + 1) << chain.source.substr(0, 12);
    EXPECT_EQ(operatorOf(spine.front()), chain.root) << chain.source.substr(0, 12);
    EXPECT_EQ(printExpr(spine.back()), chain.leaf) << chain.source.substr(0, 12);
    EXPECT_EQ(over.parser.chainDepth, 0u);
  }

  // The limit counts the levels of the tree along the path being read: one chain of
  // that many operators, or chains inside chains' operands (a group, an argument).
  const size_t limit = Parser::MAX_CHAIN_DEPTH;
  EXPECT_EQ(spineOf(ParserOver(repeated("a+", limit) + "a").parser.parseExpression().get()).size(), limit + 1);
  const std::string tooDeep = "1:" + std::to_string(2 * limit + 4) + ": Expression is too deep: more than " +
                              std::to_string(limit) + " chained operations";
  EXPECT_EQ(errorIn(repeated("a+", limit + 1) + "a;"), tooDeep);
  // limit / 2 - 1 levels are open when the group is read, and limit / 2 + 2 inside it.
  const std::string outer = repeated("a+", limit / 2);
  EXPECT_EQ(errorIn(outer + "(" + repeated("a+", limit / 2 + 2) + "a) + a"),
            "1:" + std::to_string(2 * limit + 7) + ": Expression is too deep: more than " + std::to_string(limit) +
                " chained operations");
  // A lone operator between two operands, read apart from the operator loop, takes the
  // last level there is, and fails past it, at the token after its second operand.
  EXPECT_EQ(errorIn(repeated("a+", limit) + "(a+a)"), "no error");
  EXPECT_EQ(errorIn(repeated("a+", limit + 1) + "(a+a)"), "1:" + std::to_string(2 * limit + 7) +
                                                              ": Expression is too deep: more than " +
                                                              std::to_string(limit) + " chained operations");
}

// The first operand of a chain, "this" or a name, after white space, comments and line
// ends: its node has its token's line and columns, and so has the chain's root at its start.
TEST(ExpressionTest, ChainStartsKeepTheirLinesAndColumns) {
  struct Row {
    const char* source;
    Position start;
    Position end;
  };
  for (const auto& [source, start, end] : {
           Row{"\n  this.a", {2, 2}, {2, 6}},
           Row{"/*c*/\n\n this[0]", {3, 1}, {3, 5}},
           Row{"\t this(a).b", {1, 2}, {1, 6}},
           Row{"\n\n   this\n  .a.b", {3, 3}, {3, 7}},
           Row{"\n  ab.c(d)", {2, 2}, {2, 4}},
           Row{"x;\n yz[1].w", {2, 1}, {2, 3}},
       }) {
    ParserOver over(source);
    if (source[0] == 'x') {
      over.parser.parseExpression();
      over.parser.matchAndSkipPunctuator(";");
    }
    std::unique_ptr<Expression> e = over.parser.parseExpression();
    const Node* leaf = spineOf(e.get()).back();
    ASSERT_TRUE(leaf->loc && e->loc) << source;
    EXPECT_EQ(leaf->getLoc().start, start) << source;
    EXPECT_EQ(leaf->getLoc().end, end) << source;
    EXPECT_EQ(e->getLoc().start, start) << source;
  }
}

// Cast readings of "(x)" chains fork at every level; the work stays polynomial.
TEST(ExpressionTest, ChainedPossibleCastsStayCheap) {
  const std::string tree = parsed(repeated("(x)", 100) + "(y)", false, {}, true);
  EXPECT_EQ(tree.substr(0, 12), "Fork[Cast(x;");
}

// Whole statements: the readings of initialisers and statements, and function bodies
// judged on their own.
TEST(ExpressionTest, ExpressionsInsideStatements) {
  const std::vector<Case> cases = {
      // A fork decision met in an initialiser forks the initialiser, one met elsewhere
      // the statement; a type-only argument leaves one reading.
      {"var v = f<T>(x);", "Var(#external;v=Fork[Inst(f;T)(x) | ((f<T)>G(x))])"},
      {"f<T>(x);", "Fork[Expr(Inst(f;T)(x)) | Expr(((f<T)>G(x)))]"},
      {"f<int>(x);", "Expr(Inst(f;#int)(x))"},
      {"var v = (x)(y);", "Var(#external;v=Fork[Cast(x,G(y)) | G(x)(y)])"},
      {"(x)(y);", "Expr(Fork[Cast(x,G(y)) | G(x)(y)])"},
      {"(x) + y;", "Fork[Expr(Cast(x,(+y))) | Expr((G(x)+y))]"},
      {"class T {} f<T>(x);", "Class(T{}) Expr(Inst(f;T)(x))"},
      {"for (a in b) ;", "ForIn(Head(a),b,;)"},
      {"for (var i = (a in b); i; ) ;", "For(Decl(#external;i=G((a in b))),i,-,;)"},
      {"for (i = a ? b in c : d; i; ) ;", "For(Head((i=(a?(b in c):d))),i,-,;)"},
      {"var f = function () { return 1; };", "Var(#external;f=Fn(#external(){Return(1)}))"},
      {"while (a) { var f = function () { break; }; }", "1:41: Line 1: Illegal break statement"},
      {"outer: while (a) { var f = function () { break outer; }; }", "1:53: Line 1: Undefined label 'outer'"},
      {"outer: while (a) { var f = function () { inner: while (b) { break inner; } }; break outer; }",
       "Label(outer,While(a,{Var(#external;f=Fn(#external(){Label(inner,While(b,{Break(inner)}))})) Break(outer)}))"},
      {"var f = function () { a: ; }; break a;", "1:38: Line 1: Undefined label 'a'"},
      {"public static void f(final int a, b) {}", "public(static(Fn(#void f(final(#int a),#external b){})))"},
  };
  for (const Case& c : cases) EXPECT_EQ(testing::parsed(c.source), c.expected) << c.source;
}

}  // namespace
}  // namespace zorv::parser
