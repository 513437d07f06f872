/*
 * Exercises the log that collects compiler errors and warnings. A diagnostic passes a filter on
 * its locations, is dropped if it repeats the last locations of its code or is suppressed, and
 * otherwise is stored with a message filled from a template. The tests raise diagnostics on a log
 * and read back the stored entries, covering also clearing, merging, moving and text output. Later
 * tests build small syntax trees for the error about unknown names, and the last one checks that
 * logs filled unit by unit and appended in order equal a single log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Guard.h"
#include "common/InternalError.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "parser/ast/Nodes.h"

namespace {

using zorv::compiler::codeOf;
using zorv::compiler::ErrorCode;
using zorv::compiler::ErrorLog;
using zorv::compiler::Types;
using zorv::compiler::WarningCode;
using zorv::parser::Position;
using zorv::parser::SourceLocation;
using Locations = ErrorLog::Locations;

// Makes a new string object on each call. Locations are told apart by the path object and not by
// its text, so two calls with the same text give two different files.
std::shared_ptr<std::string> path(const char* text) { return std::make_shared<std::string>(text); }

SourceLocation loc(const std::shared_ptr<std::string>& file, uint32_t line, uint32_t column, bool stdLib = false) {
  SourceLocation l;
  l.start = {line, column};
  l.end = {line, column + 5};
  l.path = file.get();
  l.isStdLib = stdLib;
  return l;
}

SourceLocation range(const std::shared_ptr<std::string>& file, Position start, Position end) {
  SourceLocation l;
  l.start = start;
  l.end = end;
  l.path = file.get();
  return l;
}

// GoogleTest builds a new fixture for each test, so no log state passes from one test to the next.
// The path strings are declared before the log and the locations and are therefore destroyed after
// them.
class ErrorLogTest : public ::testing::Test {
 protected:
  std::shared_ptr<std::string> user = path("main.zorv");
  std::shared_ptr<std::string> lib = path("System/Object.zorv");
  ErrorLog log;

  SourceLocation L1 = loc(user, 1, 0);
  SourceLocation L2 = loc(user, 2, 4);
  SourceLocation S1 = loc(lib, 10, 2, true);
  SourceLocation S2 = loc(lib, 20, 2, true);

  // The name only changes the message. Whether the call counts as a repeat depends on the
  // location, so tests may leave the name at its default.
  void notDeclared(const SourceLocation& at, const std::string& name = "x") {
    log.error(ErrorCode::UndeclaredSymbol, {at}, {{"symbol", name}});
  }
};

TEST_F(ErrorLogTest, LocationFilterHidesStdLibFromUserDiagnostics) {
  SourceLocation pathless = L2;
  pathless.path = nullptr;
  SourceLocation fakeWithPath = loc(user, 3, SourceLocation::FAKE);
  struct Case {
    const char* name;
    Locations given;
    Locations kept;
  };
  // When the first location is in the standard library, the list is kept as given. In the other
  // rows library, fake and pathless locations are removed, even if that leaves nothing: a fake
  // location followed by S1 ends as an empty list.
  const Case cases[] = {
      {"user then std", {L1, S1}, {L1}},
      {"std first keeps all", {S1, L1, S2}, {S1, L1, S2}},
      {"fake then std", {SourceLocation::FAKE_LOCATION, S1}, {}},
      {"fake then user", {SourceLocation::FAKE_LOCATION, L2, S1}, {L2}},
      {"pathless first", {pathless, L1}, {L1}},
      {"fake column with path", {fakeWithPath, L1}, {L1}},
      {"user, pathless, user", {L1, pathless, L2}, {L1, L2}},
  };
  for (const auto& c : cases) {
    // Several rows end with the same kept list {L1}. On a shared log the later ones would be
    // dropped as repeats of the same code.
    ErrorLog fresh;
    fresh.error(ErrorCode::UndeclaredSymbol, c.given, {{"symbol", "x"}});
    // The diagnostic itself is recorded even when the filter has removed each of its locations.
    ASSERT_EQ(fresh.getErrors().size(), 1u) << c.name;
    EXPECT_EQ(fresh.getErrors()[0].locations, c.kept) << c.name;
  }
}

TEST_F(ErrorLogTest, RepeatsOfTheLastLocationsOfACodeAreDropped) {
  notDeclared(L1, "a");
  // Dropped although the name differs, so the message of the first call is the one that stays.
  notDeclared(L1, "b");
  ASSERT_EQ(log.getErrors().size(), 1u);
  EXPECT_EQ(log.getErrors()[0].message, "`a' has not been declared");

  // Only the most recent locations of the code count.
  notDeclared(L2);
  // L2 has replaced L1 as the last location of this code, so L1 is recorded a second time.
  notDeclared(L1);
  EXPECT_EQ(log.getErrors().size(), 3u);

  // Other codes have their own last locations.
  log.error(ErrorCode::Redeclaration, {L1}, {{"symbol", "x"}});
  EXPECT_EQ(log.getErrors().size(), 4u);

  // Same numbers in a different path object are a different location.
  notDeclared(loc(path("main.zorv"), 1, 0));
  EXPECT_EQ(log.getErrors().size(), 5u);
}

TEST_F(ErrorLogTest, DiagnosticsWithoutShowableLocationsAreKeptOnceInARow) {
  notDeclared(SourceLocation::FAKE_LOCATION);
  // The fake location above was filtered away, leaving an empty list. This call has an empty list
  // from the start, so the two compare equal and the second is dropped.
  log.error(ErrorCode::UndeclaredSymbol, {}, {{"symbol", "y"}});
  ASSERT_EQ(log.getErrors().size(), 1u);
  EXPECT_TRUE(log.getErrors()[0].locations.empty());
}

TEST_F(ErrorLogTest, ErrorsAndWarningsShareLastLocationsByCode) {
  log.error(ErrorCode::FreeText, {L1}, {{"text", "first"}});
  // Both FreeText codes have the same number. The last locations are kept by number alone, so the
  // earlier error makes this warning a repeat.
  log.warn(WarningCode::FreeText, {L1}, {{"text", "second"}});
  EXPECT_EQ(log.getErrors().size(), 1u);
  EXPECT_FALSE(log.hasWarnings());
}

TEST_F(ErrorLogTest, ErrorReturnsTheErrorTypeEvenWhenDropped) {
  EXPECT_EQ(log.error(ErrorCode::UndeclaredSymbol, {L1}, {{"symbol", "x"}}), Types::ERROR());
  // Dropped as a repeat, while the call at L2 below is dropped by suppression. Callers get the
  // error type either way and can go on without asking whether anything was recorded.
  EXPECT_EQ(log.error(ErrorCode::UndeclaredSymbol, {L1}, {{"symbol", "x"}}), Types::ERROR());
  auto undo = log.startSuppressingAllErrors();
  EXPECT_EQ(log.error(ErrorCode::UndeclaredSymbol, {L2}, {{"symbol", "x"}}), Types::ERROR());
  undo();
  EXPECT_EQ(log.getErrors().size(), 1u);
}

TEST_F(ErrorLogTest, MessagesAreFilledFromTheirTemplates) {
  struct Case {
    ErrorCode code;
    ErrorLog::Params params;
    const char* message;
    // Raised through the unchecked entry: error() insists on the message's keys.
    bool unchecked = false;
  };
  // A message starting with a lower-case ASCII letter gets a capital, while a digit, a UTF-8
  // sequence or an empty text stays as it is. The value <MIXED_ARRAY> is shown as external only
  // when it is the whole value, so <MIXED_ARRAY>[] is left alone. The order in which parameters
  // are given does not matter.
  const Case cases[] = {
      {ErrorCode::InheritsItself,
       {{"Class_or_Interface", "class"}, {"className", "A"}},
       "Class `A' cannot inherit from itself"},
      {ErrorCode::InheritsItself,
       {{"className", "A"}, {"Class_or_Interface", "interface"}},
       "Interface `A' cannot inherit from itself"},
      {ErrorCode::FreeText, {{"text", "lower start"}}, "Lower start"},
      {ErrorCode::FreeText, {{"text", "1 starts with a digit"}}, "1 starts with a digit"},
      {ErrorCode::FreeText, {{"text", "\xc3\xa9t\xc3\xa9"}}, "\xc3\xa9t\xc3\xa9"},
      {ErrorCode::FreeText, {{"text", ""}}, ""},
      {ErrorCode::NoOverloadForSignature,
       {{"symbol", "f"}, {"signature", "int"}},
       "No overload for `f' matching signature `f(int)'"},
      {ErrorCode::CannotConvert, {{"type1", "<MIXED_ARRAY>"}, {"type2", "int"}}, "Cannot convert `external' to `int'"},
      {ErrorCode::CannotConvert,
       {{"type1", "<MIXED_ARRAY>[]"}, {"type2", "int"}},
       "Cannot convert `<MIXED_ARRAY>[]' to `int'"},
      // A missing key leaves its placeholder, a surplus key is ignored.
      {ErrorCode::CannotConvert, {{"type1", "int"}, {"other", "x"}}, "Cannot convert `int' to `@type2'", true},
      // An inserted value is not searched again for the same placeholder.
      {ErrorCode::UndeclaredSymbol, {{"symbol", "@symbol"}}, "`@symbol' has not been declared"},
  };
  for (const auto& c : cases) {
    ErrorLog fresh;
    // In builds without NDEBUG, error() would throw for the row with the missing and the surplus
    // key, so that row goes through raise() with the message table and the numeric code.
    if (c.unchecked) {
      fresh.raise(ErrorLog::ErrType::ERROR, zorv::compiler::errorMessages(), codeOf(c.code), {L1}, c.params);
    } else {
      fresh.error(c.code, {L1}, c.params);
    }
    ASSERT_EQ(fresh.getErrors().size(), 1u) << c.message;
    EXPECT_EQ(fresh.getErrors()[0].message, c.message);
    EXPECT_EQ(fresh.getErrors()[0].id, codeOf(c.code));
    EXPECT_EQ(fresh.getErrors()[0].type, ErrorLog::ErrType::ERROR);
  }
}

TEST_F(ErrorLogTest, ShadowingWarningsAreNeverRecorded) {
  log.warn(WarningCode::ShadowsMember, {L1}, {{"fqn1", "a"}, {"fqn2", "b"}});
  log.warn(WarningCode::ShadowsInaccessible, {L2}, {{"fqn1", "a"}, {"fqn2", "b"}});
  log.warn(WarningCode::ShadowsInaccessible, {}, {{"fqn1", "a"}, {"fqn2", "b"}});
  EXPECT_FALSE(log.hasWarnings());
  // A control: the same log does record another warning with the same parameter names, so the
  // empty result above comes from the two shadowing codes.
  log.warn(WarningCode::SymbolConflict, {L1}, {{"fqn1", "a"}, {"fqn2", "b"}});
  ASSERT_EQ(log.getWarnings().size(), 1u);
  EXPECT_EQ(log.getWarnings()[0].message,
            "Symbol `a' conflicts with `b'. Try renaming one of the symbols to resolve the collision");
  EXPECT_EQ(log.getWarnings()[0].type, ErrorLog::ErrType::WARNING);
  EXPECT_FALSE(log.hasErrors());
}

TEST_F(ErrorLogTest, WarningsInsideASuppressedRangeAreDropped) {
  log.suppressWarning(13, range(user, {5, 0}, {9, 1}));
  struct Case {
    const char* name;
    Locations at;
    bool recorded;
  };
  // A location must lie wholly within the range, with both ends counted as inside: 5:0 to 9:1 is
  // suppressed, but 9:0 to 9:2 runs one column too far. A second location inside does not help
  // when the first lies outside, and an empty location list does not count as inside.
  const Case cases[] = {
      {"inside", {range(user, {6, 3}, {6, 9})}, false},
      {"exactly the range", {range(user, {5, 0}, {9, 1})}, false},
      {"ends after", {range(user, {9, 0}, {9, 2})}, true},
      {"starts before", {range(user, {4, 9}, {6, 0})}, true},
      {"equal path text, other object", {range(path("main.zorv"), {6, 3}, {6, 9})}, true},
      {"only the second inside", {range(user, {1, 0}, {1, 2}), range(user, {6, 0}, {6, 1})}, true},
      {"no locations", {}, true},
  };
  for (const auto& c : cases) {
    // Removes the warning of the previous row, which would otherwise keep hasWarnings() true. The
    // suppressed range outlives clear(), so it is set only once before the loop.
    log.clear();
    log.warn(WarningCode::ImplicitBoolConversion, c.at, {});
    EXPECT_EQ(log.hasWarnings(), c.recorded) << c.name;
  }
  // The range belongs to code 13 only.
  log.clear();
  log.warn(WarningCode::UnusedExternal, {range(user, {6, 3}, {6, 9})}, {{"name", "e"}});
  EXPECT_TRUE(log.hasWarnings());
  // Errors are never matched against suppressed ranges.
  log.error(ErrorCode::FreeText, {range(user, {6, 3}, {6, 9})}, {{"text", "t"}});
  EXPECT_TRUE(log.hasErrors());
}

TEST_F(ErrorLogTest, SuppressAllDropsErrorsAndWarningsButNotEmptyErrors) {
  notDeclared(L1);
  {
    // The guard runs the returned undo function at the end of this block, so recording is on again
    // for the checks after it.
    zorv::common::Guard guard(log.startSuppressingAllErrors());
    notDeclared(L2);
    log.warn(WarningCode::ImplicitBoolConversion, {L2}, {});
    // Entries added this way bypass the suppression. They carry the type EMPTY, the id 0 and no
    // locations.
    log.addEmptyError("Parse Error: x (a.zorv)");
  }
  ASSERT_EQ(log.getErrors().size(), 2u);
  EXPECT_EQ(log.getErrors()[1].type, ErrorLog::ErrType::EMPTY);
  EXPECT_EQ(log.getErrors()[1].id, 0u);
  EXPECT_EQ(log.getErrors()[1].message, "Parse Error: x (a.zorv)");
  EXPECT_TRUE(log.getErrors()[1].locations.empty());
  EXPECT_FALSE(log.hasWarnings());

  // The dropped diagnostic did not replace the last locations of its code.
  notDeclared(L1);
  // L1 is still the last recorded location of the code, so the call above is a repeat. Had the
  // suppressed call at L2 been remembered, L1 would have been recorded here and L2 dropped below.
  EXPECT_EQ(log.getErrors().size(), 2u);
  notDeclared(L2);
  EXPECT_EQ(log.getErrors().size(), 3u);
}

TEST_F(ErrorLogTest, NestedSuppressionEndsOnlyWithTheOutermost) {
  auto outer = log.startSuppressingAllErrors();
  // Two suppressions are now open, and each undo function may end only its own. If the second call
  // of inner() took effect, it would end the outer one too early and the error at L2 would appear.
  auto inner = log.startSuppressingAllErrors();
  inner();
  notDeclared(L1);
  EXPECT_FALSE(log.hasErrors());
  inner();  // running it again changes nothing
  notDeclared(L2);
  EXPECT_FALSE(log.hasErrors());
  outer();
  notDeclared(L1);
  EXPECT_EQ(log.getErrors().size(), 1u);
}

TEST_F(ErrorLogTest, ClearKeepsRangesAndSuppressionButForgetsLastLocations) {
  // The range 1:0 to 3:0 contains L1, which spans 1:0 to 1:5, so the warning raised after clear()
  // shows whether the range is still in force.
  log.suppressWarning(13, range(user, {1, 0}, {3, 0}));
  notDeclared(L1);
  log.warn(WarningCode::SymbolConflict, {L1}, {{"fqn1", "a"}, {"fqn2", "b"}});
  log.clear();
  EXPECT_FALSE(log.hasErrors());
  EXPECT_FALSE(log.hasWarnings());

  notDeclared(L1);  // not a repeat any more
  EXPECT_EQ(log.getErrors().size(), 1u);
  log.warn(WarningCode::ImplicitBoolConversion, {L1}, {});  // the range survived
  EXPECT_FALSE(log.hasWarnings());

  auto undo = log.startSuppressingAllErrors();
  log.clear();
  notDeclared(L2);
  EXPECT_FALSE(log.hasErrors());  // the flag survived
  undo();

  log.warn(WarningCode::SymbolConflict, {L2}, {{"fqn1", "a"}, {"fqn2", "b"}});
  notDeclared(L2);
  // Removes the warning just recorded and leaves the error beside it.
  log.clearWarnings();
  EXPECT_FALSE(log.hasWarnings());
  EXPECT_EQ(log.getErrors().size(), 1u);
}

TEST_F(ErrorLogTest, MergeAppendsAndAdoptsOnlyNewLastLocations) {
  notDeclared(L1, "mine");
  ErrorLog other;
  other.suppressWarning(13, range(user, {1, 0}, {9, 0}));
  other.error(ErrorCode::UndeclaredSymbol, {L2}, {{"symbol", "theirs"}});
  other.error(ErrorCode::Redeclaration, {L2}, {{"symbol", "dup"}});
  other.warn(WarningCode::SymbolConflict, {L2}, {{"fqn1", "a"}, {"fqn2", "b"}});
  other.addEmptyError("parse");

  // The entries of the other log go behind the existing ones in their own order. For a code that
  // both logs have seen, this log keeps its own last locations, and it takes over those of codes
  // it has not seen.
  log.mergeErrorsFrom(std::move(other));
  ASSERT_EQ(log.getErrors().size(), 4u);
  EXPECT_EQ(log.getErrors()[0].message, "`mine' has not been declared");
  EXPECT_EQ(log.getErrors()[1].message, "`theirs' has not been declared");
  // Redeclaration has the number 4.
  EXPECT_EQ(log.getErrors()[2].id, 4u);
  EXPECT_EQ(log.getErrors()[3].type, ErrorLog::ErrType::EMPTY);
  EXPECT_EQ(log.getWarnings().size(), 1u);
  EXPECT_FALSE(other.hasErrors());
  EXPECT_FALSE(other.hasWarnings());

  notDeclared(L1);  // code 1 kept its own last locations (L1)
  EXPECT_EQ(log.getErrors().size(), 4u);
  log.error(ErrorCode::Redeclaration, {L2}, {{"symbol", "dup"}});  // code 4 adopted the other's (L2)
  EXPECT_EQ(log.getErrors().size(), 4u);
  log.warn(WarningCode::ImplicitBoolConversion, {L1}, {});  // ranges are not merged
  EXPECT_TRUE(log.hasWarnings() && log.getWarnings().size() == 2u);

  // The consumed log is still usable and keeps its ranges.
  other.warn(WarningCode::ImplicitBoolConversion, {L1}, {});
  EXPECT_FALSE(other.hasWarnings());
  // Recorded although the same diagnostic was raised on this log before the merge, so its last
  // locations were given up along with its entries.
  other.error(ErrorCode::Redeclaration, {L2}, {{"symbol", "dup"}});
  EXPECT_TRUE(other.hasErrors());
}

TEST_F(ErrorLogTest, MovingTakesEverythingAndLeavesAnEmptyUsableLog) {
  log.suppressWarning(13, range(user, {1, 0}, {9, 0}));
  notDeclared(L1);
  log.warn(WarningCode::SymbolConflict, {L1}, {{"fqn1", "a"}, {"fqn2", "b"}});

  ErrorLog moved(std::move(log));
  EXPECT_EQ(moved.getErrors().size(), 1u);
  EXPECT_EQ(moved.getWarnings().size(), 1u);
  EXPECT_FALSE(log.hasErrors());
  EXPECT_FALSE(log.hasWarnings());
  // L1 lies inside the range set on the original log. The warning is dropped, and the count stays
  // at 1.
  moved.warn(WarningCode::ImplicitBoolConversion, {L1}, {});
  EXPECT_EQ(moved.getWarnings().size(), 1u);  // ranges moved along
  notDeclared(L1);
  EXPECT_EQ(log.getErrors().size(), 1u);  // no last locations left behind
  log.warn(WarningCode::ImplicitBoolConversion, {L1}, {});
  EXPECT_TRUE(log.hasWarnings());  // no ranges left behind

  ErrorLog assigned;
  // Gives the target an entry of its own, which the assignment must replace and not append to. The
  // id 1 checked below belongs to the error that was moved in, since FreeText has the id 0.
  assigned.error(ErrorCode::FreeText, {L2}, {{"text", "replaced"}});
  // Suppression is switched on before the assignment so that the target can be seen to take over
  // the flag.
  auto undo = moved.startSuppressingAllErrors();
  assigned = std::move(moved);
  EXPECT_EQ(assigned.getErrors().size(), 1u);
  EXPECT_EQ(assigned.getErrors()[0].id, 1u);
  assigned.error(ErrorCode::FreeText, {L2}, {{"text", "dropped"}});
  EXPECT_EQ(assigned.getErrors().size(), 1u);  // the flag was copied
  EXPECT_FALSE(moved.hasErrors());
  undo();
}

// Builds without NDEBUG reject a raise site whose keys are not its message's,
// before anything is recorded and even while recording is switched off.
TEST_F(ErrorLogTest, KeysDifferingFromTheMessageAreAnInternalErrorInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is compiled only without NDEBUG";
#else
  struct Case {
    const char* name;
    // Each raise is wrapped in a function so that it runs inside the try block of the loop and not
    // while the table is being built.
    std::function<void()> raise;
    const char* what;
  };
  const Case cases[] = {
      {"missing",
       [&] {
         log.error(ErrorCode::CannotConvert, {L1}, {{"type1", "int"}});
       },
       "Internal Error: error 5000 is raised with the parameters {type1} but its message has {type1, type2}."},
      {"surplus",
       [&] {
         log.warn(WarningCode::ImplicitBoolConversion, {L1}, {{"name", "x"}});
       },
       "Internal Error: warning 13 is raised with the parameters {name} but its message has {}."},
      {"other",
       [&] {
         log.error(ErrorCode::UndeclaredSymbol, {L1}, {{"name", "x"}});
       },
       "Internal Error: error 1 is raised with the parameters {name} but its message has {symbol}."},
      {"suppressed",
       [&] {
         // The exception leaves through this guard, whose destructor ends the suppression, so the
         // log is not left switched off.
         zorv::common::Guard guard(log.startSuppressingAllErrors());
         log.error(ErrorCode::FreeText, {L1}, {});
       },
       "Internal Error: error 0 is raised with the parameters {} but its message has {text}."},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
      // Reached only if the call returned normally. It marks the test as failed and lets the
      // remaining rows run.
      ADD_FAILURE() << c.name << ": nothing thrown";
    } catch (const zorv::common::InternalError& e) {
      EXPECT_STREQ(e.what(), c.what) << c.name;
    }
  }
  EXPECT_FALSE(log.hasErrors());
  EXPECT_FALSE(log.hasWarnings());
#endif
}

TEST_F(ErrorLogTest, UnknownCodeThrowsAndRecordsNothing) {
  notDeclared(L1);
  // The numbers 6 for errors and 1 for warnings have no message, and looking them up throws before
  // anything is stored. L2 is not the last location of any code here, so neither call could pass
  // as a repeat.
  EXPECT_THROW(log.error(static_cast<ErrorCode>(6), {L2}, {}), std::out_of_range);
  EXPECT_THROW(log.warn(static_cast<WarningCode>(1), {L2}, {}), std::out_of_range);
  EXPECT_EQ(log.getErrors().size(), 1u);
  EXPECT_FALSE(log.hasWarnings());
}

TEST(ErrorLogErrTest, ErrIdAsStrPadsToFourDigits) {
  // The width of four is a minimum: 17 becomes 0017, and 12345 keeps its five digits.
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "0000"}, {17, "0017"}, {162, "0162"}, {5044, "5044"}, {12345, "12345"}};
  for (const auto& [id, text] : cases) {
    EXPECT_EQ(ErrorLog::Err(ErrorLog::ErrType::ERROR, id, "", {}).errIdAsStr(), text);
  }
}

TEST_F(ErrorLogTest, TextDumps) {
  log.warn(WarningCode::ImplicitBoolConversion, {L1, L2}, {});
  log.addEmptyError("free text");
  std::ostringstream out;
  // Warnings are printed before errors, each group under its count. Ids are not padded here, and
  // each location gives its start, its end and its path. An entry without locations still prints
  // its brackets.
  out << log;
  EXPECT_EQ(out.str(),
            "1 warnings:\n"
            "WARNING : 13:Expected 'bool' expression. Implicit conversion inserted "
            "[1:0  1:5  main.zorv; 2:4  2:9  main.zorv]\n"
            "\n"
            "1 errors:\n"
            "EMPTY : 0:free text []\n");
  std::ostringstream bad;
  // A value outside the enumeration prints nothing.
  bad << static_cast<ErrorLog::ErrType>(7);
  EXPECT_EQ(bad.str(), "");
}

}  // namespace

namespace {

using namespace zorv::parser;

// identifier -> ExpressionStatement -> BlockStatement -> owner
struct NotFoundFixture {
  // Owns the whole tree, while id only points into it. The nodes live on the heap, so id remains
  // valid when the fixture is moved into a table row.
  std::unique_ptr<Node> owner;
  Identifier* id = nullptr;

  template <typename Owner>
  static NotFoundFixture inside(const std::string& name) {
    NotFoundFixture f;
    auto identifier = std::make_unique<Identifier>();
    identifier->name = name;
    identifier->loc = NodeLocation({4, 2}, {4, 11}, SourceFiles::add(std::make_shared<std::string>("a.zorv"), false));
    // The raw pointer is taken, and the parent set, while the local variable still holds the node;
    // after the move into the statement it is null.
    f.id = identifier.get();
    auto statement = std::make_unique<ExpressionStatement>();
    identifier->parent = statement.get();
    statement->expression = std::move(identifier);
    auto block = std::make_unique<BlockStatement>();
    statement->parent = block.get();
    block->body.push_back(std::move(statement));
    auto owner = std::make_unique<Owner>();
    block->parent = owner.get();
    // A program holds a list of statements and a function a single block. The branch is chosen at
    // compile time because neither assignment would compile for the other kind of owner.
    if constexpr (std::is_same_v<Owner, Program>) {
      owner->body.push_back(std::move(block));
    } else {
      owner->body = std::move(block);
    }
    f.owner = std::move(owner);
    return f;
  }
};

TEST(ErrorLogNotFoundTest, ArgumentsInsideAFunctionGetsItsOwnError) {
  struct Case {
    const char* name;
    NotFoundFixture fixture;
    uint32_t code;
    const char* message;
  };
  // Code 5 needs both the name "arguments" and a function somewhere above the identifier. At top
  // level, or with another name, the ordinary code 1 is raised.
  Case cases[] = {
      {"declaration", NotFoundFixture::inside<FunctionDeclaration>("arguments"), 5,
       "The 'arguments' object is not automatically created. Consider adding an '...arguments' variadic "
       "parameter"},
      {"expression", NotFoundFixture::inside<FunctionExpression>("arguments"), 5,
       "The 'arguments' object is not automatically created. Consider adding an '...arguments' variadic "
       "parameter"},
      {"top level", NotFoundFixture::inside<Program>("arguments"), 1, "`arguments' has not been declared"},
      {"other name", NotFoundFixture::inside<FunctionDeclaration>("args"), 1, "`args' has not been declared"},
  };
  for (auto& c : cases) {
    ErrorLog log;
    log.raiseNotFoundError(c.fixture.id, c.fixture.id->name);
    ASSERT_EQ(log.getErrors().size(), 1u) << c.name;
    EXPECT_EQ(log.getErrors()[0].id, c.code) << c.name;
    EXPECT_EQ(log.getErrors()[0].message, c.message) << c.name;
    EXPECT_EQ(log.getErrors()[0].locations, Locations{c.fixture.id->getLoc()}) << c.name;

    // A second log is needed because the same code at the same location would be dropped as a
    // repeat on the first. This overload takes the name from the node and must give the same
    // message.
    ErrorLog viaNamed;
    viaNamed.raiseNotFoundError(static_cast<Named*>(c.fixture.id));
    ASSERT_EQ(viaNamed.getErrors().size(), 1u) << c.name;
    EXPECT_EQ(viaNamed.getErrors()[0].message, c.message) << c.name;
  }
}

TEST(ErrorLogNotFoundTest, TheSearchStartsAtTheParentAndNeedsALocationToShowOne) {
  FunctionDeclaration lonely;
  // The node is itself a function but has no parent, so the answer is false: a function does not
  // count as its own surroundings.
  EXPECT_FALSE(ErrorLog::isAutoCreatedArgumentsRef(&lonely, "arguments"));

  auto f = NotFoundFixture::inside<FunctionDeclaration>("arguments");
  // Without a location the error is still raised with code 5, only with an empty location list.
  f.id->loc.reset();
  ErrorLog log;
  log.raiseNotFoundError(f.id, "arguments");
  ASSERT_EQ(log.getErrors().size(), 1u);
  EXPECT_EQ(log.getErrors()[0].id, 5u);
  EXPECT_TRUE(log.getErrors()[0].locations.empty());
}

}  // namespace

namespace unit_logs {

// The entries of a log, one line each, warnings after errors.
std::vector<std::string> entriesOf(const ErrorLog& log) {
  std::vector<std::string> lines;
  // Errors and warnings are listed one group after the other, so a comparison covers the order
  // within each group but not how the two were interleaved.
  for (const auto* entries : {&log.getErrors(), &log.getWarnings()}) {
    for (const ErrorLog::Err& entry : *entries) {
      std::ostringstream line;
      line << entry.type << ' ' << entry.id << ' ' << entry.message;
      for (const SourceLocation& at : entry.locations) line << ' ' << at.start.line << ':' << at.start.column;
      lines.push_back(line.str());
    }
  }
  return lines;
}

// Units raised on logs of their own and appended in order leave what raising every
// diagnostic on one log leaves, wherever the units are cut: a repeat of the last
// locations of a code is dropped also across a cut, the compilation's suppressions
// apply in every unit, and the log goes on de-duplicating after the units.
TEST_F(ErrorLogTest, UnitLogsAppendedInOrderEqualOneLog) {
  using Raise = std::function<void(ErrorLog&)>;
  // The lambdas capture by value because the returned function runs long after this call has ended
  // and its parameters are gone.
  const auto undeclared = [](SourceLocation at, const char* name) {
    return Raise([=](ErrorLog& into) { into.error(ErrorCode::UndeclaredSymbol, {at}, {{"symbol", name}}); });
  };
  const auto conflict = [](SourceLocation at) {
    return Raise([=](ErrorLog& into) { into.warn(WarningCode::SymbolConflict, {at}, {{"fqn1", "a"}, {"fqn2", "b"}}); });
  };
  const auto implicitBool = [](SourceLocation at) {
    return Raise([=](ErrorLog& into) { into.warn(WarningCode::ImplicitBoolConversion, {at}, {}); });
  };
  const SourceLocation outside = loc(user, 20, 0);
  // With the error raised beforehand, the first two entries are repeats. What remains are errors
  // at L1, L2 and L1 and warnings for the conflict at L2, the conversion outside the range and the
  // conflict at L1, six in total. The final error at L1 is again a repeat.
  const std::vector<Raise> raises = {
      undeclared(L1, "a"), undeclared(L1, "a"),   conflict(L2), undeclared(L2, "b"), undeclared(L2, "b"),
      implicitBool(L1),    implicitBool(outside), conflict(L2), undeclared(L1, "a"), conflict(L1),
  };
  const auto prepare = [&](ErrorLog& into) {
    into.suppressWarning(codeOf(WarningCode::ImplicitBoolConversion), range(user, {1, 0}, {9, 0}));
    undeclared(L1, "a")(into);  // raised before the units
  };
  ErrorLog one;
  prepare(one);
  for (const Raise& raise : raises) raise(one);
  undeclared(L1, "a")(one);  // after them
  const std::vector<std::string> expected = entriesOf(one);
  ASSERT_EQ(expected.size(), 6u);  // the repeats are dropped, the suppressed warning too

  // Every way of cutting the raises into up to three units.
  for (size_t first = 0; first <= raises.size(); ++first) {
    // Starting at first allows empty units: with both cuts at 0, the first two units hold nothing
    // and the third holds all ten raises. With first at 1, the two opening repeats fall into
    // different units.
    for (size_t second = first; second <= raises.size(); ++second) {
      ErrorLog whole;
      prepare(whole);
      const size_t cuts[] = {0, first, second, raises.size()};
      for (size_t unit = 0; unit + 1 < std::size(cuts); ++unit) {
        // Each unit log is taken from the main log only after the previous unit has been appended,
        // and so it starts from the state those units left.
        ErrorLog unitLog = whole.forUnit();
        for (size_t i = cuts[unit]; i < cuts[unit + 1]; ++i) raises[i](unitLog);
        whole.appendUnit(std::move(unitLog));
        EXPECT_FALSE(unitLog.hasErrors() || unitLog.hasWarnings());
      }
      // The last undeclared symbol among the raises was at L1, in whichever unit it fell. This
      // call must therefore be dropped, or the entries would number seven.
      undeclared(L1, "a")(whole);
      EXPECT_EQ(entriesOf(whole), expected) << "cut at " << first << " and " << second;
    }
  }
}

}  // namespace unit_logs
