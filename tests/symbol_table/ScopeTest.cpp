#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "support/SymbolTableFixtures.h"
#include "symbol_table/SymbolMap.h"

namespace zorv::symbol_table {
namespace {

using testing::FakeNode;
using Kind = Symbol::Kind;
using Opt = Scope::LookupOpt;

TEST(ScopeTest, ComposesFqnAndNamedFlag) {
  struct Case {
    const char* parentFqn;  // null: no parent
    const char* name;
    const char* fqn;
    bool named;
  };
  const Case cases[] = {
      {"M", "", "M", false},    {"M", "C", "M.C", true}, {nullptr, "C", "C", true},
      {nullptr, "", "", false}, {"", "C", "C", true},    {"A.B", "C", "A.B.C", true},
  };
  for (const auto& c : cases) {
    std::shared_ptr<Scope> parent;
    if (c.parentFqn) parent = std::make_shared<Scope>(nullptr, std::string(c.parentFqn), true);
    auto viaTable = SymbolTable::newScope(parent, c.name);
    EXPECT_EQ(viaTable->fqn, c.fqn) << c.name;
    EXPECT_EQ(viaTable->named, c.named) << c.name;
    EXPECT_EQ(viaTable->parent.lock(), parent);
    if (parent) {
      auto viaChild = parent->createChildScope(c.name);
      EXPECT_EQ(viaChild->fqn, c.fqn);
      EXPECT_EQ(viaChild->named, c.named);
      // The builder's way: the fqn written into the new scope, the parent's children its only owner.
      Scope* viaBuilder = SymbolTable::newChildScope(*parent, c.name);
      EXPECT_EQ(viaBuilder->fqn, c.fqn) << c.name;
      EXPECT_EQ(viaBuilder->named, c.named) << c.name;
      EXPECT_EQ(viaBuilder->parent.lock(), parent);
      EXPECT_EQ(parent->children,
                (std::vector<std::shared_ptr<Scope>>{viaTable, viaChild, viaBuilder->shared_from_this()}));
    }
  }
}

// Unnamed scopes share the text of the nearest named scope above them: a scope named
// below them still composes from it, a symbol entered in them still takes the bare
// name, and the text stays readable after every named scope above is released.
TEST(ScopeTest, UnnamedScopesKeepTheSharedFqnOfTheirNamedAncestor) {
  FakeNode node;
  std::shared_ptr<Scope> kept;
  std::shared_ptr<Symbol> inner;
  {
    SymbolTable table;
    auto module = SymbolTable::newScope(table.fileScope, "M");
    Scope* cls = SymbolTable::newChildScope(*module, "LongClassNameOver15");
    Scope* function = SymbolTable::newChildScope(*cls, "");
    auto block = function->createChildScope("");
    auto local = SymbolTable::newScope(block, "Local");
    Scope* topBlock = SymbolTable::newChildScope(*table.fileScope, "");
    EXPECT_EQ(function->fqn, "M.LongClassNameOver15");
    EXPECT_EQ(block->fqn, "M.LongClassNameOver15");
    EXPECT_EQ(local->fqn, "M.LongClassNameOver15.Local");
    EXPECT_EQ(SymbolTable::newChildScope(*local, "")->fqn, "M.LongClassNameOver15.Local");
    EXPECT_EQ(topBlock->fqn, "");
    EXPECT_EQ(SymbolTable::newChildScope(*topBlock, "C")->fqn, "C");
    EXPECT_EQ(block->insertSymbol("y", Kind::TYPED, &node)->fqn, "y");
    inner = local->insertSymbol("z", Kind::TYPED, &node);
    kept = block;
  }
  // The table, the module and the class are gone; the block kept alone reads its text.
  EXPECT_EQ(kept->parent.get(), nullptr);
  EXPECT_EQ(kept->fqn, "M.LongClassNameOver15");
  EXPECT_EQ(kept->createChildScope("")->fqn, "M.LongClassNameOver15");
  EXPECT_EQ(kept->createChildScope("D")->fqn, "M.LongClassNameOver15.D");
  EXPECT_EQ(inner->fqn, "M.LongClassNameOver15.Local.z");
}

TEST(ScopeTest, SymbolTableHasFileScopeBelowImportScope) {
  SymbolTable table;
  EXPECT_TRUE(table.fileScope->isFileScope);
  EXPECT_FALSE(table.fileScope->isImportScope);
  EXPECT_TRUE(table.importScope->isImportScope);
  EXPECT_EQ(table.fileScope->parent.lock(), table.importScope);
  EXPECT_TRUE(table.importScope->children.empty());
  EXPECT_EQ(table.fileScope->fqn, "");
  EXPECT_FALSE(table.fileScope->named);

  table.addUsedIdentifier("b");
  table.addUsedIdentifier("a");
  table.addUsedIdentifier("b");
  EXPECT_EQ(std::vector<std::string>(table.usedIdentifiers.begin(), table.usedIdentifiers.end()),
            (std::vector<std::string>{"b", "a"}));
  // Past the growths of the index: still each name once, in first-use order.
  std::vector<std::string> expected{"b", "a"};
  for (int i = 0; i < 100; ++i) expected.push_back("name" + std::to_string(i));
  for (int round = 0; round < 2; ++round) {
    for (const std::string& name : expected) table.addUsedIdentifier(name);
  }
  EXPECT_EQ(std::vector<std::string>(table.usedIdentifiers.begin(), table.usedIdentifiers.end()), expected);
}

TEST(ScopeTest, FirstInsertionWinsButEveryInsertedSymbolGetsItsFqn) {
  SymbolTable table;
  auto cls = SymbolTable::newScope(table.fileScope, "C");
  auto block = SymbolTable::newScope(cls, "");
  FakeNode n1, n2;

  auto first = cls->insertSymbol("x", Kind::TYPED, &n1);
  auto second = cls->insertSymbol("x", Kind::TYPED, &n2);
  EXPECT_NE(first, second);
  EXPECT_EQ(cls->lookupLocally("x"), first);
  EXPECT_EQ(first->fqn, "C.x");
  EXPECT_EQ(second->fqn, "C.x");

  auto inBlock = block->insertSymbol("y", Kind::TYPED, &n1);
  EXPECT_EQ(inBlock->fqn, "y");  // unnamed scopes give the bare name
  auto inFile = table.fileScope->insertSymbol("z", Kind::TYPED, &n1);
  EXPECT_EQ(inFile->fqn, "z");

  table.importScope->insertSymbol("moved", first);  // an fqn once set stays
  EXPECT_EQ(first->fqn, "C.x");
}

// A symbol's fqn is the named scope's fqn, a dot and the name, whatever the lengths:
// texts that fit in a string's own room, that just fit, and that need the heap.
TEST(ScopeTest, SymbolFqnJoinsScopeFqnAndNameAtEveryLength) {
  const std::string lengths[] = {
      "a", std::string(7, 'b'), std::string(14, 'c'), std::string(15, 'd'), std::string(16, 'e'), std::string(40, 'f')};
  for (const std::string& scopeName : lengths) {
    for (const std::string& name : lengths) {
      SymbolTable table;
      auto outer = SymbolTable::newScope(table.fileScope, "M");
      auto named = SymbolTable::newScope(outer, scopeName);
      FakeNode node;
      auto symbol = named->insertSymbol(name, Kind::TYPED, &node);
      EXPECT_EQ(symbol->fqn, "M." + scopeName + "." + name) << scopeName.size() << " " << name.size();
      auto again = SymbolTable::newScope(named, "")->insertSymbol(name, Kind::TYPED, &node);
      EXPECT_EQ(again->fqn, name);
      named->reinsertSymbol(name, again);  // an fqn once set stays
      EXPECT_EQ(again->fqn, name);
    }
  }
}

TEST(ScopeTest, ReinsertReplacesInPlaceAndAddSymbolsFromKeepsPresentNames) {
  auto scope = std::make_shared<Scope>(nullptr, "M", true);
  auto a = scope->insertSymbol("a", Kind::TYPED, nullptr);
  auto b = scope->insertSymbol("b", Kind::TYPED, nullptr);
  auto a2 = scope->reinsertSymbol("a", Kind::TYPED, nullptr);
  EXPECT_EQ(scope->lookupLocally("a"), a2);
  EXPECT_EQ(a2->fqn, "M.a");
  EXPECT_EQ(scope->symbols->begin()->second, a2);  // keeps its place in member order

  auto merged = Scope::createLonelyScope();
  auto own = merged->insertSymbol("b", Kind::TYPED, nullptr);
  merged->addSymbolsFrom(*scope);
  EXPECT_EQ(merged->lookupLocally("b"), own);
  EXPECT_EQ(merged->lookupLocally("a"), a2);
  EXPECT_EQ(a2->fqn, "M.a");

  scope->removeSymbol("a");
  EXPECT_EQ(scope->lookupLocally("a"), nullptr);
  EXPECT_EQ(scope->lookupLocally("b"), b);
}

// The linker keeps lookups while a scope's change count stays: every change of
// the contents must move it, and nothing else may.
TEST(ScopeTest, ChangeCountMovesWithEveryChangeOfTheContents) {
  struct Case {
    const char* what;
    void (*apply)(Scope& scope, const std::shared_ptr<Symbol>& other);
    bool changes;
  };
  const Case cases[] = {
      {"insert a new name", [](Scope& s, const std::shared_ptr<Symbol>& o) { s.insertSymbol("b", o); }, true},
      {"insert a taken name", [](Scope& s, const std::shared_ptr<Symbol>& o) { s.insertSymbol("a", o); }, false},
      {"reinsert a taken name", [](Scope& s, const std::shared_ptr<Symbol>& o) { s.reinsertSymbol("a", o); }, true},
      {"reinsert a new name", [](Scope& s, const std::shared_ptr<Symbol>& o) { s.reinsertSymbol("b", o); }, true},
      {"remove a name", [](Scope& s, const std::shared_ptr<Symbol>&) { s.removeSymbol("a"); }, true},
      {"remove a missing name", [](Scope& s, const std::shared_ptr<Symbol>&) { s.removeSymbol("b"); }, false},
      {"clear", [](Scope& s, const std::shared_ptr<Symbol>&) { s.symbols->clear(); }, true},
      {"copy in", [](Scope& s, const std::shared_ptr<Symbol>&) { *s.symbols = SymbolMap(*s.symbols); }, true},
      {"move in", [](Scope& s, const std::shared_ptr<Symbol>&) { *s.symbols = SymbolMap(); }, true},
      {"look up", [](Scope& s, const std::shared_ptr<Symbol>&) { s.lookupSymbol("a", {}); }, false},
  };
  for (const auto& c : cases) {
    auto scope = Scope::createLonelyScope();
    scope->insertSymbol("a", Kind::TYPED, nullptr);
    auto other = std::make_shared<Symbol>(Kind::TYPED, nullptr);
    const uint64_t before = scope->symbols->changeCount();
    c.apply(*scope, other);
    EXPECT_EQ(scope->symbols->changeCount() != before, c.changes) << c.what;
  }
}

// Small tables are searched along the list and larger ones through an index: every
// operation must agree on both sides of the size at which the index is made, and
// copies and moves must find their own entries.
TEST(ScopeTest, SymbolMapFindsAndOrdersAtEverySize) {
  const size_t sizes[] = {1, SymbolMap::INDEX_FROM - 1, SymbolMap::INDEX_FROM, 3 * SymbolMap::INDEX_FROM};
  for (const size_t size : sizes) {
    SCOPED_TRACE(size);
    SymbolMap map;
    common::NameTable elsewhere;
    std::vector<std::string> names;
    std::vector<std::shared_ptr<Symbol>> symbols;
    for (size_t i = 0; i < size; ++i) {
      // Long names live outside the string objects; the index must not outlive them.
      names.push_back("name_long_enough_for_the_heap_" + std::to_string(size - i));
      symbols.push_back(std::make_shared<Symbol>(Kind::TYPED, nullptr));
      EXPECT_TRUE(map.insert(names.back(), symbols.back()));
      EXPECT_FALSE(map.insert(names.back(), symbols.front()));
    }
    auto expectEntries = [&](const SymbolMap& m, const std::vector<size_t>& order) {
      std::vector<std::string> seen;
      for (const auto& entry : m) seen.push_back(entry.first);
      std::vector<std::string> expected;
      for (size_t i : order) expected.push_back(names[i]);
      EXPECT_EQ(seen, expected);
      for (size_t i : order) {
        EXPECT_EQ(m.find(names[i]), symbols[i]) << names[i];
        // Interned in the table of the entries, or in another one.
        EXPECT_EQ(m.find(common::Name(names[i])), symbols[i]) << names[i];
        EXPECT_EQ(m.find(elsewhere.intern(names[i])), symbols[i]) << names[i];
      }
      EXPECT_EQ(m.find("name"), nullptr);
      EXPECT_EQ(m.find(elsewhere.intern("name")), nullptr);
      EXPECT_FALSE(m.contains(names[0] + "_"));
    };
    std::vector<size_t> order(size);
    for (size_t i = 0; i < size; ++i) order[i] = i;
    expectEntries(map, order);

    // Replacing keeps the place; removing and entering again moves the name last.
    symbols[0] = std::make_shared<Symbol>(Kind::TYPED, nullptr);
    map.assign(names[0], symbols[0]);
    const size_t middle = size / 2;
    map.erase(names[middle]);
    EXPECT_FALSE(map.contains(names[middle]));
    EXPECT_EQ(map.size(), size - 1);
    map.assign(names[middle], symbols[middle]);
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(middle));
    order.push_back(middle);
    expectEntries(map, order);

    // Room made ahead moves the entries past the hole and across the size of the
    // index without changing them; less room than held changes nothing.
    map.reserve(size + SymbolMap::INDEX_FROM);
    map.reserve(1);
    expectEntries(map, order);
    SymbolMap reserved;
    reserved.reserve(size);
    for (size_t i : order) EXPECT_TRUE(reserved.insert(names[i], symbols[i]));
    EXPECT_FALSE(reserved.insert(names[order.front()], symbols[order.back()]));
    expectEntries(reserved, order);

    SymbolMap copied(map);
    SymbolMap assigned;
    assigned = copied;
    SymbolMap moved(std::move(map));
    map.clear();
    EXPECT_EQ(map.find(names[0]), nullptr);
    copied.erase(names[0]);  // the copies are apart
    expectEntries(assigned, order);
    expectEntries(moved, order);
    EXPECT_FALSE(copied.contains(names[0]));
    if (size > 1) {
      EXPECT_EQ(copied.find(names[order.back()]), symbols[order.back()]);
    }
  }
}

// The index of a large table is probed in runs: removing names from any place of
// a run must leave every other name findable, and entering them again must work.
TEST(ScopeTest, SymbolMapFindsEveryNameAfterRemovalsFromItsIndex) {
  const std::vector<size_t> strides = {2, 3, 7};
  for (const size_t stride : strides) {
    SCOPED_TRACE(stride);
    SymbolMap map;
    common::NameTable elsewhere;
    std::vector<std::string> names;
    std::vector<std::shared_ptr<Symbol>> symbols;
    // Names of every length from 0 to 19 and names sharing their first eight bytes.
    for (size_t i = 0; i < 300; ++i) {
      names.push_back(i < 20 ? std::string(i, 'n') : "prefix__" + std::to_string(i));
      symbols.push_back(std::make_shared<Symbol>(Kind::TYPED, nullptr));
      ASSERT_TRUE(map.insert(names.back(), symbols.back()));
    }
    for (size_t i = 0; i < names.size(); i += stride) map.erase(names[i]);
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(map.find(names[i]), i % stride == 0 ? nullptr : symbols[i]) << names[i];
    }
    for (size_t i = 0; i < names.size(); i += stride) EXPECT_TRUE(map.insert(names[i], symbols[i]));
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(map.find(names[i]), symbols[i]) << names[i];
    EXPECT_EQ(map.size(), names.size());
  }
}

