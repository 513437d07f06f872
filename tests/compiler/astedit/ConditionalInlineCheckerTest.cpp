// The conditional-inline checker on calls of type-checked snippets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TransformFixture.h"
#include "compiler/astedit/ConditionalInlineChecker.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/TransformationAnnotations.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {
namespace {

using testing::TransformFixture;

// Each function isolates one shape of guard: a range on the parameter, a negated test through a
// local copy, a test on two parameters, arithmetic on the parameter, a constant condition, strict
// equality, no guard, and no parameter. The global x serves as a non-literal argument.
const char* const FUNCTIONS = R"(
int x;
int seven() { return 7; }
bool range(int base) { if (base < 2 || base > 36) { return false; } return true; }
bool negated(int n) { var k = n; if (!(n > 20)) { return false; } return true; }
bool other(int x, int y) { if (x == 3 || y > 0) { return false; } return true; }
bool sum(int n) { if (n + 1 > 36) { return false; } return true; }
bool constant(int n) { if (true) { return false; } return true; }
bool strict(int n) { if (n === 10) { return false; } return true; }
bool none(int n) { return true; }
bool noParam() { if (x > 1) { return false; } return true; }
)";

struct CheckerRow {
  const char* call;  // the function is the callee, the argument the first one
  bool eligible;
};

class Eligibility : public ::testing::TestWithParam<CheckerRow> {};

TEST_P(Eligibility, OfCall) {
  const CheckerRow& row = GetParam();
  // The row's call is appended after the functions, which contain no calls themselves, so the
  // calls found in the snippet come from the row.
  TransformFixture fixture(std::string(FUNCTIONS) + row.call + ";\n");
  auto* call = fixture.nodes<parser::CallExpression>().back();
  auto* callee = static_cast<parser::Identifier*>(call->callee.get());
  auto* function = fixture.node<parser::FunctionDeclaration>(callee->name);
  // A call without arguments, such as noParam(), hands the checker a null argument, which it must
  // answer with false.
  parser::Expression* argument = call->arguments.empty() ? nullptr : call->arguments.front().get();
  ConditionalInlineChecker checker;
  EXPECT_EQ(checker.isEligible(function, argument), row.eligible) << row.call;
}

// A call is eligible when its literal argument makes the guard false. With range(10) both 10 < 2
// and 10 > 36 are false, so it passes; range(1) and range(37) each make one side true. negated(30)
// passes because !(30 > 20) is false. Calls such as range(x) and range(seven()) are refused for
// want of a literal, sum(1) although 1 + 1 > 36 is false, and the 20-digit argument because it
// exceeds a signed 64-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Checker, Eligibility,
    ::testing::Values(CheckerRow{"range(10)", true}, CheckerRow{"range(36)", true}, CheckerRow{"range(1)", false},
                      CheckerRow{"range(37)", false}, CheckerRow{"range(-5)", false}, CheckerRow{"range(x)", false},
                      CheckerRow{"range(seven())", false}, CheckerRow{"negated(30)", true},
                      CheckerRow{"negated(3)", false}, CheckerRow{"other(3, 1)", false}, CheckerRow{"sum(1)", false},
                      CheckerRow{"sum(100)", false}, CheckerRow{"constant(1)", false}, CheckerRow{"strict(10)", false},
                      CheckerRow{"strict(11)", true}, CheckerRow{"none(1)", false}, CheckerRow{"noParam()", false},
                      CheckerRow{"range(99999999999999999999)", false}));

