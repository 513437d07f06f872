/*
 * Measures elapsed time on a steady clock and prints it with a label and unit. Each report reads
 * the clock once, prints through printDuration and stores that same reading as the previous mark,
 * so consecutive reports cover adjoining intervals. Silence suppresses the output, but the marks
 * still move.
 */
#include "common/Timing.h"

#include <iostream>

namespace zorv::common {

namespace {

double nanosPerUnit(DurationMeasurer::TimeUnit unit) {
  switch (unit) {
    case DurationMeasurer::TimeUnit::MILLISECONDS:
      return 1e6;
    case DurationMeasurer::TimeUnit::MICROSECONDS:
      return 1e3;
    default:
      return 1e9;
  }
}

}  // namespace

// Members are initialised in declaration order, so start is already set when previous copies it.
DurationMeasurer::DurationMeasurer(TimeUnit unit) : unit(unit), out(&std::cerr), start(Clock::now()), previous(start) {}

void DurationMeasurer::reportFromStart(const std::string& label) {
  const TimePoint now = Clock::now();
  printDuration(label, start, now);
  previous = now;
}

void DurationMeasurer::reportFromPrevious(const std::string& label) {
  const TimePoint now = Clock::now();
  printDuration(label, previous, now);
  // The mark is the reading taken before printing, so time spent printing counts towards the next
  // interval.
  previous = now;
}

void DurationMeasurer::printDuration(const std::string& label, TimePoint from, TimePoint to) const {
  if (silent) {
    return;
  }
  *out << label << " took: " << getTimeInterval(from, to) << getUnitName() << std::endl;
}

double DurationMeasurer::getTimeInterval(TimePoint from, TimePoint to) const {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
  // Converting before dividing keeps the fraction: 1500000 nanoseconds in milliseconds gives 1.5.
  return static_cast<double>(nanos) / nanosPerUnit(unit);
}

const std::string& DurationMeasurer::getUnitName() const {
  static const std::string seconds = "s.";
  static const std::string millis = "ms.";
  static const std::string micros = "us.";
  switch (unit) {
    case TimeUnit::MILLISECONDS:
      return millis;
    case TimeUnit::MICROSECONDS:
      return micros;
    default:
      return seconds;
  }
}

}  // namespace zorv::common
