/*
 * Checks how the name at the head of a member chain resolves to a symbol, and how function
 * signatures read with and without a symbol table. SetUp parses one shared program afresh for each
 * test but builds no table, so a test calls build() first when it needs symbols. From there head()
 * picks the node a lookup starts at, and at() fetches the expected symbol by its path from the
 * file scope.
 */
#include <gtest/gtest.h>

#include "parser/ast/NodeUtils.h"
#include "parser/ast/NodeUtilsLookups.h"
#include "support/SymbolTableFixtures.h"
#include "symbol_table/SymbolTableBuilder.h"

namespace zorv::symbol_table {
namespace {

using namespace testing;
using MemOpt = parser::nodeutils::lookups::MemLookupOpt;

// Expression statements are addressed by position, from M.N.x at 0 to M.K.y[0] at 10, so inserting
// one shifts the indexes passed to head() and the order of the expected array.
constexpr const char* kSource =
    "module M { module N { external x; } class K { K(int a) {} int f(int p) {} int s; } }"
    "external e; int v; M.K<int> t;"
    "M.N.x; M.K.s; e.a.b; M.N.y; v; v.length; M.z; M.K.f; v[0]; M.K[0].s; M.K.y[0];";

struct LookupsFixture : ::testing::Test {
  std::unique_ptr<Program> p;

  void SetUp() override { p = parseOnly(kSource); }

  void build() { SymbolTableBuilder::buildFor(p.get()); }

  // The head identifier of the n-th expression statement.
  Identifier* head(size_t n) {
    return parser::nodeutils::getFirstObjectId(nodesOf<ExpressionStatement>(p.get())[n]->expression.get());
  }
  // Reads p->symbolTable, so build() must have run before.
  std::shared_ptr<Symbol> at(const std::string& path) { return entry(p->symbolTable->fileScope, path); }
};

TEST_F(LookupsFixture, FoundLastPropertyFollowsTheMemberChainOfTheHead) {
  build();
  // A computed access ends the member path.
  const std::shared_ptr<Symbol> expected[] = {at("M.N.x"), at("M.K.s"), at("e"), nullptr,   at("v"), nullptr,
                                              nullptr,     at("M.K.f"), at("v"), at("M.K"), nullptr};
  // For e.a.b the external e is itself the answer, while v.length and M.N.y give null. M.K[0].s
  // stops at M.K, yet M.K.y[0] gives null because y is already missing before the bracket.
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(parser::nodeutils::lookups::foundLastProperty(head(i), {}), expected[i]) << i;
    const auto first = head(i)->scope.lock()->lookupSymbol(head(i)->name, {});
    EXPECT_EQ(parser::nodeutils::lookups::canFoundAllMembers(head(i), first, {}), expected[i] != nullptr) << i;
  }
  auto* typeHead = nodesOf<IdentifierType>(p.get(), "M")[0];
  EXPECT_EQ(parser::nodeutils::lookups::foundLastProperty(typeHead, {}), at("M.K"));
  EXPECT_EQ(parser::nodeutils::lookups::foundLastProperty(head(0), nullptr, {}), nullptr);
}

TEST_F(LookupsFixture, ModulesAnswerThroughTheMergedScopeOnlyWhenSearchedAsMembered) {
  build();
  auto* m = at("M")->asModule();
  auto z = std::make_shared<Symbol>(Symbol::Kind::TYPED, nullptr, "M.z");
  // z goes into the merged scope alone, so M.z is null without the option and z with it. M.N.x
  // still resolves with the option because the module's own symbols, N among them, were added
  // first.
  m->mergedScope = Scope::createLonelyScope();
  m->mergedScope->addSymbolsFrom(*m->scope);
  m->mergedScope->insertSymbol("z", z);
  EXPECT_EQ(parser::nodeutils::lookups::foundLastProperty(head(6), {}), nullptr);
  EXPECT_EQ(parser::nodeutils::lookups::foundLastProperty(head(6), {MemOpt::LOOKUP_MODULE_AS_MEMBERED}), z);
  EXPECT_EQ(parser::nodeutils::lookups::foundLastProperty(head(0), {MemOpt::LOOKUP_MODULE_AS_MEMBERED}), at("M.N.x"));
}

// Utils names the functions of both topic headers and the lookup options.
TEST_F(LookupsFixture, TheCollectiveNameReachesBothTopics) {
  build();
  const parser::Utils::MemLookupOpts asMembered{parser::Utils::MemLookupOpt::LOOKUP_MODULE_AS_MEMBERED};
  EXPECT_EQ(parser::Utils::foundLastProperty(head(0), asMembered), at("M.N.x"));
  EXPECT_EQ(parser::Utils::getFullMemberedNonComputedId(head(1)), "M.K.s");
  EXPECT_TRUE(parser::Utils::hasMemberPath(head(1)));
  EXPECT_FALSE(parser::Utils::hasMemberPath(head(4)));
}

TEST_F(LookupsFixture, LookupsWithoutATableFindNothing) {
  EXPECT_EQ(parser::nodeutils::lookups::foundLastProperty(head(4), {}), nullptr);
  auto* f = nodesOf<FunctionDeclaration>(p.get(), "f")[0];
  auto* ctor = nodesOf<ConstructorDeclaration>(p.get())[0];
  // Without build() the signatures carry the declared names f and K; with a table they become
  // M.K.f and M.K.
  EXPECT_EQ(parser::nodeutils::lookups::funcSignatureAsString(f), "int f(int p)");
  EXPECT_EQ(parser::nodeutils::lookups::funcSignatureAsString(ctor), "K(int a)");
}

TEST_F(LookupsFixture, SignaturesUseTheQualifiedNamesOfTheTable) {
  build();
  auto* f = nodesOf<FunctionDeclaration>(p.get(), "f")[0];
  auto* ctor = nodesOf<ConstructorDeclaration>(p.get())[0];
  EXPECT_EQ(parser::nodeutils::lookups::funcSignatureAsString(f), "int M.K.f(int p)");
  EXPECT_EQ(parser::nodeutils::lookups::funcSignatureAsString(ctor), "M.K(int a)");
}

}  // namespace
}  // namespace zorv::symbol_table
