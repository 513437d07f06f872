// The expression reducer through the driver: the user program after the
// string-folding step, the last one before dead-code elimination.

#include <gtest/gtest.h>

#include <string>

#include "DumpTail.h"
#include "TreeEditFixture.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/LoweringHarness.h"

namespace zorv::testing {
namespace {

// Each snippet is appended straight after this text, so the marker function has to stay last and
// keep its newline. A declaration placed below it would land in the tail and break the comparison
// in every row.
const char* const DECLS =
    "import System;\n"
    "var x = 1; bool c = true; string s = \"s\"; int n = 2;\n"
    "void endOfDecls() {}\n";

class ReducerDump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(ReducerDump, AfterTheStringFoldingStep) {
  const DumpCase& c = GetParam();
  // The comparison is exact, down to the quote characters: the row for "a" + s + "b" expects the
  // first literal in double quotes and the last in single ones. The snippet is streamed so that a
  // failure shows the source beside the two dumps.
  EXPECT_EQ(tailAfterDecls(lowerThrough("string folding", std::string(DECLS) + c.text)), c.expected) << c.text;
}

// GoogleTest needs these names to be unique within one instantiation and made of letters, digits
// and underscores, so a new row must follow that too.
std::string caseName(const ::testing::TestParamInfo<DumpCase>& info) { return info.param.name; }

// Rows where a fold must happen. In s + "a" + "b" the tree is (s + "a") + "b", so no single node
// holds both literals, yet they have to be joined into 'ab' behind the value. The repeated
// operators are ones where a second application changes nothing: with x = 200, (x << 24) >> 24
// gives -56, and the same pair applied to -56 gives -56 again, so one pair is enough.
INSTANTIATE_TEST_SUITE_P(
    Reduced, ReducerDump,
    ::testing::Values(DumpCase{"ThreeLiterals", "string v = \"a\" + \"b\" + \"c\";\n", "var v = 'abc': string;"},
                      DumpCase{"SingleAndDoubleQuoted", "string v = \"n=\" + 'c';\n", "var v = 'n=c': string;"},
                      DumpCase{"LiteralsAfterAValue", "string v = s + \"a\" + \"b\";\n", "var v = s + 'ab': string;"},
                      DumpCase{"RepeatedIntCoercion", "var v = ((x | 0) | 0) | 0;\n", "var v = x | 0: external;"},
                      DumpCase{"RepeatedUnsignedCoercion", "var v = (x >>> 0) >>> 0;\n", "var v = x >>> 0: external;"},
                      DumpCase{"RepeatedMasks", "var v = (x & 255) & 255;\nvar u = (x & 65535) & 65535;\n",
                               "var v = x & 255: external;\nvar u = x & 65535: external;"},
                      DumpCase{"ShiftPairs",
                               "var v = (((x << 24) >> 24) << 24) >> 24;\nvar u = (((x << 16) >> 16) << 16) >> 16;\n",
                               "var v = (x << 24) >> 24: external;\nvar u = (x << 16) >> 16: external;"},
                      DumpCase{"PlusOfPlus", "var v = +(+x);\n", "var v = +x: external;"},
                      DumpCase{"PlusOfLiteral", "var v = +5;\n", "var v = 5: external;"},
                      DumpCase{"ThreeNegations", "bool v = !!!c;\n", "var v = !c: bool;"},
                      // Within either operand, beside a literal one too.
                      DumpCase{"InsideOperands", "var v = 1 + ((x | 0) | 0);\nstring u = s + (s + \"a\" + \"b\");\n",
                               "var v = 1 + (x | 0): external;\nvar u = (s + (s + 'ab')) + '': string;"}),
    caseName);

// Each kind the walk enters without dispatch reaches the folds in all of its operands.
INSTANTIATE_TEST_SUITE_P(
    Within, ReducerDump,
    ::testing::Values(
        DumpCase{"CallArguments", "void f(string a, string b) {}\nf(\"a\" + \"b\", s + \"c\" + \"d\");\n",
                 "function f(a: string, b: string): void { a = a + ''; b = b + ''; }\nf('ab', s + 'cd');"},
        DumpCase{"MemberObject", "int v = (\"a\" + \"b\").length;\n", "var v = 'ab'.length | 0: int;"},
        DumpCase{"LogicalOperands", "bool v = (\"a\" + \"b\") == s || s == \"c\" + \"d\";\n",
                 "var v = !!(('ab' == s) || (s == 'cd')): bool;"},
        DumpCase{"AssignedValue", "s = \"a\" + \"b\";\n", "s = 'ab';"},
        DumpCase{"ConditionalBranches", "string v = c ? \"a\" + \"b\" : \"c\" + \"d\";\n",
                 "var v = (c ? 'ab' : 'cd') + '': string;"},
        DumpCase{"ArrayElements", "string[] v = [\"a\" + \"b\", s, \"c\" + \"d\"];\n",
                 "var v = ['ab', s, 'cd']: string[];"},
        DumpCase{"Returned", "string g() { return \"a\" + \"b\"; }\n", "function g(): string { return 'ab'; }"},
        DumpCase{"UnaryInsideCall", "void h(bool a) {}\nh(!!!c);\n", "function h(a: bool): void { a = !!a; }\nh(!c);"},
        DumpCase{"InsideGroupAndUnary", "var v = -(+(+x));\n", "var v = -+x: external;"}),
    caseName);

// Rows that must come out unfolded, marking the limits of the folds above. In "a" + s + "b" a
// value stands between the literals. Number literals are not added up, and masks or shift pairs
// collapse only when their amounts match, so (x & 255) & 65535 keeps both masks. Two negations
// stay although three shrink to one. The --x in the MinusOfMinus row is the dump of two nested
// unary minuses, not a decrement.
INSTANTIATE_TEST_SUITE_P(
    Left, ReducerDump,
    ::testing::Values(DumpCase{"LiteralAfterAValueInTheMiddle", "string v = \"a\" + s + \"b\";\n",
                               "var v = (\"a\" + s) + 'b': string;"},
                      DumpCase{"NumericAddition", "var v = 1 + 2 + x;\n", "var v = (1 + 2) + x: external;"},
                      DumpCase{"DifferentMasks", "var v = (x & 255) & 65535;\n",
                               "var v = (x & 255) & 65535: external;"},
                      DumpCase{"SingleShiftPair", "var v = (x << 16) >> 16;\n", "var v = (x << 16) >> 16: external;"},
                      DumpCase{"MixedShiftAmounts", "var v = (((x << 16) >> 16) << 24) >> 24;\n",
                               "var v = (((x << 16) >> 16) << 24) >> 24: external;"},
                      DumpCase{"MinusOfMinus", "var v = -(-x);\n", "var v = --x: external;"},
                      DumpCase{"DoubleBitNot", "var v = ~~x;\n", "var v = ~~x: external;"},
                      DumpCase{"TwoNegations", "bool v = !!c;\n", "var v = !!c: bool;"}),
    caseName);

// The checker rejects a number added to a string, so the right literal is
// turned into one just before the step: only string literals are joined.
TEST(ReducerEdit, NumberAfterStringLeft) {
  TreeEdit edit(std::string(DECLS) + "string v = \"n=\" + \"5\";\n");
  // The edit has to be registered before runThrough starts. It captures the local by reference,
  // which is fine because edit lives until the end of the test.
  edit.harness.beforeStep("string folding", [&] {
    for (auto* sum : nodesOf<parser::BinaryExpression>(edit.harness.program())) {
      // The cast gives null for a right operand of another kind, and the null test must come first
      // because value is read from the same pointer.
      auto* right = dynamic_cast<parser::StringLiteral*>(sum->right.get());
      if (right == nullptr || right->value != "5") continue;
      // The scope is taken from the old literal while the arguments are evaluated, before the
      // assignment replaces it. After this line right may point to a released node and must not be
      // used.
      sum->right = edit.creator.createNumericLiteral(5, right->scope.lock(), compiler::Types::INT());
      // The new node is put in by hand, so its link back to the sum is set by hand as well.
      sum->right->parent = sum;
    }
  });
  edit.harness.runThrough("string folding");
  // Had the edit not taken effect, two string literals would stand side by side and be joined, as
  // in the ThreeLiterals row. The separate 5 therefore shows both that the edit was applied and
  // that the fold left it alone.
  EXPECT_EQ(tailAfterDecls(edit.harness.dump()), "var v = (\"n=\" + 5) + '': string;");
}

}  // namespace
}  // namespace zorv::testing
