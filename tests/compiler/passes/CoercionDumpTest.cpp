// The coercion inserter through the driver: call results after the coercion
// step, parameters converted on entry after the parameter-conversion step.

#include <gtest/gtest.h>

#include <string>

#include "DumpTail.h"
#include "support/LoweringHarness.h"

namespace zorv::testing {
namespace {

// The globals serve as receivers: bx of a generic class, p of a plain one, s of the built-in
// string type. P has one method each with an int, a void and a class result. The functions free
// and id are called without a receiver, and endOfDecls closes the part that the expected dumps
// leave out.
const char* const DECLS =
    "import System;\n"
    "class Box<T> { T v; public Box(T v) { this.v = v; } public T get(int k) { return v; } }\n"
    "class P { public int n() { return 1; } public void z() {} public P self() { return this; } }\n"
    "Box<int> bx = new Box<int>(1); P p = new P(); string s = \"ab\";\n"
    "int free() { return 2; }\n"
    "T id<T>(T t) { return t; }\n"
    "void endOfDecls() {}\n";

class CallResultDump : public ::testing::TestWithParam<DumpCase> {};

// The run stops at the coercion step. In the dump the type of a variable follows its initialiser,
// so in "var v = bx.get(0) | 0: int;" the coercion is "| 0" and ": int" belongs to v.
TEST_P(CallResultDump, AfterTheCoercionStep) {
  const DumpCase& c = GetParam();
  EXPECT_EQ(tailAfterDecls(lowerThrough("coercions", std::string(DECLS) + c.text)), c.expected) << c.text;
}

// An int result of a method of these classes gets "| 0", also where the call is a statement of its
// own. String methods, void results and class results stay as they are, and so does free(),
// whereas the generic id<int>(3) is coerced. Nested calls are coerced one by one:
// bx.get(bx.get(0)) gives bx.get(bx.get(0) | 0) | 0. Since "|" binds more loosely than a
// comparison or "+", a coerced operand of these stands in parentheses, while the right side of
// "+=" needs none.
INSTANTIATE_TEST_SUITE_P(
    Coercion, CallResultDump,
    ::testing::Values(
        DumpCase{"GenericMethodResult", "int v = bx.get(0);\n", "var v = bx.get(0) | 0: int;"},
        DumpCase{"GenericFunctionResult", "int v = id<int>(3);\n", "var v = id<int>(3) | 0: int;"},
        DumpCase{"MethodOfPlainClass", "int v = p.n();\n", "var v = p.n() | 0: int;"},
        DumpCase{"StringMethodNot", "int v = s.indexOf(\"a\");\n", "var v = s.indexOf(\"a\"): int;"},
        DumpCase{"StatementCallCoercedVoidNot", "p.n();\np.z();\n", "p.n() | 0;\np.z();"},
        DumpCase{"ClassResultNot", "P q = p.self();\n", "var q = p.self(): P;"},
        DumpCase{"InnerCallFirst", "int v = bx.get(bx.get(0));\n", "var v = bx.get(bx.get(0) | 0) | 0: int;"},
        DumpCase{"InEveryStatementKind",
                 "void t() { if (p.n() > 0) { p.n(); } else { { p.n(); } }\n"
                 "for (int i = p.n(); i < p.n(); i += p.n()) { p.n(); }\n"
                 "while (p.n() > 1) { p.n(); }\ndo { p.n(); } while (p.n() > 2);\n"
                 "switch (p.n()) { default: p.n(); }\ntry { p.n(); } finally { p.n(); } }\n"
                 "class K { static int f = bx.get(0); public int m() { return p.n(); } }\n",
                 "function t(): void { if ((p.n() | 0) > 0) { p.n() | 0; } else { { p.n() | 0; } } for (var i = p.n() "
                 "| 0: int; i < (p.n() | 0); i += p.n() | 0) { p.n() | 0; } while ((p.n() | 0) > 1) { p.n() | 0; } do "
                 "{ p.n() | 0; } while ((p.n() | 0) > 2); switch (p.n() | 0) { default: p.n() | 0; } try { p.n() | 0; "
                 "} finally { p.n() | 0; } }\nclass K { function t1(): void {} static var f = bx.get(0) | 0: int; "
                 "public function m(): int { return p.n() | 0; } constructor() { super(); } }"},
        DumpCase{"BareStaticCallInClassButFreeFunctionNot",
                 "class K { static int st() { return 1; } public int m() { return st() + free(); } }\n",
                 "class K { function t1(): void {} static function st(): int { return 1; } public "
                 "function m(): int { return (st() | 0) + free(); } constructor() { super(); } }"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

class ParamConversionDump : public ::testing::TestWithParam<DumpCase> {};

// Other lowerings already show at this point: Console.log prints as jsLog.apply, and v + 1 as (v +
// 1) | 0. A change to those alters these dumps too.
TEST_P(ParamConversionDump, AfterTheParameterConversionStep) {
  const DumpCase& c = GetParam();
  EXPECT_EQ(tailAfterDecls(lowerThrough("parameter conversions", std::string(DECLS) + c.text)), c.expected) << c.text;
}

// An int is converted with "| 0", a byte with "& 255" (300 becomes 44) and a short by shifting
// left and right by 16 (40000 becomes -25536). In a constructor the conversions follow the super
// call, so super(k) receives k as it was passed. Methods without a body get none. A function
// handed to external code is guarded: for 1.5, (v | 0) is 1 and differs from v, so v becomes 0,
// while 7 passes the test and stays 7.
INSTANTIATE_TEST_SUITE_P(
    Coercion, ParamConversionDump,
    ::testing::Values(
        DumpCase{"AfterLeadingSuperCall",
                 "class P2 { public P2(int k) { } }\nclass Q : P2 { public Q(int k, byte m) { super(k); } }\n"
                 "Q q = new Q(1, 2);\n",
                 "class P2 { function t1(): void {} public constructor(k: int) { super(); k = k | 0; } }\nclass Q { "
                 "function t2(): void {} public constructor(k: int, m: byte) { super(k); k = k | 0; m = m & 255; } "
                 "}\nvar q = new Q(1, 2): Q;"},
        DumpCase{"AfterTheImplicitSuperCall",
                 "class Q { public Q(int k, byte m) { Console.log(m); } }\nQ q = new Q(1, 2);\n",
                 "class Q { function t1(): void {} public constructor(k: int, m: byte) { super(); k = k | 0; m = m & "
                 "255; jsLog.apply(jsConsoleThis, [unsafe_cast<>(\"\" + m)]); } }\nvar q = new Q(1, 2): Q;"},
        DumpCase{
            "BodilessMethodsNone",
            "interface J { void jf(short k); }\nclass R : J { public override void jf(short k) { Console.log(k); } }\n"
            "abstract class Ab { public abstract void af(byte k); }\n"
            "class Ac : Ab { public override void af(byte k) { Console.log(k); } }\nJ j = new R();\nj.jf(3);\n",
            "interface J { function jf(k: short): void; <prototype> var t1: external; }\nclass R { function t2(): void "
            "{} public override function jf(k: short): void { k = (k << 16) >> 16; jsLog.apply(jsConsoleThis, "
            "[unsafe_cast<>(\"\" + k)]); } constructor() { super(); } <prototype> var t3 = true: external; "
            "}\nabstract class Ab { function t4(): void {} public abstract function af(k: byte): void; constructor() { "
            "super(); } }\nclass Ac { function t5(): void {} public override function af(k: byte): void { k = k & 255; "
            "jsLog.apply(jsConsoleThis, [unsafe_cast<>(\"\" + k)]); } constructor() { super(); } }\nvar j = new "
            "R(): J;\nj.jf(3);"},
        DumpCase{"FunctionGivenToExternalCodeGuarded",
                 "var ext = [1.5, 7];\nvar r = ext.map(int(int v) { return v + 1; });\n",
                 "var ext = [1.5, 7]: external;\nvar r = ext.map(function(v: int): int { v = (v | 0) === v ? v | 0 : 0 "
                 "| 0; return (v + 1) | 0; }): external;"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorv::testing
