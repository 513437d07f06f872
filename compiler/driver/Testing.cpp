/*
 * Defines the process-wide flag TESTING, which starts out as false.
 */
#include "compiler/driver/Testing.h"

namespace zorv::compiler {

bool TESTING = false;

}  // namespace zorv::compiler
