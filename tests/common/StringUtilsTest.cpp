/*
 * Pins down the string helpers and the small container helpers beside them, mostly through tables
 * of inputs and expected results that favour empty, overlong and repeated input. The text cases
 * work on bytes: only ASCII spaces and letters count, and bytes from 0x80 up pass through
 * unchanged. The last test covers vectors that own objects through base pointers.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/Hash.h"
#include "common/StringUtils.h"

namespace zorv::common {
namespace {

using Strings = std::vector<std::string>;

TEST(StringUtilsTest, Join) {
  EXPECT_EQ(join(Strings{}, ","), "");
  EXPECT_EQ(join(Strings{"a"}, ","), "a");
  // An empty element keeps its separators, whereas split drops empty pieces, so the two are not
  // exact inverses.
  EXPECT_EQ(join(Strings{"a", "", "b"}, ","), "a,,b");
  const std::set<std::string> paths{"/b", "/a"};
  EXPECT_EQ(join(paths.begin(), paths.end(), ", "), "/a, /b");
  const std::vector<int> numbers{1, 2, 3};
  EXPECT_EQ(join(numbers.begin(), numbers.end(), "-", [](int n) { return std::to_string(n * 2); }), "2-4-6");
}

TEST(StringUtilsTest, SplitDropsEmptyPieces) {
  struct Case {
    std::string text;
    Strings parts;
  };
  const Case cases[] = {
      {"", {}},
      {".", {}},
      {"a..b.", {"a", "b"}},
      {"abc", {"abc"}},
      {".a.b", {"a", "b"}},
      {"System.Console.log", {"System", "Console", "log"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split(c.text, '.'), c.parts) << c.text;
  }
}

TEST(StringUtilsTest, SplitBySpaceUsesTheSixAsciiSpaces) {
  EXPECT_EQ(splitBySpace(" a\t\nb "), (Strings{"a", "b"}));
  EXPECT_EQ(splitBySpace(" \t\n\v\f\r"), Strings{});
  EXPECT_EQ(splitBySpace("a\vb\fc\rd"), (Strings{"a", "b", "c", "d"}));
  // The literal is cut in two because a hex escape takes every hex digit that follows, and the b
  // would be read as part of it.
  EXPECT_EQ(splitBySpace("a\xA0"
                         "b"),
            Strings{"a\xA0"
                    "b"});
  EXPECT_EQ(splitBySpace("\xC2\x85x"), Strings{"\xC2\x85x"});
}

TEST(StringUtilsTest, MultiplyAndCommonPrefix) {
  EXPECT_EQ(multiply("[]", 3), "[][][]");
  EXPECT_EQ(multiply("[]", 0), "");
  EXPECT_EQ(multiply("", 5), "");

  struct Case {
    std::string a, b, prefix;
  };
  // The prefix is compared by character, not by dotted part, so the first pair keeps its trailing
  // dot.
  const Case cases[] = {
      {"a.b.c", "a.b.d", "a.b."},
      {"ab", "abc", "ab"},
      {"abc", "ab", "ab"},
      {"", "abc", ""},
      {"abc", "", ""},
      {"A", "a", ""},
      {"same", "same", "same"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(getCommonPrefix(c.a, c.b), c.prefix) << c.a << " / " << c.b;
  }
}

TEST(StringUtilsTest, Trim) {
  EXPECT_EQ(trim("  x y \r\n"), "x y");
  EXPECT_EQ(ltrim("   "), "");
  EXPECT_EQ(rtrim("x\t"), "x");
  EXPECT_EQ(ltrim(" \tx "), "x ");
  EXPECT_EQ(rtrim(" x \v\f"), " x");
  EXPECT_EQ(trim("\xA0x\xA0"), "\xA0x\xA0");
  EXPECT_EQ(trim(""), "");
}

TEST(StringUtilsTest, ReplaceAllNeverRescansInsertedText) {
  struct Case {
    std::string text, what, with, result;
    unsigned count;
  };
  // The scan runs left to right and resumes after the inserted text: "aaa" with "aa" to "b" uses
  // up two letters, leaves one, and gives "ba" with a count of 1.
  const Case cases[] = {
      {"abc", "", "x", "abc", 0},         {"aa", "a", "aa", "aaaa", 2}, {"aaa", "aa", "b", "ba", 1},
      {"a.b.c", ".", "::", "a::b::c", 2}, {"abc", "x", "y", "abc", 0},  {"abab", "ab", "", "", 2},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(replaceAll(&text, c.what, c.with), c.count) << c.text;
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST(StringUtilsTest, PrefixAndSuffix) {
  EXPECT_FALSE(startsWith("ab", "abc"));
  EXPECT_TRUE(startsWith("abc", "ab"));
  EXPECT_TRUE(startsWith("abc", ""));
  EXPECT_FALSE(endsWith("bc", "abc"));
  EXPECT_TRUE(endsWith("file.zorv", ".zorv"));
  EXPECT_TRUE(endsWith("x", ""));
  EXPECT_EQ(rmHead("abc", "abcd"), "abc");
  // One head at most is removed, so the second "abc" stays; rmTail treats a doubled suffix the
  // same way.
  EXPECT_EQ(rmHead("abcabc", "abc"), "abc");
  EXPECT_EQ(rmHead("abc", "b"), "abc");
  EXPECT_EQ(rmTail("a.js.js", ".js"), "a.js");
  EXPECT_EQ(rmTail("a.js", ".ts"), "a.js");
}

TEST(StringUtilsTest, AsciiLowerLeavesEveryOtherByte) {
  EXPECT_EQ(asciiStrToLower("A-Z_09"), "a-z_09");
  // These four characters sit directly outside A-Z and a-z, so a range bound off by one would show
  // here.
  EXPECT_EQ(asciiStrToLower("@[`{"), "@[`{");
  for (int b = 0; b < 256; ++b) {
    const bool upper = b >= 'A' && b <= 'Z';
    const auto uc = static_cast<unsigned char>(b);
    // Where char is signed, bytes from 128 up become negative here; both overloads must still
    // agree on them.
    const auto c = static_cast<char>(b);
    EXPECT_EQ(asciiToLower(uc), upper ? uc + 0x20 : uc) << b;
    EXPECT_EQ(asciiToLower(c), static_cast<char>(asciiToLower(uc))) << b;
  }
}

TEST(StringUtilsTest, ToHex) {
  EXPECT_EQ(toHex(255, 4), "00FF");
  EXPECT_EQ(toHex(0, 0), "0");
  // The width is a minimum that pads with zeros and never cuts: 291 is 1*256 + 2*16 + 3, so three
  // digits come out despite the 2.
  EXPECT_EQ(toHex(291, 2), "123");
  EXPECT_EQ(toHex(0xABCDEF, 0), "ABCDEF");
  EXPECT_EQ(toHex(0xFFFFFFFFFFFFFFFFull, 0), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(toHex(10, 1), "A");
}

TEST(StringUtilsTest, SetAndMapHelpers) {
  const std::unordered_set<std::string> a{"x", "y"}, b{"y", "z"}, c{"w"};
  EXPECT_EQ(mergeSets(a, b), (std::unordered_set<std::string>{"x", "y", "z"}));
  EXPECT_EQ(mergeSets(a, b, c, a), (std::unordered_set<std::string>{"w", "x", "y", "z"}));
  EXPECT_EQ(a.size(), 2u);

  const std::unordered_map<std::string, int> map{{"public", 0}, {"static", 3}};
  EXPECT_EQ(keysAsSet(map), (std::unordered_set<std::string>{"public", "static"}));

  const auto inverse = swapKeysAndValues(map);
  EXPECT_EQ(inverse, (std::unordered_map<int, std::string>{{0, "public"}, {3, "static"}}));

  enum class Op { ADD, SUB };
  const std::unordered_map<std::string, Op> ops{{"+", Op::ADD}, {"-", Op::SUB}};
  const auto byOp = swapKeysAndValuesCustomHash<EnumClassHash>(ops);
  EXPECT_EQ(byOp.size(), 2u);
  EXPECT_EQ(byOp.at(Op::SUB), "-");
  // The hash is the enumerator's underlying value, and SUB is the second one, hence 1.
  EXPECT_EQ(EnumClassHash{}(Op::SUB), 1u);

  // Equal values: the entry met later in the source's iteration order wins.
  const std::unordered_map<std::string, int> dup{{"a", 1}, {"b", 1}};
  // The order of an unordered map is unspecified but stays the same while the map is unchanged, so
  // the expected winner is found by walking it.
  std::string last;
  for (const auto& entry : dup) {
    last = entry.first;
  }
  EXPECT_EQ(swapKeysAndValues(dup).at(1), last);
}

struct Base {
  // The vector deletes One and Two through Base pointers, which is undefined without a virtual
  // destructor.
  virtual ~Base() = default;
  virtual int id() const = 0;
};
struct One : Base {
  int id() const override { return 1; }
};
struct Two : Base {
  int id() const override { return 2; }
};

TEST(StringUtilsTest, VectorOfOwningPointersKeepsArgumentOrder) {
  auto one = std::make_unique<One>();
  auto two = std::make_unique<Two>();
  // Passed in reverse, so ids 2 then 1 show that argument order decides; the sources end up null
  // because ownership moved into the vector.
  auto vec = mkVecOfUniq<Base>(std::move(two), std::move(one));
  EXPECT_EQ(one, nullptr);
  EXPECT_EQ(two, nullptr);
  ASSERT_EQ(vec.size(), 2u);
  EXPECT_EQ(vec[0]->id(), 2);
  EXPECT_EQ(vec[1]->id(), 1);

  fillVecOfUniq<Base>(vec, std::make_unique<One>());
  ASSERT_EQ(vec.size(), 3u);
  EXPECT_EQ(vec[2]->id(), 1);
}

}  // namespace
}  // namespace zorv::common
