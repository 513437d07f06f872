#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zorv::compiler {

// The diagnostics by name; the underlying value is the code shown to the user.
enum class ErrorCode : uint32_t {
#define ZORV_ERROR_MESSAGE(code, name, text) name = code,
#define ZORV_WARNING_MESSAGE(code, name, text)
#include "common/ErrorMessages.inc"
#undef ZORV_ERROR_MESSAGE
#undef ZORV_WARNING_MESSAGE
};

enum class WarningCode : uint32_t {
#define ZORV_ERROR_MESSAGE(code, name, text)
#define ZORV_WARNING_MESSAGE(code, name, text) name = code,
#include "common/ErrorMessages.inc"
#undef ZORV_ERROR_MESSAGE
#undef ZORV_WARNING_MESSAGE
};

constexpr uint32_t codeOf(ErrorCode code) { return static_cast<uint32_t>(code); }
constexpr uint32_t codeOf(WarningCode code) { return static_cast<uint32_t>(code); }

// Code -> message template. Templates hold "@key" placeholders that ErrorLog
// fills from the parameters of a diagnostic.
using MessageTable = std::unordered_map<uint32_t, std::string>;

// The templates of errors (194 codes, 0 to 7003) and of warnings (0, 13-17).
// Both are built before main() runs and never change. A code that a table
// does not hold makes MessageTable::at throw std::out_of_range.
const MessageTable& errorMessages();
const MessageTable& warningMessages();

// The keys of the "@key" placeholders of a template (a key is a run of letters,
// digits and '_'), sorted and without repeats.
std::vector<std::string_view> placeholderKeys(std::string_view text);

}  // namespace zorv::compiler
