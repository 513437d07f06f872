/*
 * Expands one shared list of diagnostics twice, with the macros swapped, to build separate tables
 * of error and warning templates keyed by code. The accessors build their table on first call and
 * return that same one afterwards. A separate scanner finds the placeholder names inside a
 * template.
 */
#include "common/ErrorMessages.h"

#include <algorithm>

namespace zorv::compiler {

namespace {

MessageTable buildErrorMessages() {
  MessageTable table;
// emplace keeps the first text if a code occurs twice.
#define ZORV_ERROR_MESSAGE(code, name, text) table.emplace(code, text);
#define ZORV_WARNING_MESSAGE(code, name, text)
#include "common/ErrorMessages.inc"
#undef ZORV_ERROR_MESSAGE
#undef ZORV_WARNING_MESSAGE
  return table;
}

MessageTable buildWarningMessages() {
  MessageTable table;
#define ZORV_ERROR_MESSAGE(code, name, text)
#define ZORV_WARNING_MESSAGE(code, name, text) table.emplace(code, text);
#include "common/ErrorMessages.inc"
#undef ZORV_ERROR_MESSAGE
#undef ZORV_WARNING_MESSAGE
  return table;
}

// Touch both tables during static initialisation so they exist before main();
// the function-local statics also make them safe to use from other static
// initialisers.
[[maybe_unused]] const bool tablesBuilt = (errorMessages(), warningMessages(), true);

}  // namespace

const MessageTable& errorMessages() {
  static const MessageTable table = buildErrorMessages();
  return table;
}

const MessageTable& warningMessages() {
  static const MessageTable table = buildWarningMessages();
  return table;
}

// The returned views point into the caller's text, which must outlive them.
std::vector<std::string_view> placeholderKeys(std::string_view text) {
  std::vector<std::string_view> keys;
  const auto isKeyChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  // Resuming at the key's end lets adjacent placeholders both count: "@a@b" gives "a" and "b",
  // while a lone "@" gives nothing.
  for (size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at)) {
    size_t end = ++at;
    while (end < text.size() && isKeyChar(text[end])) ++end;
    if (end > at) keys.push_back(text.substr(at, end - at));
    at = end;
  }
  // unique removes only neighbouring repeats, so sorting comes first.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

}  // namespace zorv::compiler
