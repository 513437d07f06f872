#include <gtest/gtest.h>

#include <string>

#include "parser/Parser.h"
#include "tests/parser/ParserTestUtil.h"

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
  };
  for (const auto& c : cases) EXPECT_EQ(parseResult(c.source), c.result) << c.source;
}

}  // namespace
}  // namespace zorv::parser
