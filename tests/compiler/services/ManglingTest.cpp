/*
 * Exercises two ways of telling functions apart: the output name from getMangledFunctionName and
 * the parameter comparison of eqFunctionSignature. Each test compiles a short source, picks
 * declaration nodes out of its tree and queries them directly. The name tests need no typing step,
 * while the signature tests run typeAnnotations before they compare anything. The two answers can
 * differ, because the return type is part of the name but not of the signature.
 */
#include <gtest/gtest.h>

#include <string>

#include "compiler/services/AstUtilsMangling.h"
#include "compiler/typesyntax/Signatures.h"
#include "support/AnnotationTyping.h"
#include "support/Compilation.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using testing::Compilation;

// A name is the return type, the function name, then the parameters between PB and PE. Suffixes
// follow the order of the source: int?+ gives int_NL_EX and int+? would swap them, while int[][]
// collapses into one AR2. A function without a return type, and a parameter without a type, both
// read as external.
TEST(Mangling, FunctionNames) {
  const struct {
    const char* declaration;
    const char* mangled;
  } cases[] = {
      {"void f(int x, unsigned int[][] y, Foo<int>? z) {}", "void_f_PB_int_unsigned_int_AR2_CB_Foo_int_CE_NL_PE"},
      {"void g() {}", "void_g_PB_PE"},
      {"void h(...string rest) {}", "void_h_PB_Vstring_PE"},
      {"void k(void(int, ...string) cb) {}", "void_k_PB_void_GAB_int_V_string_GAE_PE"},
      {"void m(A.B p, int+ q, int?[] r) {}", "void_m_PB_A_B_int_EX_int_NL_AR1_PE"},
      {"function n(a) {}", "external_n_PB_external_PE"},
      {"Map<string, List<A.B>> o(int?+ p) {}", "CB_Map_string_CB_List_A_B_CE_CE_o_PB_int_NL_EX_PE"},
      {"void p(final int a, public static ...string r) {}", "void_p_PB_final_int_Vpublic_static_string_PE"},
  };
  for (const auto& c : cases) {
    Compilation program({c.declaration}, false);
    EXPECT_EQ(astutils::mangling::getMangledFunctionName(program.node<FunctionDeclaration>()), c.mangled)
        << c.declaration;
  }
}

TEST(Mangling, ReturnTypeTellsOverloadsApart) {
  Compilation program({"class C { void f(int a) {} int f(int b) {} }"}, false);
  // Nodes come in source order, so index 0 is the void overload and index 1 the int one.
  auto functions = program.nodes<FunctionDeclaration>("f");
  EXPECT_EQ(astutils::mangling::getMangledFunctionName(functions.at(0)), "void_f_PB_int_PE");
  EXPECT_EQ(astutils::mangling::getMangledFunctionName(functions.at(1)), "int_f_PB_int_PE");
}

// A constructor has no return type, so its name starts with the bare underscore. For ...Foo[] the
// V stands before the element type and AR1 after it.
TEST(Mangling, ConstructorNames) {
  Compilation program({"class Foo { Foo() {} Foo(int a, ...Foo[] b) {} }"}, false);
  auto constructors = program.nodes<ConstructorDeclaration>();
  EXPECT_EQ(astutils::mangling::getMangledFunctionName(constructors.at(0)), "_Foo_PB_PE");
  EXPECT_EQ(astutils::mangling::getMangledFunctionName(constructors.at(1)), "_Foo_PB_int_VFoo_AR1_PE");
}

TEST(Mangling, UnprintableTypeNames) {
  // Internal pseudo-type names and empty names become "a".
  Compilation program({"void f(int a, int b) {}"}, false);
  auto* function = program.node<FunctionDeclaration>("f");
  // The tree is edited after parsing to plant the odd names; the cast relies on void having been
  // parsed as an IdentifierType.
  static_cast<IdentifierType*>(function->returnType.get())->name = "<ERROR>";
  static_cast<IdentifierType*>(static_cast<FormalParameter*>(function->params.at(1).get())->type.get())->name = "";
  EXPECT_EQ(astutils::mangling::getMangledFunctionName(function), "a_f_PB_int_a_PE");
}

// ---- Signatures ----

TEST(Signatures, ParameterListsOfFunctions) {
  // Return types, parameter names and final do not count (f, n); variadic position, type, number
  // of parameters and array depth do (g, h, m, p).
  Compilation program({"class Foo {} class C {"
                       " void f(int a, string b) {} int f(int x, string y) {}"
                       " void g(int a) {} void g(...int a) {}"
                       " void h(int a) {} void h(long a) {}"
                       " void k() {} void k() {}"
                       " void m(int a) {} void m(int a, int b) {}"
                       " void n(Foo a) {} void n(final Foo b) {}"
                       " void p(int[] a) {} void p(int[][] a) {}"
                       " void q(...string a) {} void q(...string b) {} }"},
                      false);
  testing::typeAnnotations(program);
  const struct {
    const char* name;
    bool equal;
  } cases[] = {
      {"f", true}, {"g", false}, {"h", false}, {"k", true}, {"m", false}, {"n", true}, {"p", false}, {"q", true},
  };
  for (const auto& c : cases) {
    auto pair = program.nodes<FunctionDeclaration>(c.name);
    // Stops here if a pair is incomplete, since pair[1] is read without a bounds check.
    ASSERT_EQ(pair.size(), 2u) << c.name;
    EXPECT_EQ(eqFunctionSignature(pair[0], pair[1]), c.equal) << c.name;
    // The comparison has to be symmetric, and the next line checks that it is reflexive.
    EXPECT_EQ(eqFunctionSignature(pair[1], pair[0]), c.equal) << c.name;
    EXPECT_TRUE(eqFunctionSignature(pair[0], pair[0])) << c.name;
  }
  // Equal signatures, different output names.
  auto f = program.nodes<FunctionDeclaration>("f");
  EXPECT_NE(astutils::mangling::getMangledFunctionName(f[0]), astutils::mangling::getMangledFunctionName(f[1]));
}

TEST(Signatures, ParameterListsOfConstructors) {
  Compilation program({"class D { D(int a) {} D(int b) {} D(string s) {} D() {} }"}, false);
  testing::typeAnnotations(program);
  auto constructors = program.nodes<ConstructorDeclaration>();
  EXPECT_TRUE(eqFunctionSignature(constructors[0], constructors[1]));
  EXPECT_FALSE(eqFunctionSignature(constructors[0], constructors[2]));
  // One parameter against none; the last check covers two empty lists.
  EXPECT_FALSE(eqFunctionSignature(constructors[0], constructors[3]));
  EXPECT_TRUE(eqFunctionSignature(constructors[3], constructors[3]));
}

}  // namespace
}  // namespace zorv::compiler
