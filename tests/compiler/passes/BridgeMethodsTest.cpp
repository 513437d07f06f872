// Bridge methods of interfaces implemented several times with different generic
// arguments: the fork methods made in the interface and in each implementing
// class, and the calls redirected to them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DumpTail.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/TreeSteps.h"
#include "support/Compilation.h"
#include "support/LoweringHarness.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

const char* const DECLS =
    "import System;\n"
    "interface I<T> { string m(T x); }\n"
    "interface J<T> : I<T> { }\n"
    "class K : I<int>, I<string> { override string m(int x) { return \"i\"; } override string m(string x) { return \"s\"; } }\n"
    "class D : I<double> { override string m(double x) { return \"d\"; } }\n"
    "class E : J<bool> { override string m(bool x) { return \"e\"; } }\n";

// The lines of the dump that declare the named classes and interfaces.
std::string declarationLines(const std::string& dump, std::initializer_list<const char*> names) {
  std::string out;
  size_t start = 0;
  while (start < dump.size()) {
    size_t end = dump.find('\n', start);
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(start, end - start);
    for (const char* name : names) {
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
  EXPECT_EQ(declarationLines(dump, {"I", "J", "K", "D", "E"}), "interface I { function m(x: T): string; function t3(t4: I.T, t5: external): string; }\ninterface J {  }\nclass K { function t6(): void {} override function m(x: int): string { return \"i\"; } override function m(x: string): string { return \"s\"; } constructor() { super(); } override function t7(t8: I.T, t9: external): string { if (t9 == undefined) { return this.m(t8); } else if (t9 == undefined) { return this.m(t8); } } }\nclass D { function t10(): void {} override function m(x: double): string { return \"d\"; } constructor() { super(); } override function t11(t12: I.T, t13: external): string { return this.m(t12); } }\nclass E { function t14(): void {} override function m(x: bool): string { return \"e\"; } constructor() { super(); } override function t15(t16: I.T, t17: external): string { return this.m(t16); } }\n");
}

// Each branch of the fork method of a class calls another implementation, in member order.
TEST(BridgeMethods, BranchesCallTheImplementationsInOrder) {
  LoweringHarness harness(DECLS);
  harness.runThrough("bridge methods");
  auto* k = firstNodeOf<parser::ClassDeclaration>(harness.program(), "K");
  std::vector<parser::FunctionDeclaration*> implementations;
  parser::FunctionDeclaration* fork = nullptr;
  for (auto* method : nodesOf<parser::FunctionDeclaration>(harness.program())) {
    if (method->parent != k && (method->parent == nullptr || method->parent->parent != k)) continue;
    if (nameOf(method) == "m") implementations.push_back(method);
    if (nameOf(method).starts_with("<") && !method->params.empty()) fork = method;
  }
  ASSERT_EQ(implementations.size(), 2u);
  ASSERT_NE(fork, nullptr);
  std::vector<parser::Node*> called;
  for (parser::Node* node : allNodes(harness.program())) {
    if (node->kindId != parser::CallExpression::ID) continue;
    bool inFork = false;
    for (parser::Node* p = node->parent; p != nullptr && !inFork; p = p->parent) inFork = p == fork;
    if (!inFork) continue;
    const auto symbol =
        compiler::global_annotation::getSymbolOfDecl(static_cast<parser::CallExpression*>(node)->callee.get());
    called.push_back(compiler::tree_steps::nodeOf(symbol.get()));
  }
  EXPECT_EQ(called, (std::vector<parser::Node*>{implementations[0], implementations[1]}));
}

class BridgeCalls : public ::testing::TestWithParam<DumpCase> {};

TEST_P(BridgeCalls, AfterTheBridgeStep) {
  const DumpCase& c = GetParam();
  EXPECT_EQ(tailAfterDecls(lowerThrough("bridge methods", std::string(DECLS) + "void endOfDecls() {}\n" + c.text)),
            c.expected)
      << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, BridgeCalls,
    ::testing::Values(
        DumpCase{"GenericReceiverRedirected", "string call<U>(I<U> o, U v) { return o.m(v); }\n", "function call(o: I<U>, v: U): string { return o.t1(v, undefined) + ''; }"},
        DumpCase{"ConcreteReceiverUnchanged", "string call(I<int> o) { return o.m(1); }\n", "function call(o: I<int>): string { return o.m(1) + ''; }"},
        DumpCase{"ConstrainedReceiverRedirected", "string call<U, V : J<U>>(V o, U v) { return o.m(v); }\n", "function call(o: V, v: U): string { return o.t1(v, undefined) + ''; }"},
        DumpCase{"GenericClassMethodReceiver",
                 "class H<U> { I<U> o; H(I<U> o) { this.o = o; } string run(U v) { return this.o.m(v); } }\n", 
                 "class H { function t1(): void {} var o = null: I<H.U>; constructor(o: I<H.U>) { super(); this.o = o; } function run(v: U): string { return this.o.t2(v, undefined) + ''; } }"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorv::testing
