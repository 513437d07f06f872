#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "common/LargeStack.h"
#include "common/Name.h"

namespace zorv::common {
namespace {

// Equal texts give one entry of a table, different texts different ones; the empty
// text is the default name and takes no entry.
TEST(NameTest, ATableHoldsOneEntryPerDistinctText) {
  NameTable table;
  const std::vector<std::string> texts = {"a", "b", "ab", "ba", "abcdefgh", "abcdefghi", "abcdefgi", "x.y", "\xff"};
  std::vector<Name> first;
  for (const std::string& text : texts) first.push_back(table.intern(text));
  for (size_t i = 0; i < texts.size(); ++i) {
    const Name again = table.intern(std::string(texts[i]));
    EXPECT_EQ(again.id(), first[i].id()) << texts[i];
    EXPECT_EQ(again.str(), texts[i]);
    EXPECT_EQ(again.hash(), hashName(texts[i]));
    for (size_t j = 0; j < i; ++j) EXPECT_NE(first[j], again) << texts[j] << " " << texts[i];
  }
  EXPECT_EQ(table.size(), texts.size());

  const Name empty = table.intern("");
  EXPECT_EQ(empty.id(), Name().id());
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(table.size(), texts.size());
}

// A caller that has the hash gets the entry that interning the text alone gives.
// Texts under one hash (a collision, forced here by passing the same number) stay
// apart: for every length up to five words, a text differing from another in any
// one byte gets an entry of its own, and each text finds its own entry again.
TEST(NameTest, InterningWithAHashTellsCollidingTextsApart) {
  NameTable table;
  for (const char* text : {"a", "abcdefgh", "long.dotted.name"}) {
    EXPECT_EQ(table.intern(text, hashName(text)).id(), table.intern(text).id()) << text;
  }
  constexpr std::uint64_t SAME = 12345;
  for (size_t size = 1; size <= 40; ++size) {
    const std::string base(size, 'a');
    const Name first = table.intern(base, SAME);
    for (size_t at = 0; at < size; ++at) {
      std::string other = base;
      other[at] = 'b';
      const Name differing = table.intern(other, SAME);
      EXPECT_NE(differing.id(), first.id()) << size << " " << at;
      EXPECT_EQ(differing.str(), other);
      EXPECT_EQ(table.intern(base, SAME).id(), first.id()) << size << " " << at;
      EXPECT_EQ(table.intern(other, SAME).id(), differing.id()) << size << " " << at;
    }
  }
  EXPECT_TRUE(table.intern("", SAME).empty());
}

// A thread that interns into several tables in turn gets each table's own entry
// every time: the thread's cache of recent names never hands one table's entry to
// another, whichever order the texts and tables come in.
TEST(NameTest, AlternatingTablesKeepTheirOwnEntries) {
  NameTable one;
  NameTable other;
  const char* texts[] = {"f", "field", "longer.dotted.name"};
  std::vector<Name> ofOne;
  std::vector<Name> ofOther;
  for (const char* text : texts) {
    ofOne.push_back(one.intern(text));
    ofOther.push_back(other.intern(text));
  }
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < std::size(texts); ++i) {
      EXPECT_NE(ofOne[i].id(), ofOther[i].id()) << texts[i];
      EXPECT_EQ(other.intern(texts[i]).id(), ofOther[i].id()) << texts[i];
      EXPECT_EQ(one.intern(texts[i]).id(), ofOne[i].id()) << texts[i];
      EXPECT_EQ(one.intern(texts[i], hashName(texts[i])).id(), ofOne[i].id()) << texts[i];
      {
        const NameTable::Use use(other);
        EXPECT_EQ(Name(texts[i]).id(), ofOther[i].id()) << texts[i];
      }
      EXPECT_EQ(Name(texts[i], one).id(), ofOne[i].id()) << texts[i];
    }
  }
  EXPECT_EQ(one.size(), std::size(texts));
  EXPECT_EQ(other.size(), std::size(texts));
}

