#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace zorv::compiler {

// Code -> message template. Templates hold "@key" placeholders that ErrorLog
// fills from the parameters of a diagnostic.
using MessageTable = std::unordered_map<uint32_t, std::string>;

// The templates of errors (194 codes, 0 to 7003) and of warnings (0, 13-17).
// Both are built before main() runs and never change. A code that a table
// does not hold makes MessageTable::at throw std::out_of_range.
const MessageTable& errorMessages();
const MessageTable& warningMessages();

}  // namespace zorv::compiler