// The table against a plain list of (name, symbol) kept in declaration order: each
// script runs its steps and after each one the table must walk and find exactly the
// list's entries. The scripts cross the edges of the storage: the size at which the
// index is made, erasing then entering again, erasing the last entries, erasing most
// entries and then filling the room again, copies of a table with holes and an index.
TEST(ScopeTest, SymbolMapAgreesWithAnOrderedListThroughEveryScript) {
  struct Step {
    char op;  // 'i' insert, 'a' assign, 'e' erase, 'c' copy in, 'm' move out and back, 'x' clear
    int from;
    int to;  // the names from..to-1
  };
  struct Script {
    const char* what;
    std::vector<Step> steps;
  };
  const int index = static_cast<int>(SymbolMap::INDEX_FROM);
  const std::vector<Script> scripts = {
      {"grow past the index, one at a time", {{'i', 0, 3 * index}}},
      {"erase then enter again below the index", {{'i', 0, index - 1}, {'e', 2, 3}, {'i', 2, 3}, {'a', 0, 1}}},
      {"erase then enter again above the index", {{'i', 0, index + 2}, {'e', 3, 5}, {'i', 3, 5}, {'e', 0, 1}}},
      {"erase the last ones, then enter more", {{'i', 0, index + 3}, {'e', 4, index + 3}, {'i', 20, 40}}},
      {"erase most, then fill the room again", {{'i', 0, 27}, {'e', 0, 25}, {'i', 30, 60}, {'e', 30, 31}}},
      {"erase every name, then enter", {{'i', 0, 12}, {'e', 0, 12}, {'i', 5, 7}}},
      {"copy with holes and an index", {{'i', 0, 2 * index}, {'e', 1, 4}, {'c', 0, 0}, {'i', 40, 41}}},
      {"copy below the index after erasing above it", {{'i', 0, index + 1}, {'e', 0, 5}, {'c', 0, 0}}},
      {"move out and back", {{'i', 0, index}, {'e', 2, 3}, {'m', 0, 0}, {'i', 2, 3}}},
      {"clear, then enter", {{'i', 0, index + 4}, {'x', 0, 0}, {'i', 3, 6}}},
      {"assign new and taken names", {{'a', 0, index}, {'a', 2, index + 3}, {'e', 4, 6}, {'a', 0, 6}}},
  };
  std::vector<std::string> names;
  std::vector<std::shared_ptr<Symbol>> symbols;
  for (int i = 0; i < 64; ++i) {
    names.push_back(i % 3 == 0 ? "n" + std::to_string(i) : "a_name_longer_than_sixteen_" + std::to_string(i));
    symbols.push_back(std::make_shared<Symbol>(Kind::TYPED, nullptr));
  }
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.what);
    SymbolMap map;
    std::vector<std::pair<int, std::shared_ptr<Symbol>>> model;
    auto at = [&model](int name) {
      return std::find_if(model.begin(), model.end(), [name](const auto& entry) { return entry.first == name; });
    };
    for (const Step& step : script.steps) {
      for (int name = step.from; name < step.to; ++name) {
        // An assigned symbol differs from the inserted one, so that a replacement shows.
        const auto& symbol = step.op == 'a' ? symbols[63 - name] : symbols[name];
        if (step.op == 'i') {
          EXPECT_EQ(map.insert(names[name], symbol), at(name) == model.end()) << names[name];
          if (at(name) == model.end()) model.emplace_back(name, symbol);
        } else if (step.op == 'a') {
          map.assign(names[name], symbol);
          if (at(name) == model.end()) {
            model.emplace_back(name, symbol);
          } else {
            at(name)->second = symbol;
          }
        } else if (step.op == 'e') {
          map.erase(names[name]);
          if (at(name) != model.end()) model.erase(at(name));
        }
      }
      if (step.op == 'c') map = SymbolMap(map);
      if (step.op == 'm') {
        SymbolMap held(std::move(map));
        EXPECT_TRUE(map.empty());
        map = std::move(held);
      }
      if (step.op == 'x') {
        map.clear();
        model.clear();
      }
      std::vector<std::pair<std::string, std::shared_ptr<Symbol>>> walked(map.begin(), map.end());
      std::vector<std::pair<std::string, std::shared_ptr<Symbol>>> expected;
      for (const auto& [name, symbol] : model) expected.emplace_back(names[name], symbol);
      ASSERT_EQ(walked, expected) << "after step " << step.op << step.from;
      EXPECT_EQ(map.size(), model.size());
      for (int name = 0; name < 64; ++name) {
        EXPECT_EQ(map.find(names[name]), at(name) == model.end() ? nullptr : at(name)->second) << names[name];
      }
    }
  }
}

