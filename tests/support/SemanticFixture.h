#pragma once

// Snippets linked with the library and type-checked, then analysed by a pass
// that writes into a dependency graph and a static-constructor list the fixture
// owns, and into the compilation's log.

#include <memory>
#include <string>
#include <vector>

#include "compiler/semantic/ISemanticAnalysis.h"
#include "support/FrontEnd.h"
#include "support/Services.h"

namespace zorv::compiler {
class ITypeChecker;
}  // namespace zorv::compiler

namespace zorv::testing {

class SemanticFixture {
 public:
  // One snippet named "t".
  explicit SemanticFixture(const std::string& text, bool withStdLib = true);
  explicit SemanticFixture(const std::vector<FrontEnd::Snippet>& snippets, bool withStdLib = true);
  ~SemanticFixture();

  // Type checks every program, then creates the pass and analyses them all.
  void analyze();
  // The same with the runs of about linesPerUnit lines of the user programs' top-level
  // statements as units that runTasks runs.
  void analyze(const common::TaskRunner& runTasks, size_t linesPerUnit);
  std::vector<std::string> diagnostics() { return front.diagnostics(); }
  std::vector<std::string> diagnostics(uint32_t code) { return front.diagnostics(code); }
  // The edges between symbols declared in the snippets, as "from -> to" with
  // fully qualified names, sorted.
  std::vector<std::string> userEdges() const;
  // The fully qualified names of the graph's nodes declared in the snippets, in id order.
  std::vector<std::string> userNodes() const;

  std::vector<std::string> names;  // of the snippets
  FrontEnd front;
  std::unique_ptr<compiler::CompilationServices> services;
  compiler::WrapperManager& wrappers;
  compiler::NodeModifiersManager& modifiers;
  compiler::ITypeUtils& typeUtils;
  compiler::CastChecker& castChecker;
  std::unique_ptr<compiler::ITypeChecker> checker;
  compiler::DependencyGraph graph;
  std::vector<symbol_table::Symbol*> staticConstructors;
  std::unique_ptr<compiler::ISemanticAnalysis> pass;
};

}  // namespace zorv::testing
