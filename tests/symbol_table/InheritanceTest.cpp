#include <gtest/gtest.h>

#include <map>

#include "TreeBuilder.h"

namespace zorv::symbol_table {
namespace {

using common::OnVisitRes;
using Kind = Symbol::Kind;
using Opt = Struct::VisitOpt;

// Classes and interfaces by name, each with its own member scope; bases are
// entered as the link stage enters them.
struct Hierarchy {
  std::map<std::string, std::shared_ptr<Struct>> structs;

  Struct* cls(const std::string& name) { return make<Class>(name); }
  Struct* iface(const std::string& name) { return make<Interface>(name); }
  Struct* operator[](const std::string& name) { return structs.at(name).get(); }

  // "C : B I1" adds the bases of C in that order.
  void extend(const std::string& name, std::vector<std::string> bases) {
    for (const auto& base : bases) structs.at(name)->addBaseSymbol(structs.at(base).get());
  }
  std::shared_ptr<Symbol> member(const std::string& owner, const std::string& name) {
    auto& s = structs.at(owner);
    return s->scope->insertSymbol(name, Kind::TYPED, nullptr);
  }

  template <class T>
  Struct* make(const std::string& name) {
    auto s = std::make_shared<T>(nullptr, std::make_shared<Scope>(nullptr, std::string(name), true));
    s->fqn = name;
    structs[name] = s;
    return s.get();
  }
};

// "name depth child" per visit.
std::vector<std::string> walk(Struct* start, Struct::VisitOpts options,
                              const std::map<std::string, OnVisitRes>& results = {}) {
  std::vector<std::string> seen;
  start->visitAllInheritance(
      options, Struct::Callback([&](Struct* s, const Struct::VisitInfo& info) {
        seen.push_back(s->fqn + " " + std::to_string(info.depth) + " " + (info.child ? info.child->fqn : "-"));
        auto found = results.find(s->fqn);
        return found == results.end() ? OnVisitRes::CONTINUE : found->second;
      }));
  return seen;
}

using Seen = std::vector<std::string>;

TEST(StructBasesTest, BaseClassGoesFirstInterfacesKeepTheirOrder) {
  Hierarchy h;
  h.cls("C"), h.cls("A"), h.iface("I"), h.iface("J");
  h.extend("C", {"I", "A", "J"});
  EXPECT_EQ(h["C"]->bases, (std::vector<Struct*>{h["A"], h["I"], h["J"]}));
  EXPECT_TRUE(h["C"]->hasBaseClass);
  EXPECT_EQ(h["C"]->getBaseClassShared().get(), h["A"]);

  h.cls("Z");
  h["C"]->replaceBaseClass(h["Z"]->asClass());
  EXPECT_EQ(h["C"]->bases, (std::vector<Struct*>{h["Z"], h["I"], h["J"]}));
  h["C"]->rmBaseClass();
  EXPECT_EQ(h["C"]->bases, (std::vector<Struct*>{h["I"], h["J"]}));
  EXPECT_FALSE(h["C"]->hasBaseClass);
  h["C"]->rmBaseClass();
  EXPECT_EQ(h["C"]->bases.size(), 2u);
  h["C"]->replaceBaseClass(h["A"]->asClass());
  EXPECT_EQ(h["C"]->bases, (std::vector<Struct*>{h["A"], h["I"], h["J"]}));
  EXPECT_TRUE(h["C"]->hasBaseClass);
}

// C : B, I1; B : A, I2; I1 : I2
TEST(InheritanceWalkTest, VisitsDepthFirstPreOrderEachStructOnce) {
  Hierarchy h;
  h.cls("C"), h.cls("B"), h.cls("A"), h.iface("I1"), h.iface("I2");
  h.extend("C", {"B", "I1"});
  h.extend("B", {"A", "I2"});
  h.extend("I1", {"I2"});
  EXPECT_EQ(walk(h["C"], {Opt::INCLUDE_SELF}), (Seen{"C 0 -", "B 1 C", "A 2 B", "I2 2 B", "I1 1 C"}));
  EXPECT_EQ(walk(h["C"], {}), (Seen{"B 1 C", "A 2 B", "I2 2 B", "I1 1 C"}));
  EXPECT_EQ(walk(h["A"], {}), Seen{});
  EXPECT_EQ(walk(h["C"], {}, {{"B", OnVisitRes::SKIP}}), (Seen{"B 1 C", "I1 1 C", "I2 2 I1"}));
  EXPECT_EQ(walk(h["C"], {}, {{"A", OnVisitRes::STOP}}), (Seen{"B 1 C", "A 2 B"}));
  EXPECT_EQ(walk(h["C"], {}, {{"B", static_cast<OnVisitRes>(9)}}), walk(h["C"], {}));
}

// C : A, B; A : I; B : I
TEST(InheritanceWalkTest, DiamondVisitsTheSharedAncestorOnce) {
  Hierarchy h;
  h.cls("C"), h.iface("A"), h.iface("B"), h.iface("I");
  h.extend("C", {"A", "B"});
  h.extend("A", {"I"});
  h.extend("B", {"I"});
  EXPECT_EQ(walk(h["C"], {Opt::INCLUDE_SELF}), (Seen{"C 0 -", "A 1 C", "I 2 A", "B 1 C"}));
}

// class A : B {} class B : A {}, and a struct listed among its own bases.
TEST(InheritanceWalkTest, EndsOnCycles) {
  Hierarchy h;
  h.cls("A"), h.cls("B"), h.iface("S");
  h.extend("A", {"B"});
  h.extend("B", {"A"});
  h.extend("S", {"S"});
  EXPECT_EQ(walk(h["A"], {Opt::INCLUDE_SELF}), (Seen{"A 0 -", "B 1 A"}));
  EXPECT_EQ(walk(h["A"], {}), (Seen{"B 1 A", "A 2 B"}));
  EXPECT_EQ(walk(h["S"], {}), Seen{});
  EXPECT_EQ(walk(h["S"], {Opt::INCLUDE_SELF}), (Seen{"S 0 -"}));

  EXPECT_TRUE(h["A"]->isChildOf(h["A"]));
  EXPECT_FALSE(h["S"]->isChildOf(h["S"]));
  EXPECT_EQ(h["A"]->lookupProperty("missing"), nullptr);
  EXPECT_EQ(h["A"]->getInheritChainToChild(h["A"]), (std::vector<const Struct*>{h["A"], h["B"], h["A"]}));

  h.cls("X");
  EXPECT_TRUE(h["X"]->getInheritChainToChild(h["A"]).empty());
}

TEST(InheritanceWalkTest, EmptyCallbackThrowsOnlyWhenSomethingIsVisited) {
  Hierarchy h;
  h.cls("A"), h.cls("B");
  EXPECT_NO_THROW(h["A"]->visitAllInheritance({}, Struct::Callback()));
  h.extend("A", {"B"});
  EXPECT_THROW(h["A"]->visitAllInheritance({}, Struct::Callback()), std::bad_function_call);
}

// C : B, J; B : A, I
TEST(InheritanceQueryTest, IsChildOfExpandsInterfacesOnlyForInterfaceTargets) {
  Hierarchy h;
  h.cls("C"), h.cls("B"), h.cls("A"), h.iface("I"), h.iface("J"), h.iface("K"), h.cls("Hidden");
  h.extend("C", {"B", "J"});
  h.extend("B", {"A", "I"});
  h.extend("J", {"K"});
  h["K"]->bases.push_back(h["Hidden"]);  // a class reachable only through interfaces

  EXPECT_TRUE(h["C"]->isChildOf(h["A"]));
  EXPECT_TRUE(h["C"]->isChildOf(h["I"]));
  EXPECT_TRUE(h["C"]->isChildOf(h["K"]));
  EXPECT_FALSE(h["C"]->isChildOf(h["Hidden"]));
  EXPECT_FALSE(h["C"]->isChildOf(h["C"]));
  EXPECT_FALSE(h["A"]->isChildOf(h["C"]));
}

TEST(InheritanceQueryTest, ChainToChildRunsFromAncestorDownToChild) {
  // C : B, J; B : A; J : A
  Hierarchy h;
  h.cls("C"), h.cls("B"), h.cls("A"), h.iface("J"), h.cls("U");
  h.extend("C", {"B", "J"});
  h.extend("B", {"A"});
  using Chain = std::vector<const Struct*>;
  EXPECT_EQ(h["A"]->getInheritChainToChild(h["C"]), (Chain{h["A"], h["B"], h["C"]}));
  EXPECT_EQ(h["B"]->getInheritChainToChild(h["C"]), (Chain{h["B"], h["C"]}));
  EXPECT_TRUE(h["U"]->getInheritChainToChild(h["C"]).empty());
  EXPECT_TRUE(h["C"]->getInheritChainToChild(h["C"]).empty());

  // Two chains: the last-listed base is searched first.
  h["J"]->bases.push_back(h["A"]);
  EXPECT_EQ(h["A"]->getInheritChainToChild(h["C"]), (Chain{h["A"], h["J"], h["C"]}));
}

// C : B, I; B : A, K; A has f and g; K has h; I has h and g; C has g.
TEST(InheritanceQueryTest, MemberLookupTakesTheFirstStructOfTheWalk) {
  Hierarchy h;
  h.cls("C"), h.cls("B"), h.cls("A"), h.iface("I"), h.iface("K");
  h.extend("C", {"B", "I"});
  h.extend("B", {"A", "K"});
  auto af = h.member("A", "f");
  h.member("A", "g");
  auto kh = h.member("K", "h");
  h.member("I", "h");
  h.member("I", "g");
  auto cg = h.member("C", "g");
  auto onlyI = h.member("I", "i");

  EXPECT_EQ(h["C"]->lookupProperty("g"), cg);
  EXPECT_EQ(h["C"]->lookupProperty("f"), af);
  EXPECT_EQ(h["C"]->lookupProperty("h"), kh);  // the base class's interface before C's own
  EXPECT_EQ(h["C"]->lookupProperty("i"), onlyI);
  EXPECT_EQ(h["C"]->lookupPropertyLocally("f"), nullptr);
  EXPECT_EQ(h["C"]->lookupProperty("none"), nullptr);
}

TEST(InheritanceQueryTest, PathLookupResolvesTheWholePathInOneStruct) {
  // class C : B {}  class B { enum E { x } }  and C declares an unrelated E without x.
  Hierarchy h;
  h.cls("C"), h.cls("B");
  h.extend("C", {"B"});
  auto inB = std::make_shared<Enum>(nullptr, std::make_shared<Scope>(nullptr, "B.E", true));
  h["B"]->scope->insertSymbol("E", inB);
  auto x = inB->scope->insertSymbol("x", Kind::TYPED, nullptr);
  auto inC = std::make_shared<Enum>(nullptr, std::make_shared<Scope>(nullptr, "C.E", true));
  h["C"]->scope->insertSymbol("E", inC);

  EXPECT_EQ(h["C"]->lookupMemberedProperty("C.E.x"), x);
  EXPECT_EQ(h["C"]->lookupMemberedProperty("C.E"), inC);
  EXPECT_EQ(h["C"]->lookupMemberedProperty("C.E.y"), nullptr);
  EXPECT_EQ(h["C"]->lookupMemberedProperty("C"), nullptr);
}

}  // namespace
}  // namespace zorv::symbol_table
