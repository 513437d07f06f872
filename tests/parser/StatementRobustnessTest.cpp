#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ParserTestUtil.h"

namespace zorv::parser {
namespace {

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(StatementRobustnessTest, DeeplyNestedStatementsStopWithAParseError) {
  const struct {
    std::string open;
    std::string close;
  } forms[] = {
      {"if (a) ", ";"},         {"while (a) ", ";"},      {"for (;;) ", ";"},
      {"do ", " while (a);"},   {"with (a) ", ";"},       {"class A { ", "}"},     {"module M { ", "}"},
      {"void f() { ", "}"},     {"try { ", "} finally {}"}, {"switch (a) { case 1: ", "}"},
      {"public ", "int a;"},    {"x = void() { ", "};"},
  };
  for (const auto& form : forms) {
    const std::string deep = repeated(form.open, 5000) + repeated(form.close, 5000);
    EXPECT_NE(testing::errorOf([&] { parse(deep, "deep.zorv", ParserOptions{ParserOpt::NO_SYMBOL_TABLE}); })
                  .find("Nesting is too deep"),
              std::string::npos)
        << form.open;
  }
}

// Statement-level token soups: the parse ends with a tree or a ParseError, and in
// tolerant mode always with a tree.
TEST(StatementRobustnessTest, TokenSoupsEndWithATreeOrAParseError) {
  static const char* const fragments[] = {
      "a", "Foo", "int", "var", "<", ">", "(", ")", "{", "}", ";", ":", ",", ".", "=", "+", "...", "if", "else",
      "for", "foreach", "in", "while", "do", "break", "continue", "return", "switch", "case", "default", "try",
      "catch", "finally", "throw", "with", "debugger", "class", "interface", "module", "enum", "import", "export",
      "external", "public", "static", "where", "void", "function", "descend", "1", "\n"};
  std::mt19937 random(1213);
  std::uniform_int_distribution<size_t> pick(0, std::size(fragments) - 1);
  std::uniform_int_distribution<int> length(1, 24);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += std::string(fragments[pick(random)]) + " ";
    try {
      parse(text, "soup.zorv", ParserOptions{ParserOpt::NO_SYMBOL_TABLE});
    } catch (const ParseError&) {
    }
    std::unique_ptr<Program> program;
    ASSERT_EQ(testing::errorOf([&] {
                program = parse(text, "soup.zorv", ParserOptions{ParserOpt::NO_SYMBOL_TABLE, ParserOpt::TOLERANT});
              }),
              "no error")
        << text;
    ASSERT_NE(program, nullptr);
  }
}

}  // namespace
}  // namespace zorv::parser
