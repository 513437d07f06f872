#pragma once

// Semantic analysis: one walk over every program after type checking. It checks
// statement order, re-declarations, use before declaration and static context,
// drives the declaration validators, and fills the static dependency graph and
// the list of static constructors that the driver owns.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/DirectedGraph.h"
#include "common/TaskRunner.h"

namespace zorv::parser {
class Program;
class ExternalDeclarator;
class VariableDeclarator;
class ModuleDeclaration;
struct SourceLocation;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class CompilationServices;
class ErrorLog;

using DependencyGraph = DirectedGraph<symbol_table::Symbol*>;

class ISemanticAnalysis {
 public:
  // The services and the pointers must outlive the pass.
  static std::unique_ptr<ISemanticAnalysis> create(const CompilationServices& services,
                                                   DependencyGraph* dependencyGraph,
                                                   std::vector<symbol_table::Symbol*>* staticConstructors,
                                                   ErrorLog* errorLog);

  virtual ~ISemanticAnalysis() = default;
  using TaskRunner = common::TaskRunner;

  // Analyses the programs in order (the user's first, then the library's), then
  // runs the cycle checks of inheritance and static dependencies.
  virtual void analyze(const std::vector<std::unique_ptr<parser::Program>>& programs) = 0;
  // The same, with each user program a unit that runTasks runs, walked by an analysis
  // of the thread that runs it into a log of its own. What the units share (the
  // graphs, the static constructors, the checks of methods and bases, which look into
  // other programs) is done after the join, in program order, between the parts of
  // the units' logs that came before and after it: the log, the graphs and the
  // constructors come out as from analyze above.
  virtual void analyze(const std::vector<std::unique_ptr<parser::Program>>& programs, const TaskRunner& runTasks) = 0;
  // The same with each run of about linesPerUnit lines of a user program's top-level
  // statements a unit (parser::nodeutils::statementRanges), so that one large program
  // is shared out too; the first run of a program also checks its statement order.
  // With several runs each library program is a unit too. With 0 each user program is
  // one unit. Everything comes out as from analyze above.
  virtual void analyze(const std::vector<std::unique_ptr<parser::Program>>& programs, const TaskRunner& runTasks,
                       size_t linesPerUnit) = 0;
  // The external declarator whose initialiser is being analysed, or null.
  virtual parser::ExternalDeclarator* getCurrentExternalDeclarator() = 0;
  // The static class field whose initialiser is being analysed, or null.
  virtual parser::VariableDeclarator* getCurrentStaticFieldDeclarator() = 0;
  // Raises CyclicDependency at the location, naming `name`, and remembers that it did.
  virtual void reportCyclicDependency(const parser::SourceLocation& location, const std::string& name) = 0;
  virtual bool hasReportedCyclicDependency() = 0;
  // The dotted name of the modules, classes and interfaces around the visited node.
  virtual const std::string& getCurrentScopeName() = 0;
  virtual parser::ModuleDeclaration* getCurrentModule() = 0;
  // Inside a static method, static field initialiser, static constructor or conversion rule.
  virtual bool isInStaticContext() = 0;
};

}  // namespace zorv::compiler