// A walk over the table sees the names entered during the walk, even when the table
// moves its entries to make room; a null symbol is never stored.
TEST(ScopeTest, SymbolMapWalkSurvivesGrowthAndRefusesNullSymbols) {
  SymbolMap map;
  std::vector<std::shared_ptr<Symbol>> symbols;
  for (int i = 0; i < 40; ++i) symbols.push_back(std::make_shared<Symbol>(Kind::TYPED, nullptr));
  map.insert("s0", symbols[0]);
  std::vector<std::shared_ptr<Symbol>> walked;
  for (auto it = map.begin(); it != map.end(); ++it) {
    walked.push_back(it->second);
    if (walked.size() < symbols.size()) map.insert("s" + std::to_string(walked.size()), symbols[walked.size()]);
  }
  EXPECT_EQ(walked, symbols);

  const uint64_t before = map.changeCount();
  EXPECT_FALSE(map.insert("null", nullptr));
  EXPECT_FALSE(map.contains("null"));
  EXPECT_EQ(map.changeCount(), before);
  map.assign("s3", nullptr);  // the same as erasing
  EXPECT_FALSE(map.contains("s3"));
  EXPECT_EQ(map.size(), symbols.size() - 1);
  EXPECT_NE(map.changeCount(), before);
}

// The children keep the order they were added in through every growth, and at()
// refuses a position past the end.
TEST(ScopeTest, ChildrenKeepTheirOrderThroughGrowth) {
  const size_t counts[] = {0, 1, 2, 3, 5, 17};
  for (const size_t count : counts) {
    auto parent = Scope::createLonelyScope();
    std::vector<std::shared_ptr<Scope>> expected;
    for (size_t i = 0; i < count; ++i) expected.push_back(parent->createChildScope("c" + std::to_string(i)));
    EXPECT_EQ(parent->children, expected) << count;
    EXPECT_EQ(parent->children.size(), count);
    EXPECT_EQ(parent->children.empty(), count == 0);
    EXPECT_EQ(std::vector<std::shared_ptr<Scope>>(parent->children.begin(), parent->children.end()), expected);
    if (count > 0) {
      EXPECT_EQ(parent->children.at(count - 1), expected.back());
      EXPECT_EQ(parent->children.front(), expected.front());
      EXPECT_EQ(parent->children.back(), expected.back());
    }
    EXPECT_THROW(parent->children.at(count), std::out_of_range);
    // The children are owned: they live while the parent does.
    std::weak_ptr<Scope> last = count > 0 ? expected.back() : nullptr;
    expected.clear();
    EXPECT_EQ(last.expired(), count == 0);
  }
}

