#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "parser/Parser.h"
#include "tests/parser/ParserTestUtil.h"
#include "tests/support/Sanitizers.h"

namespace zorv::parser {
namespace {

using testing::describe;

std::string parseResult(const std::string& source) {
  try {
    parse(source, "t.zorv", ParserOptions{ParserOpt::NO_SYMBOL_TABLE});
  } catch (const ParseError& error) {
    return describe(error);
  }
  return "ok";
}

// Looking ahead may run into the inside of a regular expression, which the lexer
// cannot scan as tokens; that must neither reject a valid program nor move an
// error that is really there.
TEST(UnscannableLookahead, RegularExpressionsAfterAQuestionMark) {
  struct Case {
    const char* source;
    const char* result;
  } cases[] = {
      {R"(t.f(c ? /[\xA0]/g : 1);)", "ok"},
      {R"(var x = t.f(c ? /[\s\uFEFF]+/g : /[\s]/g, "");)", "ok"},
      {R"(t.f(c ? /[\xA0]/g : 1, d ? /\u00A0/ : 2);)", "ok"},
      {"t.f(c ? /a/g : 1 @);", "1:18: Line 1: Unexpected token ILLEGAL"},
      {"t.f(c ? 1 : 2);\nt.f(c ? @ : 1);", "2:9: Line 2: Unexpected token ILLEGAL"},
      // The lexer scans runs of tokens beyond what the parser asked for: text that
      // fails further on, or that reads otherwise as a regular expression, must
      // neither raise its error early nor shift a later token's line.
      {"var x = 1 +;\nvar s = \"open", "1:12: Line 1: Unexpected token ;"},
      {"var x = 1 +;\nvar s = 'a' /* open", "1:12: Line 1: Unexpected token ;"},
      {"var r = /\"/;\nvar y = 1 +;\n", "2:12: Line 2: Unexpected token ;"},
      {"var r = /[/*]/;\nvar z = 2;\n@", "3:1: Line 3: Unexpected token ILLEGAL"},
      {"var r = /'/g;\nvar t = \"x\";\nt.f(r ? 1 : 2, @);", "3:16: Line 3: Unexpected token ILLEGAL"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseResult(c.source), c.result) << c.source;
}

std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(ZORV_TEST_DATA_DIR) + "/fixtures/slow-inputs/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Calls nested hundreds deep around text that cannot be scanned: every lookahead
// predicate at every level used to scan the bad text again (and unwind from it), which
// took from seconds to minutes. The failed scan is now remembered, so each input ends
// with its error at once; the bound is generous for sanitized debug builds.
TEST(UnscannableLookahead, DeepInputsAroundUnscannableTextFailFast) {
  std::string nested;
  for (int i = 0; i < 200; ++i) nested += "f(";
  struct Case {
    std::string name;
    std::string source;
    const char* result;
  } cases[] = {
      {"fuzz: doc comment", readFixture("nested-calls-unterminated-doc-comment.zorv"),
       "1:147: Line 1: Unexpected identifier"},
      {"fuzz: literal 1", readFixture("nested-calls-unterminated-literal-1.zorv"),
       "1:582: Line 1: missing terminating ' character"},
      {"fuzz: literal 2", readFixture("nested-calls-unterminated-literal-2.zorv"),
       "3:1: Line 3: Unexpected token ILLEGAL"},
      {"fuzz: literal 3", readFixture("nested-calls-unterminated-literal-3.zorv"),
       "1:737: Line 1: missing terminating ' character"},
      {"long literal", nested + "'" + std::string(100000, 'a'), "1:100402: Line 1: Unexpected token ILLEGAL"},
      {"long comment", nested + "/*" + std::string(100000, 'a'), "1:100403: Line 1: Unexpected token ILLEGAL"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.source.empty()) << c.name;
    const auto start = std::chrono::steady_clock::now();
    const std::string result = parseResult(c.source);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_LT(took.count(), zorv::testing::timeBudget(15.0)) << c.name;
  }
}

// Calls nested around stray operators and names, and runs of generic openers: the
// name check of each parameter list, the predicate of each level and each statement
// predicate matched the nested rest again, which took from seconds (a run of generic
// openers, in sanitized builds) to hours (each stray multiplied the work). Each type
// and parameter list is now matched once from a place: the number of matches stays
// within a few per character, and the errors stay where they were.
TEST(UnscannableLookahead, NestedTypeLikeTextIsMatchedOncePerPlace) {
  // Names after types inside calls: "f(f(…f f(f(…f f(…]".
  std::string strayNames;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 20; ++j) strayNames += "f(";
    strayNames += "f f(";
  }
  for (int i = 0; i < 30; ++i) strayNames += "f(";
  strayNames += "]";
  struct Case {
    std::string name;
    std::string source;
    const char* result;
  } cases[] = {
      {"stray star and bracket", readFixture("nested-calls-stray-star-and-bracket.zorv"),
       "1:110: Line 1: Unexpected token ]"},
      {"stray names", readFixture("nested-calls-stray-names.zorv"), "1:43: Line 1: Unexpected identifier"},
      {"stray stars", readFixture("nested-calls-stray-stars.zorv"), "1:271: Line 1: Unexpected token ]"},
      {"generic openers", readFixture("generic-openers.zorv"), "1:1761: Line 1: Unexpected end of input"},
      {"doc comment", readFixture("nested-calls-unterminated-doc-comment.zorv"),
       "1:147: Line 1: Unexpected identifier"},
      {"initialiser", "var x = " + strayNames, "1:51: Line 1: Unexpected identifier"},
      {"cast", "(" + strayNames, "1:44: Line 1: Unexpected identifier"},
      {"for header", "for (" + strayNames, "1:48: Line 1: Unexpected identifier"},
      {"generic argument", "x = A<B, " + strayNames, "1:52: Line 1: Unexpected identifier"},
      {"call argument", "x = g(a, " + strayNames, "1:52: Line 1: Unexpected identifier"},
      {"class body", "class A { " + strayNames, "1:11: Line 1: expression statement is not allowed here"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.source.empty()) << c.name;
    Parser parser(std::make_shared<std::string>("t.zorv"), ParserOptions{ParserOpt::NO_SYMBOL_TABLE});
    const auto start = std::chrono::steady_clock::now();
    std::string result = "ok";
    try {
      parser.parse(c.source);
    } catch (const ParseError& error) {
      result = describe(error);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_LE(parser.lookaheadMatchesRun, 4 * c.source.size()) << c.name;
    EXPECT_LT(took.count(), zorv::testing::timeBudget(10.0)) << c.name;
  }
}

}  // namespace
}  // namespace zorv::parser
