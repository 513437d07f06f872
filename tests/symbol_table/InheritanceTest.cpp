/*
 * Checks how a struct stores its bases, how the inheritance walk orders and ends its visits, and
 * how ancestor tables, child checks, chains and member lookups answer over such hierarchies. Most
 * tests parse a short source, enter its bases and then query structs by name, while two build long
 * class chains by hand. The walk serves as the reference for the ancestor table, which must list
 * the same names in the same order, whether it is cut short, filled from either end or asked from
 * several threads.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "support/SymbolTableFixtures.h"
#include "symbol_table/StructAncestors.h"

namespace zorv::symbol_table {
namespace {

using common::OnVisitRes;
using Kind = Symbol::Kind;
using Opt = Struct::VisitOpt;

using namespace testing;

// The classes and interfaces of one source file, their bases entered as the
// link stage enters them.
struct Hierarchy {
  std::unique_ptr<Program> program;

  // Bases are entered here, before a test can ask for a struct, since the queries follow them.
  explicit Hierarchy(const char* source) : program(build(source)) { enterBases(program.get()); }

  // Gives null for a name the file scope lacks. The pointer is not owning, so the Hierarchy must
  // outlive its use.
  Struct* operator[](const std::string& name) {
    auto symbol = program->symbolTable->fileScope->lookupLocally(name);
    return symbol ? symbol->asStruct() : nullptr;
  }
  std::shared_ptr<Symbol> at(const std::string& path) { return entry(program->symbolTable->fileScope, path); }
};

// "name depth child" per visit.
std::vector<std::string> walk(Struct* start, Struct::VisitOpts options,
                              const std::map<std::string, OnVisitRes>& results = {}) {
  std::vector<std::string> seen;
  start->visitAllInheritance(
      options, Struct::Callback([&](Struct* s, const Struct::VisitInfo& info) {
        seen.push_back(s->fqn + " " + std::to_string(info.depth) + " " + (info.child ? info.child->fqn : "-"));
        // Structs without an entry answer CONTINUE, so a test names only those at which the walk
        // should skip or stop.
        auto found = results.find(s->fqn);
        return found == results.end() ? OnVisitRes::CONTINUE : found->second;
      }));
  return seen;
}

using Seen = std::vector<std::string>;

TEST(StructBasesTest, BaseClassGoesFirstInterfacesKeepTheirOrder) {
  Hierarchy h("class C : I, A, J {} class A {} interface I {} interface J {} class Z {}");
  // A is listed second in the source but moves to the front, ahead of I, because it is the class
  // among the bases.
  EXPECT_EQ(h["C"]->bases, (std::vector<Struct*>{h["A"], h["I"], h["J"]}));
  EXPECT_TRUE(h["C"]->hasBaseClass);
  EXPECT_EQ(h["C"]->getBaseClassShared().get(), h["A"]);

  h["C"]->replaceBaseClass(h["Z"]->asClass());
  EXPECT_EQ(h["C"]->bases, (std::vector<Struct*>{h["Z"], h["I"], h["J"]}));
  h["C"]->rmBaseClass();
  EXPECT_EQ(h["C"]->bases, (std::vector<Struct*>{h["I"], h["J"]}));
  EXPECT_FALSE(h["C"]->hasBaseClass);
  // With no base class left, a second removal must leave the interfaces alone; dropping the front
  // entry blindly would lose I.
  h["C"]->rmBaseClass();
  EXPECT_EQ(h["C"]->bases.size(), 2u);
  h["C"]->replaceBaseClass(h["A"]->asClass());
  EXPECT_EQ(h["C"]->bases, (std::vector<Struct*>{h["A"], h["I"], h["J"]}));
  EXPECT_TRUE(h["C"]->hasBaseClass);
}

TEST(InheritanceWalkTest, VisitsDepthFirstPreOrderEachStructOnce) {
  Hierarchy h("class C : B, I1 {} class B : A, I2 {} class A {} interface I1 : I2 {} interface I2 {}");
  // I2 is reached through B before I1 gets its turn, so it is reported once, at depth 2 with B as
  // its child.
  EXPECT_EQ(walk(h["C"], {Opt::INCLUDE_SELF}), (Seen{"C 0 -", "B 1 C", "A 2 B", "I2 2 B", "I1 1 C"}));
  EXPECT_EQ(walk(h["C"], {}), (Seen{"B 1 C", "A 2 B", "I2 2 B", "I1 1 C"}));
  EXPECT_EQ(walk(h["A"], {}), Seen{});
  // Skipping B prunes A and the path to I2 through B. I2 has then not been seen yet and appears
  // under I1 instead.
  EXPECT_EQ(walk(h["C"], {}, {{"B", OnVisitRes::SKIP}}), (Seen{"B 1 C", "I1 1 C", "I2 2 I1"}));
  // STOP ends the whole walk, not just the branch: I2 and I1, still waiting, are not visited.
  EXPECT_EQ(walk(h["C"], {}, {{"A", OnVisitRes::STOP}}), (Seen{"B 1 C", "A 2 B"}));
  // A result outside the named values acts like CONTINUE.
  EXPECT_EQ(walk(h["C"], {}, {{"B", static_cast<OnVisitRes>(9)}}), walk(h["C"], {}));
}

TEST(InheritanceWalkTest, DiamondVisitsTheSharedAncestorOnce) {
  Hierarchy h("class C : A, B {} interface A : I {} interface B : I {} interface I {}");
  // B also leads to I, but A got there first, so nothing follows B.
  EXPECT_EQ(walk(h["C"], {Opt::INCLUDE_SELF}), (Seen{"C 0 -", "A 1 C", "I 2 A", "B 1 C"}));
}

TEST(InheritanceWalkTest, EndsOnCycles) {
  Hierarchy h("class A : B {} class B : A {} interface S : S {} class X {}");
  EXPECT_EQ(walk(h["A"], {Opt::INCLUDE_SELF}), (Seen{"A 0 -", "B 1 A"}));
  // Without INCLUDE_SELF the start does not count as visited, so the cycle reports A once more, at
  // depth 2 through B. With it, the walk above ends at B.
  EXPECT_EQ(walk(h["A"], {}), (Seen{"B 1 A", "A 2 B"}));
  EXPECT_EQ(walk(h["S"], {}), Seen{});
  EXPECT_EQ(walk(h["S"], {Opt::INCLUDE_SELF}), (Seen{"S 0 -"}));

  // This follows from the walk: A comes back as its own ancestor through B, while S, naming itself
  // directly, has no ancestor to visit.
  EXPECT_TRUE(h["A"]->isChildOf(h["A"]));
  EXPECT_FALSE(h["S"]->isChildOf(h["S"]));
  EXPECT_EQ(h["A"]->lookupProperty("missing"), nullptr);
  // In a cycle the chain may start and end at the same struct, with the way round between them.
  EXPECT_EQ(h["A"]->getInheritChainToChild(h["A"]), (std::vector<const Struct*>{h["A"], h["B"], h["A"]}));
  EXPECT_TRUE(h["X"]->getInheritChainToChild(h["A"]).empty());
}

TEST(InheritanceWalkTest, EmptyCallbackThrowsOnlyWhenSomethingIsVisited) {
  Hierarchy lone("class A {}");
  // Calling an empty std::function throws, so no exception here shows that the callback was not
  // called for a struct without bases.
  EXPECT_NO_THROW(lone["A"]->visitAllInheritance({}, Struct::Callback()));
  Hierarchy derived("class A : B {} class B {}");
  EXPECT_THROW(derived["A"]->visitAllInheritance({}, Struct::Callback()), std::bad_function_call);
}

// The names of the ancestors the table lists for s, the first limit of them.
Seen listed(const StructAncestors& table, const Struct* s, size_t limit = SIZE_MAX) {
  // The name is stored before the limit is compared, so the limit must be at least 1 to be exact:
  // 0 would still give one name.
  Seen names;
  table.forEach(s, [&](Struct* ancestor) {
    names.push_back(ancestor->fqn);
    return names.size() < limit;
  });
  return names;
}

// The names of the walk without the start.
Seen walked(Struct* s) {
  Seen names;
  s->visitAllInheritance({}, Struct::Callback([&](Struct* ancestor, const Struct::VisitInfo&) {
                           names.push_back(ancestor->fqn);
                           return OnVisitRes::CONTINUE;
                         }));
  return names;
}

TEST(StructAncestorsTest, ListsWhatTheWalkVisitsInItsOrder) {
  struct Case {
    const char* name;
    const char* source;
    std::vector<std::string> structs;
  } cases[] = {
      {"bases and interfaces",
       "class C : B, I1 {} class B : A, I2 {} class A {} interface I1 : I2 {} interface I2 {}",
       {"C", "B", "A", "I1", "I2"}},
      {"diamond", "class C : A, B {} interface A : I {} interface B : I {} interface I {}", {"C", "A", "B", "I"}},
      {"later bases add only what is new",
       "class C : B, I, J {} class B : A, J {} class A : K {} interface I : K, J, L {} interface J : K {}"
       "interface K {} interface L : K {}",
       {"C", "B", "A", "I", "J", "K", "L"}},
      {"a base listed twice", "class C : I, I, J {} interface I : J {} interface J {}", {"C", "I", "J"}},
      {"a class reached only through interfaces",
       "class C : B, J {} class B : A, I {} class A {} interface I {} interface J : K {} interface K : Hidden {}"
       "class Hidden {}",
       {"C", "B", "J", "K"}},
      {"cycles",
       "class A : B {} class B : A {} class C : A, I {} interface I : I {} interface S : S {} class D : C {}",
       {"A", "B", "C", "I", "S", "D"}},
      {"a cycle behind a later base",
       "class C : A, I {} class A {} interface I : J {} interface J : I, K {} interface K {}",
       {"C", "A", "I", "J", "K"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hierarchy h(c.source);
    // Entries are made on demand: asking from either end gives the same lists.
    StructAncestors topDown, bottomUp;
    for (size_t i = 0; i < c.structs.size(); ++i) {
      Struct* s = h[c.structs[i]];
      ASSERT_NE(s, nullptr) << c.structs[i];
      EXPECT_EQ(listed(topDown, s), walked(s)) << c.structs[i];
      Struct* r = h[c.structs[c.structs.size() - 1 - i]];
      EXPECT_EQ(listed(bottomUp, r), walked(r)) << r->fqn;
    }
  }
}

TEST(StructAncestorsTest, StopsWhenTheVisitSaysSo) {
  Hierarchy h("class C : B, I {} class B : A, J {} class A {} interface I {} interface J {}");
  StructAncestors table;
  // C has exactly four ancestors, B, A, J and I, so limit 4 stops on the last one and the smaller
  // limits cut the list earlier. The table is shared by all rounds, so a visit cut short must not
  // leave a shortened list behind.
  for (size_t limit = 1; limit <= 4; ++limit) {
    const Seen all = walked(h["C"]);
    EXPECT_EQ(listed(table, h["C"], limit), Seen(all.begin(), all.begin() + static_cast<long>(limit)));
  }
  // The result tells whether the visit ran to its end. For A the callback is not called, so its
  // false cannot count as a stop.
  EXPECT_FALSE(table.forEach(h["C"], [](Struct*) { return false; }));
  EXPECT_TRUE(table.forEach(h["C"], [](Struct*) { return true; }));
  EXPECT_TRUE(table.forEach(h["A"], [](Struct*) { return false; }));  // nothing to visit
}

TEST(StructAncestorsTest, LongChainsTakeNoCallDepth) {
  // Each class extends the one before and implements I, which the first class
  // brings in already.
  constexpr size_t LENGTH = 100000;
  // Bases are held as raw pointers, so this vector and shape must keep the structs alive while the
  // table is used.
  std::vector<std::shared_ptr<Class>> chain;
  auto shape = std::make_shared<Interface>(nullptr, Scope::createLonelyScope());
  shape->fqn = "I";
  for (size_t i = 0; i < LENGTH; ++i) {
    chain.push_back(std::make_shared<Class>(nullptr, Scope::createLonelyScope()));
    chain.back()->fqn = "C" + std::to_string(i);
    if (i > 0) chain.back()->addBaseSymbol(chain[i - 1].get());
    chain.back()->addBaseSymbol(shape.get());
  }
  StructAncestors table;
  const Seen names = listed(table, chain.back().get());
  // The last class is C99999. Its ancestors are the 99999 classes C99998 to C0 plus I, which makes
  // 100000 names.
  ASSERT_EQ(names.size(), LENGTH);
  EXPECT_EQ(names.front(), "C" + std::to_string(LENGTH - 2));
  EXPECT_EQ(names[LENGTH - 2], "C0");
  EXPECT_EQ(names.back(), "I");
  EXPECT_EQ(listed(table, chain[1].get()), (Seen{"C0", "I"}));
}

// The type check asks from several threads at once; each thread starts at another
// place of the hierarchy, half of them going up and half down, so that entries are
// made while others are walked.
TEST(StructAncestorsTest, ThreadsAskingAtOnceGetTheWalksLists) {
  constexpr size_t LENGTH = 400;
  constexpr size_t THREADS = 8;
  auto shape = std::make_shared<Interface>(nullptr, Scope::createLonelyScope());
  shape->fqn = "I";
  std::vector<std::shared_ptr<Class>> chain;
  for (size_t i = 0; i < LENGTH; ++i) {
    chain.push_back(std::make_shared<Class>(nullptr, Scope::createLonelyScope()));
    chain.back()->fqn = "C" + std::to_string(i);
    if (i > 0) chain.back()->addBaseSymbol(chain[i - 1].get());
    if (i % 3 == 0) chain.back()->addBaseSymbol(shape.get());
  }
  std::vector<Seen> expected;
  // The reference lists come from the walk on this thread, before the others start.
  for (const auto& c : chain) expected.push_back(walked(c.get()));
  StructAncestors table;
  // Sized in full beforehand: each thread writes only its own row, so the results need no lock and
  // no vector of rows grows meanwhile.
  std::vector<std::vector<Seen>> got(THREADS, std::vector<Seen>(LENGTH));
  std::vector<std::thread> threads;
  for (size_t t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (size_t step = 0; step < LENGTH; ++step) {
        // Starts lie 50 classes apart and wrap round at the end. Thread 2 begins at C100 and goes
        // up; thread 3 has k = 150, begins at C249 and goes down. Each thread still asks for every
        // class once.
        const size_t k = (step + t * LENGTH / THREADS) % LENGTH;
        const size_t i = t % 2 == 0 ? k : LENGTH - 1 - k;
        got[t][i] = listed(table, chain[i].get());
      }
    });
  }
  // Joining comes before the comparison, so no row is read while it is being written.
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < THREADS; ++t) {
    for (size_t i = 0; i < LENGTH; ++i) ASSERT_EQ(got[t][i], expected[i]) << "thread " << t << ", C" << i;
  }
}

TEST(InheritanceQueryTest, IsChildOfExpandsInterfacesOnlyForInterfaceTargets) {
  // Hidden is a class reachable only through interfaces.
  Hierarchy h(
      "class C : B, J {} class B : A, I {} class A {} interface I {} interface J : K {} interface K : Hidden {}"
      "class Hidden {}");
  EXPECT_TRUE(h["C"]->isChildOf(h["A"]));
  EXPECT_TRUE(h["C"]->isChildOf(h["I"]));
  // K is an interface, so the search goes through J to reach it. For the class Hidden, one step
  // further, interfaces are not expanded and the answer is false.
  EXPECT_TRUE(h["C"]->isChildOf(h["K"]));
  EXPECT_FALSE(h["C"]->isChildOf(h["Hidden"]));
  // Without a cycle a struct is not its own child.
  EXPECT_FALSE(h["C"]->isChildOf(h["C"]));
  EXPECT_FALSE(h["A"]->isChildOf(h["C"]));
}

TEST(InheritanceQueryTest, ChainToChildRunsFromAncestorDownToChild) {
  using Chain = std::vector<const Struct*>;
  Hierarchy h("class C : B, J {} class B : A {} class A {} interface J {} class U {}");
  EXPECT_EQ(h["A"]->getInheritChainToChild(h["C"]), (Chain{h["A"], h["B"], h["C"]}));
  EXPECT_EQ(h["B"]->getInheritChainToChild(h["C"]), (Chain{h["B"], h["C"]}));
  // Empty means there is no path. A struct asked about itself gives the same, unless a cycle leads
  // back to it.
  EXPECT_TRUE(h["U"]->getInheritChainToChild(h["C"]).empty());
  EXPECT_TRUE(h["C"]->getInheritChainToChild(h["C"]).empty());

  // Two chains: the last-listed base is searched first.
  Hierarchy two("class C : B, J {} class B : A {} class A {} interface J : A {}");
  // Both A, B, C and A, J, C are valid chains; J is listed after B, so the chain through J is
  // returned.
  EXPECT_EQ(two["A"]->getInheritChainToChild(two["C"]), (Chain{two["A"], two["J"], two["C"]}));
}

TEST(InheritanceQueryTest, MemberLookupTakesTheFirstStructOfTheWalk) {
  Hierarchy h(
      "class C : B, I { void g() {} }  class B : A, K {}  class A { void f() {} void g() {} }"
      "interface K { void h(); }  interface I { void h(); void g(); void i(); }");
  EXPECT_EQ(h["C"]->lookupProperty("g"), h.at("C.g"));
  EXPECT_EQ(h["C"]->lookupProperty("f"), h.at("A.f"));
  EXPECT_EQ(h["C"]->lookupProperty("h"), h.at("K.h"));  // the base class's interface before C's own
  EXPECT_EQ(h["C"]->lookupProperty("i"), h.at("I.i"));
  EXPECT_EQ(h["C"]->lookupPropertyLocally("f"), nullptr);
  EXPECT_EQ(h["C"]->lookupProperty("none"), nullptr);
  // Keeps the comparisons above meaningful: if the path helper found nothing, a failed lookup
  // would equal it as null.
  ASSERT_NE(h.at("K.h"), nullptr);
  EXPECT_NE(h.at("K.h"), h.at("I.h"));
}

TEST(InheritanceQueryTest, PathLookupResolvesTheWholePathInOneStruct) {
  // C declares its own E without x; B's E has it.
  Hierarchy h("class C : B { enum E {} }  class B { enum E { x } }");
  // The first component stands for the owner and is dropped. E.x fails in C because its E lacks x,
  // so the whole rest is tried again in B, which gives B.E.x. The search does not stay with the
  // first E it meets.
  EXPECT_EQ(h["C"]->lookupMemberedProperty("C.E.x"), h.at("B.E.x"));
  EXPECT_EQ(h["C"]->lookupMemberedProperty("C.E"), h.at("C.E"));
  EXPECT_EQ(h["C"]->lookupMemberedProperty("C.E.y"), nullptr);
  // Once the owner is dropped no component is left, so the result is null, not C itself.
  EXPECT_EQ(h["C"]->lookupMemberedProperty("C"), nullptr);
  // A struct without bases answers from its own scope alone.
  ASSERT_TRUE(h["B"]->bases.empty());
  EXPECT_EQ(h["B"]->lookupMemberedProperty("B.E.x"), h.at("B.E.x"));
  EXPECT_EQ(h["B"]->lookupMemberedProperty("B.E"), h.at("B.E"));
  EXPECT_EQ(h["B"]->lookupMemberedProperty("B.E.y"), nullptr);
  EXPECT_EQ(h["B"]->lookupMemberedProperty("B"), nullptr);
  ASSERT_NE(h.at("B.E.x"), nullptr);
  ASSERT_NE(h.at("B.E"), nullptr);
}

}  // namespace
}  // namespace zorv::symbol_table
