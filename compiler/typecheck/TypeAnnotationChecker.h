#pragma once

// Validation of the types written in the program (the seven type-annotation
// kinds) and of generic instantiations and type names written in expressions.
// The type checker owns one and calls it in its first pass; it calls back into
// the type checker to type nested annotations and to look members up.

#include <vector>

#include "compiler/types/ZorvType.h"

namespace zorv::parser {
class Program;
class Type;
class Expression;
class IdentifierType;
class MemberedType;
class NullableType;
class ExistentType;
class ArrayType;
class CallbackType;
class GenericInstantiationType;
class GenericInstantiation;
class EnumDeclaration;
class Node;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
class Module;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class ITypeChecker;
class ErrorLog;
class ITypeUtils;

class TypeAnnotationChecker {
 public:
  TypeAnnotationChecker(ITypeChecker& typeChecker, ErrorLog& errorLog, const ITypeUtils& typeUtils);
  TypeAnnotationChecker(const TypeAnnotationChecker&) = delete;
  TypeAnnotationChecker& operator=(const TypeAnnotationChecker&) = delete;

  // ---- Written types: every diagnostic makes the result ERROR, and an ERROR
  // part makes the whole ERROR without a further message ----
  ZorvType validateType(parser::IdentifierType* node);
  ZorvType validateType(parser::MemberedType* node);
  ZorvType validateType(parser::NullableType* node);
  ZorvType validateType(parser::ExistentType* node);
  ZorvType validateType(parser::ArrayType* node);
  ZorvType validateType(parser::CallbackType* node);
  ZorvType validateType(parser::GenericInstantiationType* node);

  // A built-in type word; "auto" goes to validateAuto.
  ZorvType validateBuildIn(parser::IdentifierType* node);
  // AUTO as the declared type of a variable that is not a field, else AutoNotOnVariable and ERROR.
  ZorvType validateAuto(parser::IdentifierType* node);
  // Whether the symbol may name a type at this annotation: a class, interface,
  // enumeration or generic parameter; a module only as the object of a dotted name.
  bool isType(symbol_table::Symbol* symbol, parser::Type* node);
  // TypeExpected with the annotation's text; returns ERROR.
  ZorvType raiseTypeExpectedError(parser::Type* node);
  // Whether a variance word may be written in this annotation.
  bool isGenericVarianceAllowed(parser::Type* node) const;
  // Whether an enclosing annotation already carries a variance on the path here.
  bool hasGenericVarianceInParents(parser::Type* node) const;
  // False after MissingTypeArguments for a generic class or interface named without arguments
  // outside the generic-type position of an instantiation.
  bool validateGenericTypeWithoutInstantiation(parser::Type* node, const ZorvType& type);
  // The node is the generic type (not an argument) of a GenericInstantiationType.
  bool isGenericInstantiated(parser::Type* node) const;
  // False after ExistentGenericArgument for an existent type given as a generic argument. The
  // generic is the generic type node (annotation) or the instantiated expression.
  template <class T>
  bool validateGenericArgument(parser::Type* argument, T* generic) const;

  // ---- Expressions ----
  // The type of a generic instantiation written in an expression, or ERROR.
  ZorvType validateGenericInstantiation(parser::GenericInstantiation* node);
  // False after MissingTypeArguments for a generic name used without arguments; a directly
  // called generic function gets its parameters marked unmapped in *type.
  bool validateGenericTypeWithoutInstantiation(parser::Expression* node, ZorvType* type);
  // The expression is the instantiated expression of a GenericInstantiation.
  bool isGenericInstantiated(parser::Expression* node) const;
  // Whether the symbol names a type (a module, class, interface, enumeration or
  // generic parameter).
  bool isType(symbol_table::Symbol* symbol, parser::Expression* node) const;
  // Whether the expression stands where a type name is accepted.
  bool isTypeAllowed(parser::Expression* node) const;
  // False after EnumTypeUsedAsValue, TypeUsedAsValue or ModuleUsedAsValue for a
  // type name where a value is expected.
  bool validateExprIsNotAType(parser::Expression* node, const ZorvType& type);
  // ModuleUsedAsValue for a module, EnumTypeUsedAsValue for an enumeration,
  // else TypeUsedAsValue.
  void raiseNonTypeExpectedError(parser::Expression* node, const ZorvType& type);

 private:
  ITypeChecker& typeChecker;
  ErrorLog& errorLog;
  const ITypeUtils& typeUtils;
};

template <>
bool TypeAnnotationChecker::validateGenericArgument<parser::Type>(parser::Type* argument, parser::Type* generic) const;
template <>
bool TypeAnnotationChecker::validateGenericArgument<parser::Expression>(parser::Type* argument,
                                                                        parser::Expression* generic) const;

// Gathers the outermost type annotations: nodes of the seven type kinds with no
// type node above them, in the order of the default child walk.
class TypeAnnotationCollector {
 public:
  TypeAnnotationCollector() = delete;

  static std::vector<parser::Type*> getAllTopTypes(parser::Program* program);
  static std::vector<parser::Type*> getAllTopTypes(symbol_table::Module* module);

  // What one walk of a program gathers ahead of the validation of its written types.
  struct ProgramTypes {
    std::vector<parser::Type*> types;  // as getAllTopTypes gives them
    // The class and interface declarations, in walk order.
    std::vector<parser::Node*> structures;
    std::vector<parser::EnumDeclaration*> enumerations;
    // Some written type names a member (a MemberedType), whose validation may type
    // declarations of other programs.
    bool namesMembers = false;
  };
  static ProgramTypes gather(parser::Program* program);
  // The same for the top-level statements [begin, end) of the program: the lists of
  // consecutive runs, joined in their order, are those of the program.
  static ProgramTypes gather(parser::Program* program, size_t begin, size_t end);
};

}  // namespace zorv::compiler
