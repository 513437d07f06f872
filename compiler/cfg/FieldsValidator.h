#pragma once

// Reports instance fields that a constructor may read before they are
// initialised, itself, through the methods of its class that it calls or by
// letting `this` escape, or may leave uninitialised when it returns (FieldNotInitialized).
// One control-flow graph per constructor holds its body and the bodies of the
// methods it reaches; each called method is summarised once per constructor.

#include <vector>

#include "parser/ast/Visitor.h"

namespace zorv::symbol_table {
class Symbol;
}

namespace zorv::parser::nodeutils {
struct StatementRange;
}

namespace zorv::compiler {

class CfgGraph;
class ErrorLog;
class GlobalSymbolFinder;
class IEnumUtils;
class NodeModifiersManager;

class FieldsValidator : private parser::VisitorVisitChildrenByDefault {
 public:
  struct ClassMembers {
    std::vector<parser::VariableDeclarator*> fields;            // tracked fields, in body order
    std::vector<parser::ConstructorDeclaration*> constructors;  // neither static nor virtual
  };

  FieldsValidator(const GlobalSymbolFinder& finder, ErrorLog& log, const IEnumUtils& enumUtils,
                  const NodeModifiersManager& modifiers);
  ~FieldsValidator() override;

  void validate(parser::Program* program);
  // The classes in the run of a program's top-level statements.
  void validate(const parser::nodeutils::StatementRange& range);
  ClassMembers collectClassMembers(parser::ClassDeclaration* node) const;
  void validateConstructor(parser::ConstructorDeclaration* constructor, const ClassMembers& members);
  void traverseAndValidateCfg(const std::vector<parser::VariableDeclarator*>& fields, const CfgGraph& graph);
  void raiseUninitializedError(symbol_table::Symbol* field);

 private:
  void visit(parser::ClassDeclaration* node) override;
  // Classes are declared only at file and module level: the walk passes over
  // function bodies and top-level statements without entering them.
  void visit(parser::ExpressionStatement* node) override;
  void visit(parser::VariableStatement* node) override;
  void visit(parser::ConversionRule* node) override;
  void visit(parser::ConstructorDeclaration* node) override;
  void visit(parser::FunctionDeclaration* node) override;
  void visit(parser::EmptyStatement* node) override;
  void visit(parser::WrongStatement* node) override;
  void visit(parser::EnumDeclaration* node) override;
  void visit(parser::InterfaceDeclaration* node) override;
  using parser::VisitorVisitChildrenByDefault::visit;

  const GlobalSymbolFinder& finder;
  ErrorLog& log;
  const IEnumUtils& enumUtils;
  const NodeModifiersManager& modifiers;
};

}  // namespace zorv::compiler
