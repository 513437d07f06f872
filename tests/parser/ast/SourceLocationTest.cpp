#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "parser/ast/Nodes.h"

using namespace zorv::parser;

namespace {

std::string print(const SourceLocation& location) {
  std::ostringstream out;
  out << location;
  return out.str();
}

SourceLocation at(uint32_t line, uint32_t column, std::shared_ptr<std::string> path = nullptr) {
  return SourceLocation{{line, column}, {line, column + 1}, std::move(path), false};
}

}  // namespace

TEST(PositionTest, OrdersByLineThenColumn) {
  struct Case {
    Position a, b;
    bool less, greater, lessEq, greaterEq, equal;
  };
  const uint32_t F = SourceLocation::FAKE;
  const Case cases[] = {
      {{2, 5}, {3, 0}, true, false, true, false, false},
      {{2, 5}, {2, 6}, true, false, true, false, false},
      {{2, 5}, {2, 5}, false, false, true, true, true},
      {{3, 0}, {2, 5}, false, true, false, true, false},
      {{100000, 100000}, {F, F}, true, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(c.a < c.b, c.less);
    EXPECT_EQ(c.a > c.b, c.greater);
    EXPECT_EQ(c.a <= c.b, c.lessEq);
    EXPECT_EQ(c.a >= c.b, c.greaterEq);
    EXPECT_EQ(c.a == c.b, c.equal);
  }
}

TEST(SourceLocationTest, FakeLocation) {
  const SourceLocation& fake = SourceLocation::FAKE_LOCATION;
  EXPECT_TRUE(fake.isFake());
  EXPECT_TRUE(fake.isStdLib);
  EXPECT_EQ(fake.path, nullptr);
  EXPECT_EQ(print(fake), "FAKE_LOCATION");

  // Only the start column decides.
  SourceLocation partly{{7, SourceLocation::FAKE}, {8, 2}, std::make_shared<std::string>("a.zorv"), false};
  EXPECT_TRUE(partly.isFake());
  EXPECT_EQ(print(partly), "FAKE_LOCATION");
  EXPECT_FALSE(at(7, 3).isFake());
}

TEST(SourceLocationTest, PrintsPathAndStart) {
  EXPECT_EQ(print(at(4, 9)), "4:9");
  EXPECT_EQ(print(at(4, 9, std::make_shared<std::string>("dir/a.zorv"))), "dir/a.zorv:4:9");
}

TEST(SourceLocationTest, EqualityNeedsTheSamePathObject) {
  auto path = std::make_shared<std::string>("a.zorv");
  auto samePathText = std::make_shared<std::string>("a.zorv");
  EXPECT_EQ(at(1, 2, path), at(1, 2, path));
  EXPECT_EQ(at(1, 2), at(1, 2));
  EXPECT_FALSE(at(1, 2, path) == at(1, 2, samePathText));
  EXPECT_FALSE(at(1, 2, path) == at(1, 3, path));

  SourceLocation stdLib = at(1, 2, path);
  stdLib.isStdLib = true;
  EXPECT_EQ(stdLib, at(1, 2, path));
}

TEST(NodeLocationTest, GetLocFallsBackToFake) {
  Identifier id;
  EXPECT_EQ(&id.getLoc(), &SourceLocation::FAKE_LOCATION);
  id.loc = std::make_unique<SourceLocation>(at(3, 4));
  EXPECT_EQ(&id.getLoc(), id.loc.get());
  // Through the INode of a mixin.
  Named* named = &id;
  EXPECT_EQ(&named->getLoc(), id.loc.get());
  EXPECT_EQ(named->node(), &id);
}

TEST(NodeLocationTest, IsBefore) {
  Identifier a, b, none;
  a.loc = std::make_unique<SourceLocation>(at(2, 5));
  b.loc = std::make_unique<SourceLocation>(at(2, 6));
  EXPECT_TRUE(a.isBefore(b));
  EXPECT_FALSE(b.isBefore(a));
  EXPECT_FALSE(a.isBefore(none));
  EXPECT_FALSE(none.isBefore(a));
  EXPECT_FALSE(a.isBefore(a));

  Identifier sameStart;
  sameStart.loc = std::make_unique<SourceLocation>(at(2, 5));
  sameStart.loc->end = {9, 9};
  EXPECT_FALSE(a.isBefore(sameStart));
  EXPECT_FALSE(sameStart.isBefore(a));
}

TEST(LocationKeeperTest, TakeThenMoveTransfersTheLocationObject) {
  Identifier from, to;
  from.loc = std::make_unique<SourceLocation>(at(1, 1));
  from.rangeStart = 10;
  from.rangeEnd = 20;
  const SourceLocation* object = from.loc.get();

  LocationKeeper keeper = LocationKeeper::takeLocationFrom(&from);
  EXPECT_EQ(from.loc, nullptr);
  EXPECT_EQ(from.rangeStart, Node::NO_RANGE);
  EXPECT_EQ(from.rangeEnd, Node::NO_RANGE);

  to.loc = std::make_unique<SourceLocation>(at(5, 5));
  keeper.moveLocationTo(&to);
  EXPECT_EQ(to.loc.get(), object);
  EXPECT_EQ(to.rangeStart, 10u);
  EXPECT_EQ(to.rangeEnd, 20u);
  EXPECT_EQ(keeper.loc, nullptr);
  EXPECT_EQ(keeper.rangeStart, Node::NO_RANGE);
}

TEST(LocationKeeperTest, CopyKeepsTheSourceAndCopiesAbsence) {
  auto path = std::make_shared<std::string>("p");
  Identifier from, to;
  from.loc = std::make_unique<SourceLocation>(at(1, 1, path));
  from.rangeStart = 3;
  from.rangeEnd = 4;

  LocationKeeper keeper = LocationKeeper::copyLocationFrom(&from);
  ASSERT_NE(from.loc, nullptr);
  keeper.copyLocationTo(&to);
  ASSERT_NE(to.loc, nullptr);
  EXPECT_NE(to.loc.get(), from.loc.get());
  EXPECT_EQ(*to.loc, *from.loc);  // shares the path object
  EXPECT_EQ(to.rangeStart, 3u);
  EXPECT_NE(keeper.loc, nullptr);  // the keeper is unchanged

  Identifier bare;
  LocationKeeper empty = LocationKeeper::copyLocationFrom(&bare);
  empty.copyLocationTo(&to);
  EXPECT_EQ(to.loc, nullptr);
  EXPECT_EQ(to.rangeStart, Node::NO_RANGE);
}
