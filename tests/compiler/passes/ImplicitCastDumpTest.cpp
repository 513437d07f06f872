// The implicit cast inserter through the driver: the user program after the
// implicit-cast step. The first table follows the rule's steps in order, the
// second the places where the rule is applied, the third changes the tree before
// the step where source text cannot reach a step of the rule.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DumpTail.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/LoweringHarness.h"
#include "support/TypeFixtures.h"

namespace zorv::testing {
namespace {

using namespace parser;

// The variables supply the kinds of value the rule tells apart: ext is external, i and c are
// primitives, w is a class instance that wraps an integer, oa is nullable, B derives from A, and D
// implements I. The declarations go through the step as well, but whatever it inserts in them is
// cut off with the marker, which therefore has to remain the last line.
const char* const DECLS =
    "external ext;\n"
    "import System;\n"
    "class A { public int n = 1; public int m(int k) { return k; } }\n"
    "class B : A { }\n"
    "interface I { }\n"
    "class D : I { }\n"
    "A a = new A(); B b = new B(); D d = new D(); A? oa = null; int i = 1; bool c = true;\n"
    "System.Integer32 w = 5; int[] arr = [1, 2]; System.Dictionary<int> dict = { \"x\": 1 };\n"
    "void vf(...int ks) {}\n"
    "void endOfDecls() {}\n";

class ImplicitCastDump : public ::testing::TestWithParam<DumpCase> {};

// Runs the three source-only tables below. Rows whose name ends in Stays expect the bare value, so
// they fail if the step starts casting too much. The LogicalOperandsBeforeTheirChildren row covers
// nesting: a && (b || c) needs a cast on a and another on b inside the group, while c is already
// bool and gets none.
TEST_P(ImplicitCastDump, AfterTheImplicitCastStep) {
  const DumpCase& c = GetParam();
  // An inserted cast is visible as the type and the value, each in parentheses: int v = w; must
  // dump as var v = (int)(w): int; while double v = i; keeps a plain i. Compound assignment
  // differs from a declaration: w += i leaves i alone and w += w casts the right side to int,
  // although System.Integer32 v = i; casts i to the class.
  EXPECT_EQ(tailAfterDecls(lowerThrough("implicit casts and split marks", std::string(DECLS) + c.text)), c.expected)
      << c.text;
}

// Being in the unnamed namespace, this function and DECLS do not clash with the ones of the same
// name in ExpressionReducerDumpTest.cpp when both are linked into one program.
std::string caseName(const ::testing::TestParamInfo<DumpCase>& info) { return info.param.name; }

// One row per step of the rule, in the rule's order (S the value's type, T the target).
INSTANTIATE_TEST_SUITE_P(
    RuleSteps, ImplicitCastDump,
    ::testing::Values(DumpCase{"S1_NoTestNoCast", "for (;;) { break; }\n", "for (; ; ) { break; }"},
                      DumpCase{"S3_ExternalToString", "string v = ext;\n", "var v = (string)(ext): string;"},
                      DumpCase{"S3_ExternalToIntStays", "int v = ext;\n", "var v = ext: int;"},
                      DumpCase{"S5_ObjectLiteralToItsOwnClass", "System.Dictionary<int> v = { \"y\": 2 };\n",
                               "var v = (System.Dictionary<int>)({ \"y\": 2 }): System.Dictionary<int>;"},
                      DumpCase{"S6_PrimitiveToClass", "System.Integer32 v = i;\n",
                               "var v = (System.Integer32)(i): System.Integer32;"},
                      DumpCase{"S6_NullToNullableStays", "A? v = null;\n", "var v = null: A?;"},
                      DumpCase{"S6_PrimitiveToOwnNullableStays", "int? v = i;\n", "var v = i: int?;"},
                      DumpCase{"S6_IntToDoubleStays", "double v = i;\n", "var v = i: double;"},
                      DumpCase{"S7_ClassToPrimitive", "int v = w;\n", "var v = (int)(w): int;"},
                      DumpCase{"S7_ClassToNullable", "A? v = a;\n", "var v = (A?)(a): A?;"},
                      DumpCase{"S7_ClassAsCondition", "if (a) { }\n", "if ((bool)(a)) {}"},
                      DumpCase{"S8_UpcastStays", "A v = b;\n", "var v = b: A;"},
                      DumpCase{"S8_ToImplementedInterfaceStays", "I v = d;\n", "var v = d: I;"},
                      DumpCase{"S8_SameClassStays", "System.Integer32 v = w;\n", "var v = w: System.Integer32;"}),
    caseName);

// The places the rule is applied at.
INSTANTIATE_TEST_SUITE_P(
    Places, ImplicitCastDump,
    ::testing::Values(
        DumpCase{"WhileTest", "while (a) { break; }\n", "while ((bool)(a)) { break; }"},
        DumpCase{"DoWhileTest", "do { } while (a);\n", "do {} while ((bool)(a));"},
        DumpCase{"ForTest", "for (; a; ) { break; }\n", "for (; (bool)(a); ) { break; }"},
        DumpCase{"OptionalConditionStays", "if (oa) { }\n", "if (oa) {}"},
        DumpCase{"ReturnAgainstDeclaredType", "int f() { return w; }\nvoid g() { return; }\n",
                 "function f(): int { return (int)(w); }\nfunction g(): void { return; }"},
        DumpCase{"ArrayElements", "int[] v = [w, i];\n", "var v = [(int)(w), i]: int[];"},
        DumpCase{"DictionaryValues", "System.Dictionary<int> v = { \"y\": w };\n",
                 "var v = (System.Dictionary<int>)({ \"y\": (int)(w) }): System.Dictionary<int>;"},
        DumpCase{"UnaryOperand", "int v = -w;\n", "var v = -(int)(w): int;"},
        DumpCase{"BinaryOperands", "int v = w + i;\n", "var v = (int)(w) + i: int;"},
        DumpCase{"PlainAssignment", "i = w;\n", "i = (int)(w);"},
        DumpCase{"CompoundAssignmentToWrapperChecksPrimitive", "w += w;\nw += i;\n", "w += (int)(w);\nw += i;"},
        DumpCase{"LogicalOperandsBeforeTheirChildren", "bool v = a && (b || c);\n",
                 "var v = (bool)(a) && ((bool)(b) || c): bool;"},
        DumpCase{"ConditionalTestAndBranches", "int v = a ? w : i;\n", "var v = (bool)(a) ? (int)(w) : i: int;"},
        DumpCase{"CallArguments", "int v = a.m(w);\n", "var v = a.m((int)(w)): int;"},
        DumpCase{"VariadicArgumentsExpanded", "vf(w, i, w);\n", "vf((int)(w), i, (int)(w));"},
        DumpCase{"ArrayIndex", "int+ v = arr[w];\n", "var v = arr[(int)(w)]: int+;"},
        DumpCase{"DictionaryIndexFromExternal", "int+ v = dict[ext];\n", "var v = dict[(string)(ext)]: int+;"},
        DumpCase{"ExternalObjectIndexStays", "var v = ext[i];\n", "var v = ext[i]: external;"},
        DumpCase{"WrittenCastOperandVisited", "int v = (int) (w + i);\n", "var v = (int)((int)(w) + i): int;"},
        DumpCase{"LabelledStatementEntered", "L: while (c) { string s = ext; break; }\n",
                 "L: while (c) { var s = (string)(ext): string; break; }"}),
    caseName);

// Places below other expressions and statements: the walk reaches each through the
// kinds that hold it.
INSTANTIATE_TEST_SUITE_P(
    Nested, ImplicitCastDump,
    ::testing::Values(
        DumpCase{"CallInsideCallArgument", "int v = a.m(a.m(w));\n", "var v = a.m(a.m((int)(w))): int;"},
        DumpCase{"GroupedOperand", "int v = (w + i) * i;\n", "var v = ((int)(w) + i) * i: int;"},
        DumpCase{"StatementCallArgument", "vf(-w);\n", "vf(-(int)(w));"},
        DumpCase{"ReturnedConditional", "int f() { return c ? w : i; }\n",
                 "function f(): int { return c ? (int)(w) : i; }"},
        DumpCase{"ConditionalInsideArray", "int[] v = [c ? w : i];\n", "var v = [c ? (int)(w) : i]: int[];"},
        DumpCase{"AssignedCall", "i = a.m(w);\n", "i = a.m((int)(w));"},
        DumpCase{"IndexCall", "int+ v = arr[a.m(w)];\n", "var v = arr[a.m((int)(w))]: int+;"},
        DumpCase{"OperandsInsideLogical", "bool v = c && -w > i;\n", "var v = c && (-(int)(w) > i): bool;"}),
    caseName);

// Steps the checked source cannot reach: the tree is changed just before the step.
struct EditCase {
  // Serves both as the test's name suffix and as its printed form, so it is limited to letters,
  // digits and underscores and must be unique in the table.
  const char* name;
  // Has to pass the checker as written, because the tree is only changed later, just before the
  // step.
  const char* text;
  // Receives the whole program, declarations included, and has to find its own node in it.
  std::function<void(Program*)> edit;
  const char* expected;
};

// GoogleTest finds this overload through the namespace of EditCase, so the two must stay together.
// Without it the parameter would be printed as raw bytes, since the struct has no stream operator.
void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

// The last identifier of that name: the one in the snippet after the declarations.
Identifier* lastId(Program* program, const std::string& name) { return nodesOf<Identifier>(program, name).back(); }

// Changes the type on one use of the name only; its declaration and earlier uses keep theirs. The
// name must occur as an identifier in the program, because lastId takes the back of the list
// without testing for an empty one.
void retype(Program* program, const std::string& name, const compiler::ZorvType& type) {
  compiler::global_annotation::insertType(lastId(program, name), type);
}

class ImplicitCastEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(ImplicitCastEdit, AfterTheImplicitCastStep) {
  const EditCase& c = GetParam();
  LoweringHarness harness(std::string(DECLS) + c.text);
  // The step name must be the same here and in runThrough: the edit then comes after the earlier
  // steps, and the cast inserter is the first to see the changed tree. The lambda refers to c and
  // harness, which both outlive the run.
  harness.beforeStep("implicit casts and split marks", [&] { c.edit(harness.program()); });
  harness.runThrough("implicit casts and split marks");
  EXPECT_EQ(tailAfterDecls(harness.dump()), c.expected) << c.text;
}

// Most rows have an unedited counterpart above that shows what the edit changes. A? v = a;
// normally gives (A?)(a), but a value marked as fake stays bare, and a call marked as fake leaves
// its argument w without the usual (int). In the two S8 rows the second statement provides a use
// of d or a whose type is copied onto b. That turns the harmless B v = b; into a downcast from A,
// and the second statement itself must still come out without a cast.
INSTANTIATE_TEST_SUITE_P(
    RuleSteps, ImplicitCastEdit,
    ::testing::Values(
        EditCase{"S2_CompilerMadeValueKept", "A? v = a;\n",
                 [](Program* p) { compiler::annotation::markAsFake(lastId(p, "a")); }, "var v = a: A?;"},
        EditCase{"S2_CompilerMadeCallNotChecked", "int v = a.m(w);\n",
                 [](Program* p) { compiler::annotation::markAsFake(nodesOf<CallExpression>(p).back()); },
                 "var v = a.m(w): int;"},
        EditCase{"S3_ExternalFunctionToString", "string v = ext;\n",
                 [](Program* p) {
                   // The type becomes a function with an int parameter that returns another
                   // function, and only that inner one returns external. The expected cast shows
                   // that the rule follows results through more than one level.
                   retype(p, "ext",
                          compiler::testing::callable(compiler::testing::callable(compiler::Types::EXTERNAL(), {}),
                                                      {compiler::Types::INT()}));
                 },
                 "var v = (string)(ext): string;"},
        EditCase{"S3_OtherFunctionToStringStays", "string v = ext;\n",
                 [](Program* p) {
                   // Also a function returning a function, but with int at the end of the chain.
                   // As a plain external, ext would be cast to string here, so the missing cast
                   // shows that the replaced type is the one that counts and that being a function
                   // is not enough.
                   retype(p, "ext",
                          compiler::testing::callable(compiler::testing::callable(compiler::Types::INT(), {}), {}));
                 },
                 "var v = ext: string;"},
        EditCase{"S4_ExternalFunctionToNullablePrimitive", "int? v = i;\n",
                 [](Program* p) { retype(p, "i", compiler::testing::callable(compiler::Types::EXTERNAL(), {})); },
                 "var v = (int?)(i): int?;"},
        EditCase{"S4_ExternalToNullablePrimitive", "int? v = i;\n",
                 [](Program* p) { retype(p, "i", compiler::Types::EXTERNAL()); }, "var v = (int?)(i): int?;"},
        EditCase{"S8_UnrelatedClasses", "A v = b;\nI u = d;\n",
                 [](Program* p) { retype(p, "b", compiler::global_annotation::getZorvType(lastId(p, "d"))); },
                 "var v = (A)(b): A;\nvar u = d: I;"},
        EditCase{"S8_Downcast", "B v = b;\nA u = a;\n",
                 [](Program* p) { retype(p, "b", compiler::global_annotation::getZorvType(lastId(p, "a"))); },
                 "var v = (B)(b): B;\nvar u = a: A;"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorv::testing
