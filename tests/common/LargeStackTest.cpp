#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>
#include <string>

#include "common/LargeStack.h"

namespace zorv::common {
namespace {

size_t stackSizeOfThisThread() {
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

TEST(LargeStackTest, WorkRunsOnALargeStackAndNestedWorkStaysThere) {
  ASSERT_LT(stackSizeOfThisThread(), LARGE_STACK_BYTES);
  size_t outer = 0;
  size_t inner = 0;
  pthread_t outerThread{};
  pthread_t innerThread{};
  runOnLargeStack([&] {
    outer = stackSizeOfThisThread();
    outerThread = pthread_self();
    runOnLargeStack([&] {
      inner = stackSizeOfThisThread();
      innerThread = pthread_self();
    });
  });
  EXPECT_GE(outer, LARGE_STACK_BYTES);
  EXPECT_EQ(inner, outer);
  EXPECT_TRUE(pthread_equal(outerThread, innerThread));
  EXPECT_FALSE(pthread_equal(outerThread, pthread_self()));
}

TEST(LargeStackTest, AnExceptionOfTheWorkReachesTheCaller) {
  try {
    runOnLargeStack([] { throw std::out_of_range("deep"); });
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(std::string(e.what()), "deep");
  }
  // The next run starts a thread again.
  size_t size = 0;
  runOnLargeStack([&] { size = stackSizeOfThisThread(); });
  EXPECT_GE(size, LARGE_STACK_BYTES);
}

}  // namespace
}  // namespace zorv::common
