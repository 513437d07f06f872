/*
 * Checks that an internal error carries its text unchanged and the source position of the code
 * that raised it, whether raised directly or by a failed strict lookup. raisedBy turns the
 * exception of a call into plain data, which the first test compares row by row; the second
 * catches the error through its standard base class.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "common/InternalError.h"
#include "common/StrictLookup.h"

namespace zorv::common {
namespace {

// The error raised by the call, with the line of this file that made it.
struct Raised {
  std::string what;
  unsigned line = 0;
  std::string file;
};

template <class Call>
Raised raisedBy(Call call) {
  try {
    call();
  } catch (const InternalError& e) {
    return {e.what(), e.where().line(), e.where().file_name()};
  }
  // Matches no expected text, so a call that returns normally fails the comparison.
  return {"no exception", 0, ""};
}

TEST(InternalErrorTest, KeepsTheTextAndNamesTheCallersLine) {
  const std::unordered_map<int, int> map{{1, 1}};
  // Each row raises the error on its own line.
  const struct {
    const char* name;
    Raised raised;
    const char* what;
    // Filled from __LINE__ in the row, so call and macro must stay on one source line.
    unsigned line;
  } cases[] = {
      {"helper", raisedBy([] { internalError("Internal Error: broken."); }), "Internal Error: broken.", __LINE__},
      {"strict lookup", raisedBy([&] { (void)strictAt(map, 2); }), "unordered_map::at: key not found", __LINE__},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.raised.what, c.what) << c.name;
    EXPECT_EQ(c.raised.line, c.line) << c.name;
    EXPECT_NE(c.raised.file.find("InternalErrorTest.cpp"), std::string::npos) << c.name << ": " << c.raised.file;
  }
}

TEST(InternalErrorTest, IsALogicErrorThatTheDriverReportsByItsText) {
  try {
    internalError("Internal Error 8: Cannot perform topological sort on graph with cycles.");
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Internal Error 8: Cannot perform topological sort on graph with cycles.");
    return;
  }
  ADD_FAILURE() << "no std::logic_error";
}

}  // namespace
}  // namespace zorv::common
