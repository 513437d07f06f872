/*
 * Compiles snippets and runs the driver's transformation up to a chosen step, so that tests can
 * look at the tree as that step leaves it. The constructor parses and analyses; runThrough then
 * installs a listener that the driver calls with the name of each step, and leaves the driver by
 * throwing from it when the following step is announced. An action registered through beforeStep
 * runs from the same listener. Afterwards the programs can be fetched or printed by snippet name.
 */
#include "support/LoweringHarness.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "common/Guard.h"
#include "compiler/driver/Compiler.h"
#include "compiler/transform/IAstTransformer.h"
#include "parser/ast/Nodes.h"
#include "support/TreePrinter.h"

namespace zorv::testing {

namespace {

// Thrown by the step listener to leave the driver at the requested step; not an
// std::exception, so that nothing on the way mistakes it for an internal error.
struct StopHere {};

// Steps up to and including this one belong to prepareTransform, the later ones to
// transformAfterDce; runThrough uses it to decide whether DCE has to run.
constexpr const char* LAST_STEP_BEFORE_DCE = "release";

// Each entry starts with a line break and an indent, so the result can be appended straight to an
// exception's message; it is empty without errors.
std::string joinDiagnostics(const compiler::ErrorLog& log) {
  std::string text;
  for (const auto& entry : log.getErrors()) text += "\n  " + std::to_string(entry.id) + " " + entry.message;
  return text;
}

}  // namespace

// The order matters as much as the spelling: runThrough takes the successor of a step from this
// list and compares positions in it, and the names must equal those the driver announces.
const std::vector<std::string>& LoweringHarness::steps() {
  static const std::vector<std::string> all = {"main program",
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
  return all;
}

LoweringHarness::LoweringHarness(const std::string& mainText) : LoweringHarness({{"main", mainText}}) {}

LoweringHarness::LoweringHarness(const std::vector<FrontEnd::Snippet>& snippets)
    : instance(compiler::ICompiler::create()) {
  std::vector<compiler::ZorvInputFile> inputs;
  for (const auto& snippet : snippets) {
    inputs.push_back({snippet.name + ".zorv", snippet.text, snippet.library});
    names.push_back(snippet.name);
  }
  // A failure throws here with the logged errors in the message, so a harness that exists holds
  // analysed programs.
  if (!instance->parseAndAnalyse(inputs)) {
    throw std::runtime_error("snippets do not compile:" + joinDiagnostics(instance->getErrorLog()));
  }
}

LoweringHarness::~LoweringHarness() = default;

void LoweringHarness::runThrough(std::string_view step) {
  const auto& all = steps();
  auto found = std::find(all.begin(), all.end(), step);
  if (found == all.end()) throw std::invalid_argument("no driver step \"" + std::string(step) + "\"");
  // The step after the requested one is where the driver is left.
  const std::string stopAt = found + 1 == all.end() ? std::string() : *(found + 1);
  // The hook comes before the stop check, so an action for the very step at which the driver is
  // left still runs. With "split" requested, the driver is left at "conversion generator", after a
  // hook for that step has been called. For the last step stopAt is empty, and the run goes on to
  // its end.
  instance->setTransformStepListener([this, stopAt](std::string_view name) {
    if (hook && name == hookStep) hook();
    if (name == stopAt) throw StopHere{};
  });
  // Takes the listener off again on every way out, exceptions included, since it captures this
  // harness and the stop name of this run only.
  common::Guard restore([this] { instance->setTransformStepListener({}); });
  // "release" is at index 25 and gives true, "class merging" at 26 gives false and so needs DCE
  // and the second half.
  const bool beforeDce = found - all.begin() <= std::find(all.begin(), all.end(), LAST_STEP_BEFORE_DCE) - all.begin();
  try {
    if (!instance->prepareTransform()) {
      throw std::runtime_error("transformation failed:" + joinDiagnostics(instance->getErrorLog()));
    }
    // Reached when prepareTransform ends without meeting stopAt, as for "release", whose successor
    // belongs to the second half.
    if (beforeDce) return;
    instance->runDce();
    if (!instance->transformAfterDce()) {
      throw std::runtime_error("transformation after DCE failed:" + joinDiagnostics(instance->getErrorLog()));
    }
  } catch (const StopHere&) {
  }
}

// Holds one action at a time, so a second call replaces the first. It must be set before
// runThrough and stays in place for later runs.
void LoweringHarness::beforeStep(std::string_view step, std::function<void()> action) {
  hookStep = step;
  hook = std::move(action);
}

std::string LoweringHarness::dump(const std::string& name) { return dump(program(name)); }

std::string LoweringHarness::dump(const parser::Node* node) {
  TreePrintOpts options;
  options.renumberPlaceholders = true;
  return printTree(node, options);
}

parser::Program* LoweringHarness::program(const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return instance->getPrograms().at(i).get();
  }
  throw std::out_of_range("no snippet \"" + name + "\"");
}

// Uses a new harness for each call, so no state carries over between two lowerings.
std::string lowerThrough(std::string_view step, const std::string& mainText) {
  LoweringHarness harness(mainText);
  harness.runThrough(step);
  return harness.dump();
}

}  // namespace zorv::testing
