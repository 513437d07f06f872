// The records of dead-code elimination: the result, the interfaces implemented
// several times and the dictionary conversions.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "compiler/astedit/DceResult.h"
#include "compiler/dce/MultiImplInterfaceInfo.h"
#include "compiler/dce/SystemDictionaryInfo.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

// Fills the records by hand, without a marking run: a small source is compiled where nodes or
// symbols are needed, marks and casts are added directly, and the queries are asked before and
// after. Both the class casts and the dictionary conversions are kept as joined groups, so an
// answer can change for a type that the last call did not name. The helper returns a raw pointer
// from a temporary shared pointer, so it stays valid only while something else, such as the
// compilation, owns the symbol.
symbol_table::Class* classNamed(const testing::Compilation& c, const std::string& name) {
  return astutils::node_symbols::getSymbolOfNode(c.node<parser::ClassDeclaration>(name)).get();
}

TEST(DceResult, CastsJoinTransitivelyAndClearRestartsIds) {
  testing::Compilation c({"class A { }\nclass B { }\nclass C { }\nclass D { }"}, false);
  auto *a = classNamed(c, "A"), *b = classNamed(c, "B"), *k = classNamed(c, "C"), *d = classNamed(c, "D");
  DceResult result;
  EXPECT_FALSE(result.hasCast(a, a)) << "never named";
  // A and B are never cast to each other. They share only the target C, so the later query holds
  // only if casts join groups instead of being kept as directed pairs.
  result.addCast(a, k);
  result.addCast(b, k);
  // The same query was false before the casts: a class belongs even to its own group only once a
  // cast has named it.
  EXPECT_TRUE(result.hasCast(a, a));
  EXPECT_TRUE(result.hasCast(a, b)) << "both cast to C";
  EXPECT_FALSE(result.hasCast(a, d));
  result.markAsUsed(c.node<parser::ClassDeclaration>("A"));
  result.inheritanceCount = 2;
  result.hostNamesRead.insert("Math");
  result.clear();
  EXPECT_FALSE(result.hasCast(a, b));
  EXPECT_TRUE(result.usedNodes.empty());
  EXPECT_TRUE(result.hostNamesRead.empty());
  EXPECT_EQ(result.inheritanceCount, 0u);
  // The first cast after clear(), so D takes id 0. Numbering that ran on from the earlier casts
  // would give a higher one.
  result.addCast(d, a);
  ASSERT_NE(result.structCasts.findId(d), nullptr);
  EXPECT_EQ(*result.structCasts.findId(d), 0u);
}

TEST(DceResult, PrintsTheCountAndKeepsStreamFlags) {
  DceResult result;
  result.inheritanceCount = 5;
  std::ostringstream five;
  five << result;
  EXPECT_EQ(five.str(), "inheritanceCount:5");
  result.inheritanceCount = 26;
  std::ostringstream hex;
  // 5 reads the same in both bases, but 26 does not: the record must print it in decimal on a hex
  // stream and leave the stream in hex, so that the plain 26 becomes 1a.
  hex << std::hex << result << " " << 26;
  EXPECT_EQ(hex.str(), "inheritanceCount:26 1a");
}

TEST(DceResult, UsedDeclarationsAndConstructors) {
  testing::Compilation c(
      {"int a = 1, b = 2, k = 3;\nclass C { public C() { }\npublic C(int x) { }\npublic C(int x, int y) { } }"}, false);
  auto* declaration = c.node<parser::VariableDeclaration>();
  auto* statement = c.node<parser::VariableStatement>();
  DceResult result;
  EXPECT_FALSE(result.isUsed(declaration));
  // Only the last of three declarators is marked. The declaration and its statement count as used
  // through it, so the lookup cannot stop at the first declarator.
  result.markAsUsed(declaration->declarators.back().get());
  EXPECT_TRUE(result.isUsed(declaration));
  EXPECT_TRUE(result.isUsed(statement));

  auto* classSymbol = classNamed(c, "C");
  auto constructors = c.nodes<parser::ConstructorDeclaration>();
  ASSERT_EQ(constructors.size(), 3u);
  EXPECT_EQ(result.getUsedConstructor(classSymbol), nullptr);
  // Marking the last constructor while the others stay unmarked shows that the mark, not the
  // position, picks the answer, and that the null returned before was not remembered.
  result.markAsUsed(constructors[2]);
  EXPECT_EQ(result.getUsedConstructor(classSymbol), constructors[2]);
}

TEST(DceResult, SingleUnusedConstructorGivesNull) {
  testing::Compilation c({"class C { public C() { } }"}, false);
  DceResult result;
  EXPECT_EQ(result.getUsedConstructor(classNamed(c, "C")), nullptr);
  result.markAsUsed(c.node<parser::ConstructorDeclaration>());
  EXPECT_EQ(result.getUsedConstructor(classNamed(c, "C")), c.node<parser::ConstructorDeclaration>());
}

