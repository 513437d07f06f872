// Final variables and the parameters and duplicates of conversion rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SemanticFixture.h"

namespace zorv::testing {
namespace {

using Lines = std::vector<std::string>;

struct RuleCase {
  const char* name;
  const char* source;
  Lines expected;  // in log order
};

// Each code is a line prefix such as `E0224 '. The walk goes over the log first and the codes
// second, so the result keeps log order whatever the order of the codes. A line that matched two
// prefixes would be added twice, so callers pass distinct codes.
Lines errorsOf(SemanticFixture& f, const std::vector<const char*>& codes) {
  Lines found;
  for (const auto& line : f.diagnostics()) {
    for (const char* code : codes) {
      if (line.starts_with(code)) found.push_back(line);
    }
  }
  return found;
}

// E0000 is also the code of the hoisting message, so the text after it is what tells the two
// apart.
const std::string FINAL = "E0000 Final variables and fields are not supported yet @ t ";

// A final statement gives one error for each declarator, all at the start of the statement, so
// `final int f = 1, g = 2;' yields 2:2 twice. Being final does not leak through a function in an
// initialiser: a plain local inside is not reported while the outer g still is, and a final local
// inside, at 2:23, leaves the outer g alone.
TEST(SemanticVariables, FinalVariablesAndConversionRules) {
  const RuleCase cases[] = {
      {"final local and final field",
       "class A {\n  final int f = 1;\n}\nvoid g() {\n  final int v = 1;\n}\n",
       {FINAL + "2:2", FINAL + "5:2"}},
      {"every declarator of a final statement",
       "class A {\n  final int f = 1, g = 2;\n}\nvoid h() {\n  final int u = 1, v = 2;\n}\n",
       {FINAL + "2:2", FINAL + "2:2", FINAL + "5:2", FINAL + "5:2"}},
      {"a local in a final field's initialiser is not final, the next declarator is",
       "class A {\n  final var f = function() { int v = 1; return v; }, g = 2;\n}\n",
       {FINAL + "2:2", FINAL + "2:2"}},
      {"a final local in a field's initialiser leaves the next declarator alone",
       "class A {\n  var f = function() { final int v = 1; return v; }, g = 2;\n}\n",
       {FINAL + "2:23"}},
      {"conversion without parameter",
       "class A {\n  export() { return 1; }\n}\n",
       {"E0224 User-defined conversions must have exactly one parameter @ t 2:2"}},
      {"conversion with two parameters",
       "class A {\n  export(A a, A b) { return 1; }\n}\n",
       {"E0224 User-defined conversions must have exactly one parameter @ t 2:2"}},
      {"variadic parameter",
       "class A {\n  export(...A a) { return 1; }\n}\n",
       {"E0227 User-defined conversions cannot have variadic parameters @ t 2:9"}},
      {"two exports reported once, both listed",
       "class A {\n  export(A a) { return 1; }\n  export(A b) { return 2; }\n}\n",
       {"E0230 'export' is already defined in class `A' @ t 2:2, t 3:2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SemanticFixture f(c.source);
    f.analyze();
    // The errors about parameter types, E0225 and E0226, are not in this list; the next test
    // covers them.
    EXPECT_EQ(errorsOf(f, {"E0000 ", "E0224 ", "E0227 ", "E0230 "}), c.expected);
  }
}

// An export takes exactly its own class: B is rejected in class A even though B derives from A. An
// import takes `external'. The position is that of the parameter, 2:9, not of the conversion at
// 2:2.
TEST(SemanticVariables, ConversionParameterTypes) {
  const RuleCase cases[] = {
      {"export of the class and import of external",
       "class A {\n  export(A a) { return 1; }\n  import(external e) { return new A(); }\n}\n",
       {}},
      {"import of a non-external",
       "class A {\n  import(int a) { return new A(); }\n}\n",
       {"E0226 'import' expects a parameter of type 'external' @ t 2:9"}},
      {"export of a subclass",
       "class A {\n  export(B b) { return 1; }\n}\nclass B : A {}\n",
       {"E0225 'export' expects a parameter of type `A' @ t 2:9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SemanticFixture f(c.source);
    f.analyze();
    EXPECT_EQ(errorsOf(f, {"E0225 ", "E0226 "}), c.expected);
  }
}

}  // namespace
}  // namespace zorv::testing