// The same decision on a library function. Its declaration is not in the snippet, so the test
// searches every program of the compiler.
TEST(Eligibility, LibraryDoubleToFixed) {
  TransformFixture fixture("double d = 1.5;\nd.toFixed(2);\nd.toFixed(25);\n");
  parser::FunctionDeclaration* toFixed = nullptr;
  for (const auto& program : fixture.front.compiler().getPrograms()) {
    for (parser::Node* node : testing::allNodes(program.get())) {
      if (!parser::isa<parser::FunctionDeclaration>(node) || testing::nameOf(node) != "toFixed") continue;
      // Climbs to the nearest enclosing class and stops there, so a toFixed of a class other than
      // Double is not taken.
      for (parser::Node* up = node->parent; up; up = up->parent) {
        if (parser::isa<parser::ClassDeclaration>(up)) {
          if (testing::nameOf(up) == "Double") toFixed = static_cast<parser::FunctionDeclaration*>(node);
          break;
        }
      }
    }
  }
  ASSERT_NE(toFixed, nullptr);
  auto calls = fixture.nodes<parser::CallExpression>();
  ASSERT_EQ(calls.size(), 2u);
  ConditionalInlineChecker checker;
  EXPECT_TRUE(checker.isEligible(toFixed, calls[0]->arguments.front().get()));
  EXPECT_FALSE(checker.isEligible(toFixed, calls[1]->arguments.front().get()));
}

// A method marked as a pure alias is decided by its optimisation-free twin, a free
// function whose first parameter takes the object: the method's argument binds the
// twin's second parameter.
TEST(Eligibility, PureAliasBindsTheTwinsSecondParameter) {
  TransformFixture fixture(
      "class Radix { public bool ok(int base) { return true; } }\n"
      "bool twin(Radix self, int base) { if (base < 2 || base > 36) { return false; } return true; }\n"
      "Radix r = new Radix();\nr.ok(10);\nr.ok(1);\n");
  auto* method = fixture.node<parser::FunctionDeclaration>("ok");
  auto* twin = fixture.node<parser::FunctionDeclaration>("twin");
  auto twinSymbol = astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>(twin));
  ASSERT_NE(twinSymbol, nullptr);
  // The two calls of ok are the last ones (the default constructor calls super()).
  auto all = fixture.nodes<parser::CallExpression>();
  ASSERT_GE(all.size(), 2u);
  const std::vector<parser::CallExpression*> calls(all.end() - 2, all.end());
  ConditionalInlineChecker checker;
  // Asked before the marks are set: the body of ok is a bare return, so the checker has no guard
  // to evaluate and refuses.
  EXPECT_FALSE(checker.isEligible(method, calls[0]->arguments.front().get())) << "the method itself has no if";
  transformation_annotation::markAsPureAlias(method);
  // The mark and the link to the twin are both set before asking again. Now 10 is bound to the
  // twin's base, where 10 < 2 || 10 > 36 is false, while 1 makes the first half true.
  transformation_annotation::setOptimizationFreeFuncSym(method, twinSymbol);
  EXPECT_TRUE(checker.isEligible(method, calls[0]->arguments.front().get()));
  EXPECT_FALSE(checker.isEligible(method, calls[1]->arguments.front().get()));
}

// Reading stops at the first character that cannot continue a whole number: "1.5" gives 1 and "
// -7e3" gives -7, the exponent being ignored. At least one digit must come before that point, so
// ".5" and "-" give nothing, and neither does a value outside the signed 64-bit range, such as
// 9223372036854775808.
TEST(ReadLiteral, DecimalPrefixWithinTheSignedRange) {
  struct Row {
    const char* text;
    bool present;
    long long value;
  };
  for (const Row& row :
       {Row{"10", true, 10}, Row{"1.5", true, 1}, Row{"  -7e3", true, -7}, Row{"+4", true, 4},
        Row{"9223372036854775807", true, 9223372036854775807LL},
        Row{"-9223372036854775808", true, -9223372036854775807LL - 1}, Row{"9223372036854775808", false, 0},
        Row{"99999999999999999999", false, 0}, Row{".5", false, 0}, Row{"", false, 0}, Row{"-", false, 0}}) {
    parser::NumericLiteral literal;
    literal.value = row.text;
    Maybe<long long> read = ConditionalInlineChecker::readLiteral(&literal);
    EXPECT_EQ(static_cast<bool>(read), row.present) << row.text;
    // Reads the value only when one is present and expected, so a wrong presence is reported once
    // by the check above and an empty result is not dereferenced.
    if (read && row.present) {
      EXPECT_EQ(*read, row.value) << row.text;
    }
  }
}

}  // namespace
}  // namespace zorv::compiler
