// The library-call replacement pass through the driver: what the member
// accesses of a function body refer to after the pass.

#include <gtest/gtest.h>

#include <string>

#include "DumpTail.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "support/Compilation.h"
#include "support/LoweringHarness.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

// Declarations put in front of every snippet here. f1 and f2 have the same callable type,
// void(int, string), while f3 takes a single int; the length tests depend on that difference.
const char* const DECLS =
    "import System;\n"
    "enum Color { RED = 1, GREEN = 2 }\n"
    "class Foo { public int n = 1; }\n"
    "int[] ai = [2, 1]; string[] as = [\"b\"]; bool[] ab = [true]; char[] ac = [`a`];\n"
    "double[] ad = [1.5]; Foo[] af = [new Foo()]; Color[] cs = [Color.RED]; Color c = Color.RED;\n"
    "int n = 1; string s = \"s\"; Foo foo = new Foo();\n"
    "void(int, string) f1 = void(int p, string q) { }; void(int, string) f2 = void(int p, string q) { };\n"
    "void(int) f3 = void(int p) { };\n";

// What each member access of probe's body refers to, in walk order: the declared
// name, or "Owner#new" for a method the compiler made in the class Owner.
std::string referencesInProbe(const std::string& body) {
  // The snippet becomes the body of probe, which keeps its accesses apart from those in DECLS,
  // such as Color.RED.
  LoweringHarness harness(std::string(DECLS) + "void probe() { " + body + " }\n");
  harness.runThrough("specialized references");
  // Looked up after the run, so that probe is the node in the tree the passes left behind.
  parser::Node* probe = firstNodeOf<parser::FunctionDeclaration>(harness.program(), "probe");
  std::string out;
  for (parser::Node* node : allNodes(harness.program())) {
    if (!parser::isa<parser::MemberExpression>(node)) continue;
    bool inProbe = false;
    // Climbs the whole parent chain, so an access inside a closure in probe's body counts too.
    for (parser::Node* p = node->parent; p != nullptr && !inProbe; p = p->parent) inProbe = p == probe;
    if (!inProbe) continue;
    const auto symbol = compiler::global_annotation::getSymbolOfDecl(static_cast<parser::Expression*>(node));
    auto* declaration = compiler::tree_steps::nodeOf(symbol.get());
    // Accesses that don't resolve to a function declaration are dropped: in the comparator case
    // Comparison.EQUAL adds nothing and the result is just "sort".
    if (declaration == nullptr || !parser::isa<parser::FunctionDeclaration>(declaration)) continue;
    std::string name = nameOf(declaration);
    // A name starting with "<" is replaced by its owner's, so the expected texts don't depend on
    // how such methods are named.
    if (name.starts_with("<")) {
      const auto* owner =
          compiler::global_annotation::getStructSymbol(static_cast<parser::FunctionDeclaration*>(declaration));
      const std::string fqn = owner != nullptr && *owner ? (*owner)->fqn : "?";
      // Keeps what follows the last dot: "System.Function" would give "Function#new". Without a
      // dot, rfind returns npos, npos + 1 wraps to 0 and the whole text stays.
      name = fqn.substr(fqn.rfind('.') + 1) + "#new";
    }
    out += (out.empty() ? "" : " ") + name;
  }
  return out;
}

// name becomes part of the gtest name, so it must be unique and hold only letters, digits or
// underscores. expected lists the references separated by single spaces.
struct RefCase {
  const char* name;
  const char* body;
  const char* expected;
};

class SpecializedRefs : public ::testing::TestWithParam<RefCase> {};

TEST_P(SpecializedRefs, MembersReferTo) {
  EXPECT_EQ(referencesInProbe(GetParam().body), GetParam().expected) << GetParam().body;
}