// Names of different tables compare, hash and order by their texts.
TEST(NameTest, NamesOfDifferentTablesCompareByText) {
  NameTable one;
  NameTable other;
  struct Row {
    const char* a;
    const char* b;
    bool equal;
  };
  const Row rows[] = {{"f", "f", true},
                      {"f", "g", false},
                      {"long.dotted.name", "long.dotted.name", true},
                      {"long.dotted.name", "long.dotted.namf", false},
                      {"", "", true},
                      {"", "f", false}};
  for (const Row& row : rows) {
    const Name a = one.intern(row.a);
    const Name b = other.intern(row.b);
    EXPECT_EQ(a == b, row.equal) << row.a << " " << row.b;
    EXPECT_EQ(b == a, row.equal) << row.a << " " << row.b;
    EXPECT_EQ(a < b, std::string(row.a) < row.b) << row.a << " " << row.b;
    if (row.equal) {
      EXPECT_EQ(std::hash<Name>{}(a), std::hash<Name>{}(b));
    }
  }
  std::unordered_set<Name> set = {one.intern("x"), one.intern("y")};
  EXPECT_EQ(set.count(other.intern("x")), 1u);
  EXPECT_EQ(set.count(other.intern("z")), 0u);
}

TEST(NameTest, ReadsAsItsText) {
  NameTable table;
  const Name name = table.intern("value");
  const std::string& text = name;
  const std::string_view view = name;
  std::ostringstream out;
  out << name << '|' << name.size();
  EXPECT_EQ(text, "value");
  EXPECT_EQ(view, "value");
  EXPECT_EQ(out.str(), "value|5");
  EXPECT_TRUE(name == "value");
  EXPECT_TRUE(name != std::string("valuf"));
}

// A name made without a table goes to the table installed on the thread, and back to
// the former one when the installing guard ends.
TEST(NameTest, NamesGoToTheTableInstalledOnTheThread) {
  NameTable outer;
  NameTable inner;
  {
    const NameTable::Use useOuter(outer);
    const Name a("only-outer");
    {
      const NameTable::Use useInner(inner);
      const Name b("only-inner");
      EXPECT_EQ(b.id(), inner.intern("only-inner").id());
    }
    const Name c("again-outer");
    EXPECT_EQ(a.id(), outer.intern("only-outer").id());
    EXPECT_EQ(c.id(), outer.intern("again-outer").id());
  }
  EXPECT_EQ(outer.size(), 2u);
  EXPECT_EQ(inner.size(), 1u);
  EXPECT_EQ(&NameTable::current(), &NameTable::process());
}

// Threads interning the same texts at once get one entry per text.
TEST(NameTest, ThreadsInterningTogetherShareTheEntries) {
  NameTable table;
  constexpr size_t THREADS = 4;
  constexpr size_t TEXTS = 2000;
  std::vector<std::vector<const Name::Entry*>> seen(THREADS);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < THREADS; ++t) {
    threads.emplace_back([&table, &seen, t] {
      for (size_t i = 0; i < TEXTS; ++i) {
        // Each thread walks the texts in another order.
        const size_t k = t % 2 == 0 ? i : TEXTS - 1 - i;
        seen[t].push_back(table.intern("name" + std::to_string(k)).id());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(table.size(), TEXTS);
  for (size_t t = 1; t < THREADS; ++t) {
    for (size_t i = 0; i < TEXTS; ++i) {
      const size_t k = t % 2 == 0 ? i : TEXTS - 1 - i;
      ASSERT_EQ(seen[t][i], seen[0][k]) << t << " " << k;
    }
  }
}

// Work handed to the large-stack threads interns in the table of the thread that
// handed it over, as a compilation's parse threads must.
TEST(NameTest, LargeStackThreadsUseTheStartingThreadsTable) {
  NameTable table;
  const NameTable::Use use(table);
  runOnLargeStack([] { Name("on-large-stack"); });
  runTasksOnLargeStacks(8, 4, [](size_t task) { Name("task" + std::to_string(task)); });
  EXPECT_EQ(table.size(), 9u);
}

}  // namespace
}  // namespace zorv::common
