// The split marker: which expression of a snippet is marked to be split.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/TransformFixture.h"
#include "compiler/generators/IClosureGenerator.h"
#include "compiler/passes/ExprToSplitMarker.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "support/Compilation.h"
#include "support/TreePrinter.h"

namespace zorv::compiler {
namespace {

using testing::TransformFixture;

// The split marker's run over a fixture's programs, with the services it needs.
struct MarkerRun {
  explicit MarkerRun(TransformFixture& fixture)
      : fixture(fixture),
        typeUtils(ITypeUtils::create(fixture.front.finder(), fixture.wrappers)),
        helper(&fixture.front.finder(), fixture.modifiers, fixture.wrappers, *typeUtils, fixture.utils, nullptr),
        closures(IClosureGenerator::create(fixture.front.finder(), fixture.modifiers, *typeUtils, helper)) {}

  ExprToSplitMarker::MarkHolders run(bool withCasts = false) {
    auto& programs = fixture.front.compiler().getPrograms();
    if (withCasts) {
      return ExprToSplitMarker::insertCastsAndMark(programs, fixture.modifiers, fixture.front.finder(), fixture.utils,
                                                   helper, *closures, methodValues, inOrder);
    }
    return ExprToSplitMarker::markAndCheck(programs, fixture.modifiers, fixture.front.finder(), fixture.utils, helper,
                                           *closures, methodValues);
  }

