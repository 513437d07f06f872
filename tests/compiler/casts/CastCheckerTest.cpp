/*
 * Puts pairs of types to the cast checker and compares its answers with tables: what converts
 * implicitly, what needs an explicit cast and of which kind, and which conversion rule serves it.
 * Most tests take their types by name from the fixture's shared environment, so a name used in a
 * row has to be registered there. The last two tests compile sources of their own, one with
 * inheritance cycles, which the shared environment would refuse as errors, and one with a long
 * chain of bases. They compare the common type of a list with that of a pair.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "CastFixture.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/BasicNodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using ImplicitTest = CastTest;
using ExplicitTest = CastTest;

// Direction matters in these rows. Nullability may be added but not dropped, so int goes to "int?"
// and not back, and external goes to int but not to "int?", long or float.
TEST_F(ImplicitTest, Conversions) {
  // With this option external no longer converts to int, while byte to int, which does not involve
  // external, still does.
  const CastOpts strict{CastOpt::NO_EXTERNAL_TO_PRIMITIVE};
  // Variance shows in the generic rows: Box<Derived> converts to Box<descend Base> but not to
  // Box<Base>. Function parameters run against the class order, so (Base)->void serves as
  // (Derived)->void, while results follow it, so ()->Derived serves as ()->Base.
  struct Case {
    const char* from;
    const char* to;
    // A type parameter converts through its bound. Holder's T is bound to Derived and so reaches
    // Derived and Base, whereas the unbound U of Free reaches only itself. Nothing converts to T
    // implicitly, not even Derived, its own bound.
    bool expected;
    // Defaults to no options, so only the rows that test the strict mode name them.
    CastOpts options = {};
  } cases[] = {
      {"int", "int?", true},
      {"int?", "int", false},
      {"int?", "int?+", true},
      {"int?+", "int?", false},
      {"int+", "int?", false},
      {"null", "string?", true},
      {"null", "string+", false},
      {"void", "string+", true},
      {"int?", "auto", true},
      {"external", "int", true},
      {"external", "long", false},
      {"external", "float", false},
      {"external", "int", false, strict},
      {"byte", "int", true, strict},
      {"external", "int?", false},
      {"int?", "external", false},
      {"external", "System.Object", false},
      {"external", "System.RegExp", true},
      {"System.RegExp", "external", true},
      {"external", "Array<external>", true},
      {"Array<external>", "external", true},
      {"mixed array", "Array<external>", true},
      {"int", "System.Integer32", true},
      {"int", "System.Integer16", false},
      {"System.Integer32", "int", true},
      {"System.Integer32", "long", false},
      {"int", "System.Object", true},
      {"int[]", "external", true},
      {"long[]", "external", false},
      {"mixed array", "external", true},
      {"[]", "int[][]", true},
      {"[][]", "int[]", false},
      {"[]", "Array<string>", true},
      {"[]", "external", true},
      {"int[]", "int[][]", false},
      {"Derived[]", "Base[]", false},
      {"Derived[]", "descend Base[]", true},
      {"Base[]", "ascend Derived[]", true},
      {"Base[]", "descend Base[]", true},
      {"Derived", "Base", true},
      {"Base", "Derived", false},
      {"Derived", "Base?", true},
      {"Box<Derived>", "Box<descend Base>", true},
      {"Box<Base>", "Box<ascend Derived>", true},
      {"Box<Derived>", "Box<Base>", false},
      {"Box<Derived>", "Box<ascend Derived>", true},
      {"Box<descend Base>", "Box<Base>", false},
      {"(Base)->void", "(Derived)->void", true},
      {"(Derived)->void", "(Base)->void", false},
      {"()->Derived", "()->Base", true},
      {"()->Base", "()->Derived", false},
      {"(int)->void", "(short)->void", false},
      {"(int)->void", "external", true},
      {"(long)->void", "external", false},
      {"Holder.T", "Derived", true},
      {"Holder.T", "Base", true},
      {"Holder.T", "int", false},
      {"Holder.T", "Box", false},
      {"Free.U", "Base", false},
      {"Free.U", "Free.U", true},
      {"Derived", "Holder.T", false},
      {"{}", "Dictionary<int>", true},
      {"{{}}", "Dictionary<int>", false},
      {"{{}}", "Dictionary<Dictionary<int>>", true},
      {"{}", "external", true},
      {"Dictionary<int>", "Dictionary<external>", false},
      {"mixed dict", "Dictionary<external>", true},
      {"mixed dict", "external", true},
      {"{int,long}", "double", true},
      {"{int,long}", "short", false},
      {"byte", "{long,int}", true},
      {"string", "{long,int}", false},
      {"Color", "int", false},
      {"ERROR", "int", false},
      {"ERROR", "auto", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checker().isImplicit(type(c.from), type(c.to), c.options), c.expected) << c.from << " -> " << c.to;
  }
}

// The element, parameter and result types count, not just the outer one: "int[][]" is allowed and
// "long[]" is not, just as (long)->void fails where (int)->void passes. The answer is not the same
// as an implicit conversion to external, since "[]" converts but is refused here.
TEST_F(ImplicitTest, CallbackAllowedForExternal) {
  struct Case {
    const char* type;
    bool expected;
  } cases[] = {
      {"(int)->void", true}, {"(long)->void", false}, {"(int[])->string", true}, {"int[][]", true},
      {"long[]", false},     {"Base", false},         {"int?", false},           {"mixed array", true},
      {"[]", false},         {"external", true},      {"char", false},           {"Color", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checker().isCallbackAllowedForExternal(type(c.type)), c.expected) << c.type;
  }
}

TEST_F(ExplicitTest, CastKinds) {
  struct Case {
    const char* from;
    const char* to;
    // 0 means that there is no cast and 1 is an ordinary one. 2 is expected only between external
    // and Ext, the class that declares an import and an export rule. ExtChild gets 0 in both
    // directions, so a derived class does not take over its base's rules.
    uint32_t kind;
  } cases[] = {
      {"double", "int", 1},
      {"int", "byte", 1},
      {"int", "bool", 1},
      {"unsigned int", "int", 1},
      {"external", "void", 1},
      {"external", "int", 1},
      {"int", "external", 1},
      {"Color", "int", 1},
      {"Color", "long", 1},
      {"Color", "byte", 1},
      {"int", "Color", 1},
      {"Base", "Derived", 1},
      {"Base", "Shape", 1},
      {"Derived", "Shape", 1},
      {"Shape", "Square", 1},
      {"Shape", "Derived", 0},
      {"Box<Base>", "Box<Derived>", 0},
      {"int?", "int", 1},
      {"int?", "external", 1},
      {"int", "short?", 1},
      {"int?+", "int?", 1},
      {"int?+", "int+", 1},
      {"external", "int[]", 1},
      {"external", "int?[][]", 1},
      {"external", "[]", 1},
      {"external", "(int)->void", 1},
      {"int[]", "external", 1},
      {"[]", "external", 1},
      {"Holder.T", "Ext", 1},
      {"Holder.T", "Box", 0},
      {"Free.U", "Ext", 0},
      {"Holder.T", "int", 0},
      {"Base", "Free.U", 1},
      {"bool", "int", 0},
      {"int", "string", 0},
      {"string", "int", 0},
      {"external", "long", 0},
      {"external", "float", 0},
      {"long", "external", 0},
      {"Color", "bool", 0},
      {"Color", "external", 0},
      {"external", "Color", 0},
      {"int?", "short", 0},
      {"int?", "long", 0},
      {"int?", "int+", 0},
      {"int?", "string?", 0},
      {"external", "long[]", 0},
      {"external", "(long)->void", 0},
      {"long[]", "external", 0},
      {"external", "mixed array", 0},
      {"Base", "Ext", 0},
      {"external", "Ext", 2},
      {"Ext", "external", 2},
      {"external", "ExtChild", 0},
      {"ExtChild", "external", 0},
      {"external", "Shape", 0},
  };
  // A cast may drop nullability or change the number type, but not both at once: "int?" to int and
  // int to short are possible in one step, "int?" to short is not.
  for (const Case& c : cases) {
    EXPECT_EQ(checker().getCastType(type(c.from), type(c.to)), c.kind) << c.from << " -> " << c.to;
    // For types without alternatives the two queries must agree. MultiChoice holds the cases where
    // they do not.
    EXPECT_EQ(checker().isExplicit(type(c.from), type(c.to)), c.kind != 0) << c.from << " -> " << c.to;
  }
}

// isExplicit tries every alternative of a source and only the first of a target.
TEST_F(ExplicitTest, MultiChoice) {
  // The two answers are stored apart because they can differ. For "{string,int}" to int the cast
  // is allowed through the int alternative, yet the kind is 0, the same as for string to int. A
  // kind of 0 therefore does not prove that isExplicit is false when the source has alternatives.
  struct Case {
    const char* from;
    const char* to;
    bool explicitCast;
    uint32_t kind;
  } cases[] = {
      {"{string,int}", "int", true, 0},  {"{string,int}", "Color", true, 0}, {"{int?,long}", "external", true, 1},
      {"int", "{string,int}", false, 0}, {"double", "{long,int}", true, 1},
  };
  // As a target, "{string,int}" rejects int because string comes first, while "{long,int}" accepts
  // double through long.
  for (const Case& c : cases) {
    EXPECT_EQ(checker().isExplicit(type(c.from), type(c.to)), c.explicitCast) << c.from << " -> " << c.to;
    EXPECT_EQ(checker().getCastType(type(c.from), type(c.to)), c.kind) << c.from << " -> " << c.to;
  }
}

TEST_F(ExplicitTest, ConversionRuleSymbols) {
  const auto import = env->front.finder().getImportConversionRuleOrNull(env->symbol("M.Ext")->asStruct());
  const auto exportRule = env->front.finder().getExportConversionRuleOrNull(env->symbol("M.Ext")->asStruct());
  // Without these two checks the comparisons below would also pass if the finder and the checker
  // both returned null.
  ASSERT_NE(import, nullptr);
  ASSERT_NE(exportRule, nullptr);
  // The rules must be different symbols, or a checker that mixed up the two directions would go
  // unnoticed.
  EXPECT_NE(import, exportRule);
  EXPECT_EQ(checker().getConversionRuleSym(type("external"), type("Ext")), import);
  EXPECT_EQ(checker().getConversionRuleSym(type("Ext"), type("external")), exportRule);
  // Null is the answer for a pair without a rule of its own: a class derived from Ext, a cast that
  // does not involve external, and an interface.
  EXPECT_EQ(checker().getConversionRuleSym(type("external"), type("ExtChild")), nullptr);
  EXPECT_EQ(checker().getConversionRuleSym(type("Ext"), type("Base")), nullptr);
  EXPECT_EQ(checker().getConversionRuleSym(type("external"), type("Shape")), nullptr);
}

// Inheritance cycles are reported by the link stage; the conversion tests and
// the ancestor walk must still end on them.
TEST(CastCheckerCycles, EndOnInheritanceCycles) {
  // A and B are each other's base, and so are the generic G and H, which makes every walk towards
  // a root endless unless it remembers what it has visited.
  testing::FrontEnd front(std::vector<testing::FrontEnd::Snippet>{
      {"main", "module C {\nclass A : B { }\nclass B : A { }\nclass G<T> : H<T> { }\nclass H<T> : G<T> { }\n}\n"}});
  WrapperManager wrappers(front.finder());
  const auto utils = ITypeUtils::create(front.finder(), wrappers);
  const CastChecker checker(wrappers, front.finder(), *utils);
  const auto structType = [&](const std::string& fqn) {
    return TypeCreator::createStruct(front.finder().getSymbolByFqnOrNull(fqn)->asStructShared());
  };
  const ZorvType a = structType("C.A");
  const ZorvType b = structType("C.B");
  // The arguments differ on purpose, int for G and long for H. No step around the cycle can
  // produce a match, so the answer has to come from the walk giving up.
  const ZorvType g = TypeCreator::createStructWithSingleGenericArg(
      front.finder().getSymbolByFqnOrNull("C.G")->asStructShared(), Types::INT(), parser::VarianceKind::NONE);
  const ZorvType h = TypeCreator::createStructWithSingleGenericArg(
      front.finder().getSymbolByFqnOrNull("C.H")->asStructShared(), Types::LONG(), parser::VarianceKind::NONE);
  EXPECT_TRUE(checker.isImplicit(a, a));
  // The cast from A to B must be found although the two classes lie on one cycle.
  EXPECT_TRUE(checker.isExplicit(a, b));
  EXPECT_FALSE(checker.isImplicit(g, h));
  const std::vector<std::string> common = alternativesOf(checker.getCommonTypeOf(a, b));
  // Asserted, since front() on an empty vector is undefined.
  ASSERT_FALSE(common.empty());
  // Each set holds both classes, so the first argument's order decides.
  EXPECT_EQ(common.front(), "C.A");
  // The list walk meets A again in its own ancestors and keeps it once.
  for (const std::vector<ZorvType>& list : {std::vector<ZorvType>{a, b}, std::vector<ZorvType>{a, a}}) {
    // The second list holds A twice, so equal elements have to be merged as well as repeated
    // ancestors.
    const std::vector<std::string> ofList = alternativesOf(checker.getCommonTypeOfList(list, {}, nullptr));
    EXPECT_EQ(ofList, alternativesOf(checker.getCommonTypeOf(list[0], list[1])));
    // A set drops duplicates, so equal sizes mean that the list has none.
    EXPECT_EQ(std::set<std::string>(ofList.begin(), ofList.end()).size(), ofList.size());
  }
}

// A long chain of bases: the class walk of a list keeps each ancestor once and in
// order, as the pair answer does, however many there are.
TEST(CastCheckerChains, ListOfClassesOnLongChains) {
  // C0 is the root and each further class extends the one before it, so the source ends with C47
  // extending C46.
  std::string source = "module C {\nclass C0 { }\n";
  constexpr int DEPTH = 48;
  for (int i = 1; i < DEPTH; ++i) source += "class C" + std::to_string(i) + " : C" + std::to_string(i - 1) + " { }\n";
  source += "}\n";
  testing::FrontEnd front(std::vector<testing::FrontEnd::Snippet>{{"main", source}});
  WrapperManager wrappers(front.finder());
  const auto utils = ITypeUtils::create(front.finder(), wrappers);
  const CastChecker checker(wrappers, front.finder(), *utils);
  const auto structType = [&](int i) {
    return TypeCreator::createStruct(front.finder().getSymbolByFqnOrNull("C.C" + std::to_string(i))->asStructShared());
  };
  // A short and a long chain are put through the same checks: C3 with C2, then C47 with C46.
  for (const int deep : {3, DEPTH - 1}) {
    SCOPED_TRACE(deep);
    const ZorvType child = structType(deep);
    const ZorvType parent = structType(deep - 1);
    const std::vector<std::string> common = alternativesOf(checker.getCommonTypeOfList({child, parent}, {}, nullptr));
    // Compares the whole list of alternatives, so the order has to agree with the pair's answer
    // too.
    EXPECT_EQ(common, alternativesOf(checker.getCommonTypeOf(child, parent)));
    ASSERT_FALSE(common.empty());
    // The nearest shared class comes first. For C47 and C46 that is C46, because a class counts
    // among its own candidates.
    EXPECT_EQ(common.front(), "C.C" + std::to_string(deep - 1));
    // The root shows that the walk got to the end of the chain, and the count of one that it was
    // not added again for the second class.
    EXPECT_EQ(std::count(common.begin(), common.end(), "C.C0"), 1);
    EXPECT_EQ(std::set<std::string>(common.begin(), common.end()).size(), common.size());
  }
}

}  // namespace
}  // namespace zorv::compiler
