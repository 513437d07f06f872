#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/InternalError.h"
#include "common/Name.h"
#include "compiler/astedit/FakeIdGen.h"
#include "compiler/services/AlphabetStringGenerator.h"

namespace zorv::compiler {
namespace {

TEST(FakeIdGenTest, CountsOverFiftyTwoLettersLowerCaseFirst) {
  FakeIdGen generator;
  std::map<int, std::string> expected = {{1, "<a"},    {2, "<b"},     {3, "<c"},     {26, "<z"},
                                         {27, "<A"},   {52, "<Z"},    {53, "<aa"},   {104, "<aZ"},
                                         {105, "<ba"}, {2756, "<ZZ"}, {2757, "<aaa"}};
  for (int i = 1; i <= 2757; ++i) {
    std::string name = generator.genUniqFakeName();
    auto found = expected.find(i);
    if (found != expected.end()) {
      EXPECT_EQ(name, found->second) << "name number " << i;
    }
  }
}

// The names come from blocks kept for the process: across many blocks and into
// four letters they follow the alphabet sequence, whichever generator asks first,
// and each carries the hash of its text.
// The first `count` names of the alphabet sequence, each after "<".
std::vector<std::string> alphabetNames(std::size_t count) {
  AlphabetStringGenerator reference;
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t n = 0; n < count; ++n) names.push_back("<" + reference.getNextString());
  return names;
}

TEST(FakeIdGenTest, NamesFollowTheAlphabetSequenceAcrossBlocks) {
  const std::vector<std::string> expected = alphabetNames(150000);
  FakeIdGen first;
  FakeIdGen second;
  for (std::size_t n = 0; n < expected.size(); ++n) {
    const common::Name name = first.nextName();
    ASSERT_EQ(name.view(), expected[n]) << n;
    ASSERT_EQ(name.hash(), common::hashName(expected[n])) << n;
    if (n % 3 == 0) {
      ASSERT_EQ(second.genUniqFakeName(), expected[n / 3]) << n;
    }
  }
}

// A placeholder name is no entry of the compilation's table, yet it is equal to the
// interned name of its text, hashes alike and orders by its text.
TEST(FakeIdGenTest, NamesEqualTheInternedNamesOfTheirText) {
  common::NameTable table;
  const common::NameTable::Use use(table);
  FakeIdGen generator;
  const common::Name a = generator.nextName();
  const common::Name b = generator.nextName();
  EXPECT_EQ(a, common::Name("<a"));
  EXPECT_EQ(common::Name("<b"), b);
  EXPECT_FALSE(a == common::Name("<b"));
  EXPECT_EQ(std::hash<common::Name>()(b), std::hash<common::Name>()(common::Name("<b")));
  EXPECT_TRUE(a < b);
  EXPECT_EQ(a.hash(), common::hashName("<a"));
}

// Generators on several threads fetch the shared blocks at once.
TEST(FakeIdGenTest, GeneratorsOnThreadsSeeTheSameSequence) {
  constexpr std::size_t COUNT = 20000;
  std::vector<std::vector<std::string>> seen(4);
  std::vector<std::thread> threads;
  for (auto& names : seen) {
    threads.emplace_back([&names] {
      FakeIdGen generator;
      // Far past the blocks made so far, so that the threads make new ones together.
      for (std::size_t i = 0; i < 200000; ++i) generator.nextName();
      for (std::size_t i = 0; i < COUNT; ++i) names.push_back(generator.genUniqFakeName());
    });
  }
  for (auto& thread : threads) thread.join();
  const std::vector<std::string> expected = alphabetNames(200000 + COUNT);
  for (const auto& names : seen) {
    ASSERT_EQ(names.size(), COUNT);
    for (std::size_t i = 0; i < COUNT; ++i) ASSERT_EQ(names[i], expected[200000 + i]) << i;
  }
}

// Names taken by tasks on threads into deferred lists, settled in list order, get
// the texts and hashes that the generator would have given them one list after the
// other; the copies made meanwhile show them too, and the generator goes on after
// them. The lists cross chunk and block boundaries; one is empty.
TEST(FakeIdGenTest, DeferredNamesSettleToTheSequenceInListOrder) {
  const std::vector<std::size_t> sizes = {30, 2100, 0, 1, 700};
  const std::size_t first = 1000;  // names made before, within the first block
  FakeIdGen generator;
  for (std::size_t i = 0; i < first; ++i) generator.nextName();
  std::vector<FakeIdGen::Deferred> lists(sizes.size());
  std::vector<std::vector<common::Name>> copies(sizes.size());
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    threads.emplace_back([&, k] {
      const FakeIdGen::Deferral deferral(generator, lists[k]);
      for (std::size_t i = 0; i < sizes[k]; ++i) copies[k].push_back(generator.nextName());
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(generator.made(), first);
  for (auto& list : lists) generator.settle(std::move(list));
  std::size_t total = 0;
  for (const std::size_t size : sizes) total += size;
  EXPECT_EQ(generator.made(), first + total);
  const std::vector<std::string> expected = alphabetNames(first + total + 1);
  std::size_t position = first;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    ASSERT_EQ(copies[k].size(), sizes[k]);
    for (const common::Name& name : copies[k]) {
      ASSERT_EQ(name.view(), expected[position]) << k << " " << position;
      ASSERT_EQ(name.hash(), common::hashName(expected[position])) << k << " " << position;
      ++position;
    }
  }
  EXPECT_EQ(generator.nextName().view(), expected[first + total]);
}

// Until it is settled, a deferred name differs from every other one and from every
// placeholder, and a text asked for is refused; the deferral takes only its own
// generator's names on its own thread.
TEST(FakeIdGenTest, DeferredNamesStayApartUntilSettled) {
  common::NameTable table;
  const common::NameTable::Use use(table);
  FakeIdGen generator;
  FakeIdGen other;
  FakeIdGen::Deferred list;
  std::vector<common::Name> taken;
  {
    const FakeIdGen::Deferral deferral(generator, list);
    for (int i = 0; i < 300; ++i) taken.push_back(generator.nextName());
    EXPECT_THROW(generator.genUniqFakeName(), common::InternalError);
    EXPECT_EQ(other.nextName().view(), "<a");
    std::thread([&] { EXPECT_EQ(generator.nextName().view(), "<a"); }).join();
  }
  EXPECT_EQ(list.size(), 300u);
  EXPECT_EQ(generator.made(), 1u);
  for (std::size_t i = 0; i < taken.size(); ++i) {
    EXPECT_NE(taken[i].view().find('#'), std::string_view::npos) << i;
    EXPECT_EQ(taken[i].hash(), common::hashName(taken[i].view())) << i;
    EXPECT_FALSE(taken[i] == common::Name("<a")) << i;
    if (i > 0) {
      EXPECT_FALSE(taken[i] == taken[i - 1]) << i;
    }
  }
  generator.settle(std::move(list));
  EXPECT_EQ(taken[0], common::Name("<b"));
  EXPECT_EQ(taken[299].view(), alphabetNames(301)[300]);
}

// A deferral settled at once, as a task does when its turn comes: the names taken
// before get the generator's next texts, the later ones (texts asked for and names
// that enter a scope too) come straight from the sequence. Without a turn to wait
// for, a listed name is deferred as any other.
TEST(FakeIdGenTest, DeferralSettledAtOnceGoesOnAlongTheSequence) {
  FakeIdGen generator;
  generator.nextName();
  FakeIdGen::Deferred list;
  {
    FakeIdGen::Deferral deferral(generator, list);
    const common::Name before = generator.nextName();
    const common::Name listed = generator.nextListedName();
    EXPECT_NE(listed.view().find('#'), std::string_view::npos);
    EXPECT_EQ(generator.made(), 1u);
    deferral.settleNow();
    EXPECT_EQ(before.view(), "<b");
    EXPECT_EQ(listed.view(), "<c");
    EXPECT_EQ(generator.made(), 3u);
    EXPECT_EQ(generator.nextName().view(), "<d");
    EXPECT_EQ(generator.genUniqFakeName(), "<e");
    EXPECT_EQ(generator.nextListedName().view(), "<f");
    deferral.settleNow();  // nothing more to settle
    EXPECT_EQ(generator.made(), 6u);
  }
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ(generator.nextName().view(), "<g");
}

}  // namespace
}  // namespace zorv::compiler
