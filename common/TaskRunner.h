#pragma once

#include <cstddef>
#include <functional>

namespace zorv::common {

// Runs task(0) … task(count - 1), each once and in any order, on one thread or
// several, and returns when all have run. The driver's runner makes the thread of a
// task work for the compilation (its arena, names and source tables).
using TaskRunner = std::function<void(size_t count, const std::function<void(size_t task)>& task)>;

}  // namespace zorv::common