// file scope: module M { module N { var x; } class C : B {} class B { f } var v; }
struct LookupFixture : ::testing::Test {
  SymbolTable table;
  FakeNode plainNode{0, false}, externalNode{0, true};
  std::shared_ptr<Scope> mScope = SymbolTable::newScope(table.fileScope, "M");
  std::shared_ptr<Module> m = std::make_shared<Module>(nullptr, mScope);
  std::shared_ptr<Scope> nScope = SymbolTable::newScope(mScope, "N");
  std::shared_ptr<Module> n = std::make_shared<Module>(nullptr, nScope);
  std::shared_ptr<Symbol> x;
  std::shared_ptr<Symbol> e;

  void SetUp() override {
    table.fileScope->insertSymbol("M", m);
    mScope->insertSymbol("N", n);
    x = nScope->insertSymbol("x", Kind::TYPED, &plainNode);
    e = mScope->insertSymbol("e", Kind::TYPED, &externalNode);
  }
};

TEST_F(LookupFixture, ResolvesDottedNamesThroughModules) {
  auto block = SymbolTable::newScope(table.fileScope, "");
  auto v = table.fileScope->insertSymbol("v", Kind::TYPED, &plainNode);
  const std::pair<const char*, std::shared_ptr<Symbol>> cases[] = {
      {"M", m},
      {"M.N.x", x},
      {"M.N", n},
      {"M.N.y", nullptr},
      {"M.e.length", e},  // members of an external value stay open
      {"M.N.x.length", nullptr},
      {"unknown", nullptr},
      {"v", v},
      {"v.length", nullptr},
  };
  // A name interned elsewhere is found as its text is.
  common::NameTable elsewhere;
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(block->lookupSymbol(std::string(path), {}), expected) << path;
    EXPECT_EQ(block->lookupSymbol(common::Name(path), {}), expected) << path;
    EXPECT_EQ(block->lookupSymbol(elsewhere.intern(path), {}), expected) << path;
  }
}

