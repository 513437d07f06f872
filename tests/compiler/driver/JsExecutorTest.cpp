/*
 * Runs small JavaScript programs through the engine and compares what they write with expected
 * text. Both entry points take the two output streams as parameters, so the tests pass string
 * streams: print writes to the first and alert to the second. runJavaScript hands back a status
 * and an error text and leaves reporting to its caller, while executeProgram also takes a console
 * style and writes the failure line itself.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "compiler/driver/ConsoleStyle.h"
#include "compiler/driver/JsExecutor.h"
#include "tests/compiler/driver/MarkingStyle.h"

namespace zorv::compiler {
namespace {

// Arguments are joined by one space and ended by a line feed, so print() without arguments still
// writes "\n". Values appear as JavaScript converts them to strings: [1,2] gives 1,2.
TEST(JsExecutor, PrintAndAlertWriteJoinedLines) {
  struct Case {
    const char* code;
    const char* out;
    const char* err;
  } cases[] = {
      {"print('hello');", "hello\n", ""},
      {"print(1, 'a', true, null, undefined, [1,2], {});", "1 a true null undefined 1,2 [object Object]\n", ""},
      {"print();", "\n", ""},
      {"alert('to', 'stderr');", "", "to stderr\n"},
      {"print('a'); alert('b'); print('c');", "a\nc\n", "b\n"},
      {"var x = 6 * 7;", "", ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    const JsRunResult result = runJavaScript(c.code, out, err);
    EXPECT_EQ(result.status, JsRunResult::Status::SUCCEEDED) << c.code << ": " << result.errorText;
    EXPECT_EQ(out.str(), c.out) << c.code;
    EXPECT_EQ(err.str(), c.err) << c.code;
  }
}

TEST(JsExecutor, NulInOutputIsKept) {
  std::ostringstream out, err;
  runJavaScript("print('a\\u0000b');", out, err);
  // The explicit length 4 counts the NUL; built from the literal alone, the expected string would
  // end at "a".
  EXPECT_EQ(out.str(), std::string("a\0b\n", 4));
}

// typeof gives "undefined" for an undeclared name instead of throwing, so one program can probe
// all four names.
TEST(JsExecutor, HeapHasNoOtherAdditions) {
  std::ostringstream out, err;
  const JsRunResult result =
      runJavaScript("print(typeof console, typeof print, typeof alert, typeof require);", out, err);
  EXPECT_EQ(result.status, JsRunResult::Status::SUCCEEDED);
  EXPECT_EQ(out.str(), "undefined function function undefined\n");
}

TEST(JsExecutor, FailuresCarryTheEngineText) {
  struct Case {
    const char* code;
    const char* text;
    const char* outBefore;
  } cases[] = {
      {"print('before'); throw new Error('boom');", "Error: boom", "before\n"},
      {"throw 'plain';", "plain", ""},
      {"undefinedFunction();", "ReferenceError: identifier 'undefinedFunction' undefined", ""},
      {"var = ;", "SyntaxError", ""},
      // A thrown value whose conversion to a string throws again still gives text.
      {"throw { toString: function() { throw new Error('again'); } };", "Error", ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    const JsRunResult result = runJavaScript(c.code, out, err);
    EXPECT_EQ(result.status, JsRunResult::Status::FAILED) << c.code;
    // rfind from position 0 is a prefix test, so "SyntaxError" matches whatever detail the engine
    // adds after it.
    EXPECT_EQ(result.errorText.rfind(c.text, 0), 0u) << c.code << " gave " << result.errorText;
    EXPECT_EQ(out.str(), c.outBefore) << c.code;
  }
}

TEST(JsExecutor, ExecuteProgramWritesTheFailureLine) {
  std::ostringstream out, err;
  MarkingStyle style(err);
  // True is expected for the program that throws and for the one below that succeeds, so the
  // return value does not tell them apart.
  EXPECT_TRUE(executeProgram("print('ran'); throw new TypeError('bad');", style, out, err));
  EXPECT_EQ(out.str(), "ran\n");
  EXPECT_EQ(err.str(), "<bg RED><WHITE>Execution Error:</> TypeError: bad\n");

  std::ostringstream okOut, okErr;
  MarkingStyle quiet(okErr);
  EXPECT_TRUE(executeProgram("print(1 + 1);", quiet, okOut, okErr));
  EXPECT_EQ(okOut.str(), "2\n");
  EXPECT_EQ(okErr.str(), "");
}

}  // namespace
}  // namespace zorv::compiler
