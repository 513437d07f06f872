// The nullable lowering through the driver: the user program after the nullable step.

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
    "class P { public int n = 1; public int? m = null; public int f(int k) { return k + n; } }\n"
    "P? p = null; P+ pe = new P(); P?+ pb = null; int? q = null; int? r = 1; int x = 0; bool c = true;\n"
    "int[] arr = [1, 2]; int[]? oarr = null;\n"
    "int f() { return 1; }\n"
    "void endOfDecls() {}\n";

std::string tail(const std::string& dump) {
  const std::string marker = "function endOfDecls(";
  size_t at = dump.find(marker);
  if (at == std::string::npos) return dump;
  at = dump.find('\n', at);
  return at == std::string::npos ? "" : dump.substr(at + 1);
}

class NullableDump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(NullableDump, AfterTheNullableStep) {
  const DumpCase& c = GetParam();
  const std::string dump = tail(lowerThrough("nullable types", std::string(DECLS) + c.text));
  EXPECT_EQ(dump, c.expected) << c.text;
  for (const char* gone : {"?.", "??", "?="}) EXPECT_EQ(dump.find(gone), std::string::npos) << gone << "\n" << dump;
}

INSTANTIATE_TEST_SUITE_P(
    Nullable, NullableDump,
    ::testing::Values(
        DumpCase{"NullableMember", "int? v = p?.n;\n", "var t2 = p: P?;\nvar t3 = t2 != null ? t2.n : null: int?;\nvar v = t3: int?;"},
        DumpCase{"ExistentMember", "int+ v = pe?.n;\n", "var t2 = pe: P+;\nvar t3 = t2 != null ? t2.n : undefined: int+;\nvar v = t3: int+;"},
        DumpCase{"NullableAndExistentMember", "int?+ v = pb?.n;\n", "var t2 = pb: P?+;\nvar t3 = t2 != null ? t2.n : t2: int?+;\nvar v = t3: int?+;"},
        DumpCase{"OptionalCallGuardedOnce", "int? v = p?.f(x);\n", "var t2 = p: P?;\nif (t2 != null) { var t3 = x: int; }\nvar t4 = t2 != null ? t2.f(t3) : null: int?;\nvar v = t4: int?;"},
        DumpCase{"Coalesce", "int v = q ?? x;\n", "var t2 = q: int?;\nif (t2 == null) { var t3 = x: int; }\nvar t4 = t2 != null ? unsafe_cast<int>(t2) : t3: int;\nvar v = t4: int;"},
        DumpCase{"CoalesceAssign", "q ?= x;\n", "if (q == null) { var t2 = x: int; }\nq = q != null ? q : t2;"},
        DumpCase{"ArrayStore", "arr[x] = 4;\n", "var t2 = arr: int[];\nvar t3 = x: int;\n(t3 < t2.length) && (t3 >= 0) ? (t2[t3] = 4) : 4;"},
        DumpCase{"ArrayStoreValueUsed", "int v = (int) (arr[7] = 4);\n", "var t2 = arr: int[];\nvar t3 = (7 < t2.length) && (7 >= 0) ? (t2[7] = 4) : 4: int+;\nvar t4 = (int)((t3)): int;\nvar v = t4: int;"},
        DumpCase{"StoreThroughOptionalObject", "p?.n = x;\n", "var t2 = x: int;\nvar t3 = p: P?;\nif (t3 != null) { t3.n = t2; }"},
        DumpCase{"UpdateThroughOptionalObject", "p?.n += 1;\n", "var t2 = p: P?;\nif (t2 != null) { var t3 = t2.n: int?; if (t3 != null) { t2.n += 1; } }"},
        DumpCase{"OptionalTarget", "q += 1;\n", "if (q != null) { q += 1; }"},
        DumpCase{"OptionalTargetInBranch", "if (c) q += 1;\n", "if (c) { if (q != null) { q += 1; } }"},
        DumpCase{"StoreThroughOptionalObjectInLoopBody", "while (c) p?.n = 2;\n", "while (c) { var t2 = p: P?; if (t2 != null) { t2.n = 2; } }"},
        DumpCase{"NestedGuardsOfADeclaration", "int? v = (p?.m += 1);\n", "var t2 = p: P?;\nvar t3: int?;\nvar t4 = t2: P?;\nvar t5 = t4 != null: bool;\nif (t5) { var t6 = t2: P; var t7 = t6.m: int?; var t8 = t7: int?; var t9 = t8: int?; var t10 = t9 != null: bool; if (t10) { var t11 = t2: P; var t12 = t11.m += 1: int; t3 = t12; } else { t3 = null; } } else { t3 = null; }\nvar v = (t3): int?;"},
        DumpCase{"OptionalTargetDeclaration", "int? v = (q += 1);\n", "var t2: int?;\nvar t3 = q: int?;\nvar t4 = t3: int?;\nvar t5 = t4: int?;\nvar t6 = t5 != null: bool;\nif (t6) { var t7 = q += 1: int; t2 = t7; } else { t2 = null; }\nvar v = (t2): int?;"},
        DumpCase{"TwoDeclaratorsUnchanged", "int? v = (q += 1), w = 2;\n", "var t2: int?;\nvar t3 = q: int?;\nvar t4 = t3: int?;\nvar t5 = t4: int?;\nvar t6 = t5 != null: bool;\nif (t6) { var t7 = q += 1: int; t2 = t7; } else { t2 = null; }\nvar v = (t2), w = 2: int?;"},
        DumpCase{"CoalesceAssignThroughOptionalObject", "p?.m ?= x;\n", "var t2 = p: P?;\nif ((t2 != null ? t2.m : null) == null) { var t3 = x: int; }\nif (t2 != null) { t2.m = t2.m != null ? t2.m : t3; }"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorv::testing
