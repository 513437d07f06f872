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
      {"if (a) ", ";"},           {"while (a) ", ";"},
      {"for (;;) ", ";"},         {"do ", " while (a);"},
      {"with (a) ", ";"},         {"class A { ", "}"},
      {"module M { ", "}"},       {"void f() { ", "}"},
      {"try { ", "} finally {}"}, {"switch (a) { case 1: ", "}"},
      {"public ", "int a;"},      {"x = void() { ", "};"},
  };
  for (const auto& form : forms) {
    const std::string deep = repeated(form.open, 5000) + repeated(form.close, 5000);
    EXPECT_NE(testing::errorOf([&] {
                parse(deep, "deep.zorv", ParserOptions{ParserOpt::NO_SYMBOL_TABLE});
              }).find("Nesting is too deep"),
              std::string::npos)
        << form.open;
  }
}

// A statement whose names are unknown is read as a declaration and as an expression.
// Where the reading as a declaration meets the nesting limit in a deep generic type,
// the statement gets that error, as the type gets it after "new", and not the error of
// the other reading (which met ">>>" after an operator).
TEST(StatementRobustnessTest, DeepGenericTypesOfDeclarationsStopAtTheNestingLimit) {
  for (const int levels : {255, 300, 498}) {
    const std::string type = repeated("A<", levels) + "A" + repeated(">>>", levels / 3) + repeated(">", levels % 3);
    for (const std::string& source : {type + " x;", "void f() { " + type + " x; }", "var y = new " + type + "();"}) {
      const std::string error =
          testing::errorOf([&] { parse(source, "deep.zorv", ParserOptions{ParserOpt::NO_SYMBOL_TABLE}); });
      EXPECT_NE(error.find("Nesting is too deep: more than 500 levels"), std::string::npos)
          << levels << " " << source.substr(0, 12) << ": " << error;
    }
  }
}

// Statement-level token soups: the parse ends with a tree or a ParseError, and in
// tolerant mode always with a tree.
TEST(StatementRobustnessTest, TokenSoupsEndWithATreeOrAParseError) {
  static const char* const fragments[] = {
      "a",      "Foo",       "int",      "var",     "<",      ">",       "(",        ")",        "{",
      "}",      ";",         ":",        ",",       ".",      "=",       "+",        "...",      "if",
      "else",   "for",       "foreach",  "in",      "while",  "do",      "break",    "continue", "return",
      "switch", "case",      "default",  "try",     "catch",  "finally", "throw",    "with",     "debugger",
      "class",  "interface", "module",   "enum",    "import", "export",  "external", "public",   "static",
      "where",  "void",      "function", "descend", "1",      "\n"};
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
