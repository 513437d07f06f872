// The expression splitter through the driver: the user program after the split step.

#include <gtest/gtest.h>

#include <string>

#include "support/LoweringHarness.h"

namespace zorv::testing {
namespace {

struct DumpCase {
  const char* name;
  const char* text;
  const char* expected;  // the lines of the statements after the declarations
};

const char* const DECLS =
    "import System;\n"
    "class A { public int n = 1; public int f(int k) { return k + n; } }\n"
    "A a = new A(); int b = 2; int c = 3; int x = 0; bool e = true; bool y = false; int? q = null;\n"
    "int f() { return 1; }\n"
    "void endOfDecls() {}\n";

// The dump from the first line that follows the declarations.
std::string tail(const std::string& dump) {
  const std::string marker = "function endOfDecls(";
  size_t at = dump.find(marker);
  if (at == std::string::npos) return dump;
  at = dump.find('\n', at);
  return at == std::string::npos ? "" : dump.substr(at + 1);
}

class SplitterDump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(SplitterDump, AfterTheSplitStep) {
  const DumpCase& c = GetParam();
  EXPECT_EQ(tail(lowerThrough("split", std::string(DECLS) + c.text)), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Splitter, SplitterDump,
    ::testing::Values(
        DumpCase{"OperandsInEvaluationOrder", "x = a.f(b) + c + (q ?? 0);\n", "var t2 = a: A;\nvar t3 = b: int;\nvar t4 = t2.f(t3): int;\nvar t5 = c: int;\nvar t6 = t4 + t5: int;\nvar t7 = q: int?;\nvar t8 = t7 ?? 0: int;\nvar t9 = t6 + (t8): int;\nx = t9;"},
        DumpCase{"AndKeepsItsRightOperandConditional", "y = e && f() == (q ?? 0);\n", "var t2 = e: bool;\nif (t2) { var t3 = f(): int; var t4 = q: int?; var t5 = t4 ?? 0: int; var t6 = t3 == (t5): bool; }\nvar t7 = t2 && t6: bool;\ny = t7;"},
        DumpCase{"OrKeepsItsRightOperandConditional", "y = e || f() == (q ?? 0);\n", "var t2 = e: bool;\nif (!t2) { var t3 = f(): int; var t4 = q: int?; var t5 = t4 ?? 0: int; var t6 = t3 == (t5): bool; }\nvar t7 = t2 || t6: bool;\ny = t7;"},
        DumpCase{"ConditionalWithoutAlternateStatements", "x = (q ?? 0) + (e ? f() : 1);\n", "var t2 = q: int?;\nvar t3 = t2 ?? 0: int;\nvar t4 = e: bool;\nif (t4) { var t5 = f(): int; }\nvar t6 = t4 ? t5 : 1: int;\nvar t7 = (t3) + (t6): int;\nx = t7;"},
        DumpCase{"ConditionalWithoutConsequentStatements", "x = (q ?? 0) + (e ? 1 : f());\n", "var t2 = q: int?;\nvar t3 = t2 ?? 0: int;\nvar t4 = e: bool;\nif (t4) {} else { var t5 = f(): int; }\nvar t6 = t4 ? 1 : t5: int;\nvar t7 = (t3) + (t6): int;\nx = t7;"},
        DumpCase{"MarkedWhileTest", "while ((q ?? 0) < f()) { x = x + 1; }\n", "while (true) { var t2 = q: int?; var t3 = t2 ?? 0: int; var t4 = f(): int; var t5 = (t3) < t4: bool; if (!t5) { break; } x = x + 1; }"},
        DumpCase{"CoalesceRightOperandOnlyWhenNull", "x = q ?? f();\n", "var t2 = q: int?;\nif (t2 == null) { var t3 = f(): int; }\nvar t4 = t2 ?? t3: int;\nx = t4;"},
        DumpCase{"CoalesceAssignValueOnlyWhenNull", "q ?= f();\n", "if (q == null) { var t2 = f(): int; }\nq ?= t2;"},
        DumpCase{"OptionalCallArgumentsOnlyWhenPresent", "A? o = null; int? r = o?.f(f());\n", "var o = null: A?;\nvar t2 = o: A?;\nif (t2 != null) { var t3 = f(): int; }\nvar t4 = t2?.f(t3): int?;\nvar r = t4: int?;"},
        DumpCase{"AssignedParameterIsRead", "int g(int p, int? s) { return p + (p = 5) + (s ?? 0); }\n", "function g(p: int, s: int?): int { var t2 = p: int; var t3 = p = 5: int; var t4 = t2 + (t3): int; var t5 = s ?? 0: int; var t6 = t4 + (t5): int; return t6; }"},
        DumpCase{"CompoundAssignmentUnderAnd", "y = e && (x += f()) > 0;\n", "var t2 = e: bool;\nif (t2) { var t3 = f(): int; var t4 = x += t3: int; var t5 = (t4) > 0: bool; }\nvar t6 = t2 && t5: bool;\ny = t6;"},
        DumpCase{"DownCastUnderAnd",
                 "class B : A { public bool ok() { return true; } }\nA v = new A();\n"
                 "if (v instanceof B && ((B) v).ok()) { x = 1; }\n",
                 "class B { public function ok(): bool { return true; } constructor() { super(); } }\nvar v = new A(): A;\nvar t2 = v: A;\nvar t3 = t2 instanceof B: bool;\nif (t3) { var t4 = v: A; var t5 = (B)(t4): B; var t6 = (t5).ok(): bool; }\nvar t7 = t3 && t6: bool;\nif (t7) { x = 1; }"},
        DumpCase{"FieldInitialiser", "class Q { int? m = null; public int k = m ?? 4; }\n", "class Q { var m = null: int?; public var k = function(): int { var t2 = m: int?; var t3 = t2 ?? 4: int; return t3; }(): int; constructor() { super(); } }"},
        DumpCase{"ChainingCallArguments",
                 "class Base { public int v; Base(int k, int j) { v = k + j; } }\n"
                 "class Der : Base { Der(int? k) { super(x, k ?? f()); } }\n",
                 "class Base { public var v: int; constructor(k: int, j: int) { super(); v = k + j; } }\nclass Der { constructor(k: int?) { super(function(): int { return x; }(), function(): int { return k ?? f(); }()); } }"},
        DumpCase{"NullConstraintInstanceof",
                 "class Bar : A {}\n"
                 "class Box<T : A?> { T v; Box(T v) { this.v = v; } T get() { return v; }\n"
                 "  public bool isBar() { return get() instanceof Bar; } }\n",
                 "class Bar { constructor() { super(); } }\nclass Box { var v: T; constructor(v: T) { super(); this.v = v; } function get(): T { return v; } public function isBar(): bool { var t2 = get(): Box.T; var t3 = t2 instanceof Bar: bool; return t3; } }"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorv::testing
