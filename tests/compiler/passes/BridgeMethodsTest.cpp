// Bridge methods of interfaces implemented several times with different generic
// arguments: the fork methods made in the interface and in each implementing
// class, and the calls redirected to them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DumpTail.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "support/Compilation.h"
#include "support/LoweringHarness.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

const char* const DECLS =
    "import System;\n"
    "interface I<T> { string m(T x); }\n"
    "interface J<T> : I<T> { }\n"
    "class K : I<int>, I<string> { override string m(int x) { return \"i\"; } override string m(string x) { return "
    "\"s\"; } }\n"
    "class D : I<double> { override string m(double x) { return \"d\"; } }\n"
    "class E : J<bool> { override string m(bool x) { return \"e\"; } }\n";

// The lines of the dump that declare the named classes and interfaces.
std::string declarationLines(const std::string& dump, std::initializer_list<const char*> names) {
  std::string out;
  size_t start = 0;
  while (start < dump.size()) {
    // A last line without a newline runs to the end of the text; start then becomes size + 1,
    // which ends the loop. Lines come out in the order of the dump, not in that of the names.
    size_t end = dump.find('\n', start);
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(start, end - start);
    for (const char* name : names) {
      // The space after the name keeps "K" from matching a class called "K2".
      if (line.starts_with(std::string("class ") + name + " ") ||
          line.starts_with(std::string("interface ") + name + " ")) {
        out += line + "\n";
      }
    }
    start = end + 1;
  }
  return out;
}

TEST(BridgeMethods, ForkMethodsOfInterfaceAndClasses) {
  const std::string dump = lowerThrough("bridge methods", DECLS);
  EXPECT_EQ(
      declarationLines(dump, {"I", "J", "K", "D", "E"}),
      "interface I { function m(x: T): string; var t3 = <illegal>: external; function t4(t5: I.T, t6: external): "
      "string; }\ninterface J { var t7 = <illegal>: external; }\nclass K { function t8(): void {} override function "
      "m(x: int): string { x = x | 0; return \"i\"; } override function m(x: string): string { x = x + ''; return "
      "\"s\"; } constructor() { super(); } <prototype> var t9 = t10: external; override function t11(t12: I.T, t13: "
      "external): string { if (t13 == t14) { return this.m(t12); } else if (t13 == t10) { return this.m(t12); } } "
      "}\nclass D { function t15(): void {} override function m(x: double): string { x = +x; return \"d\"; } "
      "constructor() { super(); } <prototype> var t16 = t17: external; override function t18(t19: I.T, t20: external): "
      "string { return this.m(t19); } }\nclass E { function t21(): void {} override function m(x: bool): string { x = "
      "!!x; return \"e\"; } constructor() { super(); } <prototype> var t22 = t23: external; <prototype> var t24 = t23: "
      "external; override function t25(t26: I.T, t27: external): string { return this.m(t26); } }\n");
}

// Each branch of the fork method of a class calls another implementation, in member order.
TEST(BridgeMethods, BranchesCallTheImplementationsInOrder) {
  LoweringHarness harness(DECLS);
  harness.runThrough("bridge methods");
  auto* k = firstNodeOf<parser::ClassDeclaration>(harness.program(), "K");
  std::vector<parser::FunctionDeclaration*> implementations;
  parser::FunctionDeclaration* fork = nullptr;
  for (auto* method : nodesOf<parser::FunctionDeclaration>(harness.program())) {
    // A method belongs to K when K is its parent or its grandparent, so a node standing between
    // the class and the method does not hide it.
    if (method->parent != k && (method->parent == nullptr || method->parent->parent != k)) continue;
    if (nameOf(method) == "m") implementations.push_back(method);
    // K also has a generated function without parameters, t8 in the dump above; asking for
    // parameters leaves it out.
    if (nameOf(method).starts_with("<") && !method->params.empty()) fork = method;
  }
  ASSERT_EQ(implementations.size(), 2u);
  ASSERT_NE(fork, nullptr);
  std::vector<parser::Node*> called;
  for (parser::Node* node : allNodes(harness.program())) {
    if (!parser::isa<parser::CallExpression>(node)) continue;
    bool inFork = false;
    for (parser::Node* p = node->parent; p != nullptr && !inFork; p = p->parent) inFork = p == fork;
    if (!inFork) continue;
    // Both branches print as this.m, so the text cannot tell them apart. The symbol of the callee
    // leads to the declaration that is really called.
    const auto symbol =
        compiler::global_annotation::getSymbolOfDecl(static_cast<parser::CallExpression*>(node)->callee.get());
    called.push_back(compiler::tree_steps::nodeOf(symbol.get()));
  }
  EXPECT_EQ(called, (std::vector<parser::Node*>{implementations[0], implementations[1]}));
}

// The name of a case becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
class BridgeCalls : public ::testing::TestWithParam<DumpCase> {};

TEST_P(BridgeCalls, AfterTheBridgeStep) {
  const DumpCase& c = GetParam();
  // The empty function endOfDecls divides the shared declarations from the text of the case; the
  // expected dump holds just what follows it.
  EXPECT_EQ(tailAfterDecls(lowerThrough("bridge methods", std::string(DECLS) + "void endOfDecls() {}\n" + c.text)),
            c.expected)
      << c.text;
}

// A receiver whose type argument is still a type parameter calls the fork method and passes an
// external value last; with I<int> the implementation is known to take an int and m stays. Under V
// : J<U> the value passed is t1, the first of the two added parameters. Within the class H it is
// read from the object instead.
INSTANTIATE_TEST_SUITE_P(
    Calls, BridgeCalls,
    ::testing::Values(
        DumpCase{"GenericReceiverRedirected", "string call<U>(I<U> o, U v) { return o.m(v); }\n",
                 "function call(t1: external, o: I<U>, v: U): string { return o.t2(v, t1) + ''; }"},
        DumpCase{"ConcreteReceiverUnchanged", "string call(I<int> o) { return o.m(1); }\n",
                 "function call(o: I<int>): string { return o.m(1) + ''; }"},
        DumpCase{"ConstrainedReceiverRedirected", "string call<U, V : J<U>>(V o, U v) { return o.m(v); }\n",
                 "function call(t1: external, t2: external, o: V, v: U): string { return o.t3(v, t1) + ''; }"},
        DumpCase{"GenericClassMethodReceiver",
                 "class H<U> { I<U> o; H(I<U> o) { this.o = o; } string run(U v) { return this.o.m(v); } }\n",
                 "class H { function t1(): void {} var o = null: I<H.U>; constructor(t2: external, o: I<H.U>) { "
                 "super(); this.t3 = t2; this.o = o; } function run(v: U): string { return this.o.t4(v, this.t5) + ''; "
                 "} var t6 = <illegal>: external; }"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorv::testing
