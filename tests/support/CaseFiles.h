#pragma once

// Case files: small programs whose expected diagnostics are comments on the
// lines they concern, checked through the built zorvc. Each case is compiled as
// t.zorv in a fresh directory; its standard output must match byte for byte, the
// standard error stay empty and the exit code follow from the diagnostics.
//
// An expected diagnostic is written as
//   int h = g + 1;  // expect: 6000 @8 {g}
//   // expect: 5053 @33 +11:8
//   x = 1;  // expect: W0013 @0 #2
// A code (a warning with "W") at a column of the line it concerns, further
// locations as "+line:column", the values of the code's placeholders in the order
// they first appear in its message (a message with one placeholder takes the whole
// text between the braces; several are separated by ", "), and optionally "#N".
// The text from "// expect: " to the end of the line is one expectation. A line
// that holds code (or any other text) before it concerns itself; a line that holds
// only the expectation concerns the nearest line above that is not such a line, so
// several diagnostics of one line are written as lines of their own below it.
//
// Warnings print first, then errors. Among each, the diagnostics print in the order
// of their places (line, then column; those of one place as written), except that
// one whose expectation ends in "#N" prints as the Nth of its kind. A diagnostic
// missing, extra, at another place or printed in another order fails the case; the
// summary and the exit code follow from the counts, and a run without errors leaves
// the output file.

#include <filesystem>

namespace zorv::testing {

// Checks every .zorv file of the folder, in name order, as a case (the folder must
// hold at least one); a malformed expectation fails its case.
void checkCaseFolder(const std::filesystem::path& folder);

// Checks one case file; a malformed expectation fails it.
void checkCaseFile(const std::filesystem::path& file);

}  // namespace zorv::testing
