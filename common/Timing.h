#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace zorv::common {

// A stopwatch that prints how long a labelled step took to the standard error.
class DurationMeasurer {
 public:
  enum class TimeUnit : uint32_t { SECONDS = 0, MILLISECONDS = 1, MICROSECONDS = 2 };
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;

  explicit DurationMeasurer(TimeUnit unit);

  // Prints the time since construction, then moves the previous mark to now.
  void reportFromStart(const std::string& label);
  // Prints the time since the previous mark, then moves the previous mark to now.
  void reportFromPrevious(const std::string& label);
  // Prints "<label> took: <value><unit>" unless silent.
  void printDuration(const std::string& label, TimePoint from, TimePoint to) const;
  // The interval's length in this measurer's unit.
  double getTimeInterval(TimePoint from, TimePoint to) const;
  // "s.", "ms." or "us."; an unknown unit counts as seconds.
  const std::string& getUnitName() const;

 private:
  TimeUnit unit;
  std::ostream* out;
  TimePoint start;
  TimePoint previous;

 public:
  bool silent = false;
};

}  // namespace zorv::common
