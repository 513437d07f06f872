/*
 * Throws the compiler's internal errors; the declaration's default argument captures each caller's
 * location.
 */
#include "common/InternalError.h"

namespace zorv::common {

void internalError(const std::string& text, CodeLocation where) { throw InternalError(text, where); }

}  // namespace zorv::common
