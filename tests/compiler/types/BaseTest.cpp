/*
 * Checks the two-way mapping between keyword texts and the kinds of type::Base, how unknown input
 * fails, and which keywords count as primitive or as integers. The tests are tables of literal
 * texts and share no state.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/InternalError.h"
#include "support/TypeFixtures.h"

namespace zorv::compiler::testing {
namespace {

using BaseKind = type::Base::Kind;

TEST(BaseTest, KeywordTextsAndKindsMapBothWays) {
  // The kind numbers are written out rather than taken from the enumerators, so reordering or
  // inserting a kind fails here.
  const std::pair<const char*, uint32_t> cases[] = {
      {"external", 1},
      {"void", 2},
      {"null", 3},
      {"string", 4},
      {"bool", 5},
      {"byte", 6},
      {"signed byte", 7},
      {"short", 8},
      {"unsigned short", 9},
      {"int", 10},
      {"unsigned int", 11},
      {"long", 12},
      {"unsigned long", 13},
      {"float", 14},
      {"double", 15},
      {"char", 16},
      {"auto", 17},
      {"?", 18},
      {"*", 19},
      {"enum", 20},
      {"function", 21},
  };
  for (const auto& [text, kind] : cases) {
    EXPECT_EQ(static_cast<uint32_t>(type::Base(text).getKind()), kind) << text;
    EXPECT_EQ(type::Base(static_cast<BaseKind>(kind)).toString(), text);
    EXPECT_TRUE(type::Base::isKeyword(text)) << text;
  }
  // NONE prints a text, but that text is not a keyword: the next test expects "<NONE>" to be
  // refused.
  EXPECT_EQ(type::Base(BaseKind::NONE).toString(), "<NONE>");
}

TEST(BaseTest, UnknownTextsAndKindsFailAsAMapLookup) {
  // Near misses of real keywords: a trailing or doubled space, another case, a bare prefix such as
  // "unsigned", and a longer word such as "enumx". The match must be exact.
  for (const char* text :
       {"int ", "Int", "", "<NONE>", "unsigned", "Object", "e", "enumx", "??", "fun", "unsigned  int", "s"}) {
    EXPECT_FALSE(type::Base::isKeyword(text)) << text;
    try {
      type::Base{std::string(text)};
      ADD_FAILURE() << "no exception for '" << text << "'";
    } catch (const common::InternalError& e) {
      // The message is compared in full, so its wording is fixed along with the exception type.
      EXPECT_STREQ(e.what(), "unordered_map::at: key not found") << text;
    }
  }
  // 22 is one past the last kind in the table above.
  EXPECT_THROW(type::Base(static_cast<BaseKind>(22)).toString(), common::InternalError);
}

// char counts as an integer here, while float and double are primitive only.
TEST(BaseTest, Classification) {
  const struct {
    const char* text;
    bool primitive, anySizeInteger;
  } cases[] = {
      {"void", true, false},      {"null", true, false},         {"string", true, false}, {"char", true, true},
      {"byte", true, true},       {"unsigned long", true, true}, {"double", true, false}, {"float", true, false},
      {"external", false, false}, {"auto", false, false},        {"?", false, false},     {"function", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(type::Base(c.text).isPrimitive(), c.primitive) << c.text;
    EXPECT_EQ(type::Base(c.text).isAnySizeInteger(), c.anySizeInteger) << c.text;
  }
  EXPECT_FALSE(type::Base(BaseKind::NONE).isPrimitive());
}

}  // namespace
}  // namespace zorv::compiler::testing
