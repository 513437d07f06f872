/*
 * Checks an optional value both as a pointer, where null itself means absent, and as a holder of
 * objects, whose presence, copies and lifetime are followed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/Maybe.h"

namespace zorv {
namespace {

struct Program {};

TEST(MaybeTest, PointerMaybeIsThePointerAndNullIsEmpty) {
  // Null already marks absence, so no separate flag may enlarge the pointer.
  static_assert(sizeof(Maybe<Program*>) == sizeof(Program*));
  Program program;
  EXPECT_FALSE(Maybe<Program*>(nullptr).has_value());
  EXPECT_FALSE(Maybe<Program*>().has_value());
  Maybe<Program*> present(&program);
  ASSERT_TRUE(present);
  EXPECT_EQ(present.value(), &program);
  present = nullptr;
  EXPECT_FALSE(present);
}

TEST(MaybeTest, CopyMoveAndAssignCarryPresenceAndValue) {
  Maybe<std::string> empty;
  Maybe<std::string> full(std::string("text"));
  EXPECT_FALSE(empty);
  ASSERT_TRUE(full);

  Maybe<std::string> copy(full);
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy, "text");

  Maybe<std::string> moved(std::move(copy));
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, "text");

  moved = empty;
  EXPECT_FALSE(moved);
  moved = full;
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->size(), 4u);
  EXPECT_TRUE(moved == full);
  EXPECT_FALSE(moved == empty);

  Maybe<long long> number;
  EXPECT_EQ(number.valueOr(7), 7);
  number = 42LL;
  EXPECT_EQ(number.valueOr(7), 42);
}

TEST(MaybeTest, HeldValueLivesExactlyWhilePresent) {
  auto tracker = std::make_shared<int>(0);
  {
    Maybe<std::shared_ptr<int>> maybe(tracker);
    // The count is the tracker plus each copy held: 2 with maybe, 3 with other, 2 once other is
    // emptied, 1 after the reset.
    EXPECT_EQ(tracker.use_count(), 2);
    Maybe<std::shared_ptr<int>> other(maybe);
    EXPECT_EQ(tracker.use_count(), 3);
    other = Maybe<std::shared_ptr<int>>();
    EXPECT_EQ(tracker.use_count(), 2);
    maybe.reset();
    EXPECT_FALSE(maybe);
    EXPECT_EQ(tracker.use_count(), 1);
    // Filled again so that leaving the scope has a value to destroy; the count returns to 1 only
    // if the destructor releases it.
    maybe = tracker;
  }
  EXPECT_EQ(tracker.use_count(), 1);
}

}  // namespace
}  // namespace zorv
