/*
 * Checks symbols and scopes built by hand, with no parser involved: how kinds print, how a symbol
 * is laid out in memory, who shares ownership, and how members are found and listed. Most tests
 * create a lonely scope, construct an owner on it, insert symbols, and then compare the results by
 * pointer. Constructing the owner is what sets the scope's back pointer, so the order in which
 * owners are made matters. Where no source position is needed, the declaring node is null.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "support/SymbolTableFixtures.h"

namespace zorv::symbol_table {
namespace {

using testing::FakeNode;
using Kind = Symbol::Kind;
using Opt = MemberedSymbol::IterateOverloadOpt;

std::string printed(Kind kind) {
  std::ostringstream out;
  out << kind;
  return out.str();
}

TEST(SymbolKindTest, PrintsEnumeratorNamesAndErrorOutsideTheRange) {
  // The rows tie each name to its number, so reordering the enumerators fails here. 11 is the
  // first value past the end. 0xFFFFFFFF keeps only its low byte, 0xFF, when cast to the one-byte
  // kind, and must print the same error text.
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "NONE"},
      {1, "ERROR"},
      {2, "TYPED"},
      {3, "MODULE"},
      {4, "CLASS"},
      {5, "INTERFACE"},
      {6, "ENUM"},
      {7, "GENERIC_PARAM"},
      {8, "OVERLOAD"},
      {9, "GETTER_AND_SETTER"},
      {10, "LABEL"},
      {11, "<ERROR>"},
      {0xFFFFFFFFu, "<ERROR>"},
  };
  // The streamed value names the failing row, which the loop would otherwise hide.
  for (const auto& [value, name] : cases) EXPECT_EQ(printed(static_cast<Kind>(value)), name) << value;
}

// Every declaration has a symbol, most of them made by the hundred thousand: the
// kind, the flags and the stored field's parameter index share one 8-byte word,
// and nothing else pads the object.
TEST(SymbolTest, KindFlagsAndParameterIndexShareOneWord) {
  EXPECT_EQ(sizeof(Kind), 1u);
  // The 8 is the shared word; the other terms are the base and the remaining members at their own
  // sizes. A new field that does not fit in that word, or an order that forces padding, makes the
  // object larger than this sum.
  const size_t fields = sizeof(std::enable_shared_from_this<Symbol>) + 8 + sizeof(Symbol::storedField) +
                        sizeof(Symbol::fqn) + sizeof(Symbol::node);
  EXPECT_EQ(sizeof(Symbol), sizeof(void*) + fields);  // the first word: the virtual table
}

TEST(SymbolTest, IsExternalOnlyForTypedSymbolsOfExternalNodes) {
  FakeNode externalNode(0, true), plainNode(0, false);
  EXPECT_TRUE(Symbol(Kind::TYPED, &externalNode).isExternal());
  EXPECT_FALSE(Symbol(Kind::TYPED, &plainNode).isExternal());
  // An external node is not enough: the kind must be TYPED too, so a generic parameter and the
  // module below both answer false on the same node.
  EXPECT_FALSE(Symbol(Kind::GENERIC_PARAM, &externalNode).isExternal());
  Module module(&externalNode, Scope::createLonelyScope());
  EXPECT_FALSE(module.isExternal());
}

TEST(SymbolTest, SharedCastsShareOwnershipAndNeedAnOwner) {
  auto cls = std::make_shared<Class>(nullptr, Scope::createLonelyScope());
  std::shared_ptr<Symbol> asSymbol = cls;
  auto again = asSymbol->asClassShared();
  EXPECT_EQ(again.get(), cls.get());
  // The three owners are cls, asSymbol and again. The cast joins the existing control block; a
  // second one would delete the object twice.
  EXPECT_EQ(cls.use_count(), 3);
  EXPECT_EQ(asSymbol->asStructShared().get(), cls.get());

  // This symbol lives on the stack and no shared_ptr has ever held it, so there is no ownership to
  // share.
  Symbol unowned(Kind::TYPED, nullptr);
  EXPECT_THROW(unowned.asSymbolShared(), std::bad_weak_ptr);
}

TEST(SymbolTest, GetterAndSetterTakesFqnFromGetterAndNodeFromSetter) {
  // The two halves get different nodes and names, so each check shows which half a value came
  // from.
  FakeNode getterNode, setterNode;
  auto getter = std::make_shared<Symbol>(Kind::TYPED, &getterNode, "M.C.p");
  auto setter = std::make_shared<Symbol>(Kind::TYPED, &setterNode, "other");
  GetterAndSetter pair(getter, setter);
  EXPECT_EQ(pair.kind, Kind::GETTER_AND_SETTER);
  EXPECT_EQ(pair.fqn, "M.C.p");
  EXPECT_EQ(pair.node, &setterNode);
  EXPECT_EQ(pair.getter, getter);
  EXPECT_EQ(pair.setter, setter);
}

TEST(OverloadedTest, AllFuncsFallBackToLocalFuncsUntilShared) {
  auto f1 = std::make_shared<Symbol>(Kind::TYPED, nullptr);
  auto f2 = std::make_shared<Symbol>(Kind::TYPED, nullptr);
  auto part1 = std::make_shared<Overloaded>("M.f");
  auto part2 = std::make_shared<Overloaded>("M.f");
  part1->localFuncs.insert_back(f1);
  part2->localFuncs.insert_back(f2);
  EXPECT_EQ(part1->kind, Kind::OVERLOAD);
  EXPECT_EQ(part1->node, nullptr);
  // Comparing addresses proves that the local set itself is returned by reference, not a copy of
  // it.
  EXPECT_EQ(&part1->getAllOverloadedFuncs(), &part1->localFuncs);

  auto shared = std::make_shared<Symbol::FuncSet>();
  // Both parts end up pointing at one set, filled in part order, which gives f1 and then f2.
  for (const auto& part : {part1, part2}) {
    part->allFuncs = shared;
    for (const auto& func : part->localFuncs) shared->insert_back(func);
  }
  EXPECT_EQ(&part1->getAllOverloadedFuncs(), shared.get());
  EXPECT_EQ(&part2->getAllOverloadedFuncs(), shared.get());
  EXPECT_EQ(part1->getLocalOverloadedFuncs().size(), 1u);
  EXPECT_EQ(std::vector<std::shared_ptr<Symbol>>(shared->begin(), shared->end()),
            (std::vector<std::shared_ptr<Symbol>>{f1, f2}));
}

TEST(MemberedSymbolTest, IteratesMembersInDeclarationOrderExpandingOverloadSets) {
  auto scope = Scope::createLonelyScope();
  Class owner(nullptr, scope);
  auto v = scope->insertSymbol("v", Kind::TYPED, nullptr);
  auto set = std::make_shared<Overloaded>("f");
  std::vector<std::shared_ptr<Symbol>> funcs;
  for (int i = 0; i < 3; ++i) {
    funcs.push_back(std::make_shared<Symbol>(Kind::TYPED, nullptr));
    set->localFuncs.insert_back(funcs.back());
  }
  scope->insertSymbol("f", set);
  auto w = scope->insertSymbol("w", Kind::TYPED, nullptr);

  using List = std::vector<std::shared_ptr<Symbol>>;
  EXPECT_EQ(owner.iterateOverMembers(Opt::KEEP_SETS), (List{v, set, w}));
  const List expanded{v, funcs[0], funcs[1], funcs[2], w};
  EXPECT_EQ(owner.iterateOverMembers(Opt::LOCAL_FUNCS), expanded);
  EXPECT_EQ(owner.iterateOverMembers(Opt::ALL_FUNCS), expanded);
  // A value outside the enumerators drops the overload set and keeps the plain members.
  EXPECT_EQ(owner.iterateOverMembers(static_cast<Opt>(7)), (List{v, w}));

  auto other = std::make_shared<Symbol>(Kind::TYPED, nullptr);
  // The shared set now differs from the local one, which tells the two modes apart: ALL_FUNCS
  // yields only other between v and w, while LOCAL_FUNCS still yields the three local functions.
  set->allFuncs = std::make_shared<Symbol::FuncSet>(Symbol::FuncSet{other});
  EXPECT_EQ(owner.iterateOverMembers(Opt::ALL_FUNCS), (List{v, other, w}));
  EXPECT_EQ(owner.iterateOverMembers(Opt::LOCAL_FUNCS), expanded);
}

TEST(MemberedSymbolTest, OwnsItsScopeUnlessAModuleDoes) {
  auto moduleScope = Scope::createLonelyScope();
  Module first(nullptr, moduleScope);
  Module second(nullptr, moduleScope);
  // The first module keeps the scope even after a second one is built on it. With classes, below,
  // the latest owner takes over.
  EXPECT_EQ(moduleScope->memberedSymbol, &first);

  auto classScope = Scope::createLonelyScope();
  Class c1(nullptr, classScope);
  Class c2(nullptr, classScope);
  EXPECT_EQ(classScope->memberedSymbol, &c2);

  // A null scope is allowed: both lookups answer null instead of reading through it.
  MemberedSymbol withoutScope(Kind::ENUM, nullptr, nullptr);
  EXPECT_EQ(withoutScope.lookupProperty("x"), nullptr);
  EXPECT_EQ(withoutScope.lookupMemberedProperty("E.x"), nullptr);
}

// A scope stays reachable through its parent after its owner is gone; lookups
// from it must not follow a dangling owner.
TEST(MemberedSymbolTest, ReleasedOwnerLeavesNoDanglingBackPointer) {
  auto scope = Scope::createLonelyScope();
  auto member = scope->insertSymbol("x", Kind::TYPED, nullptr);
  {
    // The inner block ends the owner's life while the scope lives on.
    Class owner(nullptr, scope);
    EXPECT_EQ(scope->memberedSymbol, &owner);
  }
  EXPECT_EQ(scope->memberedSymbol, nullptr);
  EXPECT_EQ(scope->lookupSymbol("x", {}), member);
}

TEST(ModuleTest, LookupsPreferTheMergedScopeWhileLocalLookupStaysInOwnScope) {
  auto ownScope = Scope::createLonelyScope();
  auto module = std::make_shared<Module>(nullptr, ownScope);
  auto own = ownScope->insertSymbol("own", Kind::TYPED, nullptr);
  auto elsewhere = std::make_shared<Symbol>(Kind::TYPED, nullptr, "M.elsewhere");

  EXPECT_EQ(module->lookupProperty("own"), own);
  EXPECT_EQ(module->lookupProperty("elsewhere"), nullptr);
  EXPECT_EQ(module->lookupMemberedProperty("M.own"), own);
  EXPECT_EQ(module->lookupMemberedProperty("own"), nullptr);  // the first component names the module

  module->mergedScope = Scope::createLonelyScope();
  // The module's own symbols are copied in as well, because lookupProperty turns to the merged
  // scope once it is set.
  module->mergedScope->addSymbolsFrom(*ownScope);
  module->mergedScope->insertSymbol("elsewhere", elsewhere);
  EXPECT_EQ(module->lookupProperty("elsewhere"), elsewhere);
  EXPECT_EQ(module->lookupMemberedProperty("M.elsewhere"), elsewhere);
  EXPECT_EQ(module->lookupPropertyLocally("elsewhere"), nullptr);
  // Iteration keeps to the module's own scope, so elsewhere is not listed although the merged
  // scope holds it.
  EXPECT_EQ(module->iterateOverAllMembers(Opt::KEEP_SETS), (std::vector<std::shared_ptr<Symbol>>{own}));
}

}  // namespace
}  // namespace zorv::symbol_table
