#pragma once

// Reports static fields without an initialiser that the static constructor, or
// a function it reaches through calls, may read before they are initialised, or
// may leave uninitialised when it returns; a class with such fields and no
// static constructor has each of them reported (FieldNotInitialized).

#include <vector>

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
class NodeModifiersManager;

class GlobalVariablesValidator : private parser::VisitorVisitChildrenByDefault {
 public:
  struct StaticClassMembers {
    parser::ConstructorDeclaration* staticConstructor = nullptr;  // the last one when several
    std::vector<parser::VariableDeclarator*> fields;              // tracked, in body order
  };

  GlobalVariablesValidator(const GlobalSymbolFinder& finder, ErrorLog& log, const IEnumUtils& enumUtils,
                           const NodeModifiersManager& modifiers);
  ~GlobalVariablesValidator() override;

  void validate(parser::Program* program);
  // The classes in the run of a program's top-level statements.
  void validate(const parser::nodeutils::StatementRange& range);
  StaticClassMembers collectStaticClassMembers(parser::ClassDeclaration* node) const;
  void validateStaticFields(const StaticClassMembers& members);
  void raiseErrorForEachField(const std::vector<parser::VariableDeclarator*>& fields);
  // The body of a constructor, function, function expression or conversion
  // rule; null for any other symbol.
  static parser::BlockStatement* getFunctionBody(symbol_table::Symbol* function);

 private:
  void raiseError(symbol_table::Symbol* field);

  void visit(parser::ClassDeclaration* node) override;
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
