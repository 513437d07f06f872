// The transformation driver through the compiler's phase operations and on its own.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/dce/Dce.h"
#include "compiler/dce/MultiImplInterfaceInfo.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/driver/Compiler.h"
#include "compiler/transform/IAstTransformer.h"
#include "compiler/typecheck/ITypeChecker.h"
#include "parser/ast/Nodes.h"
#include "parser/serial/IAstSerializer.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"
#include "support/Services.h"

namespace zorv::compiler {
namespace {

// Has statements at the top level, which make it a main program. The module below has declarations
// only, so compiling it alone needs allowMissingMainFile().
const char* const MAIN = "class Point { public int x; }\nvar p = new Point();\np.x = p.x + 1;\n";
const char* const MODULE_ONLY = "module Shapes { class Square { public int side = 1; } }\n";

// The steps of both operations, in their order.
const std::vector<std::string> ALL_STEPS = {"main program",
                                            "internal holders",
                                            "preprocess",
                                            "code information",
                                            "multi-implemented interfaces",
                                            "string conversions",
                                            "type information helper",
                                            "closure generator",
                                            "internal-function generator",
                                            "specialized references",
                                            "implicit casts and split marks",
                                            "split",
                                            "conversion generator",
                                            "coercions",
                                            "nullable types",
                                            "transformation marks",
                                            "main lowering",
                                            "type information edits",
                                            "optimization marks",
                                            "inlining",
                                            "parameter conversions",
                                            "conversion edits",
                                            "type information",
                                            "bridge methods",
                                            "string folding",
                                            "release",
                                            "class merging",
                                            "overloaded constructors",
                                            "field initialisation"};

// Records the driver's steps of the compilers it listens to.
struct StepRecorder {
  // The listener keeps a pointer to this recorder, so the recorder must outlive the compiler's use
  // of it; the tests declare it first. Each step name is copied into a string, as a string_view
  // does not keep its text alive. The compiler is returned so that options can be chained.
  ICompiler& listenTo(ICompiler& compiler) {
    return compiler.setTransformStepListener([this](std::string_view step) { steps.emplace_back(step); });
  }
  std::vector<std::string> steps;
};

// The archive of the trees, and every node's address, kind and scope: equal
// texts mean unchanged trees.
std::string print(const ICompiler::Programs& programs) {
  std::ostringstream out;
  parser::IAstSerializer::create({})->saveInto(programs, out);
  for (const auto& program : programs) {
    for (parser::Node* node : testing::allNodes(program.get())) {
      // The addresses catch a node that was replaced by an equal one, which the archive text alone
      // would not show. They also mean that two prints can be compared only within one run and
      // over the same trees.
      out << node << ' ' << node->kindId << ' ' << node->scope.lock().get() << ' ' << node->parent << '\n';
    }
  }
  return out.str();
}

std::vector<ZorvInputFile> inputs(const char* text) { return {{"/virtual/main.zorv", text, false}}; }

TEST(TransformDriver, WithoutMainProgramEveryStepRuns) {
  StepRecorder recorder;
  auto compiler = ICompiler::create();
  recorder.listenTo(*compiler).allowMissingMainFile();
  std::string out = "untouched";
  const ICompiler::CompileResult result = compiler->compile(inputs(MODULE_ONLY), out, false);
  // Each message is reported as a failure of its own, so a broken run shows its errors before the
  // step lists differ.
  for (const auto& e : result.first.getErrors()) ADD_FAILURE() << e.id << ' ' << e.message;
  for (const auto& e : result.first.getWarnings()) ADD_FAILURE() << e.id << ' ' << e.message;
  // Compares the full lists, so a step that is missing, added or moved fails. A change to the
  // driver's steps has to be made in ALL_STEPS too.
  EXPECT_EQ(recorder.steps, ALL_STEPS);
}

TEST(TransformDriver, NoProgramsOrErrorsRunNoStep) {
  StepRecorder recorder;
  auto erroneous = ICompiler::create();
  recorder.listenTo(*erroneous);
  // The type error makes the analysis fail, and both later operations must then refuse to run
  // instead of working on unchecked trees.
  EXPECT_FALSE(erroneous->parseAndAnalyse(inputs("int x = \"text\";\n")));
  EXPECT_FALSE(erroneous->prepareTransform());
  EXPECT_FALSE(erroneous->transformAfterDce());
  auto empty = ICompiler::create();
  // The library is switched off because its programs would otherwise be in the list; only this way
  // is there nothing to transform.
  recorder.listenTo(*empty).disableStdLib();
  empty->parseAndAnalyse({});
  EXPECT_FALSE(empty->prepareTransform());
  EXPECT_FALSE(empty->transformAfterDce());
  // One recorder listens to both compilers, so a step from either would be seen here.
  EXPECT_TRUE(recorder.steps.empty());
  // Null tells that the transformation never ran. The next test shows the other case, a record
  // that exists but lists no interfaces.
  EXPECT_EQ(erroneous->getMultiImplInterfaceInfo(), nullptr);
  EXPECT_EQ(erroneous->getHelpersHolder(), nullptr);
}

// Through the compiler: the record is kept after the first step, the holder after
// the second, and the holder is taken from the transformer only once.
TEST(TransformDriver, CompilerKeepsTheRecordAndTheHolder) {
  auto compiler = ICompiler::create();
  ASSERT_TRUE(
      compiler->parseAndAnalyse(inputs("class Point { public int x = 0; }\nPoint p = new Point();\np.x = p.x + 1;\n")));
  ASSERT_TRUE(compiler->prepareTransform());
  const MultiImplInterfaceInfo* record = compiler->getMultiImplInterfaceInfo();
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->getAllMultiImplInterfaces().empty());
  EXPECT_EQ(compiler->getHelpersHolder(), nullptr);
  // Dead code elimination belongs between the two halves of the transformation: the holder is
  // still null before it and present after the second half.
  compiler->runDce();
  ASSERT_TRUE(compiler->transformAfterDce());
  EXPECT_NE(compiler->getHelpersHolder(), nullptr);
  // The same address shows that the second half keeps using the record of the first and does not
  // build another.
  EXPECT_EQ(compiler->getMultiImplInterfaceInfo(), record);
}

// The driver made directly over services made after the front end's linking.
class DirectDriver : public ::testing::Test {
 protected:
  // The type check uses the same services that the Dce and the transformer are then made over, and
  // it runs before either of them exists.
  DirectDriver() : front({{"main", MAIN}}, true, false, false), services(testing::makeServices(front)) {
    ITypeChecker::create(front.compiler().getErrorLog(), *services)->check(front.compiler().getPrograms());
    dce = std::make_unique<Dce>(front.finder(), services->modifiers(), staticConstructors, &log);
    transformer = IAstTransformer::create(*services, &graph, *dce);
  }