TEST_F(LookupFixture, TraceDownMemberSkipsTheOwnerComponent) {
  EXPECT_EQ(mScope->traceDownMember("M", {}), nullptr);
  EXPECT_EQ(mScope->traceDownMember("M.e.length", {}), e);
  EXPECT_EQ(mScope->traceDownMember("anything.N.x", {}), x);
  EXPECT_EQ(mScope->traceDownMember("M..N.x", {}), x);   // empty components are dropped
  EXPECT_EQ(mScope->traceDownMember(".M.N.x.", {}), x);  // also at both ends
  EXPECT_EQ(mScope->traceDownMember("M.N.", {}), n);
  EXPECT_EQ(mScope->traceDownMember("M..", {}), nullptr);
  EXPECT_EQ(mScope->traceDownMember("", {}), nullptr);
  EXPECT_EQ(mScope->traceDownMember("M.x", {}), nullptr);
  EXPECT_EQ(mScope->traceDownMember("M.N.x.length", {}), nullptr);  // x has no members
}

TEST_F(LookupFixture, AcrossFilesAnswersModuleScopesThroughTheMergedScope) {
  auto fromOtherFile = std::make_shared<Symbol>(Kind::TYPED, &plainNode, "M.N.z");
  n->mergedScope = Scope::createLonelyScope();
  n->mergedScope->addSymbolsFrom(*nScope);
  n->mergedScope->insertSymbol("z", fromOtherFile);

  auto inside = SymbolTable::newScope(nScope, "");
  EXPECT_EQ(inside->lookupSymbol("z", {}), nullptr);
  EXPECT_EQ(inside->lookupSymbol("z", {Opt::ACROSS_FILES}), fromOtherFile);
  EXPECT_EQ(inside->lookupSymbol("x", {Opt::ACROSS_FILES}), x);
  EXPECT_EQ(table.fileScope->lookupSymbol("M.N.z", {}), nullptr);
  EXPECT_EQ(table.fileScope->lookupSymbol("M.N.z", {Opt::ACROSS_FILES}), fromOtherFile);
  EXPECT_EQ(mScope->traceDownMember("M.N.z", {}), nullptr);
  EXPECT_EQ(mScope->traceDownMember("M.N.z", {Opt::ACROSS_FILES}), fromOtherFile);
}

