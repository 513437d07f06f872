/*
 * Checks the base 64 digits and variable-length numbers of source maps, and the ArraySet that
 * gives strings their indexes. Expected values and errors stand in tables, and errorOf turns a
 * thrown error into its message. Decoding reports its end through the next argument, which the
 * tests preset to a value that shows whether it was written.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "sourcemap/ArraySet.h"
#include "sourcemap/Base64.h"
#include "tests/sourcemap/SourceMapTestUtil.h"

namespace zorv::sourcemap {
namespace {

using test::errorOf;

TEST(Base64Test, DigitsFollowTheStandardAlphabet) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint32_t n = 0; n < 64; ++n) {
    EXPECT_EQ(Base64::encode(n), alphabet[n]) << n;
    EXPECT_EQ(Base64::decode(alphabet[n]), static_cast<int>(n)) << n;
  }
}

TEST(Base64Test, Errors) {
  EXPECT_EQ(errorOf([] { Base64::encode(64); }), "Must be between 0 and 63: 64");
  EXPECT_EQ(errorOf([] { Base64::encode(UINT32_MAX); }), "Must be between 0 and 63: 4294967295");
  EXPECT_EQ(errorOf([] { Base64::decode('='); }), "Invalid base 64 digit: 61");
  EXPECT_EQ(errorOf([] { Base64::decode('!'); }), "Invalid base 64 digit: 33");
  // The byte 0xC3 is 195 and is reported as 195 - 256 = -61, that is, as a signed char.
  EXPECT_EQ(errorOf([] { Base64::decode('\xC3'); }), "Invalid base 64 digit: -61");
  EXPECT_EQ(errorOf([] { Base64::decode('\0'); }), "Invalid base 64 digit: 0");
}

TEST(Base64VlqTest, Encode) {
  struct Case {
    std::int32_t value;
    std::string text;
  };
  // The magnitude is doubled and the sign put into the lowest bit; then five bits at a time are
  // written, lowest first, with 32 added while more follow. So 16 becomes 32: its low five bits
  // are 0, giving digit 32 or g, and the rest is 1 or B. -16 becomes 33, hence h. Doubling INT_MIN
  // leaves nothing in 32 bits but the sign, so it is written as B.
  const Case cases[] = {
      {0, "A"},
      {1, "C"},
      {-1, "D"},
      {15, "e"},
      {-15, "f"},
      {16, "gB"},
      {-16, "hB"},
      {511, "+f"},
      {512, "ggB"},
      {INT_MAX, "+/////D"},
      {INT_MIN + 1, "//////D"},
      {INT_MIN, "B"},
  };
  for (const Case& c : cases) EXPECT_EQ(Base64Vlq::encode(c.value), c.text) << c.value;
}

TEST(Base64VlqTest, Decode) {
  struct Case {
    std::string text;
    std::uint32_t index;
    std::int32_t value;
    std::uint32_t next;
  };
  // Decoding starts at index and stops after the first digit without the continuation bit, so the
  // A in "hBA" is left alone. "B" is a sign on zero and gives 0.
  const Case cases[] = {
      {"gB", 0, 16, 2},
      {"AC", 1, 1, 2},
      {"AC", 0, 0, 1},
      {"hBA", 0, -16, 2},
      {"B", 0, 0, 1},
      {"+/////D", 0, INT_MAX, 7},
      {"//////D", 0, INT_MIN + 1, 7},
      // Shifts past 31 bits wrap around: the ninth digit lands at bit 40 mod 32.
      {"ggggggggC", 0, 256, 9},
  };
  for (const Case& c : cases) {
    std::uint32_t next = 99;
    EXPECT_EQ(Base64Vlq::decode(c.text, c.index, next), c.value) << c.text;
    EXPECT_EQ(next, c.next) << c.text;
  }
}

TEST(Base64VlqTest, DecodeErrorsLeaveNextUnwritten) {
  struct Case {
    std::string text;
    std::uint32_t index;
    std::string message;
  };
  const Case cases[] = {
      {"g", 0, "Expected more digits in base 64 VLQ value."},
      {"A", 1, "Expected more digits in base 64 VLQ value."},
      {"", 0, "Expected more digits in base 64 VLQ value."},
      {"g=", 0, "Invalid base 64 digit: 61"},
      {"A,", 1, "Invalid base 64 digit: 44"},
  };
  for (const Case& c : cases) {
    std::uint32_t next = 99;
    EXPECT_EQ(errorOf([&] { Base64Vlq::decode(c.text, c.index, next); }), c.message) << c.text;
    EXPECT_EQ(next, 99u) << c.text;
  }
}

TEST(Base64VlqTest, RoundTrip) {
  const std::int32_t values[] = {0, 1, -1, 31, -31, 32, -32, 1000, -1000, 123456789, -987654321, INT_MAX, INT_MIN + 1};
  for (std::int32_t value : values) {
    // The x before and the A after make sure that decoding honours its start and stops at its own
    // last digit, one short of the end of the text.
    const std::string text = "x" + Base64Vlq::encode(value) + "A";
    std::uint32_t next = 0;
    EXPECT_EQ(Base64Vlq::decode(text, 1, next), value) << value;
    EXPECT_EQ(next, text.size() - 1) << value;
  }
  std::uint32_t next = 0;
  EXPECT_EQ(Base64Vlq::decode(Base64Vlq::encode(INT_MIN), 0, next), 0);
}

// Brackets keep empty strings visible: an empty entry prints as [].
std::string list(const std::vector<std::string>& texts) {
  std::string result;
  for (const std::string& text : texts) result += "[" + text + "]";
  return result;
}

TEST(ArraySetTest, IndexesAreFirstOccurrences) {
  // With true a repeated string is appended again, so toArray has three entries while size counts
  // two distinct strings and indexOf keeps the first place. With false the repeat is dropped,
  // which is why the empty string below gets index 2.
  ArraySet repeats;
  repeats.add("a", true);
  repeats.add("b", true);
  repeats.add("a", true);
  EXPECT_EQ(list(repeats.toArray()), "[a][b][a]");
  EXPECT_EQ(repeats.size(), 2u);
  EXPECT_EQ(repeats.indexOf("a"), 0u);
  EXPECT_EQ(repeats.indexOf("b"), 1u);
  EXPECT_EQ(repeats.at(2), "a");

  ArraySet distinct = ArraySet::fromArray({"b", "a", "b", ""}, false);
  EXPECT_EQ(list(distinct.toArray()), "[b][a][]");
  EXPECT_EQ(distinct.size(), 3u);
  EXPECT_EQ(distinct.indexOf("a"), 1u);
  EXPECT_EQ(distinct.indexOf(""), 2u);
  EXPECT_TRUE(distinct.has(""));
  EXPECT_FALSE(distinct.has("c"));

  EXPECT_EQ(list(ArraySet::fromArray({"a", "a"}, true).toArray()), "[a][a]");
}

TEST(ArraySetTest, Errors) {
  const ArraySet empty;
  EXPECT_EQ(errorOf([&] { empty.at(0); }), "No element indexed by 0");
  EXPECT_EQ(errorOf([&] { empty.indexOf("q"); }), "\"q\" is not in the set.");
  const ArraySet one = ArraySet::fromArray({"a"}, false);
  EXPECT_EQ(errorOf([&] { one.at(1); }), "No element indexed by 1");
  EXPECT_EQ(errorOf([&] { one.at(4294967295u); }), "No element indexed by 4294967295");
}

}  // namespace
}  // namespace zorv::sourcemap
