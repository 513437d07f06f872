// Conversions through user-defined conversion rules and range checks of
// enumerations.

#include <gtest/gtest.h>

#include <stdexcept>

#include "ConversionFixture.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"

namespace zorv::testing {
namespace {

using compiler::TypeCreator;
using compiler::ZorvType;

// Two variables take the same value because a conversion replaces the variable's initializer:
// after the call, `s1` holds the call to the rule, so a second conversion needs its own variable.
const char* const RULES =
    "external v;\n"
    "class Money {\n  static import(external e) { return new Money(); }\n}\n"
    "Money money = new Money();\n"
    "var s1 = v; var s2 = v;\n";

TEST(ConversionRules, ImportRuleBecomesOneStaticMethod) {
  ConversionFixture f(RULES);
  auto* money = f.node<parser::ClassDeclaration>("Money");
  // Taken before the first conversion, since converting is what adds the method to the class.
  const size_t members = money->body.size();
  EXPECT_EQ(f.convert("s1", f.typeOf("money"), {}), "t1(v)");
  EXPECT_EQ(f.convert("s2", f.typeOf("money"), {}), "t1(v)");
  EXPECT_EQ(money->body.size(), members + 1);
  // The equal texts above don't prove a shared method, as `t1` is only a printed placeholder; the
  // callee symbols are compared instead.
  auto first = compiler::global_annotation::getSymbolOfDecl(
      static_cast<parser::CallExpression*>(f.init("s1").get())->callee.get());
  auto second = compiler::global_annotation::getSymbolOfDecl(
      static_cast<parser::CallExpression*>(f.init("s2").get())->callee.get());
  // Without this, two missing symbols would compare equal and pass.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
}

// The values cover a run from zero, no values, a duplicate, a negative start, an unsorted list and
// a gap. Each `n1` to `n8` is a fresh initializer to convert.
const char* const ENUMS =
    "enum Color { RED, GREEN, BLUE }\n"
    "enum Empty {}\n"
    "enum Seven { A = 7, B = 7 }\n"
    "enum Signed { M = -1, Z = 0, P = 1 }\n"
    "enum Scattered { TEN = 10, MINUS = -5, THREE = 3 }\n"
    "enum Gap { G0 = 0, G2 = 2 }\n"
    "Color c = Color.RED;\n"
    "int n = 1;\n"
    "int n1 = n; int n2 = n; int n3 = n; int n4 = n; int n5 = n; int n6 = n; int n7 = n; int n8 = n;\n";

ZorvType enumType(ConversionFixture& f, const std::string& name) {
  return TypeCreator::createEnum(
      compiler::astutils::node_symbols::getSymbolOfNode(f.node<parser::EnumDeclaration>(name)));
}

// Expects the shape `if (!check(value)) ...` and returns the declaration of the called function.
// It throws on another shape, so that two malformed checks can't pass as equal null results.
parser::FunctionDeclaration* checkFunctionOf(ConversionFixture& f, parser::Statement* check) {
  auto* statement = dynamic_cast<parser::IfStatement*>(check);
  if (statement == nullptr) throw std::invalid_argument("not an if statement");
  auto* negation = dynamic_cast<parser::UnaryExpression*>(statement->test.get());
  if (negation == nullptr) throw std::invalid_argument("not a negation");
  return f.calledFunction(negation->argument.get());
}

TEST(ConversionRangeCheck, IntToEnumAppendsOneCheckPerConversion) {
  ConversionFixture f(ENUMS);
  ConversionFixture::Statements statements;
  // The text is the converted value followed by the statements appended to the list.
  EXPECT_EQ(f.convert("n1", enumType(f, "Color"), {}, &statements),
            "n if (!t1(n)) { throw new t2(('Value `' + n) + '\\' is not in range for enum `Color\\''); }");
  // Walks from the `if` through its block to the `throw`, because the printed `t2` doesn't show
  // which exception class is created.
  auto* thrown = static_cast<parser::ThrowStatement*>(
      static_cast<parser::BlockStatement*>(static_cast<parser::IfStatement*>(statements[0].get())->consequent.get())
          ->body.front()
          .get());
  EXPECT_EQ(compiler::global_annotation::getZorvType(thrown->argument.get()).toString(),
            "System.Exceptions.CastException");
  f.convert("n2", enumType(f, "Color"), {}, &statements);
  // The list still holds the check for `n1`; the second conversion appends to it.
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(checkFunctionOf(f, statements[0].get()), checkFunctionOf(f, statements[1].get()));
  // Without a list the value passes unchecked.
  EXPECT_EQ(f.convert("n3", enumType(f, "Color"), {}), "n");
  // Of the three conversions, two are checked, yet they leave a single holder member.
  f.generator->finish();
  EXPECT_EQ(f.holderMembers().size(), 1u);
}

TEST(ConversionRangeCheck, BodyShapeFollowsTheValues) {
  ConversionFixture f(ENUMS);
  struct Case {
    const char* variable;
    const char* enumeration;
    const char* body;
    bool forceInline;
  };
  // `(t1 | 0) === t1` rejects fractions and numbers outside 32 bits: 1.5 gives 1. With a minimum
  // of 0, one unsigned comparison covers both bounds, since -1 `>>> 0` is 4294967295, above 2.
  // `Signed` starts at -1 and needs two comparisons. Duplicates collapse to one value, and values
  // with gaps become sorted `switch` cases, which aren't marked for inlining.
  const std::vector<Case> cases = {
      {"n1", "Empty", "{ return false; }", true},
      {"n2", "Seven", "{ return t1 === 7; }", true},
      {"n3", "Color", "{ return ((t1 | 0) === t1) && ((t1 >>> 0) <= 2); }", true},
      {"n4", "Signed", "{ return (((t1 | 0) === t1) && (-1 <= t1)) && (t1 <= 1); }", true},
      {"n5", "Scattered", "{ switch (t1) { case -5: case 3: case 10: return true; default: return false; } }", false},
      {"n6", "Gap", "{ switch (t1) { case 0: case 2: return true; default: return false; } }", false},
  };
  for (const Case& c : cases) {
    // A new list per case keeps index 0 pointing at this case's check.
    ConversionFixture::Statements statements;
    f.convert(c.variable, enumType(f, c.enumeration), {}, &statements);
    ASSERT_EQ(statements.size(), 1u) << c.enumeration;
    auto* function = checkFunctionOf(f, statements[0].get());
    EXPECT_EQ(printed(function->body.get()), c.body) << c.enumeration;
    EXPECT_EQ(compiler::annotation::isMarkedAsForceInline(function), c.forceInline) << c.enumeration;
  }
}

TEST(ConversionRangeCheck, EveryTypeValueOfTheEnumerationSharesTheFunction) {
  ConversionFixture f(ENUMS);
  ConversionFixture::Statements statements;
  f.convert("n1", enumType(f, "Color"), {}, &statements);
  // This type comes from the declared variable `c`, the one before from the enumeration's symbol;
  // both must lead to one function.
  f.convert("n2", f.typeOf("c"), {}, &statements);
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(checkFunctionOf(f, statements[0].get()), checkFunctionOf(f, statements[1].get()));
}

}  // namespace
}  // namespace zorv::testing
