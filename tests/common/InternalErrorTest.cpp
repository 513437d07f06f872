#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "common/InternalError.h"

namespace zorv::common {
namespace {

std::string messageOf(int code) {
  try {
    internalerror(code);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no exception";
}

TEST(InternalErrorTest, RaisesRuntimeErrorWithCodeAndText) {
  EXPECT_EQ(messageOf(1),
            "Internal Error 1: Tried to convert identifier to string but received invalid "
            "identifier expression.");
  EXPECT_EQ(messageOf(5), "Internal Error 5: Failed to parse unidentified unary operator.");
  EXPECT_EQ(messageOf(8), "Internal Error 8: Cannot perform topological sort on graph with cycles.");
}

TEST(InternalErrorTest, UnknownCodeRaisesOutOfRange) {
  EXPECT_THROW(internalerror(9), std::out_of_range);
  EXPECT_THROW(internalerror(0), std::out_of_range);
}

}  // namespace
}  // namespace zorv::common
