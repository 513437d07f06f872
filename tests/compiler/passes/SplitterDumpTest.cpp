// The expression splitter through the driver: the user program after the split step.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DumpTail.h"
#include "compiler/driver/Compiler.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "support/LoweringHarness.h"

namespace zorv::testing {
namespace {

const char* const DECLS =
    "import System;\n"
    "class A { public int n = 1; public int f(int k) { return k + n; }\n"
    "  public property int p() { return n; } public property void p(int v) { n = v; } }\n"
    "A a = new A(); int b = 2; int c = 3; int x = 0; bool e = true; bool y = false; int? q = null;\n"
    "int[] arr = [1, 2]; string[] strs = [\"x\", \"y\"]; int[][] grid = [[1]]; Dictionary<int> dict = {};\n"
    "int f() { return 1; }\n"
    "A pick() { return a; }\n"
    "string key() { return \"k\"; }\n"
    "void endOfDecls() {}\n";

// Holds no state of its own. It only fixes DumpCase as the parameter type, so the cases share
// nothing but DECLS.
class SplitterDump : public ::testing::TestWithParam<DumpCase> {};

// Compiles the joined source up to and including the step named "split", cuts off the shared
// declarations and compares the rest as one exact string. A change in temporary numbering, in
// spacing or in a printed type therefore fails a case just as a wrong evaluation order does.
TEST_P(SplitterDump, AfterTheSplitStep) {
  const DumpCase& c = GetParam();
  // DECLS is turned into a std::string first because two char pointers cannot be added. The
  // snippet is streamed so that a failure shows the source beside the two dumps.
  EXPECT_EQ(tailAfterDecls(lowerThrough("split", std::string(DECLS) + c.text)), c.expected) << c.text;
}

// Each row is a test name, a snippet and its expected dump. For `arr[x] += ++x` with x at 0, t2
// keeps index 0, t3 reads the old element 1, t4 becomes 1, and the store goes to arr[0], not
// arr[1]. For g(1, null) in AssignedParameterIsRead, t1 keeps 1 before p becomes 5, so the sum is
// 6. In rows that declare classes, a member of the class takes the first number and the
// temporaries start after it. The lambda at the end makes the first field the test name, so it
// must be unique and contain no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Splitter, SplitterDump,
    ::testing::Values(
        DumpCase{"OperandsInEvaluationOrder", "x = a.f(b) + c + (q ?? 0);\n",
                 "var t1 = a: A;\nvar t2 = b: int;\nvar t3 = t1.f(t2): int;\nvar t4 = c: int;\nvar t5 = t3 + t4: "
                 "int;\nvar t6 = q: int?;\nvar t7 = t6 ?? 0: int;\nvar t8 = t5 + t7: int;\nx = t8;"},
        DumpCase{"AndKeepsItsRightOperandConditional", "y = e && f() == (q ?? 0);\n",
                 "var t1 = e: bool;\nif (t1) { var t2 = f(): int; var t3 = q: int?; var t4 = t3 ?? 0: int; var t5 = t2 "
                 "== t4: bool; }\nvar t6 = t1 && t5: bool;\ny = t6;"},
        DumpCase{"OrKeepsItsRightOperandConditional", "y = e || f() == (q ?? 0);\n",
                 "var t1 = e: bool;\nif (!t1) { var t2 = f(): int; var t3 = q: int?; var t4 = t3 ?? 0: int; var t5 = "
                 "t2 == t4: bool; }\nvar t6 = t1 || t5: bool;\ny = t6;"},
        DumpCase{"ConditionalWithoutAlternateStatements", "x = (q ?? 0) + (e ? f() : 1);\n",
                 "var t1 = q: int?;\nvar t2 = t1 ?? 0: int;\nvar t3 = e: bool;\nif (t3) { var t4 = f(): int; }\nvar t5 "
                 "= t3 ? t4 : 1: int;\nvar t6 = t2 + t5: int;\nx = t6;"},
        DumpCase{"ConditionalWithoutConsequentStatements", "x = (q ?? 0) + (e ? 1 : f());\n",
                 "var t1 = q: int?;\nvar t2 = t1 ?? 0: int;\nvar t3 = e: bool;\nif (t3) {} else { var t4 = f(): int; "
                 "}\nvar t5 = t3 ? 1 : t4: int;\nvar t6 = t2 + t5: int;\nx = t6;"},
        DumpCase{"SwitchInBranchTakesItsDiscriminantBeforeIt",
                 "if (e) switch (q ?? 0) { case 1: x = 1; break; default: x = 2; }\n",
                 "if (e) { var t1 = q: int?; var t2 = t1 ?? 0: int; switch (t2) { case 1: x = 1; break; default: x = "
                 "2; } }"},
        DumpCase{"MarkedWhileTest", "while ((q ?? 0) < f()) { x = x + 1; }\n",
                 "while (true) { var t1 = q: int?; var t2 = t1 ?? 0: int; var t3 = f(): int; var t4 = t2 < t3: bool; "
                 "if (!t4) { break; } x = x + 1; }"},
        DumpCase{"CoalesceRightOperandOnlyWhenNull", "x = q ?? f();\n",
                 "var t1 = q: int?;\nif (t1 == null) { var t2 = f(): int; }\nvar t3 = t1 ?? t2: int;\nx = t3;"},
        DumpCase{"CoalesceAssignValueOnlyWhenNull", "q ?= f();\n", "if (q == null) { var t1 = f(): int; }\nq ?= t1;"},
        DumpCase{"OptionalCallArgumentsOnlyWhenPresent", "A? o = null; int? r = o?.f(f());\n",
                 "var o = null: A?;\nvar t1 = o: A?;\nif (t1 != null) { var t2 = f(): int; }\nvar t3 = t1?.f(t2): "
                 "int?;\nvar r = t3: int?;"},
        DumpCase{"AssignedParameterIsRead", "int g(int p, int? s) { return p + (p = 5) + (s ?? 0); }\n",
                 "function g(p: int, s: int?): int { var t1 = p: int; var t2 = p = 5: int; var t3 = t1 + t2: int; var "
                 "t4 = s ?? 0: int; var t5 = t3 + t4: int; return t5; }"},
        DumpCase{"CompoundAssignmentUnderAnd", "y = e && (x += f()) > 0;\n",
                 "var t1 = e: bool;\nif (t1) { var t2 = x: int; var t3 = f(): int; var t4 = x += t3: int; var t5 = t4 "
                 "> 0: bool; }\nvar t6 = t1 && t5: bool;\ny = t6;"},
        // A store evaluates its target's object and index, then the old value of a
        // compound target, then the value, when one side can change what the other reads.
        DumpCase{"ElementStoreTargetBeforeAnUpdateInTheValue", "arr[x] = ++x;\n",
                 "var t1 = arr: int[];\nvar t2 = x: int;\nvar t3 = ++x: int;\nt1[t2] = t3;"},
        DumpCase{"ElementStoreTargetBeforeACallInTheValue", "arr[x] = f();\n",
                 "var t1 = arr: int[];\nvar t2 = x: int;\nvar t3 = f(): int;\nt1[t2] = t3;"},
        DumpCase{"ElementStoreIndexUpdateBeforeTheValue", "strs[x--] = strs[x] ?? \"\";\n",
                 "var t1 = strs: string[];\nvar t2 = x--: int;\nvar t3 = strs: string[];\nvar t4 = x: int;\nvar t5 = "
                 "t3[t4]: string+;\nvar t6 = t5 ?? \"\": string+;\nt1[t2] = t6;"},
        DumpCase{"CompoundElementStoreReadsTheOldValueFirst", "arr[x] += ++x;\n",
                 "var t1 = arr: int[];\nvar t2 = x: int;\nvar t3 = t1[t2]: int+;\nvar t4 = ++x: int;\nt1[t2] += t4;"},
        DumpCase{"NestedElementStore", "grid[x][b] = ++x;\n",
                 "var t1 = grid: int[][];\nvar t2 = x: int;\nvar t3 = t1[t2]: int[]+;\nvar t4 = b: int;\nvar t5 = ++x: "
                 "int;\nt3[t4] = t5;"},
        DumpCase{"DictionaryStore", "dict[key()] = q ?? f();\n",
                 "var t1 = dict: System.Dictionary<int>;\nvar t2 = key(): string;\nvar t3 = q: int?;\nif (t3 == null) "
                 "{ var t4 = f(): int; }\nvar t5 = t3 ?? t4: int;\nt1[t2] = t5;"},
        DumpCase{"CompoundDictionaryStore", "dict[key()] += f();\n",
                 "var t1 = dict: System.Dictionary<int>;\nvar t2 = key(): string;\nvar t3 = t1[t2]: int+;\nvar t4 = "
                 "f(): int;\nt1[t2] += t4;"},
        DumpCase{"CompoundFieldStoreThroughACall", "pick().n += f();\n",
                 "var t1 = pick(): A;\nvar t2 = t1.n: int;\nvar t3 = f(): int;\nt1.n += t3;"},
        DumpCase{"PropertyStoreThroughACall", "pick().p = f();\n",
                 "var t1 = pick(): A;\nvar t2 = f(): int;\nt1.p = t2;"},
        DumpCase{"CompoundPropertyStoreReadsTheGetterFirst", "pick().p += f();\n",
                 "var t1 = pick(): A;\nvar t2 = t1.p: int;\nvar t3 = f(): int;\nt1.p += t3;"},
        DumpCase{
            "DownCastUnderAnd",
            "class B : A { public bool ok() { return true; } }\nA v = new A();\n"
            "if (v instanceof B && ((B) v).ok()) { x = 1; }\n",
            "class B { function t1(): void {} public function ok(): bool { return true; } constructor() { super(); } "
            "}\nvar v = new A(): A;\nvar t2 = v: A;\nvar t3 = t2 instanceof B: bool;\nif (t3) { var t4 = v: A; var t5 "
            "= (B)(t4): B; var t6 = t5.ok(): bool; }\nvar t7 = t3 && t6: bool;\nif (t7) { x = 1; }"},
        DumpCase{"FieldInitialiser", "class Q { int? m = null; public int k = m ?? 4; }\n",
                 "class Q { function t1(): void {} var m = null: int?; public var k = function(): int { var t2 = "
                 "this.m: int?; var t3 = t2 ?? 4: int; return t3; }(): int; constructor() { super(); } }"},
        DumpCase{"ChainingCallArguments",
                 "class Base { public int v; Base(int k, int j) { v = k + j; } }\n"
                 "class Der : Base { Der(int? k) { super(x, k ?? f()); } }\n",
                 "class Base { function t1(): void {} public var v: int; constructor(k: int, j: int) { super(); this.v "
                 "= k + j; } }\nclass Der { function t2(): void {} constructor(k: int?) { super(function(): int { "
                 "return x; }(), function(): int { return k ?? f(); }()); } }"},
        DumpCase{
            "NullConstraintInstanceof",
            "class Bar : A {}\n"
            "class Box<T : A?> { T v; Box(T v) { this.v = v; } T get() { return v; }\n"
            "  public bool isBar() { return get() instanceof Bar; } }\n",
            "class Bar { function t1(): void {} constructor() { super(); } }\nclass Box { function t2(): void {} var "
            "v: T; constructor(v: T) { super(); this.v = v; } function get(): T { return this.v; } public function "
            "isBar(): bool { var t3 = this.get(): Box.T; var t4 = t3 instanceof Bar: bool; return t4; } }"},
        // The mark lies in a local function only: the function around it is entered for it.
        DumpCase{"MarkedStatementsAroundUnmarkedOnes",
                 "int g() { x = q ?? 1; b = c; if (e) { c = b; } return x + (q ?? 2); }\n",
                 "function g(): int { var t1 = q: int?; var t2 = t1 ?? 1: int; x = t2; b = c; if (e) { c = b; } var "
                 "t3 = x: int; var t4 = q: int?; var t5 = t4 ?? 2: int; var t6 = t3 + t5: int; return t6; }"},
        DumpCase{"MarkInALocalFunctionOnly", "int outer() { int inner() { return q ?? 1; } return inner() + x; }\n",
                 "function outer(): int { function inner(): int { var t1 = q: int?; var t2 = t1 ?? 1: int; return t2; "
                 "} return inner() + x; }"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

// The position in the placeholder sequence ("<a" is 0) of every variable with a
// placeholder name that the program declares.
class PlaceholderPositions final : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  // Records declarators only, so a placeholder name on a function or a class is not counted. Names
  // without the leading '<' are passed over, but their children are still walked.
  void visit(parser::VariableDeclarator* node) override {
    const std::string& name = node->id->name.str();
    // The length check keeps out a bare "<". It has no letters, so number would stay 0 and the
    // subtraction below would wrap around to a huge position.
    if (name.size() > 1 && name[0] == '<') {
      // The order of the letters is part of the decoding, with lower case before upper case. It
      // has to match the order in which the names are handed out, or consecutive names would not
      // give consecutive positions.
      static const std::string LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
      size_t number = 0;
      // Reads the letters as a base 52 number whose digits run from 1 to 52, with no zero digit,
      // so "a" and "aa" stay different. "<a" gives 1, "<Z" gives 52 and "<aa" gives 1 * 52 + 1 =
      // 53, which become positions 0, 51 and 52. The characters after '<' are taken to be from
      // LETTERS.
      for (size_t i = 1; i < name.size(); ++i) number = number * 52 + LETTERS.find(name[i]) + 1;
      positions.push_back(number - 1);
    }
    // An initialiser can contain a function with variables of its own. Without this call the walk
    // would stop at the outer declarator and miss them.
    visitChildren(node);
  }
  // Filled in walk order with repeats kept. The caller sorts it.
  std::vector<size_t> positions;
};

// Returns one sorted list per program, in the order of getPrograms. A program without placeholders
// still gets an empty list, so an index means the same program in a snapshot taken before the
// split and in one taken after it.
std::vector<std::vector<size_t>> placeholderPositions(LoweringHarness& harness) {
  std::vector<std::vector<size_t>> all;
  for (auto& program : harness.compiler().getPrograms()) {
    PlaceholderPositions walk;
    walk.visitNode(program.get());
    // std::set_difference in the test below needs both of its inputs sorted.
    std::sort(walk.positions.begin(), walk.positions.end());
    all.push_back(std::move(walk.positions));
  }
  return all;
}

// The split takes the programs on several threads. Their temporaries are named as a
// split of one program after the other names them: each program takes a range of
// the sequence, the ranges follow the program order and leave no gap, whatever the
// number of threads. Files with many temporaries (several chunks of deferred names),
// one and none lie between others.
TEST(SplitterNames, ProgramsTakeConsecutiveRangesInProgramOrder) {
  const auto moduleWith = [](const std::string& name, int statements) {
    std::string text = "module " + name + " {\n  class K {\n    public int? q = null;\n" +
                       "    public int f() { return 1; }\n    public int run() {\n      int x = 0;\n";
    for (int i = 0; i < statements; ++i) text += "      x = f() + x + (q ?? " + std::to_string(i) + ");\n";
    return text + "      return x;\n    }\n  }\n  public int run() { return new K().run(); }\n}\n";
  };
  // The statement counts are 40, 1, 0 and 7, so a long program comes first and one without
  // temporaries lies between two that have some. The main snippet imports all four modules and
  // calls into each.
  const std::vector<FrontEnd::Snippet> snippets = {{"a", moduleWith("A", 40)},
                                                   {"b", moduleWith("B", 1)},
                                                   {"c", moduleWith("C", 0)},
                                                   {"d", moduleWith("D", 7)},
                                                   {"main",
                                                    "import System;\nimport A;\nimport B;\nimport C;\nimport D;\n"
                                                    "Console.log(A.run() + B.run() + C.run() + D.run());\n"}};
  // One thread gives the plain sequential case, and eight are more than the five snippets.
  for (const size_t threads : {1, 2, 8}) {
    // Lowering changes the trees, so each thread count starts from a fresh harness. The thread
    // count and the callback have to be set before runThrough.
    LoweringHarness harness(snippets);
    harness.compiler().setThreadCount(threads);
    std::vector<std::vector<size_t>> before;
    // Earlier steps may already have declared placeholder variables. This snapshot, taken right
    // before the split, lets the test subtract them.
    harness.beforeStep("split", [&] { before = placeholderPositions(harness); });
    harness.runThrough("split");
    const std::vector<std::vector<size_t>> after = placeholderPositions(harness);
    // The loop below uses the same index for both lists, so a different number of programs must
    // end the test here.
    ASSERT_EQ(before.size(), after.size());
    std::vector<size_t> made;  // the split's names, program after program
    size_t programsWithNames = 0;
    for (size_t p = 0; p < after.size(); ++p) {
      std::vector<size_t> added;
      // Leaves the positions that are new since the snapshot. Repeats count one by one: if 5 stood
      // once before and twice after, one 5 remains and shows up in the check of the sequence.
      std::set_difference(after[p].begin(), after[p].end(), before[p].begin(), before[p].end(),
                          std::back_inserter(added));
      if (!added.empty()) ++programsWithNames;
      // Appending program after program, without sorting the whole, keeps the program order
      // visible to the last check.
      made.insert(made.end(), added.begin(), added.end());
    }
    // Modules a, b and d have statements to split. This and the next check keep the test from
    // passing on an empty or very short list.
    EXPECT_GE(programsWithNames, 3u) << threads;
    // The 40 statements of the first module alone must give at least four temporaries each, 160 in
    // all. That is more than the 52 names of one letter, so longer names are decoded too.
    ASSERT_GE(made.size(), 40u * 4) << threads;
    // One comparison covers both rules: neighbours inside a program must be consecutive, and the
    // first name of a program must follow the last name of the one before. After 10, 11, 12 the
    // next program has to begin at 13, while 14 is a gap and 9 is a wrong order. The start of the
    // whole sequence is left open, because earlier steps may have used names.
    for (size_t i = 1; i < made.size(); ++i) ASSERT_EQ(made[i], made[i - 1] + 1) << threads << " at " << i;
  }
}

}  // namespace
}  // namespace zorv::testing
