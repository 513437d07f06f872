/*
 * Checks four scope guards that act when they are destroyed: Guard runs an action, VarGuard puts
 * back a variable's saved value, VarGuardCb also reports whether that changed anything, and
 * ObjGuard runs an action on an object. The tests centre on ownership: a move hands the duty over
 * so that it is carried out once, and a guard that is assigned to must first finish or pass on its
 * own duty.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Guard.h"

namespace zorv::common {
namespace {

// An operation that returns its undo step as a Guard.
Guard countingGuard(int* runs) {
  // The lambda converts to a Guard on return and does not run here; runs is kept as a pointer, so
  // the counter must outlive the guard.
  return [runs] { ++*runs; };
}

TEST(GuardTest, RunsItsActionOnceOnDestruction) {
  int runs = 0;
  {
    Guard guard([&] { ++runs; });
  }
  EXPECT_EQ(runs, 1);

  {
    Guard guard([&] { ++runs; });
    guard.runAndClear();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(guard.isSet());
    // The action is gone after the first call, so neither this call nor the destructor adds to the
    // 2.
    guard.runAndClear();
  }
  EXPECT_EQ(runs, 2);

  { Guard returned = countingGuard(&runs); }
  EXPECT_EQ(runs, 3);

  { Guard empty; }
  { Guard empty(std::function<void()>{}); }
}

TEST(GuardTest, MovedFromGuardRunsNothing) {
  std::vector<std::string> log;
  {
    Guard outer;
    {
      Guard inner([&] { log.push_back("a"); });
      outer = std::move(inner);  // exchange: inner now holds outer's empty action
    }
    EXPECT_TRUE(log.empty());
    Guard moved(std::move(outer));
    EXPECT_FALSE(outer.isSet());
  }
  EXPECT_EQ(log, std::vector<std::string>{"a"});
}

TEST(GuardTest, AssigningATemporaryRunsTheFormerActionAtOnce) {
  std::vector<std::string> log;
  {
    Guard guard([&] { log.push_back("A"); });
    // The assignment exchanges actions, so the temporary ends up with A and runs it when the
    // statement ends; B waits for the end of the scope.
    guard = Guard([&] { log.push_back("B"); });
    EXPECT_EQ(log, std::vector<std::string>{"A"});
  }
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));
}

TEST(GuardTest, RunAndClearKeepsTheActionWhenItThrows) {
  int attempts = 0;
  bool fail = true;
  {
    Guard guard([&] {
      ++attempts;
      if (fail) {
        throw std::runtime_error("x");
      }
    });
    EXPECT_THROW(guard.runAndClear(), std::runtime_error);
    EXPECT_TRUE(guard.isSet());
    // Cleared before the scope ends, because the destructor runs the kept action again, and an
    // exception leaving a destructor ends the program by default.
    fail = false;
  }
  EXPECT_EQ(attempts, 2);
}

TEST(VarGuardTest, RestoresSavedValueAndExposesIt) {
  bool flag = true;
  {
    VarGuard<bool> guard(&flag);
    flag = false;
    EXPECT_TRUE(guard.getSaved());
  }
  EXPECT_TRUE(flag);

  std::set<std::string> labels{"outer"};
  {
    // The second argument supplies the value to restore. The variable itself is left moved-from,
    // so it is given a new value before anything reads it.
    VarGuard<std::set<std::string>> guard(&labels, std::move(labels));
    labels = {"inner"};
    EXPECT_EQ(guard.getSaved(), std::set<std::string>{"outer"});
  }
  EXPECT_EQ(labels, std::set<std::string>{"outer"});
}

TEST(VarGuardTest, MoveAssignmentRestoresTheOverwrittenGuardFirst) {
  int a = 1;
  int b = 10;
  {
    VarGuard<int> guardA(&a);
    a = 2;
    VarGuard<int> guardB(&b);
    b = 20;
    // Puts a back to 1 before taking over b, which stays 20 because the duty to restore it has
    // only moved. That duty then passes on to moved, which restores 10.
    guardA = std::move(guardB);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 20);
    VarGuard<int> moved(std::move(guardA));
  }
  EXPECT_EQ(b, 10);
}

TEST(VarGuardCbTest, ReportsWhetherRestoringChangedTheVariable) {
  struct Case {
    bool valueAtDestruction;
    bool expectedChanged;
  };
  // The saved value is true: a final false is changed back and reports true, while a final true
  // reports false.
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    bool flag = true;
    std::vector<bool> reports;
    {
      VarGuardCb<bool> guard(&flag, [&](bool changed) { reports.push_back(changed); });
      flag = c.valueAtDestruction;
    }
    EXPECT_TRUE(flag);
    EXPECT_EQ(reports, std::vector<bool>{c.expectedChanged});
  }
}

TEST(VarGuardCbTest, MoveAssignmentEndsTheTargetBeforeTakingOver) {
  bool first = true;
  bool second = false;
  std::vector<std::string> reports;
  {
    VarGuardCb<bool> target(&first,
                            [&](bool changed) { reports.push_back(std::string("first:") + (changed ? "1" : "0")); });
    first = false;
    VarGuardCb<bool> source(&second,
                            [&](bool changed) { reports.push_back(std::string("second:") + (changed ? "1" : "0")); });
    second = true;
    // Ending target turns first from false to true, hence "first:1". second is restored at the end
    // of the scope, and the emptied source must not report it a second time.
    target = std::move(source);
    EXPECT_TRUE(first);
    EXPECT_EQ(reports, std::vector<std::string>{"first:1"});
  }
  EXPECT_FALSE(second);
  EXPECT_EQ(reports, (std::vector<std::string>{"first:1", "second:1"}));

  VarGuardCb<bool> empty;  // a default guard holds no variable and does nothing
  VarGuardCb<bool> moved(std::move(empty));
}

// A hook guard reports through its owner once, whether moved or taking over a guard
// with a callable, and a callable guard that takes one over leaves its callable behind.
TEST(VarGuardCbTest, HookReportsOnceThroughItsOwnerAcrossMoves) {
  struct Owner {
    std::vector<std::string> reports;
    static void report(void* owner, bool changed) {
      static_cast<Owner*>(owner)->reports.push_back(std::string("hook:") + (changed ? "1" : "0"));
    }
  };
  Owner owner;
  bool hooked = false;
  bool called = false;
  {
    VarGuardCb<bool> hook(&hooked, &Owner::report, &owner);
    hooked = true;
    VarGuardCb<bool> moved(std::move(hook));
    VarGuardCb<bool> callable(
        &called, [&](bool changed) { owner.reports.push_back(std::string("callable:") + (changed ? "1" : "0")); });
    called = true;
    callable = std::move(moved);  // ends the callable's guard, then holds the hook's
    EXPECT_FALSE(called);
    EXPECT_EQ(owner.reports, std::vector<std::string>{"callable:1"});
    VarGuardCb<bool> again(&called, [&](bool) { owner.reports.push_back("again"); });
    again = std::move(callable);  // unchanged: reports "again" once, then holds the hook's
  }
  EXPECT_FALSE(hooked);
  EXPECT_EQ(owner.reports, (std::vector<std::string>{"callable:1", "again", "hook:1"}));
}

TEST(ObjGuardTest, RunsActionOnObjectOnceEvenAfterMoves) {
  std::set<std::string> labels;
  labels.insert("loop");
  {
    ObjGuard<std::set<std::string>> guard(&labels, [](std::set<std::string>* s) { s->erase("loop"); });
    ObjGuard<std::set<std::string>> moved(std::move(guard));
    EXPECT_EQ(labels.count("loop"), 1u);
  }
  EXPECT_EQ(labels.count("loop"), 0u);

  int runs = 0;
  {
    int target = 0;
    ObjGuard<int> a(&target, [&](int*) { ++runs; });
    ObjGuard<int> b(&target, [&](int*) { runs += 10; });
    // Runs a's own action for 1; a then holds b's action and adds 10 at the end of the scope. A
    // total of 21 would mean that b had run it too.
    a = std::move(b);
    EXPECT_EQ(runs, 1);
  }
  EXPECT_EQ(runs, 11);
}

}  // namespace
}  // namespace zorv::common
