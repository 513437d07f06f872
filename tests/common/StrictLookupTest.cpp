/*
 * Checks that strictAt gives a reference into the map, writable when the map is mutable, and that
 * a missing key raises InternalError.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "common/InternalError.h"
#include "common/StrictLookup.h"

namespace zorv::common {
namespace {

TEST(StrictLookupTest, FindsTheStoredValueAndLetsItBeChanged) {
  std::unordered_map<std::string, int> map{{"a", 1}, {"b", 2}};
  EXPECT_EQ(strictAt(map, std::string("b")), 2);
  strictAt(map, std::string("a")) = 7;
  EXPECT_EQ(map.at("a"), 7);
  const auto& constMap = map;
  EXPECT_EQ(strictAt(constMap, std::string("a")), 7);
}

TEST(StrictLookupTest, MissingKeyThrowsOutOfRangeWithTheFixedText) {
  const std::unordered_map<int, int> map{{1, 1}};
  try {
    (void)strictAt(map, 2);
    // Reached only if strictAt returns normally; without it a lookup that throws nothing would
    // pass unnoticed.
    ADD_FAILURE() << "expected an internal error";
  } catch (const common::InternalError& e) {
    EXPECT_STREQ(e.what(), "unordered_map::at: key not found");
  }
}

}  // namespace
}  // namespace zorv::common