// An outer access comes before those inside it. For Console.log(ai.join("-"), ac.toString(), n)
// the console method is first, then each argument's added toString followed by the access it
// wraps: toString Array#new, toString Array#new, and a lone toString for n.
INSTANTIATE_TEST_SUITE_P(
    Replacer, SpecializedRefs,
    ::testing::Values(
        RefCase{"SortOfNumbers", "ai.sort(); ad.sort(); ac.sort();", "_sortNumbers _sortNumbers _sortNumbers"},
        RefCase{"SortOfNatives", "as.sort(); ab.sort();", "_sortFullNative _sortFullNative"},
        RefCase{"SortWithComparatorKept", "ai.sort(Comparison(int a, int b) { return Comparison.EQUAL; });", "sort"},
        RefCase{"ArrayToStringAndJoin", "ai.toString(); ai.join(); ai.join(\"-\");", "Array#new Array#new Array#new"},
        RefCase{"EnumerationAndCallbackToString", "c.toString(); f1.toString();", "Enumeration#new Function#new"},
        RefCase{"ClassToStringKept", "foo.toString();", "toString"},
        RefCase{"MethodReferenceAsValue", "string() g = ai.toString;", "Array#new"},
        RefCase{"FunctionLength", "double a = f1.length; double b = f2.length; double d = f3.length;",
                "Function#new Function#new Function#new"},
        RefCase{"ConsoleLogConvertsEachArgument", "Console.log(n, s, foo);",
                "_log_of_strings toString toString toString"},
        RefCase{"ConsoleArgumentsOfSpecialisedTypes", "Console.error(ai, c);",
                "_error_of_strings Array#new Enumeration#new"},
        RefCase{"ConsoleArgumentHoldingSpecialisedCalls", "Console.log(ai.join(\"-\"), ac.toString(), n);",
                "_log_of_strings toString Array#new toString Array#new toString"},
        RefCase{"ReferencesInsideParenthesesAndClosures",
                "string() g = (ai.toString); void() h = void() { ad.sort(); Console.error(c); };",
                "Array#new _sortNumbers _error_of_strings Enumeration#new"},
        RefCase{"ConsoleCallsSideBySide", "Console.log(ab); Console.error(f3.length); ai.sort();",
                "_log_of_strings Array#new _error_of_strings toString Function#new _sortNumbers"}),
    [](const ::testing::TestParamInfo<RefCase>& info) { return std::string(info.param.name); });

// Checks the tree's shape, which the reference lists can't show: each conversion is a call around
// its own argument, and length stays a plain member read of type double. endOfDecls separates
// DECLS from the two statements whose dump is compared.
TEST(SpecializedRefsShapes, ConsoleCallsAndLengthsInTheTree) {
  EXPECT_EQ(tailAfterDecls(lowerThrough(
                "specialized references",
                std::string(DECLS) + "void endOfDecls() {}\nConsole.log(n, ai);\ndouble a = f1.length;\n")),
            "Console.t1(n.toString(), ai.t2());\nvar a = f1.t3: double;");
}

// Compares the symbols themselves, since referencesInProbe gives "Function#new" for all three
// lengths and would hide whether a method is shared.
TEST(SpecializedRefsShapes, EqualCallableTypesShareOneLengthMethod) {
  LoweringHarness harness(std::string(DECLS) + "double a = f1.length; double b = f2.length; double d = f3.length;\n");
  harness.runThrough("specialized references");
  std::vector<compiler::global_annotation::SymbolPtr> lengths;
  for (auto* member : nodesOf<parser::MemberExpression>(harness.program())) {
    auto symbol = compiler::global_annotation::getSymbolOfDecl(member);
    // The walk covers the whole program, DECLS included, so the prefix picks out the length
    // accesses.
    if (symbol && symbol->fqn.starts_with("System.Function.")) lengths.push_back(symbol);
  }
  // Has to stop the test on a mismatch, because the lines below index up to lengths[2].
  ASSERT_EQ(lengths.size(), 3u);
  EXPECT_EQ(lengths[0], lengths[1]);
  EXPECT_NE(lengths[0], lengths[2]);
}

}  // namespace
}  // namespace zorv::testing
