#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "parser/Parser.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/SourceTables.h"

using namespace zorv::parser;

namespace {

std::string print(const SourceLocation& location) {
  std::ostringstream out;
  out << location;
  return out.str();
}

SourceLocation at(uint32_t line, uint32_t column, const std::string* path = nullptr) {
  return SourceLocation{{line, column}, {line, column + 1}, path, false};
}

// A node location on one line of a file with no path.
NodeLocation nodeAt(uint32_t line, uint32_t column, SourceFileId file = SourceFiles::NO_PATH) {
  return NodeLocation({line, column}, {line, column + 1}, file);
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
  const std::string path = "a.zorv";
  SourceLocation partly{{7, SourceLocation::FAKE}, {8, 2}, &path, false};
  EXPECT_TRUE(partly.isFake());
  EXPECT_EQ(print(partly), "FAKE_LOCATION");
  EXPECT_FALSE(at(7, 3).isFake());
}

TEST(SourceLocationTest, PrintsPathAndStart) {
  EXPECT_EQ(print(at(4, 9)), "4:9");
  const std::string path = "dir/a.zorv";
  EXPECT_EQ(print(at(4, 9, &path)), "dir/a.zorv:4:9");
}

TEST(SourceLocationTest, EqualityNeedsTheSamePathObject) {
  const std::string path = "a.zorv";
  const std::string samePathText = "a.zorv";
  EXPECT_EQ(at(1, 2, &path), at(1, 2, &path));
  EXPECT_EQ(at(1, 2), at(1, 2));
  EXPECT_FALSE(at(1, 2, &path) == at(1, 2, &samePathText));
  EXPECT_FALSE(at(1, 2, &path) == at(1, 3, &path));

  SourceLocation stdLib = at(1, 2, &path);
  stdLib.isStdLib = true;
  EXPECT_EQ(stdLib, at(1, 2, &path));
}

TEST(SourceFilesTest, EachEntryKeepsItsPathObjectAndFlag) {
  auto path = std::make_shared<std::string>("a.zorv");
  const SourceFileId user = SourceFiles::add(path, false);
  const SourceFileId library = SourceFiles::add(path, true);
  const SourceFileId again = SourceFiles::add(std::make_shared<std::string>("a.zorv"), false);
  EXPECT_NE(user, library);
  EXPECT_NE(user, again);
  EXPECT_EQ(SourceFiles::sharedPath(user), path);
  EXPECT_EQ(SourceFiles::path(library), path.get());
  EXPECT_NE(SourceFiles::path(again), path.get());
  EXPECT_FALSE(SourceFiles::isStdLib(user));
  EXPECT_TRUE(SourceFiles::isStdLib(library));

  EXPECT_EQ(SourceFiles::add(nullptr, false), SourceFiles::NO_PATH);
  EXPECT_EQ(SourceFiles::add(nullptr, true), SourceFiles::NO_PATH_STD_LIB);
  EXPECT_EQ(SourceFiles::path(SourceFiles::NO_PATH), nullptr);
  EXPECT_EQ(SourceFiles::path(SourceFiles::NO_PATH_STD_LIB), nullptr);
  EXPECT_FALSE(SourceFiles::isStdLib(SourceFiles::NO_PATH));
  EXPECT_TRUE(SourceFiles::isStdLib(SourceFiles::NO_PATH_STD_LIB));
}

// Every location reads back exactly, whether it fits inside the node or not, and
// only one that does not fit takes an entry in the side table.
TEST(NodeLocationTest, ReadsBackWhatWasStored) {
  auto path = std::make_shared<std::string>("long.zorv");
  const SourceFileId user = SourceFiles::add(path, false);
  const SourceFileId library = SourceFiles::add(path, true);
  const uint32_t F = SourceLocation::FAKE;
  // The widest numbers kept inside the node.
  const uint32_t LINE = 0xFFFFF, LINES = 0xFF, COLUMN = 0xFFF, FILE = 0xFFE;
  struct Case {
    const char* name;
    Position start, end;
    SourceFileId file;
    bool inside;
  };
  const Case cases[] = {
      {"origin", {0, 0}, {0, 0}, user, true},
      {"ordinary", {12, 4}, {15, 30}, library, true},
      {"widest numbers inside", {LINE, COLUMN}, {LINE + LINES, COLUMN}, SourceFiles::NO_PATH_STD_LIB, true},
      {"widest file number inside", {5, 6}, {5, 9}, FILE, true},
      {"start line outside", {LINE + 1, 0}, {LINE + 1, 0}, user, false},
      {"end line too far", {7, 0}, {7 + LINES + 1, 0}, user, false},
      {"end line before the start", {7, 5}, {6, 5}, library, false},
      {"start column just outside", {1, COLUMN + 1}, {1, COLUMN + 1}, user, false},
      {"end column just outside", {1, 0}, {1, COLUMN + 1}, library, false},
      {"file number just outside", {5, 6}, {5, 9}, FILE + 1, false},
      {"16-bit column", {1, 0xFFFF}, {2, 0xFFFF}, user, false},
      {"start column outside", {3, 0x10000}, {3, 0x10002}, user, false},
      {"end column outside", {3, 7}, {4, 0x10000}, library, false},
      {"long line", {1, 123456789}, {1, 123456799}, user, false},
      {"many lines", {0xFFFFFFF0u, 1}, {0xFFFFFFFEu, 2}, user, false},
      {"fake numbers", {F, F}, {F, F}, SourceFiles::NO_PATH_STD_LIB, false},
      {"no path", {5, 6}, {5, 9}, SourceFiles::NO_PATH, true},
      {"file number past the packed range", {5, 6}, {5, 9}, 0x80000000u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t wideBefore = SourceTables::process().wideLocationCount();
    const NodeLocation packed(c.start, c.end, c.file);
    // The files this process added before may have numbers too wide for the node.
    const bool inside = c.inside && c.file <= FILE;
    EXPECT_EQ(SourceTables::process().wideLocationCount(), wideBefore + (inside ? 0 : 1));
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed.start(), c.start);
    EXPECT_EQ(packed.end(), c.end);
    EXPECT_EQ(packed.file(), c.file);
    if (c.file > std::max(user, library)) continue;  // no such entry: only the numbers are read
    const SourceLocation value = packed.get();
    EXPECT_EQ(value.start, c.start);
    EXPECT_EQ(value.end, c.end);
    EXPECT_EQ(value.path, SourceFiles::path(c.file));
    EXPECT_EQ(value.isStdLib, SourceFiles::isStdLib(c.file));

    // Copies, moves and keepers carry it unchanged.
    Identifier from;
    from.loc = packed;
    Identifier copy(from);
    EXPECT_EQ(copy.getLoc(), value);
    Identifier moved;
    static_cast<Node&>(moved) = std::move(static_cast<Node&>(from));
    EXPECT_EQ(moved.getLoc(), value);
    EXPECT_FALSE(from.loc);
    Identifier kept;
    LocationKeeper::copyLocationFrom(&moved).moveLocationTo(&kept);
    EXPECT_EQ(kept.getLoc(), value);
  }
}

TEST(NodeLocationTest, GetLocFallsBackToFake) {
  Identifier id;
  EXPECT_FALSE(id.loc);
  EXPECT_TRUE(id.getLoc().isFake());
  EXPECT_TRUE(id.getLoc().isStdLib);
  EXPECT_EQ(id.getLoc().path, nullptr);
  auto path = std::make_shared<std::string>("b.zorv");
  id.loc = nodeAt(3, 4, SourceFiles::add(path, false));
  EXPECT_EQ(id.getLoc(), at(3, 4, path.get()));
  // Through the INode of a mixin.
  Named* named = &id;
  EXPECT_EQ(named->getLoc(), at(3, 4, path.get()));
  EXPECT_EQ(named->node(), &id);
  id.loc.reset();
  EXPECT_TRUE(named->getLoc().isFake());
}

TEST(NodeLocationTest, IsBefore) {
  Identifier a, b, none;
  a.loc = nodeAt(2, 5);
  b.loc = nodeAt(2, 6);
  EXPECT_TRUE(a.isBefore(b));
  EXPECT_FALSE(b.isBefore(a));
  EXPECT_FALSE(a.isBefore(none));
  EXPECT_FALSE(none.isBefore(a));
  EXPECT_FALSE(a.isBefore(a));

  Identifier sameStart;
  sameStart.loc = NodeLocation({2, 5}, {9, 9}, SourceFiles::NO_PATH);
  EXPECT_FALSE(a.isBefore(sameStart));
  EXPECT_FALSE(sameStart.isBefore(a));

  // Starts kept outside the node compare as well.
  Identifier far, farther;
  far.loc = nodeAt(2, 70000);
  farther.loc = nodeAt(2, 70001);
  EXPECT_TRUE(b.isBefore(far));
  EXPECT_TRUE(far.isBefore(farther));
  EXPECT_FALSE(farther.isBefore(far));
}

// The inline comparisons agree with the positions and files read back, for every pair
// of locations held in the word or in the side table: the end and the file of a word
// take no part in the order of the starts.
TEST(NodeLocationTest, StartsBeforeAndSameFileAgreeWithTheReadBackValues) {
  auto path = std::make_shared<std::string>("pairs.zorv");
  const SourceFileId one = SourceFiles::add(path, false);
  const SourceFileId two = SourceFiles::add(path, false);
  const NodeLocation locations[] = {
      nodeAt(2, 5, one),
      nodeAt(2, 6, one),
      nodeAt(2, 4095, two),
      nodeAt(3, 0, one),
      NodeLocation({2, 5}, {9, 9}, two),          // same start as the first, other end and file
      NodeLocation({2, 5}, {2, 70000}, one),      // same start, end kept outside
      nodeAt(2, 70000, one),                      // start kept outside
      nodeAt(0xFFFFF + 1, 0, two),                // line kept outside
      NodeLocation({1, 0}, {1, 1}, 0x80000000u),  // file kept outside
  };
  for (const NodeLocation& a : locations) {
    for (const NodeLocation& b : locations) {
      SCOPED_TRACE(::testing::Message() << a.start() << " / " << b.start());
      EXPECT_EQ(a.startsBefore(b), a.start() < b.start());
      EXPECT_EQ(a.sameFileAs(b), a.file() == b.file());
    }
  }
}

TEST(LocationKeeperTest, TakeThenMoveTransfersTheLocation) {
  Identifier from, to;
  from.loc = nodeAt(1, 1);

  LocationKeeper keeper = LocationKeeper::takeLocationFrom(&from);
  EXPECT_FALSE(from.loc);

  to.loc = nodeAt(5, 5);
  keeper.moveLocationTo(&to);
  EXPECT_EQ(to.getLoc(), at(1, 1));
  EXPECT_FALSE(keeper.loc);
}

TEST(LocationKeeperTest, CopyKeepsTheSourceAndCopiesAbsence) {
  auto path = std::make_shared<std::string>("p");
  Identifier from, to;
  from.loc = nodeAt(1, 1, SourceFiles::add(path, false));

  LocationKeeper keeper = LocationKeeper::copyLocationFrom(&from);
  ASSERT_TRUE(from.loc);
  keeper.copyLocationTo(&to);
  ASSERT_TRUE(to.loc);
  EXPECT_EQ(to.getLoc(), from.getLoc());
  EXPECT_EQ(to.getLoc().path, path.get());
  EXPECT_TRUE(keeper.loc);  // the keeper is unchanged

  Identifier bare;
  LocationKeeper empty = LocationKeeper::copyLocationFrom(&bare);
  empty.copyLocationTo(&to);
  EXPECT_FALSE(to.loc);
}

// Threads that add files at once each get their own entries, which read back intact
// while the table grows.
TEST(SourceFilesTest, FilesAddedFromSeveralThreadsKeepTheirEntries) {
  constexpr int THREADS = 4;
  constexpr int FILES = 3000;
  std::vector<std::vector<std::pair<SourceFileId, std::shared_ptr<std::string>>>> added(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([t, &added] {
      for (int i = 0; i < FILES; ++i) {
        auto path = std::make_shared<std::string>(std::to_string(t) + "/" + std::to_string(i));
        const SourceFileId file = SourceFiles::add(path, i % 2 == 1);
        added[t].emplace_back(file, path);
        // An earlier entry of this thread is read while others add theirs.
        const auto& [earlier, earlierPath] = added[t][static_cast<size_t>(i / 2)];
        if (SourceFiles::sharedPath(earlier) != earlierPath) return;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<SourceFileId> seen;
  for (int t = 0; t < THREADS; ++t) {
    ASSERT_EQ(added[t].size(), static_cast<size_t>(FILES));
    for (int i = 0; i < FILES; ++i) {
      const auto& [file, path] = added[t][static_cast<size_t>(i)];
      EXPECT_TRUE(seen.insert(file).second);
      ASSERT_EQ(SourceFiles::sharedPath(file), path);
      ASSERT_EQ(SourceFiles::isStdLib(file), i % 2 == 1);
    }
  }
}

// A thread adds files and wide locations to the tables it installed, nested Uses
// included, and every thread reads them back; the process's tables, which serve
// threads without tables, gain nothing. Tables that end let go of their paths, and
// later tables take the places they held instead of new ones.
TEST(SourceTablesTest, EntriesBelongToTheInstalledTablesAndEndWithThem) {
  SourceTables& process = SourceTables::process();
  const size_t processFiles = process.fileCount();
  const size_t processWide = process.wideLocationCount();
  auto pathA = std::make_shared<std::string>("a.zorv");
  auto pathB = std::make_shared<std::string>("b.zorv");
  const std::weak_ptr<std::string> heldByA = pathA;
  SourceFileId fileA = 0;
  SourceFileId fileB = 0;
  {
    SourceTables a;
    SourceTables b;
    {
      const SourceTables::Use inA(a);
      fileA = SourceFiles::add(pathA, false);
      const NodeLocation wideA({1, 70000}, {1, 70005}, fileA);
      {
        const SourceTables::Use inB(b);
        fileB = SourceFiles::add(pathB, true);
        const NodeLocation wideB({3, 80000}, {3, 80001}, fileB);
        EXPECT_EQ(wideB.get(), (SourceLocation{{3, 80000}, {3, 80001}, pathB.get(), true}));
        EXPECT_TRUE(wideB.get().isStdLib);
      }
      EXPECT_EQ(SourceFiles::sharedPath(fileA), pathA);
      // Read on another thread, which has no tables installed.
      SourceLocation seen;
      std::thread([&] { seen = wideA.get(); }).join();
      EXPECT_EQ(seen, (SourceLocation{{1, 70000}, {1, 70005}, pathA.get(), false}));
      EXPECT_FALSE(seen.isStdLib);
    }
    EXPECT_EQ(a.fileCount(), 1u);
    EXPECT_EQ(a.wideLocationCount(), 1u);
    EXPECT_EQ(b.fileCount(), 1u);
    EXPECT_EQ(b.wideLocationCount(), 1u);
    EXPECT_EQ(process.fileCount(), processFiles);
    EXPECT_EQ(process.wideLocationCount(), processWide);
    pathA.reset();
    EXPECT_FALSE(heldByA.expired());
  }
  EXPECT_TRUE(heldByA.expired());
  {
    SourceTables later;
    const SourceTables::Use inLater(later);
    EXPECT_LE(SourceFiles::add(std::make_shared<std::string>("c.zorv"), false), std::max(fileA, fileB));
  }
  // A thread without tables adds to the process's.
  SourceFiles::add(pathB, false);
  static_cast<void>(NodeLocation({1, 70000}, {1, 70001}, SourceFiles::NO_PATH));
  EXPECT_EQ(process.fileCount(), processFiles + 1);
  EXPECT_EQ(process.wideLocationCount(), processWide + 1);
}

// A tree whose chains are too deep for any stack is finished on a large stack of its
// own, which works in the tables of the parsing thread.
TEST(SourceTablesTest, AParseFinishedOnALargeStackKeepsTheTablesOfItsThread) {
  SourceTables& process = SourceTables::process();
  const size_t processFiles = process.fileCount();
  const size_t processWide = process.wideLocationCount();
  std::string text = "module A { module B { int f() { return 0; } } }\nint x = 1";
  for (unsigned i = 0; i <= Parser::CHAIN_DEPTH_ON_ANY_STACK; ++i) text += " + 1";
  text += ";\n" + std::string(70000, ' ') + "int y = A.B.f();\n";
  SourceTables tables;
  const SourceTables::Use inTables(tables);
  const std::unique_ptr<Program> program = parse(text, "deep.zorv", {});
  ASSERT_FALSE(program->body.empty());
  EXPECT_EQ(*program->getLoc().path, "deep.zorv");
  const SourceLocation last = program->body.back()->getLoc();
  EXPECT_EQ(last.path, program->getLoc().path);
  EXPECT_EQ(last.start, (Position{3, 70000}));
  EXPECT_EQ(tables.fileCount(), 1u);
  EXPECT_GT(tables.wideLocationCount(), 0u);
  EXPECT_EQ(process.fileCount(), processFiles);
  EXPECT_EQ(process.wideLocationCount(), processWide);
}
