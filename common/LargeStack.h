#pragma once

#include <cstddef>
#include <functional>

namespace zorv::common {

// The stack of the threads that runOnLargeStack starts. The parser bounds the depth of
// the trees it builds (its nesting and chain limits), and the later phases walk a tree
// with one or more calls per level: at the chain limit the deepest walk takes about
// 100 MiB in the release build and 190 MiB in the sanitized debug build. Only the
// pages that a walk reaches are ever touched.
inline constexpr size_t LARGE_STACK_BYTES = size_t{1} << 30;

// Runs work on a thread with a stack of LARGE_STACK_BYTES and waits for it; an exception
// that work throws is thrown again here. Work that is already on such a stack, and work
// for which no thread can be started, runs on the calling thread.
void runOnLargeStack(const std::function<void()>& work);

}  // namespace zorv::common
