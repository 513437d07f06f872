#pragma once

// Reports local variables that may be read, or have their scope left, before
// they are initialised (VariableNotInitialized), and functions and conversion rules whose end is
// reachable although they must return a value (NotAllPathsReturn). Each function body, and
// the top level of the main file, is analysed on its own control-flow graph;
// functions nested in a body are part of that body's graph.

#include <memory>
#include <utility>
#include <vector>

#include "common/Maybe.h"
#include "parser/ast/Visitor.h"

namespace zorv::symbol_table {
class Symbol;
}

namespace zorv::parser::nodeutils {
struct StatementRange;
}

namespace zorv::compiler {

class ErrorLog;
class GlobalSymbolFinder;
class IEnumUtils;
class IFileTypes;
class ITypeUtils;
class NodeModifiersManager;

class LocalVariablesValidator : private parser::VisitorVisitChildrenByDefault {
 public:
  class ActionChooser;
  class QuietBodyScan;

  LocalVariablesValidator(const GlobalSymbolFinder& finder, ErrorLog& log, const IFileTypes& fileTypes,
                          ITypeUtils& typeUtils, const IEnumUtils& enumUtils, const NodeModifiersManager& modifiers);
  ~LocalVariablesValidator() override;

  // What the scan of a run of the top-level statements of the main file leaves for the
  // check of the whole: whether the run alone is quiet, the variables and functions it
  // declares (with whether in the top-level scope) and those it uses that it does not
  // declare before, in order.
  struct RunScan {
    bool quiet = true;
    std::vector<std::pair<symbol_table::Symbol*, bool>> declared;
    std::vector<symbol_table::Symbol*> usedEarly;
  };

  void validate(parser::Program* program);
  // The bodies in the run of a program's top-level statements, for a program that is
  // not the main file.
  void validate(const parser::nodeutils::StatementRange& range);
  // The run of the main file's top-level statements, scanned on its own.
  RunScan scanRun(const parser::nodeutils::StatementRange& range);
  // Whether the main file's top level, made of the runs in order, is known to be quiet
  // without a graph; when not, validate(program) checks it whole.
  static bool runsAreQuiet(const std::vector<const RunScan*>& runs);
  void validateAsFunction(const std::vector<std::unique_ptr<parser::Statement>>& statements,
                          Maybe<symbol_table::Symbol*> function);

 private:
  // Builds the graph of the statements and reports what it shows.
  void validateGraph(const std::vector<std::unique_ptr<parser::Statement>>& statements,
                     Maybe<symbol_table::Symbol*> function);

  void visit(parser::ConstructorDeclaration* node) override;
  void visit(parser::FunctionDeclaration* node) override;
  void visit(parser::ConversionRule* node) override;
  void visit(parser::FunctionExpression* node) override;
  void visit(parser::EmptyStatement* node) override;
  void visit(parser::WrongStatement* node) override;
  void visit(parser::EnumDeclaration* node) override;
  void visit(parser::InterfaceDeclaration* node) override;
  using parser::VisitorVisitChildrenByDefault::visit;

  const GlobalSymbolFinder& finder;
  ErrorLog& log;
  const IFileTypes& fileTypes;
  const IEnumUtils& enumUtils;
  std::unique_ptr<ActionChooser> chooser;
  std::unique_ptr<QuietBodyScan> scan;
};

}  // namespace zorv::compiler
