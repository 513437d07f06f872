#pragma once

#include <cstdint>

namespace zorv::common {

// What a visiting callback asks the walk to do next.
enum class OnVisitRes : uint32_t {
  CONTINUE = 0,  // go on and descend below the visited item
  SKIP = 1,      // go on without descending below it
  STOP = 2,      // end the walk
};

}  // namespace zorv::common