TEST_F(LookupFixture, SkipImportScopeHidesImportedModules) {
  auto imported = std::make_shared<Module>(nullptr, Scope::createLonelyScope());
  table.importScope->insertSymbol("Lib", imported);
  EXPECT_EQ(table.fileScope->lookupSymbol("Lib", {}), imported);
  EXPECT_EQ(table.fileScope->lookupSymbol("Lib", {Opt::SKIP_IMPORT_SCOPE}), nullptr);
  EXPECT_EQ(table.fileScope->lookupSymbol("M", {Opt::SKIP_IMPORT_SCOPE}), m);
}

TEST(ScopeLookupTest, InnerDeclarationsHideOuterOnesAndClassMembersIncludeBases) {
  // var f; class A { f } class B : A { void g() { { ... } } }
  SymbolTable table;
  FakeNode node;
  auto fileF = table.fileScope->insertSymbol("f", Kind::TYPED, &node);
  auto aScope = SymbolTable::newScope(table.fileScope, "A");
  auto a = std::make_shared<Class>(nullptr, aScope);
  auto memberF = aScope->insertSymbol("f", Kind::TYPED, &node);
  auto bScope = SymbolTable::newScope(table.fileScope, "B");
  auto b = std::make_shared<Class>(nullptr, bScope);
  b->addBaseSymbol(a.get());
  auto body = SymbolTable::newScope(SymbolTable::newScope(bScope, ""), "");

  EXPECT_EQ(body->lookupSymbol("f", {}), memberF);
  b->bases.clear();
  EXPECT_EQ(body->lookupSymbol("f", {}), fileF);

  auto local = body->insertSymbol("f", Kind::TYPED, &node);
  EXPECT_EQ(body->lookupSymbol("f", {}), local);
}

