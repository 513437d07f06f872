#include "common/ErrorMessages.h"

namespace zorv::compiler {

namespace {

MessageTable buildErrorMessages() {
  MessageTable table;
#define ZORV_ERROR_MESSAGE(code, text) table.emplace(code, text);
#define ZORV_WARNING_MESSAGE(code, text)
#include "common/ErrorMessages.inc"
#undef ZORV_ERROR_MESSAGE
#undef ZORV_WARNING_MESSAGE
  return table;
}

MessageTable buildWarningMessages() {
  MessageTable table;
#define ZORV_ERROR_MESSAGE(code, text)
#define ZORV_WARNING_MESSAGE(code, text) table.emplace(code, text);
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

}  // namespace zorv::compiler
