// The harness that stops the driver after a named step and prints the user's program.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "parser/ast/Nodes.h"
#include "support/LoweringHarness.h"

namespace zorv::testing {
namespace {

using namespace parser;

// Sets just the name, which is enough for dump() to print an identifier.
std::unique_ptr<Identifier> id(const std::string& name) {
  auto identifier = std::make_unique<Identifier>();
  identifier->name = name;
  return identifier;
}

TEST(LoweringHarness, PlaceholdersAreRenumberedByFirstAppearance) {
  auto sequence = std::make_unique<SequenceExpression>();
  // Names that start with "<" are placeholders. The first "<q" becomes t1, x stays, "<b" becomes
  // t2, the second "<q" is t1 again and "<FAKE>" is t3.
  for (const char* name : {"<q", "x", "<b", "<q", "<FAKE>"}) sequence->expressions.push_back(id(name));
  EXPECT_EQ(LoweringHarness::dump(sequence.get()), "(t1, x, t2, t1, t3)");
  // Each call starts again at t1.
  EXPECT_EQ(LoweringHarness::dump(sequence->expressions[2].get()), "t1");
}

TEST(LoweringHarness, StopsAfterTheNamedStepAndPrintsTheUserProgram) {
  const char* const text = "import System;\nint x = 1;\nwhile (x < 3) { x = x + 1; }\nConsole.log(x);\n";
  LoweringHarness harness(text);
  harness.runThrough("internal holders");
  const std::string dump = harness.dump();
  // Looks for fragments and not the whole text, so other output of the step does not matter. The
  // loop must still be in its source form here.
  EXPECT_NE(dump.find("while (x < 3) { x = x + 1; }\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Console.log(x);"), std::string::npos) << dump;
}

TEST(LoweringHarness, RunsThroughDeadCodeEliminationToTheEnd) {
  LoweringHarness harness("import System;\nclass A { public int n = 2; }\nConsole.log(new A().n);\n");
  harness.runAll();
  // The match starts at the equals sign, so the test does not depend on the name of the variable
  // that receives the object.
  EXPECT_NE(harness.dump().find("= new A(): A;"), std::string::npos) << harness.dump();
}

TEST(LoweringHarness, RefusesUnknownStepsAndFailingSnippets) {
  LoweringHarness harness("int x = 1;\n");
  // The harness is made from a valid snippet first, so this exception can only come from the step
  // name. A snippet with a type error already fails in the constructor.
  EXPECT_THROW(harness.runThrough("no such step"), std::invalid_argument);
  EXPECT_THROW(LoweringHarness("int x = \"text\";\n"), std::runtime_error);
  EXPECT_THROW(harness.program("other"), std::out_of_range);
}

}  // namespace
}  // namespace zorv::testing
