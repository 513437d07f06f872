// The walk of the analysis reaches the expressions under every statement and
// expression kind that it walks itself, and in the order of the tree's children: a
// `this` in a static method reports from each position, in log order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ErrorsOf.h"

namespace zorv::testing {
namespace {

const std::string THIS_OUT_OF_PLACE =
    "E0115 'this' can only be used in external functions and class instance fields, methods, and constructors";

// The statements, one per line, in the body of a static method of C.
std::string inStaticMethod(const std::vector<std::string>& lines) {
  std::string text = "class C {\n  C f;\n  C(C other) {}\n  static void s(C c) {}\n  static C m() {\n";
  for (const auto& line : lines) text += "    " + line + "\n";
  return text + "    return null;\n  }\n}\n";
}

// The report of the n-th `this` (from 0) on the given line of the method's body (from 0); columns count from 0.
std::string thisAt(const std::vector<std::string>& lines, size_t line, size_t n) {
  size_t column = lines[line].find("this");
  for (size_t i = 0; i < n; ++i) column = lines[line].find("this", column + 1);
  return THIS_OUT_OF_PLACE + " @ t " + std::to_string(line + 6) + ":" + std::to_string(column + 4);
}

TEST(SemanticWalk, EveryPositionOfAnExpressionIsAnalysed) {
  struct Row {
    const char* name;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"operand of a comparison", {"bool b = this == null;"}},
      {"operand under a logical operator", {"bool b = true && this == null;"}},
      {"branch of a conditional", {"C c = true ? null : this;"}},
      {"array element", {"C[] a = [null, this];"}},
      {"grouped", {"C c = (this);"}},
      {"operand under a unary operator", {"bool b = !(this == null);"}},
      {"call argument", {"s(this);"}},
      {"argument of new", {"C c = new C(this);"}},
      {"assigned value", {"C c = null;", "c = this;"}},
      {"object of a member access", {"this.f = null;"}},
      {"expression statement", {"this;"}},
      {"if test", {"if (this == null) {}"}},
      {"if branch", {"if (true) { C c = this; } else { C d = this; }"}},
      {"while test", {"while (this == null) {}"}},
      {"do-while test", {"do {} while (this == null);"}},
      {"for header", {"for (C c = this; c == this; c = this) {}"}},
      {"return value", {"if (true) return this;"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> expected;
    for (size_t line = 0; line < row.lines.size(); ++line) {
      size_t count = 0;
      for (size_t at = row.lines[line].find("this"); at != std::string::npos; at = row.lines[line].find("this", at + 1))
        ++count;
      for (size_t n = 0; n < count; ++n) expected.push_back(thisAt(row.lines, line, n));
    }
    SemanticFixture f(inStaticMethod(row.lines));
    f.analyze();
    EXPECT_EQ(errorsOf(f, {115}), expected) << inStaticMethod(row.lines);
  }
}

TEST(SemanticWalk, ChildrenAreWalkedInTheTreeOrder) {
  // An assignment walks its value before its target; a for statement its update
  // before its body; a conditional its test, then the branch taken when true.
  const std::vector<std::string> assignment = {"this.f = this;"};
  const std::vector<std::string> loop = {"for (;; c = this) { this; }"};
  const std::vector<std::string> conditional = {"C c = this == null ? this : this;"};
  const std::vector<std::pair<std::vector<std::string>, std::vector<size_t>>> rows = {
      {assignment, {1, 0}},
      {{"C c = null;", loop.front()}, {0, 1}},
      {conditional, {0, 1, 2}},
  };
  for (const auto& [lines, order] : rows) {
    SCOPED_TRACE(lines.back());
    std::vector<std::string> expected;
    for (size_t n : order) expected.push_back(thisAt(lines, lines.size() - 1, n));
    SemanticFixture f(inStaticMethod(lines));
    f.analyze();
    EXPECT_EQ(errorsOf(f, {115}), expected) << inStaticMethod(lines);
  }
}

}  // namespace
}  // namespace zorv::testing
