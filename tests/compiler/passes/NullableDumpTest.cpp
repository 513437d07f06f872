// The nullable lowering through the driver: the user program after the nullable step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DumpTail.h"
#include "support/LoweringHarness.h"

namespace zorv::testing {
namespace {

// Runs small programs through the compiler up to the nullable step and compares the dumped result
// with an exact expected text. DECLS goes in front of each parameterized case and declares what
// the cases work on, such as the optional p and q and the array arr; endOfDecls comes last, and
// the expected texts begin with what follows it. Each case runs twice, as top-level statements and
// as the body of a function, against the same expected text. A last test lowers several files in
// one compilation and compares each dump separately.
const char* const DECLS =
    "import System;\n"
    "class P { public int n = 1; public int? m = null; public int f(int k) { return k + n; } }\n"
    "P? p = null; P+ pe = new P(); P?+ pb = null; int? q = null; int? r = 1; int x = 0; bool c = true;\n"
    "int[] arr = [1, 2]; int[]? oarr = null;\n"
    "int f() { return 1; }\n"
    "int g(int a, int[] b) { return a; }\n"
    "void endOfDecls() {}\n";

// Both parameterized tests below share this fixture, so one entry in the value list is checked in
// both places and its expected text has to hold for both.
class NullableDump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(NullableDump, AfterTheNullableStep) {
  const DumpCase& c = GetParam();
  // The case is appended straight to DECLS, which ends in a newline, so its text starts on a line
  // of its own and sees all the declarations.
  const std::string dump = tailAfterDecls(lowerThrough("nullable types", std::string(DECLS) + c.text));
  EXPECT_EQ(dump, c.expected) << c.text;
  // Runs even after the comparison above has failed, as EXPECT_EQ does not stop the test, and also
  // catches an expected text that itself contains an operator the step has to remove. The search
  // is for plain substrings: a lowered conditional such as t1 != null ? t1.n : null passes because
  // a space follows its question mark.
  for (const char* gone : {"?.", "??", "?="}) EXPECT_EQ(dump.find(gone), std::string::npos) << gone << "\n" << dump;
}

// Inside a function body, which the step passes by unless an earlier walk found in it
// what it rewrites, the body is rewritten as at the top level.
TEST_P(NullableDump, InAFunctionBody) {
  const DumpCase& c = GetParam();
  // The declarations stay outside w, so p, q and arr are outer variables here, not locals. The
  // case text ends in a newline, which puts the closing brace on its own line.
  const std::string dump =
      tailAfterDecls(lowerThrough("nullable types", std::string(DECLS) + "void w() {\n" + c.text + "}\n"));
  std::string expected = c.expected;
  // The dump prints a function body on one line, while expected holds one top-level statement per
  // line. Turning each newline into a space lets the same text serve both: the two lines of
  // CoalesceAssign, the if and the assignment to q, become one line with a space between them.
  for (char& ch : expected) {
    if (ch == '\n') ch = ' ';
  }
  // The wrapper supplies the single space before the closing brace, so an expected text must not
  // end in a newline: that would become a second space and the comparison would fail.
  EXPECT_EQ(dump, "function w(): void { " + expected + " }") << c.text;
}

// An optional object is read once into a temporary and tested there: p?.n becomes t1 = p, then t1
// != null ? t1.n : null. The other branch follows the type: null for P?, undefined for P+, and t1
// itself for P?+, which may hold either. Operands needed on one side only go into an if, so in
// p?.f(x) x is read only when t1 is not null. Array stores are guarded by bounds: with arr of
// length 2, arr[7] = 4 fails 7 < 2, stores nothing and still yields 4.
INSTANTIATE_TEST_SUITE_P(
    Nullable, NullableDump,
    ::testing::Values(
        DumpCase{"NullableMember", "int? v = p?.n;\n",
                 "var t1 = p: P?;\nvar t2 = t1 != null ? t1.n : null: int?;\nvar v = t2: int?;"},
        DumpCase{"ExistentMember", "int+ v = pe?.n;\n",
                 "var t1 = pe: P+;\nvar t2 = t1 != null ? t1.n : undefined: int+;\nvar v = t2: int+;"},
        DumpCase{"NullableAndExistentMember", "int?+ v = pb?.n;\n",
                 "var t1 = pb: P?+;\nvar t2 = t1 != null ? t1.n : t1: int?+;\nvar v = t2: int?+;"},
        DumpCase{"OptionalCallGuardedOnce", "int? v = p?.f(x);\n",
                 "var t1 = p: P?;\nif (t1 != null) { var t2 = x: int; }\nvar t3 = t1 != null ? t1.f(t2) : null: "
                 "int?;\nvar v = t3: int?;"},
        DumpCase{"Coalesce", "int v = q ?? x;\n",
                 "var t1 = q: int?;\nif (t1 == null) { var t2 = x: int; }\nvar t3 = t1 != null ? unsafe_cast<int>(t1) "
                 ": t2: int;\nvar v = t3: int;"},
        DumpCase{"CoalesceAssign", "q ?= x;\n", "if (q == null) { var t1 = x: int; }\nq = q != null ? q : t1;"},
        DumpCase{"ArrayStore", "arr[x] = 4;\n",
                 "var t1 = arr: int[];\nvar t2 = x: int;\n(t2 < t1.length) && (t2 >= 0) ? (t1[t2] = 4) : 4;"},
        DumpCase{"ArrayStoreValueUsed", "int v = (int) (arr[7] = 4);\n",
                 "var t1 = arr: int[];\nvar t2 = (7 < t1.length) && (7 >= 0) ? (t1[7] = 4) : 4: int+;\nvar t3 = "
                 "(int)(t2): int;\nvar v = t3: int;"},
        DumpCase{"StoreThroughOptionalObject", "p?.n = x;\n",
                 "var t1 = x: int;\nvar t2 = p: P?;\nif (t2 != null) { t2.n = t1; }"},
        DumpCase{"UpdateThroughOptionalObject", "p?.n += 1;\n",
                 "var t1 = p: P?;\nif (t1 != null) { var t2 = t1.n: int?; if (t2 != null) { t1.n += 1; } }"},
        DumpCase{"OptionalTarget", "q += 1;\n", "if (q != null) { q += 1; }"},
        DumpCase{"OptionalTargetInBranch", "if (c) q += 1;\n", "if (c) { if (q != null) { q += 1; } }"},
        DumpCase{"StoreThroughOptionalObjectInLoopBody", "while (c) p?.n = 2;\n",
                 "while (c) { var t1 = p: P?; if (t1 != null) { t1.n = 2; } }"},
        DumpCase{"NestedGuardsOfADeclaration", "int? v = (p?.m += 1);\n",
                 "var t1 = p: P?;\nvar t2: int?;\nvar t3 = t1: P?;\nvar t4 = t3 != null: bool;\nif (t4) { var t5 = t1: "
                 "P; var t6 = t5.m: int?; var t7 = t6: int?; var t8 = t7: int?; var t9 = t8 != null: bool; if (t9) { "
                 "var t10 = t1: P; var t11 = t10.m += 1: int; t2 = t11; } else { t2 = null; } } else { t2 = null; "
                 "}\nvar v = t2: int?;"},
        DumpCase{"OptionalTargetDeclaration", "int? v = (q += 1);\n",
                 "var t1: int?;\nvar t2 = q: int?;\nvar t3 = t2: int?;\nvar t4 = t3: int?;\nvar t5 = t4 != null: "
                 "bool;\nif (t5) { var t6 = q += 1: int; t1 = t6; } else { t1 = null; }\nvar v = t1: int?;"},
        DumpCase{"TwoDeclaratorsUnchanged", "int? v = (q += 1), w = 2;\n",
                 "var t1: int?;\nvar t2 = q: int?;\nvar t3 = t2: int?;\nvar t4 = t3: int?;\nvar t5 = t4 != null: "
                 "bool;\nif (t5) { var t6 = q += 1: int; t1 = t6; } else { t1 = null; }\nvar v = t1, w = 2: int?;"},
        // The old value, read before a value that could change it, is the one tested.
        DumpCase{"CompoundArrayStoreTestsTheOldValue", "arr[x] += f();\n",
                 "var t1 = arr: int[];\nvar t2 = x: int;\nvar t3 = t1[t2]: int+;\nvar t4 = f(): int;\nif (t3 != null) "
                 "{ t1[t2] += t4; }"},
        DumpCase{"CompoundThroughOptionalObjectTestsTheOldValue", "p?.n += f();\n",
                 "var t1 = p: P?;\nvar t2 = t1 != null ? t1.n : null: int?;\nvar t3 = f(): int;\nif (t1 != null) { if "
                 "(t2 != null) { t1.n += t3; } }"},
        DumpCase{"OptionalTargetTestsTheOldValue", "q += f();\n",
                 "var t1 = q: int?;\nvar t2 = f(): int;\nif (t1 != null) { q += t2; }"},
        DumpCase{
            "OptionalTargetDeclarationTestsTheOldValue", "int? v = (q += f());\n",
            "var t1 = q: int?;\nvar t2 = f(): int;\nvar t3: int?;\nvar t4 = t1: int?;\nvar t5 = t4 != null: bool;\nif "
            "(t5) { var t6 = t2: int; var t7 = q += t6: int; t3 = t7; } else { t3 = null; }\nvar v = t3: int?;"},
        // Deep inside operators, conditionals and calls.
        DumpCase{"CoalesceDeepInAnExpression", "int v = x + -(c ? f() : g((q ?? x) * 2, [x, -(r ?? 1)]));\n",
                 "var t1 = x: int;\nvar t2 = c: bool;\nif (t2) { var t3 = f(): int; } else { var t4 = q: int?; if (t4 "
                 "== null) { var t5 = x: int; } var t6 = t4 != null ? unsafe_cast<int>(t4) : t5: int; var t7 = t6 * 2: "
                 "int; var t8 = x: int; var t9 = r: int?; var t10 = t9 != null ? unsafe_cast<int>(t9) : 1: int; var "
                 "t11 = -t10: int; var t12 = [t8, t11]: int[]; var t13 = g(t7, t12): int; }\nvar t14 = t2 ? t3 : t13: "
                 "int;\nvar t15 = -t14: int;\nvar t16 = t1 + t15: int;\nvar v = t16: int;"},
        DumpCase{"OptionalMemberDeepInAnExpression", "int v = x * -(c ? 1 : p?.f(p?.n ?? 2) ?? 3);\n",
                 "var t1 = x: int;\nvar t2 = c: bool;\nif (t2) {} else { var t3 = p: P?; if (t3 != null) { var t4 = p: "
                 "P?; var t5 = t4 != null ? t4.n : null: int?; var t6 = t5 != null ? unsafe_cast<int>(t5) : 2: int; } "
                 "var t7 = t3 != null ? t3.f(t6) : null: int?; var t8 = t7 != null ? unsafe_cast<int>(t7) : 3: int; "
                 "}\nvar t9 = t2 ? 1 : t8: int;\nvar t10 = -t9: int;\nvar t11 = t1 * t10: int;\nvar v = t11: int;"},
        DumpCase{"ArrayStoreDeepInAnExpression", "int v = x + -(c ? 1 : (int) (arr[x] = 4));\n",
                 "var t1 = x: int;\nvar t2 = c: bool;\nif (t2) {} else { var t3 = arr: int[]; var t4 = x: int; var t5 "
                 "= (t4 < t3.length) && (t4 >= 0) ? (t3[t4] = 4) : 4: int+; var t6 = (int)(t5): int; }\nvar t7 = t2 ? "
                 "1 : t6: int;\nvar t8 = -t7: int;\nvar t9 = t1 + t8: int;\nvar v = t9: int;"},
        // In a function body, statements holding nothing to rewrite stand between and
        // around those that do, also inside a nested block.
        DumpCase{"AmongStatementsWithoutOptionals", "x = 1;\nint? v = p?.n;\nx = 2;\nif (c) { x = 3; r ?= x; }\n",
                 "x = 1;\nvar t1 = p: P?;\nvar t2 = t1 != null ? t1.n : null: int?;\nvar v = t2: int?;\nx = 2;\n"
                 "if (c) { x = 3; if (r == null) { var t3 = x: int; } r = r != null ? r : t3; }"},
        DumpCase{"CoalesceAssignThroughOptionalObject", "p?.m ?= x;\n",
                 "var t1 = p: P?;\nif ((t1 != null ? t1.m : null) == null) { var t2 = x: int; }\nif (t1 != null) { "
                 "t1.m = t1.m != null ? t1.m : t2; }"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

// Programs are lowered on tasks unless their lowering makes a name or leaves
// statements to split (a declaration that writes into an optional target, a
// compound write of an optional property): those wait for the others and are
// lowered in program order. Files of both kinds, with such a statement at the top
// level or in a function body, come out lowered.
TEST(NullableOnTasks, LowersFilesWithAndWithoutStatementsThatMakeNames) {
  // One source file with the exact dump it must have after the step; name is both the snippet's
  // name and the key used to fetch its dump.
  struct File {
    const char* name;
    const char* text;
    const char* expected;
  };
  const File files[] = {
      {"main", "p?.n = x;\nint v = q ?? x;\nint? w = (q += 1);\n",
       "var t1 = x: int;\nvar t2 = p: P?;\nif (t2 != null) { t2.n = t1; }\nvar t3 = q: int?;\nif (t3 == null) { var "
       "t4 = x: int; }\nvar t5 = t3 != null ? unsafe_cast<int>(t3) : t4: int;\nvar v = t5: int;\nvar t6: int?;\nvar "
       "t7 = q: int?;\nvar t8 = t7: int?;\nvar t9 = t8: int?;\nvar t10 = t9 != null: bool;\nif (t10) { var t11 = q += "
       "1: int; t6 = t11; } else { t6 = null; }\nvar w = t6: int?;"},
      {"b", "module B { class K { public static int f(int? k) { return k ?? 1; } } }\n",
       "module B { class K { function t1(): void {} public static function f(k: int?): int { var t2 = k != null ? "
       "unsafe_cast<int>(k) : 1: int; return t2; } constructor() { super(); } } }"},
      {"c", "module C { class K { public static void f(int? k) { k += 1; int? m = (k += 1); } } }\n",
       "module C { class K { function t1(): void {} public static function f(k: int?): void { if (k != null) { k += 1; "
       "} var t2: int?; var t3 = k: int?; var t4 = t3: int?; var t5 = t4: int?; var t6 = t5 != null: bool; if (t6) { "
       "var t7 = k += 1: int; t2 = t7; } else { t2 = null; } var m = t2: int?; } constructor() { super(); } } }"},
      {"d", "module D { class K { public static int? f(int? k) { return k; } } }\n",
       "module D { class K { function t1(): void {} public static function f(k: int?): int? { return k; } "
       "constructor() { super(); } } }"},
  };
  std::vector<FrontEnd::Snippet> snippets;
  for (const File& file : files) {
    // Only main gets DECLS; the modules bring their own class and use nothing from it. The
    // comparison goes through std::string because name is a const char*, and == on two pointers
    // would compare addresses instead of text.
    snippets.push_back({file.name, file.name == std::string("main") ? std::string(DECLS) + file.text : file.text});
  }
  // All the snippets go into one harness, so they are lowered in the same run. A harness for each
  // file would not mix the two kinds of lowering.
  LoweringHarness harness(snippets);
  harness.runThrough("nullable types");
  // Only main is cut down by tailAfterDecls, since only main begins with the declarations.
  EXPECT_EQ(tailAfterDecls(harness.dump("main")), files[0].expected);
  // Starts at 1 because main is checked above. The bound is the number of entries in files and has
  // to grow with it. These dumps are compared whole, including the module and class around the
  // function.
  for (size_t k = 1; k < 4; ++k) EXPECT_EQ(harness.dump(files[k].name), files[k].expected) << files[k].name;
}

}  // namespace
}  // namespace zorv::testing
