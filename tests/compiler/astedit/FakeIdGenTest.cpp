#include <gtest/gtest.h>

#include <map>
#include <string>

#include "compiler/astedit/FakeIdGen.h"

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

}  // namespace
}  // namespace zorv::compiler
