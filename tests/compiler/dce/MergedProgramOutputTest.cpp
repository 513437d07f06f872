// Whole programs through the built zorvc after class merging: the written
// JavaScript byte for byte, with the generated names matched as placeholders.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/ZorvcProcess.h"

namespace {

using zorv::testing::TempDir;

const std::string& HEADER = zorv::testing::WRITTEN_HEADER;

// The written output of one main file, or the compiler's messages when it failed.
std::string compile(const std::string& source) {
  TempDir dir;
  return zorv::testing::writtenProgram(dir, {{"main.zorv", source}}, {"main.zorv", "-o", "out.js"});
}

bool isIdStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
bool isIdPart(char c) { return isIdStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

// The order of short generated names: shorter first, then letter by letter with
// a to z before A to Z.
bool shortNameLess(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  auto rank = [](char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return 26 + (c - 'A');
    return 52 + static_cast<unsigned char>(c);
  };
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return rank(a[i]) < rank(b[i]);
  }
  return false;
}

// Matches the text against the pattern, in which each identifier listed as a
// placeholder stands for one generated name throughout; the names must be
// distinct, none of them a source identifier, and in short-name order by first
// appearance.
::testing::AssertionResult matchesWithGeneratedNames(const std::string& text, const std::string& pattern,
                                                     const std::set<std::string>& placeholders,
                                                     const std::set<std::string>& sourceIds) {
  std::string regex;
  std::map<std::string, size_t> groups;
  for (size_t i = 0; i < pattern.size();) {
    if (isIdStart(pattern[i])) {
      size_t end = i;
      while (end < pattern.size() && isIdPart(pattern[end])) ++end;
      const std::string id = pattern.substr(i, end - i);
      if (placeholders.contains(id)) {
        if (auto it = groups.find(id); it != groups.end()) {
          regex += "\\" + std::to_string(it->second);
        } else {
          groups.emplace(id, groups.size() + 1);
          regex += "([A-Za-z_$][A-Za-z0-9_$]*)";
        }
      } else {
        regex += id;
      }
      i = end;
      continue;
    }
    if (std::string("\\^$.|?*+()[]{}").find(pattern[i]) != std::string::npos) regex += '\\';
    regex += pattern[i++];
  }
  std::smatch match;
  if (!std::regex_match(text, match, std::regex(regex))) {
    return ::testing::AssertionFailure() << "text\n" << text << "\ndoes not match\n" << pattern;
  }
  std::vector<std::string> names(groups.size());
  for (size_t i = 0; i < names.size(); ++i) names[i] = match[i + 1].str();
  for (size_t i = 0; i < names.size(); ++i) {
    if (sourceIds.contains(names[i])) return ::testing::AssertionFailure() << names[i] << " is a source identifier";
    if (i > 0 && !shortNameLess(names[i - 1], names[i])) {
      return ::testing::AssertionFailure() << names[i - 1] << " and " << names[i] << " are not in short-name order";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(MergedProgramOutput, PlaceholderMatcherRejectsWrongNames) {
  const std::set<std::string> p{"P", "M"};
  EXPECT_TRUE(matchesWithGeneratedNames("x.a=1;b(a)", "x.P=1;M(P)", p, {"x"}));
  EXPECT_FALSE(matchesWithGeneratedNames("x.a=1;a(a)", "x.P=1;M(P)", p, {"x"}));  // not distinct
  EXPECT_FALSE(matchesWithGeneratedNames("x.b=1;a(b)", "x.P=1;M(P)", p, {"x"}));  // out of order
  EXPECT_FALSE(matchesWithGeneratedNames("x.a=1;x(a)", "x.P=1;M(P)", p, {"x"}));  // a source name
  EXPECT_FALSE(matchesWithGeneratedNames("x.a=1;b(c)", "x.P=1;M(P)", p, {"x"}));  // not the same throughout
  EXPECT_TRUE(shortNameLess("z", "A"));
  EXPECT_TRUE(shortNameLess("Z", "aa"));
}

// A class without a written base loses System.Object, and with no class left
// extending another the object-creation helper is not written.
TEST(MergedProgramOutput, PlainClassLosesSystemObject) {
  EXPECT_TRUE(matchesWithGeneratedNames(
      compile(
          "external Error;|class Greeter {|  void hello() { throw new Error(\"hello\"); }|}|new Greeter().hello();"),
      HEADER + "!function(){!function(){function Greeter(){}Greeter.prototype.P=\"Greeter\";function M(){throw(new "
               "Error(\"hello\"));}M.call(new Greeter());}();}();",
      {"P", "M"}, {"Error", "Greeter", "hello"}));
}

// The cast of new B() to A in run keeps A in B's prototype chain; A itself is flattened.
TEST(MergedProgramOutput, KeptCastKeepsTheBase) {
  EXPECT_TRUE(matchesWithGeneratedNames(
      compile("external Error;|class A { virtual void who() { throw new Error(\"A\"); } }|"
              "class B : A { override void who() { throw new Error(\"B\"); } }|void run(A a) { a.who(); }|"
              "run(new B());"),
      HEADER +
          "!function(){var O=(Object.hasOwnProperty('create'))?Object.create:function(p){function f(){}f.prototype=p;"
          "return new f();};!function(){function A(){}A.prototype.P=\"A\";A.prototype.who=W;function W(){throw(new "
          "Error(\"A\"));}function B(){A.call(this);}B.prototype=O(A.prototype);B.prototype.P=\"B\";B.prototype.who=V;"
          "function V(){throw(new Error(\"B\"));}function run(a){a.who();}run(new B());}();}();",
      {"O", "P", "W", "V"}, {"Error", "A", "B", "who", "run", "a"}));
}

// C folds in B's override of m and then A, whose m must not replace it: a call
// on a C dispatched through the prototype (D overrides m below C) reaches B's m.
TEST(MergedProgramOutput, FoldedOverrideStaysInForce) {
  const auto run =
      zorv::testing::executeFiles({{"main.zorv",
                                    "external Error;|class A { virtual void m() { throw new Error(\"A\"); } }|"
                                    "class B : A { override void m() { throw new Error(\"B\"); } }|class C : B { }|"
                                    "class D : C { override void m() { throw new Error(\"D\"); } }|"
                                    "A x = new A();|x.m;|new D();|C c = new C();|c.m();"}});
  EXPECT_EQ(run.err, "Execution Error: Error: B\n") << run.out;
  EXPECT_EQ(run.code, 0);
}

// Merging leaves the classes between the static type of a call and the object's
// class unused. The overrides below them override the called method all the same,
// and the one nearest the object's class answers.
TEST(MergedProgramOutput, OverrideBelowAClassMergedAwayAnswers) {
  const std::string hierarchy =
      "external Error;|class A { virtual void m() { throw new Error(\"A\"); } }|"
      "class B : A { override void m() { throw new Error(\"B\"); } }|"
      "class C : B { override void m() { throw new Error(\"C\"); } }|class D : C { }|"
      "class E : D { override void m() { throw new Error(\"E\"); } }|";
  const struct {
    const char* use;
    const char* error;
  } rows[] = {
      {"A a = new C();|a.m();", "C"},
      {"A a = new D();|a.m();", "C"},
      {"A a = new E();|a.m();", "E"},
      {"B b = new E();|b.m();", "E"},
  };
  for (const auto& row : rows) {
    const auto run = zorv::testing::executeFiles({{"main.zorv", hierarchy + row.use}});
    EXPECT_EQ(run.err, std::string("Execution Error: Error: ") + row.error + "\n") << row.use << run.out;
    EXPECT_EQ(run.code, 0) << row.use;
  }
}

}  // namespace
