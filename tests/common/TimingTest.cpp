/*
 * Checks the text DurationMeasurer writes to std::cerr and how its previous mark moves.
 * CerrCapture swaps the stream's buffer for its own while it lives, so each test creates one
 * before the call and reads the text afterwards. One test passes fixed time points; the other
 * sleeps on the real clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "common/Timing.h"

namespace zorv::common {
namespace {

using Unit = DurationMeasurer::TimeUnit;
using std::chrono::nanoseconds;

// Captures what is written to the standard error while alive.
class CerrCapture {
 public:
  CerrCapture() : old(std::cerr.rdbuf(buffer.rdbuf())) {}
  ~CerrCapture() { std::cerr.rdbuf(old); }
  std::string text() const { return buffer.str(); }

 private:
  // Declared before old, whose initializer already hands this stream's buffer to std::cerr, so the
  // stream must be built first.
  std::ostringstream buffer;
  std::streambuf* old;
};

TEST(DurationMeasurerTest, PrintsLabelValueAndUnit) {
  struct Case {
    Unit unit;
    long long nanos;
    std::string expected;
  };
  const Case cases[] = {
      {Unit::MILLISECONDS, 12345678, "Deserialization took: 12.3457ms.\n"},
      {Unit::SECONDS, 2500000000, "Deserialization took: 2.5s.\n"},
      {Unit::MICROSECONDS, 1500, "Deserialization took: 1.5us.\n"},
      {static_cast<Unit>(5), 3000000000, "Deserialization took: 3s.\n"},
  };
  for (const auto& c : cases) {
    DurationMeasurer measurer(c.unit);
    const auto from = DurationMeasurer::TimePoint();
    // Made anew for each case, so the text holds one line and nothing from the case before.
    CerrCapture capture;
    measurer.printDuration("Deserialization", from, from + nanoseconds(c.nanos));
    EXPECT_EQ(capture.text(), c.expected);
  }
}

TEST(DurationMeasurerTest, SilentPrintsNothingButReportsStillMoveTheMark) {
  DurationMeasurer measurer(Unit::MILLISECONDS);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  measurer.silent = true;
  CerrCapture capture;
  measurer.reportFromStart("a");
  EXPECT_EQ(capture.text(), "");

  // Had the silent report not moved the previous mark, this would print 200 or more;
  // the bound leaves room for a loaded machine.
  measurer.silent = false;
  measurer.reportFromPrevious("b");
  const std::string text = capture.text();
  ASSERT_EQ(text.rfind("b took: ", 0), 0u) << text;
  // The prefix "b took: " is 8 characters long, and std::stod stops at the "m" of the unit.
  EXPECT_LT(std::stod(text.substr(8)), 200.0) << text;
  EXPECT_EQ(text.substr(text.size() - 4), "ms.\n");
}

}  // namespace
}  // namespace zorv::common
