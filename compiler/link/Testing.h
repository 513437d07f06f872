#pragma once

namespace zorv::compiler {

// Process-wide flag of a test configuration; false in the zorvc program.
// The file classifier reads it to stay silent about a missing main file.
extern bool TESTING;

}  // namespace zorv::compiler
