#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parser/ParseError.h"
#include "parser/ast/Node.h"
#include "parser/ast/NodeMacros.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::parser {

class Identifier;
class GenericParameter;
class BlockStatement;

enum class VarianceKind : uint32_t {
  NONE = 0,
  COVARIANCE = 1,
  CONTRAVARIANCE = 2,
};

// "NONE", "COVARIANCE", "CONTRAVARIANCE", or "<ERROR>" for another value.
const std::string& to_string(VarianceKind variance);

// The root of one source file's tree.
class Program : public Node {
  ZORV_AST_NODE(Program)
  static constexpr uint32_t ID = 0;

  std::vector<std::unique_ptr<Statement>> body;
  std::shared_ptr<symbol_table::SymbolTable> symbolTable;
  std::shared_ptr<std::string> path;
  std::vector<std::unique_ptr<ParseError>> errors;  // not copied by clone()
};

// A name in an expression, a declaration or a label.
class Identifier : public Expression, public Named {
  ZORV_AST_NODE(Identifier)
  static constexpr uint32_t ID = 1;

  // Same object, or equal names and equal isReference().
  bool operator==(const Identifier& other) const;

  // Resolved by scope lookup.
  bool isReference() const { return kindFlags != 0; }
  void setReference(bool value) { kindFlags = value ? 1 : 0; }
};

// A type written as one name.
class IdentifierType : public Type, public Named {
  ZORV_AST_NODE(IdentifierType)
  static constexpr uint32_t ID = 2;

  bool isExternal() const override;

  bool isBuiltIn() const { return (kindFlags & BUILT_IN) != 0; }
  void setBuiltIn(bool value) { setFlag(BUILT_IN, value); }
  // The name after "." of a MemberedType.
  bool isMemberName() const { return (kindFlags & MEMBER_NAME) != 0; }
  void setMemberName(bool value) { setFlag(MEMBER_NAME, value); }

 private:
  static constexpr uint8_t BUILT_IN = 1;
  static constexpr uint8_t MEMBER_NAME = 2;
  void setFlag(uint8_t flag, bool value) {
    kindFlags = static_cast<uint8_t>(value ? kindFlags | flag : kindFlags & ~flag);
  }
};

// A dotted type name.
class MemberedType : public Type {
  ZORV_AST_NODE(MemberedType)
  static constexpr uint32_t ID = 3;

  bool isExternal() const override { return false; }

  std::unique_ptr<Type> object;
  std::unique_ptr<IdentifierType> member;
};

class ArrayType : public Type {
  ZORV_AST_NODE(ArrayType)
  static constexpr uint32_t ID = 4;

  bool isExternal() const override { return false; }

  std::unique_ptr<Type> elementType;
  uint32_t dimensions = 0;
  VarianceKind variance = VarianceKind::NONE;
};

// A function type.
class CallbackType : public Type {
  ZORV_AST_NODE(CallbackType)
  static constexpr uint32_t ID = 5;

  bool isExternal() const override { return false; }

  std::unique_ptr<Type> returnType;
  std::vector<std::unique_ptr<Type>> cbParams;
  std::vector<std::unique_ptr<Identifier>> cbParamNames;  // null entry for an unnamed parameter
  int32_t variadicIndex = -1;
  std::unique_ptr<std::vector<uint32_t>> variadicIndices;  // only with two or more variadic parameters
};

// The type arguments of GenericInstantiationType and GenericInstantiation.
class GenericInstantiationArguments {
 public:
  GenericInstantiationArguments() = default;
  GenericInstantiationArguments(const GenericInstantiationArguments& other);
  ~GenericInstantiationArguments();

  // True when some variance is not NONE.
  bool hasVariances() const;

  std::vector<std::unique_ptr<Type>> arguments;
  std::vector<VarianceKind> variances;
};

class GenericInstantiationType : public Type, public GenericInstantiationArguments {
  ZORV_AST_NODE(GenericInstantiationType)
  static constexpr uint32_t ID = 6;

  bool isExternal() const override { return false; }

  std::unique_ptr<Type> genericType;
};

class NullableType : public Type {
  ZORV_AST_NODE(NullableType)
  static constexpr uint32_t ID = 81;

  bool isExternal() const override { return false; }

  std::unique_ptr<Type> type;
};

class ExistentType : public Type {
  ZORV_AST_NODE(ExistentType)
  static constexpr uint32_t ID = 82;

  bool isExternal() const override { return false; }

  std::unique_ptr<Type> type;
};

class BlockStatement : public Statement {
  ZORV_AST_NODE(BlockStatement)
  static constexpr uint32_t ID = 7;

  std::vector<std::unique_ptr<Statement>> body;
};

class FormalParameter : public Parameter, public Symboled {
  ZORV_AST_NODE(FormalParameter)
  static constexpr uint32_t ID = 8;

  bool hasExternalType() const override;

  std::unique_ptr<Type> type;  // always present; "external" when none was written
  std::unique_ptr<Identifier> id;
  bool isVariadic = false;
};

class GenericParameter : public Node, public Symboled {
  ZORV_AST_NODE(GenericParameter)
  static constexpr uint32_t ID = 9;

  std::unique_ptr<Identifier> id;
  std::vector<std::unique_ptr<Type>> constraints;
};

using GenericParameterList = std::vector<std::unique_ptr<GenericParameter>>;

class DocComment : public Statement {
  ZORV_AST_NODE(DocComment)
  static constexpr uint32_t ID = 10;

  std::string text;
};

// The function part of FunctionDeclaration and FunctionExpression.
class Function : public Symboled {
 public:
  Function() = default;
  // Copies the fields; links no parents (the node's copy constructor does).
  Function(const Function& other);
  ~Function();

  std::unique_ptr<Type> returnType;
  std::unique_ptr<Identifier> id;  // absent for an anonymous function expression
  std::vector<std::unique_ptr<Parameter>> params;
  std::unique_ptr<GenericParameterList> genericParams;  // absent for a non-generic function
  // Constraints of a "where" clause on generic parameters declared elsewhere.
  // Owned, but never linked as children and never walked.
  std::unique_ptr<GenericParameterList> externalGenericParams;
  std::unique_ptr<BlockStatement> body;  // absent when the function has no body
};

}  // namespace zorv::parser
