/*
 * Type-checks snippets, runs the semantic pass over them and reads the resulting dependency graph
 * back as symbol names. Construction only sets up the front end, the services and the checker; the
 * work happens in analyze(). userEdges() and userNodes() read the graph that is handed to the pass
 * there, so call them afterwards.
 */
#include "support/SemanticFixture.h"

#include <algorithm>

#include "compiler/services/GlobalAnnotations.h"
#include "compiler/typecheck/ITypeChecker.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/NodeUtils.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {

namespace {

// Declared in a snippet: the node has a location in a file that is no library code.
bool isUserSymbol(symbol_table::Symbol* symbol) {
  // nodeOf may yield null, so that is tested before the library check; such a symbol counts as not
  // declared by the user.
  parser::Node* node = compiler::tree_steps::nodeOf(symbol);
  return node != nullptr && !parser::nodeutils::isStdLibNode(node);
}

}  // namespace

SemanticFixture::SemanticFixture(const std::string& text, bool withStdLib)
    : SemanticFixture(std::vector<FrontEnd::Snippet>{{"t", text}}, withStdLib) {}

// The references bind into the object that services owns, so services must stay declared ahead of
// them, and front ahead of services.
SemanticFixture::SemanticFixture(const std::vector<FrontEnd::Snippet>& snippets, bool withStdLib)
    : front(snippets, withStdLib),
      services(makeServices(front)),
      wrappers(services->wrappers()),
      modifiers(services->modifiers()),
      typeUtils(services->typeUtils()),
      castChecker(services->castChecker()),
      checker(compiler::ITypeChecker::create(front.compiler().getErrorLog(), *services)) {
  for (const auto& snippet : snippets) names.push_back(snippet.name);
}

// Defaulted here because the header only forward-declares ITypeChecker, and unique_ptr needs the
// complete type to delete it.
SemanticFixture::~SemanticFixture() = default;

void SemanticFixture::analyze() {
  auto& programs = front.compiler().getPrograms();
  // The check comes first, then the modifier cache is switched on, then the pass is created and
  // run; keep this order.
  checker->check(programs);
  modifiers.cacheFunctionModifiers = true;
  pass = compiler::ISemanticAnalysis::create(*services, &graph, &staticConstructors, &front.compiler().getErrorLog());
  pass->analyze(programs);
}

void SemanticFixture::analyze(const common::TaskRunner& runTasks, size_t linesPerUnit) {
  auto& programs = front.compiler().getPrograms();
  checker->check(programs);
  modifiers.cacheFunctionModifiers = true;
  pass = compiler::ISemanticAnalysis::create(*services, &graph, &staticConstructors, &front.compiler().getErrorLog());
  pass->analyze(programs, runTasks, linesPerUnit);
}

std::vector<std::string> SemanticFixture::userEdges() const {
  std::vector<std::string> edges;
  for (auto from : graph.nodesIdList()) {
    symbol_table::Symbol* source = graph.getNodeValue(from);
    if (!isUserSymbol(source)) continue;
    for (auto to : graph.childNodes(from)) {
      symbol_table::Symbol* target = graph.getNodeValue(to);
      // Both ends must be user symbols, so an edge from a snippet into the library is dropped.
      if (isUserSymbol(target)) edges.push_back(source->fqn + " -> " + target->fqn);
    }
  }
  std::sort(edges.begin(), edges.end());
  return edges;
}

std::vector<std::string> SemanticFixture::userNodes() const {
  std::vector<std::string> found;
  for (auto id : graph.nodesIdList()) {
    if (symbol_table::Symbol* symbol = graph.getNodeValue(id); isUserSymbol(symbol)) found.push_back(symbol->fqn);
  }
  return found;
}

}  // namespace zorv::testing
