#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parser/ast/BasicNodes.h"
#include "parser/ast/Modifiers.h"
#include "parser/ast/StatementNodes.h"

namespace zorv::parser {

class Enumerator;
class VariableDeclarator;
class ExternalDeclarator;

class EnumDeclaration : public Declaration, public Symboled {
  ZORV_AST_NODE(EnumDeclaration)
  static constexpr uint32_t ID = 33;

  std::unique_ptr<Identifier> id;
  std::unique_ptr<Type> underlyingType;  // the parser gives "int" when none is written
  std::vector<std::unique_ptr<Enumerator>> enumerators;
};

class Enumerator : public Statement, public Symboled {
  ZORV_AST_NODE(Enumerator)
  static constexpr uint32_t ID = 34;

  std::unique_ptr<Identifier> id;
  std::unique_ptr<Expression> value;  // absent when none is written
};

// The class-or-interface part of InterfaceDeclaration and ClassDeclaration.
class Structure : public Symboled {
 public:
  Structure() = default;
  // Copies the fields; links no parents (the node's copy constructor does).
  Structure(const Structure& other);
  ~Structure();

  std::unique_ptr<Identifier> id;
  std::vector<std::unique_ptr<Statement>> body;  // members, possibly wrapped by modifiers
  std::vector<std::unique_ptr<Type>> inherits;
  std::unique_ptr<GenericParameterList> genericParams;  // absent for a non-generic declaration
};

class InterfaceDeclaration : public Declaration, public Structure {
  ZORV_AST_NODE(InterfaceDeclaration)
  static constexpr uint32_t ID = 35;
};

class ClassDeclaration : public Declaration, public Structure {
  ZORV_AST_NODE(ClassDeclaration)
  static constexpr uint32_t ID = 36;
};

// A constructor; it keeps no name.
class ConstructorDeclaration : public Declaration, public Symboled {
  ZORV_AST_NODE(ConstructorDeclaration)
  static constexpr uint32_t ID = 37;

  std::vector<std::unique_ptr<Parameter>> params;
  std::unique_ptr<BlockStatement> body;
};

// The wrapper part of the three modifier nodes: one modifier keyword owning what it modifies.
template <class T>
class Modifier {
 public:
  using NodeType = T;

  Modifier() = default;
  Modifier(const Modifier& other)
      : modifier(other.modifier),
        wrapped(other.wrapped ? static_cast<T*>(other.wrapped->clone().release()) : nullptr) {}

  Modifiers modifier = Modifiers::PUBLIC;
  std::unique_ptr<T> wrapped;
};

class StatementModifier : public Statement, public Modifier<Statement> {
  ZORV_AST_NODE(StatementModifier)
  static constexpr uint32_t ID = 38;
};

class ExpressionModifier : public Expression, public Modifier<Expression> {
  ZORV_AST_NODE(ExpressionModifier)
  static constexpr uint32_t ID = 39;
};

class ParameterModifier : public Parameter, public Modifier<Parameter> {
  ZORV_AST_NODE(ParameterModifier)
  static constexpr uint32_t ID = 40;
};

class ModuleDeclaration : public Declaration, public Symboled {
  ZORV_AST_NODE(ModuleDeclaration)
  static constexpr uint32_t ID = 41;

  // A leading component of a dotted name: body is the next component's declaration.
  bool wrapsNestedModule = false;
  std::unique_ptr<Identifier> id;
  std::vector<std::unique_ptr<Statement>> body;
};

class FunctionDeclaration : public Declaration, public Function {
  ZORV_AST_NODE(FunctionDeclaration)
  static constexpr uint32_t ID = 42;

  bool hasExternalType() const override;
};

// Stands for a function declared elsewhere in the tree; neither owns nor parents it.
class FunctionDeclarationLink : public Declaration {
  ZORV_AST_NODE(FunctionDeclarationLink)
  static constexpr uint32_t ID = 43;

  FunctionDeclaration* target = nullptr;
};

class VariableDeclarator : public Node, public Symboled {
  ZORV_AST_NODE(VariableDeclarator)
  static constexpr uint32_t ID = 44;

  // The answer of the VariableDeclaration that is its parent.
  bool hasExternalType() const override;

  std::unique_ptr<Identifier> id;
  std::unique_ptr<Expression> init;  // absent when none is written
};

class VariableDeclaration : public Declaration {
  ZORV_AST_NODE(VariableDeclaration)
  static constexpr uint32_t ID = 45;

  bool hasExternalType() const override;

  std::vector<std::unique_ptr<VariableDeclarator>> declarators;
  std::unique_ptr<Type> type;
};

class VariableStatement : public Statement {
  ZORV_AST_NODE(VariableStatement)
  static constexpr uint32_t ID = 46;

  std::unique_ptr<VariableDeclaration> declaration;
};

class ExternalDeclarator : public Node, public Symboled {
  ZORV_AST_NODE(ExternalDeclarator)
  static constexpr uint32_t ID = 47;

  bool hasExternalType() const override { return true; }

  std::unique_ptr<Identifier> id;
  std::unique_ptr<Expression> init;  // absent when none is written
};

class ExternalStatement : public Statement {
  ZORV_AST_NODE(ExternalStatement)
  static constexpr uint32_t ID = 48;

  bool hasExternalType() const override { return true; }

  std::vector<std::unique_ptr<ExternalDeclarator>> declarators;
};

class ImportStatement : public Statement {
  ZORV_AST_NODE(ImportStatement)
  static constexpr uint32_t ID = 49;

  std::unique_ptr<Expression> expression;  // Identifier or a chain of "." member accesses
};

class ExportStatement : public Statement {
  ZORV_AST_NODE(ExportStatement)
  static constexpr uint32_t ID = 50;

  std::unique_ptr<Expression> expression;
};

// A user-defined conversion of a class.
class ConversionRule : public Declaration, public Symboled {
  ZORV_AST_NODE(ConversionRule)
  static constexpr uint32_t ID = 51;

  enum class Direction : uint32_t {
    EXPORT = 0,
    IMPORT = 1,
  };

  // "<export>", "<import>", or "<ERROR>" for another direction value.
  const std::string& getSymTableName() const;

  Direction direction = Direction::EXPORT;
  std::vector<std::unique_ptr<Parameter>> params;
  std::unique_ptr<BlockStatement> body;
};

// "export", "import", or "<ConversionRule::Direction::ERROR>".
const char* to_string(ConversionRule::Direction direction);

}  // namespace zorv::parser