TEST(MultiImplInterfaceInfo, FollowsOverridesButNotThroughForkMethods) {
  testing::Compilation c({"interface I { void m(); }\nclass B : I { public void m() { } }\nclass D : B { public void "
                          "m() { } }\nvoid free() { }"},
                         false);
  auto methods = c.nodes<parser::FunctionDeclaration>();
  ASSERT_EQ(methods.size(), 4u);
  // Taken by position, so the order of the functions in the source matters; the size check above
  // guards the indexing.
  auto *im = methods[0], *bm = methods[1], *dm = methods[2], *free = methods[3];
  // Looks among the interfaces first and takes any other name for a class. The pointer cast is
  // unchecked, so the symbol must really be a struct.
  auto structOf = [&](const std::string& name) {
    for (auto* i : c.nodes<parser::InterfaceDeclaration>()) {
      if (testing::nameOf(i) == name) {
        return std::static_pointer_cast<symbol_table::Struct>(astutils::node_symbols::getSymbolOfNode(i));
      }
    }
    return std::static_pointer_cast<symbol_table::Struct>(
        astutils::node_symbols::getSymbolOfNode(c.node<parser::ClassDeclaration>(name)));
  };
  global_annotation::setStructSymbol(im, structOf("I"));
  global_annotation::setStructSymbol(bm, structOf("B"));
  global_annotation::setStructSymbol(dm, structOf("D"));
  auto symbolOf = [](parser::FunctionDeclaration* f) {
    return astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>(f));
  };
  // Each link goes up one step only: D's method to B's, B's to I's. With no direct link from D to
  // I, the answer for D needs a walk.
  global_annotation::addParentOverrideMethod(bm, symbolOf(im));
  global_annotation::addParentOverrideMethod(dm, symbolOf(bm));

  MultiImplInterfaceInfo info(c.finder());
  EXPECT_FALSE(info.isMultiImplInterfaceMethod(dm));
  info.markAsMultiImplInterface(c.node<parser::InterfaceDeclaration>());
  EXPECT_TRUE(info.isMultiImplInterfaceMethod(im));
  EXPECT_TRUE(info.isMultiImplInterfaceMethod(bm));
  EXPECT_TRUE(info.isMultiImplInterfaceMethod(dm)) << "two steps up the override chain";
  EXPECT_FALSE(info.isMultiImplInterfaceMethod(free));
  info.markAsForkMethod(bm);
  EXPECT_FALSE(info.isMultiImplInterfaceMethod(bm));
  EXPECT_FALSE(info.isMultiImplInterfaceMethod(dm)) << "only path passes a fork method";
  // A fork mark outweighs the interface's own mark: this method is declared in I, which is still
  // marked.
  info.markAsForkMethod(im);
  EXPECT_FALSE(info.isMultiImplInterfaceMethod(im));
}

TEST(SystemDictionaryInfo, JoinsWithObjectDecideInlining) {
  testing::Compilation c({"int x = 1;"});
  const auto& finder = c.finder();
  auto dictionary = std::static_pointer_cast<symbol_table::Struct>(finder.getSystemDictionarySymbol());
  ASSERT_NE(dictionary, nullptr);
  auto dict = [&](const ZorvType& arg, parser::VarianceKind variance = parser::VarianceKind::NONE) {
    return TypeCreator::createStructWithSingleGenericArg(dictionary, arg, variance);
  };
  const ZorvType ofInt = dict(Types::INT());
  const ZorvType ofDescendInt = dict(Types::INT(), parser::VarianceKind::COVARIANCE);
  const ZorvType ofString = dict(Types::STRING());
  const ZorvType ofDouble = dict(Types::DOUBLE());

  SystemDictionaryInfo info(finder);
  EXPECT_TRUE(info.isFullyInlinedDict(ofInt)) << "never converted";
  EXPECT_FALSE(info.isFullyInlinedDict(finder.getSystemObjectType())) << "not a dictionary";
  EXPECT_FALSE(info.isFullyInlinedDict(Types::INT()));
  // Conversions are looked up without variance, which is why the cast of the plain int dictionary
  // below also changes the answer for the covariant one.
  EXPECT_EQ(info.removeVariance(ofDescendInt), ofInt);

  info.addCast(ofInt, finder.getSystemObjectType());
  EXPECT_FALSE(info.isFullyInlinedDict(ofInt));
  EXPECT_FALSE(info.isFullyInlinedDict(ofDescendInt));
  EXPECT_TRUE(info.isFullyInlinedDict(ofString));

  // Joining two dictionaries costs neither its inlining as long as no member of their group has
  // met Object.
  info.addCast(ofDouble, ofString);
  EXPECT_TRUE(info.isFullyInlinedDict(ofDouble));
  // This call does not name the double dictionary, yet changes its answer: double joins string,
  // string joins int, and int was joined with Object above.
  info.addCast(ofString, ofInt);
  EXPECT_FALSE(info.isFullyInlinedDict(ofDouble)) << "joined through a chain";

  info.clear();
  EXPECT_TRUE(info.isFullyInlinedDict(ofInt));
}

}  // namespace
}  // namespace zorv::compiler
