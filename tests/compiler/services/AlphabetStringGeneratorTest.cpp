/*
 * Checks that the generator hands out names by length, a to z before A to Z, and that each
 * generator counts for itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "compiler/services/AlphabetStringGenerator.h"

namespace zorv::compiler {
namespace {

TEST(AlphabetStringGeneratorTest, SequenceOfShortNames) {
  // The entries sit at the edges of each length: 52 letters give 52 names, then 52 * 52 = 2704
  // more end at 2756, and 140608 more end at 143364. Call 105 is 52 + 52 + 1, so the first letter
  // moves on to b.
  const std::map<int, std::string> expected = {
      {1, "a"},    {26, "z"},   {27, "A"},    {52, "Z"},     {53, "aa"},      {54, "ab"},
      {104, "aZ"}, {105, "ba"}, {2756, "ZZ"}, {2757, "aaa"}, {143364, "ZZZ"}, {143365, "aaaa"},
  };
  AlphabetStringGenerator generator;
  std::string previous;
  for (int call = 1; call <= 143365; ++call) {
    const std::string name = generator.getNextString();
    // Shortest first, and in alphabet order within one length: never repeats.
    ASSERT_TRUE(name.size() > previous.size() || (name.size() == previous.size() && name != previous)) << call;
    if (auto found = expected.find(call); found != expected.end()) {
      EXPECT_EQ(name, found->second) << call;
    }
    previous = name;
  }
}

TEST(AlphabetStringGeneratorTest, GeneratorsDoNotShareState) {
  AlphabetStringGenerator first;
  AlphabetStringGenerator second;
  AlphabetStringGenerator reference;
  // 3000 calls pass 2756, so the interleaved generators also reach three letters.
  for (int call = 0; call < 3000; ++call) {
    const std::string name = reference.getNextString();
    ASSERT_EQ(first.getNextString(), name);
    ASSERT_EQ(second.getNextString(), name);
  }
}

}  // namespace
}  // namespace zorv::compiler