TEST(ScopeWalkTest, VisitAllNestedScopesStopsAtNamedOrFileScope) {
  SymbolTable table;
  auto cls = SymbolTable::newScope(table.fileScope, "C");
  auto block = SymbolTable::newScope(cls, "");
  auto plain = SymbolTable::newScope(table.fileScope, "");

  auto walk = [](const std::shared_ptr<Scope>& from, bool stop) {
    std::vector<Scope*> seen;
    const bool result = from->visitAllNestedScopes(
        [&](Scope* s) {
          seen.push_back(s);
          return false;
        },
        stop);
    EXPECT_FALSE(result);
    return seen;
  };
  using Seen = std::vector<Scope*>;
  EXPECT_EQ(walk(block, true), (Seen{block.get(), cls.get()}));
  EXPECT_EQ(walk(block, false), (Seen{block.get(), cls.get(), table.fileScope.get(), table.importScope.get()}));
  EXPECT_EQ(walk(plain, true), (Seen{plain.get(), table.fileScope.get()}));

  EXPECT_TRUE(block->visitAllNestedScopes([&](Scope* s) { return s == cls.get(); }, false));
  EXPECT_THROW(block->visitAllNestedScopes(nullptr, false), std::bad_function_call);
}

TEST(ScopeWalkTest, FileScopeParentsAndOwnership) {
  SymbolTable table;
  auto block = SymbolTable::newScope(table.fileScope, "");
  EXPECT_EQ(block->getFileScope(), table.fileScope);
  EXPECT_EQ(table.importScope->getFileScope(), nullptr);

  table.fileScope->insertSymbol("old", Kind::TYPED, nullptr);
  EXPECT_NE(block->lookupSymbol("old", {}), nullptr);
  auto other = Scope::createLonelyScope();
  other->insertSymbol("new", Kind::TYPED, nullptr);
  block->changeParentTo(other);
  EXPECT_EQ(block->parent.lock(), other);
  EXPECT_EQ(other->children.back(), block);
  EXPECT_EQ(table.fileScope->children.back(), block);  // the former parent still lists it
  EXPECT_EQ(block->getFileScope(), nullptr);
  // Lookups walk the new parent only.
  EXPECT_EQ(block->lookupSymbol("old", {}), nullptr);
  EXPECT_NE(block->lookupSymbol("new", {}), nullptr);
  std::vector<Scope*> walked;
  block->visitAllNestedScopes([&](Scope* s) { return walked.push_back(s), false; }, false);
  EXPECT_EQ(walked, (std::vector<Scope*>{block.get(), other.get()}));

  Scope unowned(nullptr, "", false);
  EXPECT_THROW(unowned.lookupSymbol("x", {}), std::bad_weak_ptr);
  EXPECT_THROW(unowned.createChildScope("c"), std::bad_weak_ptr);
  EXPECT_THROW(unowned.getFileScope(), std::bad_weak_ptr);
  // A failed test is not remembered: once owned, the scope walks.
  auto* adopted = new Scope(nullptr, "", false);
  adopted->insertSymbol("x", Kind::TYPED, nullptr);
  EXPECT_THROW(adopted->lookupSymbol("x", {}), std::bad_weak_ptr);
  const std::shared_ptr<Scope> owner(adopted);
  EXPECT_NE(adopted->lookupSymbol("x", {}), nullptr);
  EXPECT_FALSE(adopted->visitAllNestedScopes([](Scope*) { return false; }, false));

  // A released parent ends a walk as if there were none.
  std::shared_ptr<Scope> orphan;
  {
    auto parent = Scope::createLonelyScope();
    parent->insertSymbol("x", Kind::TYPED, nullptr);
    orphan = parent->createChildScope("");
  }
  EXPECT_EQ(orphan->lookupSymbol("x", {}), nullptr);
}

}  // namespace
}  // namespace zorv::symbol_table
