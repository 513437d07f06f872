/*
 * Wraps the writing and reading of syntax-tree archives in optional timing. Each public entry
 * point starts a measurer, hands the work to the virtual saveInto or loadFrom, and reports only
 * once that returns, so an exception from the hook reaches the caller without a report. The
 * factory ties this interface to its cereal implementation.
 */
#include "parser/serial/IAstSerializer.h"

#include "common/Timing.h"
#include "parser/ast/Nodes.h"
#include "parser/serial/CerealAstSerializer.h"

namespace zorv::parser {

namespace {

common::DurationMeasurer measurerFor(IAstSerializer::Opts options) {
  common::DurationMeasurer measurer(common::DurationMeasurer::TimeUnit::MILLISECONDS);
  // The measurer is created either way and merely silenced without MEASURE_TIME, which spares the
  // callers a branch.
  measurer.silent = !options.test(IAstSerializer::Opt::MEASURE_TIME);
  return measurer;
}

}  // namespace

IAstSerializer::~IAstSerializer() = default;

std::unique_ptr<IAstSerializer> IAstSerializer::create(Opts options) {
  return std::make_unique<serial::CerealAstSerializer>(options);
}

void IAstSerializer::serialize(const Programs& programs, std::ostream& out) {
  common::DurationMeasurer measurer = measurerFor(options);
  saveInto(programs, out);
  measurer.reportFromPrevious("Serialization");
}

IAstSerializer::Programs IAstSerializer::deserialize(std::istream& in) {
  common::DurationMeasurer measurer = measurerFor(options);
  Programs programs = loadFrom(in);
  measurer.reportFromPrevious("Deserialization");
  return programs;
}

IAstSerializer::Programs IAstSerializer::deserialize(const unsigned char* bytes, size_t size) {
  common::DurationMeasurer measurer = measurerFor(options);
  Programs programs = loadFrom(bytes, size);
  measurer.reportFromPrevious("Deserialization");
  return programs;
}

}  // namespace zorv::parser