  // The order of these members matters. They are made from top to bottom and destroyed in reverse,
  // so the Dce and the transformer go before the services, log, list and graph they were given.
  testing::FrontEnd front;
  std::unique_ptr<CompilationServices> services;
  ErrorLog log;
  std::vector<symbol_table::Symbol*> staticConstructors;
  DirectedGraph<symbol_table::Symbol*> graph;
  std::unique_ptr<Dce> dce;
  std::unique_ptr<IAstTransformer> transformer;
};

TEST_F(DirectDriver, HolderIsHandedOverOnce) {
  auto& programs = front.compiler().getPrograms();
  auto info = transformer->transform(&programs);
  ASSERT_NE(info, nullptr);
  // A default result stands in for a run of dead code elimination, which this test leaves out.
  DceResult result;
  transformer->transformAfterDce(&programs, &result);
  auto holder = transformer->takeHelpersHolder();
  ASSERT_NE(holder, nullptr);
  // Taking the holder moves ownership to the caller, so a second call finds nothing and gives
  // null.
  EXPECT_EQ(transformer->takeHelpersHolder(), nullptr);
  // The helper is made over the services and the graph it was given.
  AstModifyHelper* helper = holder->getModifyHelper();
  EXPECT_EQ(helper->getGlobalSymbolFinder(), &front.finder());
  EXPECT_EQ(helper->getDependencyGraph(), &graph);
  EXPECT_EQ(&helper->getTransformUtils(), holder->getTransformUtils());
  // The holder outlives the transformer, as the compiler destroys them.
  transformer.reset();
  ASSERT_NE(helper->getInternalGlobalHolder(), nullptr);
  // The holder's node sits two levels below the last program in the list, so the generated helpers
  // live in that program.
  EXPECT_EQ(helper->getInternalGlobalHolder()->parent->parent, programs.back().get());
}

TEST_F(DirectDriver, JavaScriptTransformerChangesNoProgram) {
  auto& programs = front.compiler().getPrograms();
  transformer->transform(&programs);
  DceResult result;
  transformer->transformAfterDce(&programs, &result);
  auto holder = transformer->takeHelpersHolder();
  // Taken after both halves of the transformation, so that a difference later can only come from
  // the JavaScript transformer.
  const std::string before = print(programs);
  const NodeModifiersManager& modifiers = services->modifiers();
  IJavaScriptAstTransformer::create(modifiers, *holder, &result)
      ->transform(&programs, services->fileTypes().getMainProgram());
  // The second run passes an empty main program, a case that must leave the trees alone as well.
  IJavaScriptAstTransformer::create(modifiers, *holder, &result)->transform(&programs, {});
  EXPECT_EQ(print(programs), before);
}

TEST(QueuedTasks, RunInOrderIncludingTasksQueuedWhileRunning) {
  std::vector<int> order;
  AstModifyHelper::QueuedTasks tasks;
  tasks.emplace_back([&] {
    order.push_back(1);
    // Grows the queue while its first task is running, so the runner cannot rely on a size read at
    // the start. The new task goes behind those already waiting: 1 runs, then 2, then 3.
    tasks.emplace_back([&] { order.push_back(3); });
  });
  // An empty task must be skipped, since calling an empty std::function throws
  // std::bad_function_call.
  tasks.emplace_back();
  tasks.emplace_back([&] { order.push_back(2); });
  AstModifyHelper::execQueuedTasks(tasks);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(tasks.empty());
}

}  // namespace
}  // namespace zorv::compiler
