#pragma once

// Case files: small programs whose expected diagnostics are comment lines of
// their own, checked through the built zorvc. Each case is compiled as t.zorv in
// a fresh directory; its standard output must match byte for byte, the standard
// error stay empty and the exit code follow from the diagnostics.
//
// An expected diagnostic is written as
//   // expect: 5040 @2:7 {v}
//   // expect: 5053 @11:33 +11:8
//   // expect: W0013 @3:9
// A code (a warning with "W") at a line and column of t.zorv, further locations
// with "+", then the values of the code's placeholders in the order they first
// appear in its message (a message with one placeholder takes the whole text
// between the braces; several are separated by ", "). Warnings print first,
// then errors, each in the order written; the summary and the exit code follow
// from the counts, and a run without errors leaves the output file.

#include <filesystem>

namespace zorv::testing {

// Checks every .zorv file of the folder, in name order, as a case (the folder must
// hold at least one); a malformed expectation fails its case.
void checkCaseFolder(const std::filesystem::path& folder);

}  // namespace zorv::testing
