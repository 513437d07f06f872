/*
 * Checks the errors a cast checker writes when a conversion fails: code, message, location and the
 * returned error type. In the table tests each row gets its own log, calls one raise method on
 * types from the suite's shared environment, and has reported() flatten the single error into one
 * text that starts with its code. The other tests cover a null location, operands that are already
 * errors and must add nothing to the log, and the words for the optional kinds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CastFixture.h"
#include "compiler/diagnostics/ErrorLog.h"

namespace zorv::compiler {
namespace {

using CastReportsTest = CastTest;

// The path is static because a location holds only a raw pointer to it, which would dangle after
// the call if the string were local. The second number of start and end is fixed, so two calls
// with the same line build the same location; the table tests pass one to the checker and compare
// with the other.
parser::SourceLocation at(uint32_t line) {
  static const auto path = std::make_shared<std::string>("main.zorv");
  parser::SourceLocation location;
  location.start = {line, 2};
  location.end = {line, 9};
  location.path = path.get();
  return location;
}

// The code and message of the one error the report wrote, at the given location.
std::string reported(ErrorLog& log, const ZorvType& result, const parser::SourceLocation& location) {
  // A failed EXPECT does not leave the function, so the text is still built and the caller's
  // comparison also runs.
  EXPECT_EQ(result, Types::ERROR());
  // Returns before front(), which is undefined on an empty log. A text such as "errors: 0" matches
  // no row, so the caller fails and shows the count.
  if (log.getErrors().size() != 1) return "errors: " + std::to_string(log.getErrors().size());
  const ErrorLog::Err& err = log.getErrors().front();
  EXPECT_EQ(err.locations, ErrorLog::Locations{location});
  return std::to_string(err.id) + " " + err.message;
}

TEST_F(CastReportsTest, ImplicitConversion) {
  struct Case {
    const char* from;
    const char* to;
    std::string expected;  // code and message start
  } cases[] = {
      {"int", "byte", "5016 Cannot convert `int' to `byte'. A cast is available"},
      {"string", "int", "5000 Cannot convert `string' to `int'"},
      {"long", "external", "5000 Cannot convert `long' to `external'"},
      {"string?", "int", "5000 Cannot convert `string?' to `int'"},
      {"Base", "Derived", "5016 Cannot convert `M.Base' to `M.Derived'. A cast is available"},
      {"int?", "int",
       "5206 Cannot convert nullable type (`int?') to `int'. To manually convert and avoid exceptions, try using the "
       "safe default operator '?\?'. You can also perform an explicit cast to `int', but it can cause a runtime "
       "'System.Exceptions.CastException'"},
      {"int+", "int", "5206 Cannot convert existent type (`int+') to `int'."},
      {"int?+", "int", "5206 Cannot convert nullable and existent type (`int?+') to `int'."},
      {"int?", "long", "5206 Cannot convert nullable type (`int?') to `long'."},
      {"int?", "external",
       "5207 Cannot convert nullable type (`int?') to `external'. To manually convert, try using the safe default "
       "operator '?\?' or explicitly casting to 'external'"},
      {"long?", "external", "5000 Cannot convert `long?' to `external'"},
      {"{int?,long}", "int", "5206 Cannot convert nullable type (`int?') to `int'."},
      {"{string,int}", "byte", "5016 Cannot convert `string' to `byte'. A cast is available"},
  };
  for (const Case& c : cases) {
    ErrorLog log;
    const std::string text =
        reported(log, checker().raiseWrongImplicitCastErr(type(c.from), type(c.to), at(3), log), at(3));
    // Only the start is compared, so a row may stop before the hint at the end of a message.
    // substr clamps the length, so a text shorter than expected fails the comparison and does not
    // throw.
    EXPECT_EQ(text.substr(0, c.expected.size()), c.expected) << c.from << " -> " << c.to;
  }
}

TEST_F(CastReportsTest, ImplicitConversionWithoutLocation) {
  ErrorLog log;
  // Both calls in this test pass a location pointer, where the table test passes the location
  // itself.
  const parser::SourceLocation* none = nullptr;
  EXPECT_EQ(checker().raiseWrongImplicitCastErr(type("int"), type("byte"), none, log), Types::ERROR());
  ASSERT_EQ(log.getErrors().size(), 1u);
  EXPECT_EQ(log.getErrors().front().id, 5016u);
  // A null location still gives a full error; only its list of locations stays empty.
  EXPECT_TRUE(log.getErrors().front().locations.empty());

  const parser::SourceLocation location = at(4);
  EXPECT_EQ(checker().raiseWrongImplicitCastErr(type("int?"), type("int"), &location, log), Types::ERROR());
  // The log is reused on purpose: the second error is appended after the first, which is why the
  // checks below read back().
  ASSERT_EQ(log.getErrors().size(), 2u);
  EXPECT_EQ(log.getErrors().back().id, 5206u);
  EXPECT_EQ(log.getErrors().back().locations, ErrorLog::Locations{location});
}

TEST_F(CastReportsTest, ExplicitAndCommon) {
  // These rows hold the whole message, unlike the implicit ones. An explicit int to byte gives
  // 5000 with no hint, while the implicit form gives 5016 and mentions a cast.
  struct Case {
    const char* a;
    const char* b;
    bool common;  // raiseWrongCommonCastErr with "?:", else raiseWrongExplicitCastErr
    std::string expected;
  } cases[] = {
      {"int", "byte", false, "5000 Cannot convert `int' to `byte'"},
      {"string", "int", false, "5000 Cannot convert `string' to `int'"},
      {"int", "string", true, "5045 No common conversion for `int' and `string' in operator '?:'"},
      {"int", "bool", true, "5046 No common conversion for `int' and `bool' in operator '?:'. A cast is available"},
      {"bool", "int", true, "5046 No common conversion for `bool' and `int' in operator '?:'. A cast is available"},
      {"Base", "Ext", true, "5045 No common conversion for `M.Base' and `M.Ext' in operator '?:'"},
  };
  for (const Case& c : cases) {
    ErrorLog log;
    const ZorvType result = c.common ? checker().raiseWrongCommonCastErr(type(c.a), type(c.b), "?:", at(5), log)
                                     : checker().raiseWrongExplicitCastErr(type(c.a), type(c.b), at(5), log);
    EXPECT_EQ(reported(log, result, at(5)), c.expected) << c.a << ", " << c.b;
  }
}

TEST_F(CastReportsTest, ErrorOnEitherSideWritesNothing) {
  ErrorLog log;
  // "ERROR" is in the list too, so the case with errors on both sides is covered. The two passes
  // make twelve calls on one log, and the single check at the end covers them all.
  for (const char* other : {"int", "ERROR"}) {
    EXPECT_EQ(checker().raiseWrongImplicitCastErr(type("ERROR"), type(other), at(1), log), Types::ERROR());
    EXPECT_EQ(checker().raiseWrongImplicitCastErr(type(other), type("ERROR"), at(1), log), Types::ERROR());
    EXPECT_EQ(checker().raiseWrongExplicitCastErr(type("ERROR"), type(other), at(1), log), Types::ERROR());
    EXPECT_EQ(checker().raiseWrongExplicitCastErr(type(other), type("ERROR"), at(1), log), Types::ERROR());
    EXPECT_EQ(checker().raiseWrongCommonCastErr(type("ERROR"), type(other), "??", at(1), log), Types::ERROR());
    EXPECT_EQ(checker().raiseWrongCommonCastErr(type(other), type("ERROR"), "??", at(1), log), Types::ERROR());
  }
  EXPECT_FALSE(log.hasErrors());
}

// Uses a suite name of its own because GoogleTest does not allow TEST and TEST_F in the same
// suite. The function is static, so no environment is needed.
TEST(CastReports, OptionalSpecifierNames) {
  EXPECT_EQ(CastChecker::getOptionalSpecifierName(ZorvType::OptionalKind::NULLABLE), "nullable");
  EXPECT_EQ(CastChecker::getOptionalSpecifierName(ZorvType::OptionalKind::EXISTENT), "existent");
  EXPECT_EQ(CastChecker::getOptionalSpecifierName(ZorvType::OptionalKind::NULLABLE_AND_EXISTENT),
            "nullable and existent");
}

}  // namespace
}  // namespace zorv::compiler
