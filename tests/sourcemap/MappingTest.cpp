/*
 * Tests positions, mappings, their three comparison functions and the list that keeps mappings in
 * generated order. The first two comparisons use numeric source and name indexes and return
 * differences; the inflated one uses the source and name text. The list appends cheaply while
 * input arrives in order and otherwise puts off sorting until its array is requested, so the tests
 * check the sorted flag before asking for the array.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "sourcemap/Mapping.h"

namespace zorv::sourcemap {
namespace {

// Without source and name the mapping is generated-only; otherwise it gets the fixed original
// place 1:0, which makes it a valid mapping when a source is given.
Mapping at(int line, int column, const std::string& source = "", const std::string& name = "") {
  return source.empty() && name.empty() ? Mapping(Position(line, column))
                                        : Mapping(Position(line, column), Position(1, 0), source, name);
}

// "(line,column)" followed by the source when there is one.
std::string describe(const std::vector<Mapping>& mappings) {
  std::string text;
  for (const Mapping& m : mappings) {
    text += "(" + std::to_string(m.generated.line) + "," + std::to_string(m.generated.column) + ")" + m.source;
  }
  return text;
}

// Column -1 passes here, but a Mapping is stricter and needs columns of at least 0.
TEST(SourceMapPositionTest, ValidWithARealLineAndAColumnOfAtLeastMinusOne) {
  EXPECT_FALSE(Position().isValid());
  EXPECT_TRUE(Position(1, -1).isValid());
  EXPECT_TRUE(Position(1, 0).isValid());
  EXPECT_FALSE(Position(1, -2).isValid());
  EXPECT_FALSE(Position(0, 5).isValid());
  EXPECT_EQ(GeneratedPosition().lastColumn, -1);
  EXPECT_EQ(OriginalPosition().column, -1);
}

TEST(MappingTest, IsValid) {
  struct Case {
    const char* what;
    Mapping mapping;
    bool valid;
  };
  // Valid mappings come in three shapes: generated place alone, with original place and source, or
  // with those and a name. A source, name or original place on its own is rejected, as is a name
  // with an original place but no source.
  const Case cases[] = {
      {"default", Mapping(), false},
      {"generated only", Mapping(Position(1, 0)), true},
      {"generated column -1", Mapping(Position(1, -1)), false},
      {"generated line 0", Mapping(Position(0, 0)), false},
      {"original without source", Mapping(Position(1, 0), Position(1, 0), "", ""), false},
      {"original with source", Mapping(Position(1, 0), Position(1, 0), "a", ""), true},
      {"original with source and name", Mapping(Position(1, 0), Position(1, 0), "a", "x"), true},
      {"name alone", Mapping(Position(1, 0), Position(0, -1), "", "x"), false},
      {"source alone", Mapping(Position(1, 0), Position(0, -1), "a", ""), false},
      {"original column -1", Mapping(Position(1, 0), Position(1, -1), "a", ""), false},
      {"original line 0", Mapping(Position(1, 0), Position(0, 0), "a", ""), false},
      {"name without source", Mapping(Position(1, 0), Position(1, 0), "", "x"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.mapping.isValid(), c.valid) << c.what;
  EXPECT_EQ(Mapping().lastGeneratedColumn, -1);
  EXPECT_EQ(Mapping().sourceIndex, -1);
  EXPECT_EQ(Mapping().nameIndex, -1);
}

// Source and name texts stay empty because the comparisons using these mappings look at the
// indexes alone.
std::shared_ptr<Mapping> indexed(Position generated, Position original, int sourceIndex, int nameIndex) {
  auto m = std::make_shared<Mapping>(generated, original, "", "");
  m->sourceIndex = sourceIndex;
  m->nameIndex = nameIndex;
  return m;
}

// The keys are compared in the order source, original line, original column, generated column,
// generated line, name, and the first difference is returned. The flag set to true stops after the
// original column.
TEST(MappingTest, CompareByOriginalPositions) {
  const auto a = indexed({2, 1}, {3, 4}, 0, 0);
  const auto b = indexed({1, 5}, {3, 4}, 0, 0);
  EXPECT_EQ(Mapping::compareByOriginalPositions(a, b, true), 0);
  // Generated columns give 1 - 5 = -4. Had lines come first, the result would be 2 - 1 = 1.
  EXPECT_EQ(Mapping::compareByOriginalPositions(a, b, false), -4);  // columns before lines
  EXPECT_EQ(Mapping::compareByOriginalPositions(indexed({1, 5}, {3, 4}, 0, 2), b, false), 2);
  EXPECT_EQ(Mapping::compareByOriginalPositions(indexed({1, 5}, {3, 4}, 1, 0), b, true), 1);
  // The original line decides with 2 - 3 = -1, although the column 9 is greater than 4.
  EXPECT_EQ(Mapping::compareByOriginalPositions(indexed({1, 5}, {2, 9}, 0, 0), b, true), -1);
  EXPECT_EQ(Mapping::compareByOriginalPositions(indexed({1, 5}, {3, 1}, 0, 0), b, true), -3);
  // Fields read from a map may be extreme: the difference saturates instead of overflowing.
  EXPECT_EQ(
      Mapping::compareByOriginalPositions(indexed({1, 0}, {1, INT_MAX}, 0, 0), indexed({1, 0}, {1, -1}, 0, 0), true),
      INT_MAX);
  EXPECT_EQ(
      Mapping::compareByOriginalPositions(indexed({1, 0}, {1, INT_MIN}, 0, 0), indexed({1, 0}, {1, 1}, 0, 0), true),
      INT_MIN);
}

// Here the generated line and column come first, then source, original line, original column and
// name. With the flag set to true the comparison ends after the generated place, so sources 0 and
// 5 still compare as equal.
TEST(MappingTest, CompareByGeneratedPositionsDeflated) {
  const auto a = indexed({2, 1}, {3, 4}, 0, 0);
  EXPECT_EQ(Mapping::compareByGeneratedPositionsDeflated(a, indexed({1, 9}, {3, 4}, 0, 0), false), 1);
  EXPECT_EQ(Mapping::compareByGeneratedPositionsDeflated(a, indexed({2, 3}, {3, 4}, 0, 0), false), -2);
  EXPECT_EQ(Mapping::compareByGeneratedPositionsDeflated(a, indexed({2, 1}, {1, 0}, 5, 0), true), 0);
  EXPECT_EQ(Mapping::compareByGeneratedPositionsDeflated(a, indexed({2, 1}, {1, 0}, 5, 0), false), -5);
  // Source and original line are equal, so the original columns decide: 4 - 0 = 4.
  EXPECT_EQ(Mapping::compareByGeneratedPositionsDeflated(a, indexed({2, 1}, {3, 0}, 0, 0), false), 4);
  EXPECT_EQ(Mapping::compareByGeneratedPositionsDeflated(a, indexed({2, 1}, {3, 4}, 0, 3), false), -3);
}

// Reduces a comparison result to -1, 0 or 1, so the table below depends on the order and not on
// the size of a difference.
int sign(int value) { return (value > 0) - (value < 0); }

TEST(MappingTest, CompareByGeneratedPositionsInflated) {
  struct Case {
    const char* what;
    Mapping a, b;
    int sign;
  };
  const Position g(1, 0);
  // Each row differs first in the key it names, and several rows have a later key pointing the
  // other way to prove the precedence. Text is ordered bytewise with an empty string first, and
  // the byte C3 counts as 195, after "z".
  const Case cases[] = {
      {"line first", Mapping(Position(1, 9), {5, 0}, "b", ""), Mapping(Position(2, 0), {1, 0}, "a", ""), -1},
      {"column before source", Mapping(Position(1, 1), {1, 0}, "a", ""), Mapping(Position(1, 0), {1, 0}, "b", ""), 1},
      {"prefix first", Mapping(g, {1, 0}, "a", ""), Mapping(g, {1, 0}, "ab", ""), -1},
      {"empty source first", Mapping(g), Mapping(g, {1, 0}, "a", ""), -1},
      {"bytes are unsigned", Mapping(g, {1, 0}, "\xC3", ""), Mapping(g, {1, 0}, "z", ""), 1},
      {"source before original", Mapping(g, {9, 9}, "a", ""), Mapping(g, {1, 0}, "b", ""), -1},
      {"original line", Mapping(g, {2, 0}, "a", ""), Mapping(g, {1, 5}, "a", ""), 1},
      {"original column", Mapping(g, {1, 4}, "a", ""), Mapping(g, {1, 5}, "a", ""), -1},
      {"name last", Mapping(g, {1, 5}, "a", "y"), Mapping(g, {1, 5}, "a", "x"), 1},
      {"no name first", Mapping(g, {1, 5}, "a", ""), Mapping(g, {1, 5}, "a", "x"), -1},
      {"equal", Mapping(g, {1, 5}, "a", "x"), Mapping(g, {1, 5}, "a", "x"), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(Mapping::compareByGeneratedPositionsInflated(c.a, c.b)), c.sign) << c.what;
    // Swapping the arguments must flip the sign; a sort relies on that to get a consistent order.
    EXPECT_EQ(sign(Mapping::compareByGeneratedPositionsInflated(c.b, c.a)), -c.sign) << c.what;
  }
  // Text differences are returned as exactly -1 or 1, whatever the string comparison itself
  // yields.
  EXPECT_EQ(Mapping::compareByGeneratedPositionsInflated(Mapping(g, {1, 0}, "a", ""), Mapping(g, {1, 0}, "ab", "")),
            -1);
  EXPECT_EQ(Mapping::compareByGeneratedPositionsInflated(Mapping(g, {1, 0}, "ab", ""), Mapping(g, {1, 0}, "a", "")), 1);

  // Indexes and the last generated column play no part in this comparison, so a copy that differs
  // just in them is equal.
  Mapping a(g, {1, 0}, "a", "x");
  Mapping b = a;
  b.sourceIndex = 4;
  b.nameIndex = 7;
  b.lastGeneratedColumn = 3;
  EXPECT_EQ(Mapping::compareByGeneratedPositionsInflated(a, b), 0);
}

TEST(MappingListTest, SortsOnlyWhenAppendedOutOfOrder) {
  struct Case {
    const char* what;
    std::vector<Mapping> added;
    bool sorted;
    std::string array;
  };
  // An append stays in order when its place is not before the greatest one so far, and only line
  // and column count for that. Two mappings at 1:0 with sources b and a thus keep their order, but
  // once another entry forces a sort, the source breaks the tie and a comes first. The starting
  // place is line -1, column 0, so a first mapping at (-1,-1) already counts as out of order.
  const Case cases[] = {
      {"empty", {}, true, ""},
      {"ascending", {at(1, 0), at(1, 5), at(2, 0)}, true, "(1,0)(1,5)(2,0)"},
      {"column back", {at(1, 5), at(1, 3)}, false, "(1,3)(1,5)"},
      {"line back", {at(2, 0), at(1, 0), at(1, 5)}, false, "(1,0)(1,5)(2,0)"},
      {"same position twice", {at(1, 3), at(1, 3)}, true, "(1,3)(1,3)"},
      {"same position keeps insertion order", {at(1, 0, "b"), at(1, 0, "a")}, true, "(1,0)b(1,0)a"},
      {"same position sorted by source", {at(2, 0), at(1, 0, "b"), at(1, 0, "a")}, false, "(1,0)a(1,0)b(2,0)"},
      {"first at line 0", {at(0, 0)}, true, "(0,0)"},
      {"first at line -1", {at(-1, 0)}, true, "(-1,0)"},
      {"first before line -1 column 0", {at(-1, -1)}, false, "(-1,-1)"},
  };
  for (const Case& c : cases) {
    MappingList list;
    for (const Mapping& m : c.added) list.add(m);
    EXPECT_EQ(list.isSorted(), c.sorted) << c.what;
    EXPECT_EQ(describe(list.toArray()), c.array) << c.what;
    // Requesting the array sorts the list itself, not a temporary copy, so the flag is true
    // afterwards in each case.
    EXPECT_TRUE(list.isSorted()) << c.what;
  }
}

TEST(MappingListTest, GreatestMappingSurvivesASort) {
  // After (2,0) and an out-of-order (1,0), the greatest position is still
  // (2,0): a later (1,5) is out of order again even though the list was sorted.
  MappingList list;
  list.add(at(2, 0));
  list.add(at(1, 0));
  EXPECT_EQ(describe(list.toArray()), "(1,0)(2,0)");
  list.add(at(1, 5));
  EXPECT_FALSE(list.isSorted());
  EXPECT_EQ(describe(list.toArray()), "(1,0)(1,5)(2,0)");
}

TEST(MappingListTest, UnsortedForEachVisitsThePresentOrderAndChangesInPlace) {
  MappingList list;
  list.add(at(1, 5));
  list.add(at(1, 3));
  std::string visited;
  // The visit must not trigger a sort, hence column 5 before column 3. The callback receives a
  // reference to the stored mapping, so the new source shows up in the array below.
  list.unsortedForEach([&](Mapping& m) {
    visited += std::to_string(m.generated.column);
    m.source = "s";
  });
  EXPECT_EQ(visited, "53");
  EXPECT_FALSE(list.isSorted());
  EXPECT_EQ(describe(list.toArray()), "(1,3)s(1,5)s");
}

}  // namespace
}  // namespace zorv::sourcemap
