// The converter functions of callback and array types, and their insertion into
// the program-wide holder class.

#include <gtest/gtest.h>

#include <stdexcept>

#include "ConversionFixture.h"
#include "common/InternalError.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "support/TreePrinter.h"

namespace zorv::testing {
namespace {

using compiler::TypeCreator;
using compiler::Types;
using compiler::ZorvType;

// Each v variable offers its own initialiser slot holding v, since a conversion overwrites the
// slot it works on; a test that needs several conversions takes one name for each.
const char* const VALUES =
    "external v;\n"
    "class Box {}\n"
    "Box box = new Box();\n"
    "var v1 = v; var v2 = v; var v3 = v; var v4 = v; var v5 = v; var v6 = v; var v7 = v; var v8 = v;\n";

ZorvType callback(const ZorvType& returnType, compiler::ZorvType::TypeList params = {}) {
  return TypeCreator::createFunctionTypeParamsByValue(returnType, std::move(params), {}, -1);
}

ZorvType arrayOf(const ZorvType& element, uint32_t depth = 1) {
  return TypeCreator::createArrayType(element, depth, parser::VarianceKind::NONE);
}

std::vector<std::string> bodyOf(parser::FunctionDeclaration* function) {
  std::vector<std::string> statements;
  for (const auto& statement : function->body->body) statements.push_back(printed(statement.get()));
  return statements;
}

// Needs a prior convert of that variable: until then the initialiser is the plain name v and
// calledFunction throws.
std::string converterOf(ConversionFixture& f, const char* variable) {
  return printed(f.calledFunction(f.init(variable).get())->body.get());
}

// The converter tests nothing itself but returns a wrapper that checks on each call and forwards
// its arguments. A result is kept only if | 0 leaves it identical: 5 passes, whereas 2.5 becomes 2
// and the string '5' becomes the number 5, so both yield 0.
TEST(ConversionCallbacks, IntCallbackChecksTheFunctionAndItsResult) {
  ConversionFixture f(VALUES);
  EXPECT_EQ(f.convert("v1", callback(Types::INT())), "t1(v)");
  EXPECT_EQ(converterOf(f, "v1"),
            "{ return unsafe_cast<int()>(function(): external { "
            "if (!(typeof unsafe_cast<external>(t1) == 'function')) { return 0; } "
            "var t2 = t1.apply(null, arguments): external; "
            "return (t2 | 0) === t2 ? t2 : 0; }); }");
}

TEST(ConversionCallbacks, OneConverterPerEqualType) {
  ConversionFixture f(VALUES);
  f.convert("v1", callback(Types::INT()));
  f.convert("v2", callback(Types::INT()));
  f.convert("v3", callback(Types::INT(), {Types::STRING()}));
  auto* first = f.calledFunction(f.init("v1").get());
  EXPECT_EQ(f.calledFunction(f.init("v2").get()), first);
  auto* other = f.calledFunction(f.init("v3").get());
  EXPECT_NE(other, first);
  // The same body but for the type that the wrapper is cast to.
  std::string body = printed(first->body.get());
  // find stops at the first int(), the cast at the start of the body, and 5 is the length of that
  // text.
  body.replace(body.find("int()"), 5, "int(string)");
  EXPECT_EQ(printed(other->body.get()), body);
}

// The outer wrapper returns a callable in either case. If t2 is no function, t1 becomes null, and
// the inner wrapper, which is still returned, finds typeof null to be 'object' and answers false.
TEST(ConversionCallbacks, ReturnedCallbackNestsWithNullFallback) {
  ConversionFixture f(VALUES);
  f.convert("v1", callback(callback(Types::BOOLEAN())));
  EXPECT_EQ(converterOf(f, "v1"),
            "{ return unsafe_cast<bool()()>(function(): external { "
            "var t1 = typeof unsafe_cast<external>(t2) == 'function' ? t2.apply(null, arguments) : null: external; "
            "return unsafe_cast<bool()>(function(): external { "
            "if (!(typeof unsafe_cast<external>(t1) == 'function')) { return false; } "
            "var t3 = t1.apply(null, arguments): external; "
            "return !!t3 === t3 ? t3 : false; }); }); }");
}

// The element tests are not repeated in the wrapper: t3 is a converter function of its own, so one
// callback type here brings two functions into being.
TEST(ConversionCallbacks, ArrayResultGoesThroughTheArrayConverter) {
  ConversionFixture f(VALUES);
  f.convert("v1", callback(arrayOf(Types::INT())));
  EXPECT_EQ(converterOf(f, "v1"),
            "{ return unsafe_cast<int[]()>(function(): external { "
            "if (!(typeof unsafe_cast<external>(t1) == 'function')) { return []; } "
            "var t2 = t1.apply(null, arguments): external; "
            "return t3(t2); }); }");
}

// The first test also catches undefined, as == null matches both. A single bad element discards
// the whole array: [1, 2.5] gives [] because 2.5 | 0 is 2. An array that passes is returned
// itself, not copied.
TEST(ConversionArrays, IntArrayTestsEveryElement) {
  ConversionFixture f(VALUES);
  EXPECT_EQ(f.convert("v1", arrayOf(Types::INT())), "t1(v)");
  EXPECT_EQ(converterOf(f, "v1"),
            "{ if (t1 == null) { return []; } "
            "if (!({}.toString.call(t1) == '[object Array]')) { return []; } "
            "for (var t2 = 0, t3 = t1.length | 0: int; t2 < t3; ++t2) { "
            "var t4 = t1[t2]: external; if (!((t4 | 0) === t4)) { return []; } } "
            "return t1; }");
}

// The strict === null keeps undefined out: undefined | 0 is 0, which is not identical to
// undefined, so such an element still empties the result.
TEST(ConversionArrays, NullableElementsPassNullOnly) {
  ConversionFixture f(VALUES);
  f.convert("v1", arrayOf(TypeCreator::createNullable(Types::INT())));
  EXPECT_EQ(converterOf(f, "v1"),
            "{ if (t1 == null) { return []; } "
            "if (!({}.toString.call(t1) == '[object Array]')) { return []; } "
            "for (var t2 = 0, t3 = t1.length | 0: int; t2 < t3; ++t2) { "
            "var t4 = t1[t2]: external; if (!((t4 === null) || ((t4 | 0) === t4))) { return []; } } "
            "return t1; }");
}

// The array test and the loop are repeated for the inner level, and a failure at either depth
// returns [] for the whole value: [['a'], [1]] gives [], not [['a'], []].
TEST(ConversionArrays, OuterDimensionsMustHoldArrays) {
  ConversionFixture f(VALUES);
  f.convert("v1", arrayOf(Types::STRING(), 2));
  EXPECT_EQ(converterOf(f, "v1"),
            "{ if (t1 == null) { return []; } "
            "if (!({}.toString.call(t1) == '[object Array]')) { return []; } "
            "for (var t2 = 0, t3 = t1.length | 0: int; t2 < t3; ++t2) { "
            "var t4 = t1[t2]: external; if (!({}.toString.call(t4) == '[object Array]')) { return []; } "
            "if (t4 == null) { return []; } "
            "for (var t5 = 0, t6 = t4.length | 0: int; t5 < t6; ++t5) { "
            "var t7 = t4[t5]: external; if (!(typeof unsafe_cast<external>(t7) == 'string')) { return []; } } } "
            "return t1; }");
}

TEST(ConversionArrays, EqualTypesShareOneConverter) {
  ConversionFixture f(VALUES);
  f.convert("v1", arrayOf(Types::INT()));
  f.convert("v2", arrayOf(Types::INT()));
  EXPECT_EQ(f.calledFunction(f.init("v1").get()), f.calledFunction(f.init("v2").get()));
}

// The results of callbacks reach the array converters of mixed and empty array types.
TEST(ConversionArrays, MixedArrayIsReturnedAndEmptyArrayElementsPass) {
  ConversionFixture f(VALUES);
  f.convert("v1", callback(Types::MIXED_ARRAY()));
  f.convert("v2", callback(compiler::ZorvType::createEmptyArray(1)));
  // Must come before holderFunctions, as converters enter the holder only here.
  f.generator->finish();
  auto functions = f.holderFunctions();
  // Each callback adds its own converter and then that of its result, so the array converters are
  // at indexes 1 and 3.
  ASSERT_EQ(functions.size(), 4u);
  // A mixed array is passed on without a test, not even for null.
  EXPECT_EQ(printed(functions[1]->body.get()), "{ return t1; }");
  EXPECT_EQ(printed(functions[3]->body.get()),
            "{ if (t1 == null) { return []; } "
            "if (!({}.toString.call(t1) == '[object Array]')) { return []; } "
            "for (var t2 = 0, t3 = t1.length | 0: int; t2 < t3; ++t2) { "
            "var t4 = t1[t2]: external; if (!true) { return []; } } "
            "return t1; }");
}

// Array and callback parameters go through their converter functions.
TEST(ConversionParams, GuardedFormTestsTheValueAndSkipsExternals) {
  ConversionFixture f(
      "class Box {}\n"
      "void guarded(int p, byte q, double r, string s, bool t, long u, float w, int[] a, int() cb, external e, Box "
      "box) "
      "{}\n");
  auto* function = f.node<parser::FunctionDeclaration>("guarded");
  f.generator->convertParamsOnEntry(function->params, function->body.get(), 0,
                                    {ConversionFixture::Opt::UNTRUSTED_VALUE});
  // Each primitive is tested before its operator form is applied: 300 for q gives 300 & 255 = 44,
  // which differs, so q becomes 0. Long and float have only the constant true as their test. No
  // statement appears for e and box, and both calls read t1 because each statement is printed on
  // its own.
  EXPECT_EQ(bodyOf(function), (std::vector<std::string>{
                                  "p = (p | 0) === p ? p | 0 : 0 | 0;",
                                  "q = (q & 255) === q ? q & 255 : 0 & 255;",
                                  "r = typeof unsafe_cast<external>(r) == 'number' ? +r : 0;",
                                  "s = typeof unsafe_cast<external>(s) == 'string' ? s + '' : '';",
                                  "t = typeof unsafe_cast<external>(t) == 'boolean' ? !!t : false;",
                                  "u = true ? u : 0;",
                                  "w = true ? w : 0;",
                                  "a = t1(a);",
                                  "cb = t1(cb);",
                              }));
}

TEST(ConversionFinish, FunctionsJoinTheHolderInCreationOrder) {
  ConversionFixture f(VALUES);
  f.convert("v1", arrayOf(Types::INT()));
  f.convert("v2", callback(Types::STRING()));
  f.convert("v3", arrayOf(Types::DOUBLE()));
  EXPECT_TRUE(f.holderMembers().empty());
  // Built before finish from the declarations the calls refer to, with raw names because
  // holderMembers prints without renumbering.
  std::vector<std::string> expected;
  for (const char* variable : {"v1", "v2", "v3"}) {
    expected.push_back("static " + printTree(f.calledFunction(f.init(variable).get())));
  }
  f.generator->finish();
  EXPECT_EQ(f.holderMembers(), expected);
  // A function made after finish would never reach the tree.
  EXPECT_THROW(f.convert("v4", arrayOf(Types::BOOLEAN())), common::InternalError);
  f.convert("v5", arrayOf(Types::INT()));  // an existing converter is still handed out
  // Still three: the refused v4 left nothing behind and v5 reused the function of v1.
  EXPECT_EQ(f.holderMembers().size(), 3u);
}

}  // namespace
}  // namespace zorv::testing