  TransformFixture& fixture;
  std::unique_ptr<ITypeUtils> typeUtils;
  AstModifyHelper helper;
  std::unique_ptr<IClosureGenerator> closures;
  MethodValueSummary methodValues;
  // Runs the tasks one after the other in index order.
  ExprToSplitMarker::TaskRunner inOrder = [](size_t count, const std::function<void(size_t)>& task) {
    for (size_t i = 0; i < count; ++i) task(i);
  };
};

// The marked expressions of the user file, in walk order, printed.
std::vector<std::string> markedIn(const std::string& text, bool withCasts = false) {
  TransformFixture fixture(text);
  MarkerRun marker(fixture);
  EXPECT_EQ(fixture.front.diagnostics(), std::vector<std::string>{}) << text;
  marker.run(withCasts);
  std::vector<std::string> marked;
  for (parser::Node* node : testing::allNodes(fixture.program())) {
    auto* expression = dynamic_cast<parser::Expression*>(node);
    if (expression != nullptr && transformation_annotation::isMarkAsToBeSplit(expression)) {
      marked.push_back(testing::printTree(expression));
    }
  }
  return marked;
}

struct MarkCase {
  const char* name;
  const char* text;
  std::vector<std::string> marked;
};

const char* const DECLS =
    "class P { public int n = 1; public long big = 0; public int get() { return n; }\n"
    "  public property int pr() { return n; } public property void pr(int v) { n = v; } }\n"
    "class B : P { public bool ok() { return true; } }\n"
    "P? p = null; P o = new P(); int? q = null; int x = 0; int y = 0; double d = 0; long l = 0;\n"
    "int[] arr = [1, 2]; long[] longs = [1, 2]; bool c = true;\n"
    "int f() { return 1; }\n";

class SplitMarkerCases : public ::testing::TestWithParam<MarkCase> {};

TEST_P(SplitMarkerCases, MarksTheRootOrNothing) {
  const MarkCase& c = GetParam();
  EXPECT_EQ(markedIn(std::string(DECLS) + c.text), c.marked) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Marker, SplitMarkerCases,
    ::testing::Values(
        // ?? marks the outermost expression of its statement or declarator.
        MarkCase{"CoalesceInAssignmentMarksTheAssignment", "x = q ?? f();", {"x = q ?? f()"}},
        MarkCase{"CoalesceInDeclaratorMarksItself", "int z = q ?? y;", {"q ?? y"}},
        MarkCase{"ForEachMarksItsCollection", "foreach (int v in arr) { x = v; }", {"arr"}},
        MarkCase{"OptionalAccessMarksTheRoot", "int? n = p?.n;", {"p?.n"}},
        MarkCase{"OptionalCompoundAssignment", "q += 1;", {"q += 1"}},
        MarkCase{"StoreThroughOptionalObject", "p?.n = 1;", {"p?.n = 1"}},
        MarkCase{"PlainStoreIntoArray", "arr[0] = 1;", {"arr[0] = 1"}},
        MarkCase{"SmallIntegerElementWithComplexIndex", "arr[f()] += 1;", {"arr[f()] += 1"}},
        MarkCase{"SmallIntegerFieldOfAComplexObject", "new P().n += 1;", {"new P().n += 1"}},
        MarkCase{"LongFieldOfAComplexObjectIsNot", "new P().big += 1;", {}},
        MarkCase{"PropertyStoreStatementIsNot", "o.pr = 1;", {}},
        MarkCase{"UsedPropertyStore", "y = (o.pr = 1);", {"y = (o.pr = 1)"}},
        MarkCase{"CompoundPropertyStore", "o.pr += 1;", {"o.pr += 1"}},
        // The setter call follows the value: the object goes first when one can change the other.
        MarkCase{"PropertyStoreWhoseValueCouldChangeItsObject", "o.pr = f();", {"o.pr = f()"}},
        MarkCase{"PropertyStoreThroughACall", "new P().pr = x;", {"new P().pr = x"}},
        MarkCase{"PropertyStoreOnAParameterOnlyWhenItsFunctionWritesIt",
                 "void g(P v, P u) { u = o; v.pr = f(); u.pr = f(); }",
                 {"u.pr = f()"}},
        // Lowerings that put statements before the statement, whatever the operand.
        MarkCase{"UsedPrefixUpdateOfAProperty", "y = ++o.pr;", {"y = ++o.pr"}},
        MarkCase{"DownCastOfASimpleOperand",
                 "if (o instanceof B && ((B) o).ok()) { x = 1; }",
                 {"(o instanceof B) && ((B)(o)).ok()"}},
        MarkCase{"OptionalUnwrapOfASimpleOperand", "x = (int) q;", {"x = (int)(q)"}},
        MarkCase{"UnusedUpdateOfAVariableIsNot", "x++;", {}},
        MarkCase{"UsedPostfixUpdateOfAnInt", "y = x++;", {"y = x++"}},
        MarkCase{"UsedPostfixUpdateOfADoubleIsNot", "d = d++;", {}},
        MarkCase{"UpdateOfAFieldOfAComplexObject", "new P().n++;", {"new P().n++"}},
        MarkCase{"ExpressionInsideAFunctionIsMarkedThere", "var g = function () { return q ?? 1; };", {"q ?? 1"}},
        // An operator that the main lowering spells out with statements before it.
        MarkCase{"UsedCompoundAssignmentOfAnInt", "y = (x += f());", {"y = (x += f())"}},
        MarkCase{"UnusedCompoundAssignmentOfAnIntIsNot", "x += f();", {}},
        MarkCase{"UsedCompoundAssignmentOfALongIsNot", "l = (l += 1);", {}},
        MarkCase{"NothingToSplit", "x = y + f();", {}}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

// The walk that first makes the implicit casts explicit: a cast made at a place
// is in the tree when the marks around and below it are decided. Without the
// casts, these snippets mark nothing.
struct CastMarkCase {
  const char* name;
  const char* text;
  std::vector<std::string> marked;
};

void PrintTo(const CastMarkCase& c, std::ostream* out) { *out << c.name; }

class SplitMarkerWithCasts : public ::testing::TestWithParam<CastMarkCase> {};

TEST_P(SplitMarkerWithCasts, MarksTheCastsMadeOnTheWay) {
  const CastMarkCase& c = GetParam();
  const std::string text = std::string(DECLS) + "external ext;\nvoid h(string s) {}\n" + c.text;
  EXPECT_EQ(markedIn(text, true), c.marked) << c.text;
  EXPECT_EQ(markedIn(text, false), std::vector<std::string>{}) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Marker, SplitMarkerWithCasts,
    ::testing::Values(
        CastMarkCase{"ExternalToStringInADeclarator", "string v = ext.g();", {"(string)(ext.g())"}},
        CastMarkCase{"ExternalToStringReturned", "string r() { return ext.g(); }", {"(string)(ext.g())"}},
        CastMarkCase{"ExternalArgumentMarksTheCall", "h(ext.g());", {"h((string)(ext.g()))"}},
        CastMarkCase{"ExternalAssignedMarksTheAssignment", "string v = \"\"; v = ext.g();", {"v = (string)(ext.g())"}},
        CastMarkCase{"SimpleExternalOperandIsNot", "string v = ext;", {}}),
    [](const ::testing::TestParamInfo<CastMarkCase>& info) { return std::string(info.param.name); });

TEST(SplitMarker, SimpleExpressions) {
  TransformFixture fixture(std::string(DECLS) + "x = (y, 1); x = (f(), y); x = o.n; x = arr[0]; x = (int) d;");
  auto statements = fixture.nodes<parser::ExpressionStatement>();
  ASSERT_GE(statements.size(), 5u);
  auto simpleOf = [&](size_t i) {
    auto* statement = statements.at(statements.size() - 5 + i);
    auto* assignment = static_cast<parser::AssignmentExpression*>(statement->expression.get());
    return ExprToSplitMarker::isSimple(assignment->right.get(), fixture.modifiers);
  };
  EXPECT_TRUE(simpleOf(0));   // a sequence of simple elements
  EXPECT_FALSE(simpleOf(1));  // a call inside the sequence
  EXPECT_TRUE(simpleOf(2));   // a plain field of a variable
  EXPECT_FALSE(simpleOf(3));  // a computed access
  EXPECT_TRUE(simpleOf(4));   // a cast of a simple operand
}

TEST(SplitMarker, ExpressionsThatMayChangeState) {
  TransformFixture fixture(std::string(DECLS) +
                           "x = y + arr[0] * (int) d; x = f(); x = new P().n; x = (y = 2); x = y++; x = o.pr; "
                           "var g = function () { return f(); }; x = (q ?? y) + o.n;");
  auto statements = fixture.nodes<parser::ExpressionStatement>();
  ASSERT_GE(statements.size(), 7u);
  auto changes = [&](size_t i) {
    auto* statement = statements.at(statements.size() - 7 + i);
    auto* assignment = static_cast<parser::AssignmentExpression*>(statement->expression.get());
    return ExprToSplitMarker::mayChangeState(assignment->right.get(), fixture.modifiers);
  };
  EXPECT_FALSE(changes(0));  // arithmetic, an element and a cast
  EXPECT_TRUE(changes(1));   // a call
  EXPECT_TRUE(changes(2));   // a new expression
  EXPECT_TRUE(changes(3));   // an assignment
  EXPECT_TRUE(changes(4));   // an update
  EXPECT_TRUE(changes(5));   // a getter
  EXPECT_FALSE(changes(6));  // ?? and a field
  auto declarators = fixture.nodes<parser::VariableDeclarator>("g");
  ASSERT_EQ(declarators.size(), 1u);
  // A function made is not run.
  EXPECT_FALSE(ExprToSplitMarker::mayChangeState(declarators.front()->init.get(), fixture.modifiers));
}

// The declarations around a mark are its holders, however deep it lies; a
// declaration whose walk marked nothing is none, also when it encloses one that did.
TEST(SplitMarker, HoldersAreTheDeclarationsAroundAMark) {
  TransformFixture fixture(
      std::string(DECLS) +
      "int plain() { return x + f(); }\n"
      "int outer() { int inner() { return q ?? 1; } return inner(); }\n"
      "int around() { int quiet() { return y; } foreach (int v in arr) { x = v; } return quiet(); }\n"
      "class K { public K() { x = q ?? 2; } public int m() { return y; } }\n");
  MarkerRun marker(fixture);
  ASSERT_EQ(fixture.front.diagnostics(), std::vector<std::string>{});
  const ExprToSplitMarker::MarkHolders holders = marker.run();
  auto holds = [&](const std::string& name) {
    auto functions = fixture.nodes<parser::FunctionDeclaration>(name);
    EXPECT_EQ(functions.size(), 1u) << name;
    return !functions.empty() && holders.contains(functions.front());
  };
  EXPECT_FALSE(holds("plain"));
  EXPECT_TRUE(holds("outer"));
  EXPECT_TRUE(holds("inner"));
  EXPECT_TRUE(holds("around"));
  EXPECT_FALSE(holds("quiet"));
  EXPECT_FALSE(holds("m"));
  // K's constructor comes last, after those of the declared classes.
  auto constructors = fixture.nodes<parser::ConstructorDeclaration>();
  ASSERT_FALSE(constructors.empty());
  for (parser::ConstructorDeclaration* constructor : constructors) {
    EXPECT_EQ(holders.contains(constructor), constructor == constructors.back());
  }
  // So are the statements around it, in every list down to it: around's foreach
  // and the assignment in its body, not the statements beside them.
  auto* around = fixture.nodes<parser::FunctionDeclaration>("around").front();
  const auto& body = around->body->body;
  ASSERT_EQ(body.size(), 3u);
  EXPECT_FALSE(holders.contains(body[0].get()));
  EXPECT_TRUE(holders.contains(body[1].get()));
  EXPECT_FALSE(holders.contains(body[2].get()));
  auto* loop = dynamic_cast<parser::ForEachStatement*>(body[1].get());
  ASSERT_NE(loop, nullptr);
  auto* loopBody = dynamic_cast<parser::BlockStatement*>(loop->body.get());
  ASSERT_NE(loopBody, nullptr);
  ASSERT_EQ(loopBody->body.size(), 1u);
  EXPECT_FALSE(holders.contains(loopBody->body[0].get()));  // the mark is the collection's
  auto* program = fixture.program();
  size_t held = 0;
  for (const auto& statement : program->body) held += holders.contains(statement.get()) ? 1 : 0;
  // outer, around and K among the program's statements.
  EXPECT_EQ(held, 3u);
}

// The same walk notes the functions that take an instance method as a value,
// however deep, and those around them; a called method is no value.
TEST(SplitMarker, NotesTheFunctionsTakingAMethodAsAValue) {
  TransformFixture fixture(std::string(DECLS) +
                           "class M { public void f() {} public static void s() {}\n"
                           "  public void() taken() { return this.f; }\n"
                           "  public void called() { this.f(); }\n"
                           "  public void() closure() { return void() { this.f(); }; }\n"
                           "  public void() deep() { return void() { void() g = this.f; g(); }; }\n"
                           "  public void() still() { return M.s; }\n"
                           "  public M(M other) { void() g = other.f; } }\n"
                           "void() free(M m) { return m.f; }\n"
                           "void call(M m) { m.f(); }\n");
  MarkerRun marker(fixture);
  ASSERT_EQ(fixture.front.diagnostics(), std::vector<std::string>{});
  marker.run();
  const MethodValueSummary& methodValues = marker.methodValues;
  auto takes = [&](const std::string& name) {
    auto functions = fixture.nodes<parser::FunctionDeclaration>(name);
    EXPECT_EQ(functions.size(), 1u) << name;
    if (functions.empty()) return false;
    EXPECT_TRUE(methodValues.lacks(functions.front(), MethodValueSummary::CLASS)) << name;
    return !methodValues.lacks(functions.front(), MethodValueSummary::METHOD_VALUE);
  };
  EXPECT_TRUE(takes("taken"));
  EXPECT_FALSE(takes("called"));
  EXPECT_FALSE(takes("closure"));
  EXPECT_TRUE(takes("deep"));
  EXPECT_FALSE(takes("still"));  // a static method needs no receiver
  EXPECT_TRUE(takes("free"));
  EXPECT_FALSE(takes("call"));
  auto constructors = fixture.nodes<parser::ConstructorDeclaration>();
  ASSERT_FALSE(constructors.empty());
  EXPECT_FALSE(methodValues.lacks(constructors.back(), MethodValueSummary::METHOD_VALUE));
}

}  // namespace
}  // namespace zorv::compiler
