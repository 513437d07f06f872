/*
 * Holds the one definition of the flag, which starts false.
 */
#include "compiler/link/Testing.h"

namespace zorv::compiler {

bool TESTING = false;

}  // namespace zorv::compiler
