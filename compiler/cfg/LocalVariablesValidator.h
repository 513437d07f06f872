#pragma once

// Reports local variables that may be read, or have their scope left, before
// they are initialised (VariableNotInitialized), and functions and conversion rules whose end is
// reachable although they must return a value (NotAllPathsReturn). Each function body, and
// the top level of the main file, is analysed on its own control-flow graph;
// functions nested in a body are part of that body's graph.

#include <memory>
#include <vector>

#include "common/Maybe.h"
#include "parser/ast/Visitor.h"

namespace zorv::symbol_table {
class Symbol;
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

  void validate(parser::Program* program);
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
