#pragma once

// ThreadSanitizer keeps a call stack of its own for each thread, of a fixed size far
// below the depth the compiler's walks reach on the 50,000-link chains of the deep-walk
// tests (they run on a 1 GiB stack); past it, the tool itself crashes. Those tests do
// not run under it: the other builds run them.
#if defined(__SANITIZE_THREAD__)
#define ZORV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZORV_THREAD_SANITIZER 1
#endif
#endif

#ifdef ZORV_THREAD_SANITIZER
#define ZORV_SKIP_DEEP_WALK_UNDER_TSAN() \
  GTEST_SKIP() << "deeper than ThreadSanitizer's own call stack; run in the other builds"
#else
#define ZORV_SKIP_DEEP_WALK_UNDER_TSAN() static_cast<void>(0)
#endif

// AddressSanitizer: the pool of nodes and records is off there, so that the leak check
// sees every block; each comes from the allocator.
#if defined(__SANITIZE_ADDRESS__)
#define ZORV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORV_ADDRESS_SANITIZER 1
#endif
#endif

// The bounds on time that guard against work growing out of bounds are set for the
// optimised build. The sanitizer builds run several times slower, more so beside other
// test runs; a blow-up those bounds catch is orders of magnitude beyond either.
namespace zorv::testing {
#if defined(ZORV_THREAD_SANITIZER) || defined(ZORV_ADDRESS_SANITIZER)
inline constexpr double SANITIZER_SLOWDOWN = 6.0;
#else
inline constexpr double SANITIZER_SLOWDOWN = 1.0;
#endif
// Seconds an optimised build may take, scaled to the build being tested.
constexpr double timeBudget(double seconds) { return seconds * SANITIZER_SLOWDOWN; }
}  // namespace zorv::testing
