#pragma once

// Errors with the start and end of every location, for the checks whose
// locations differ only in where they end (a keyword, from a keyword to the end
// of the declaration, the declaration alone).

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "compiler/diagnostics/ErrorLog.h"

namespace zorv::testing {

// "E0138 <message> @ 2:2-2:8, lib 3:0-3:9": the file is named unless it is "t.zorv".
// Only errors of the given codes, all of them for an empty set; in log order.
std::vector<std::string> locatedErrors(const compiler::ErrorLog& log, const std::set<uint32_t>& codes);

}  // namespace zorv::testing
