#pragma once

// Dump tests of the lowering passes: a snippet follows shared declarations that
// end with `void endOfDecls() {}`, and only what follows them is compared.

#include <string>

namespace zorv::testing {

struct DumpCase {
  const char* name;
  const char* text;
  const char* expected;  // the lines of the statements after the declarations
};

// The dump from the first line that follows `endOfDecls`, with the placeholder
// names renumbered from t1 there; the whole dump when the marker is missing.
std::string tailAfterDecls(const std::string& dump);

}  // namespace zorv::testing
