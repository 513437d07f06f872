#pragma once

// The types of type annotations, declarations and symbols, read from the syntax
// tree and the records on it, beside every type value of the value factory.
// Stateless: apart from the records it leaves on type annotations and
// declarations, nothing is kept between calls. It reports nothing; a type it
// cannot build is ERROR.

#include <memory>

#include "compiler/types/TypeFactory.h"

namespace zorv::parser {
class Node;
class Type;
class IdentifierType;
class MemberedType;
class ArrayType;
class CallbackType;
class GenericInstantiationType;
class Parameter;
class FormalParameter;
class ConstructorDeclaration;
class FunctionDeclaration;
class FunctionExpression;
class ConversionRule;
class VariableDeclarator;
class ExternalDeclarator;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
class Enum;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class GlobalSymbolFinder;
class IDeclarationTyper;
class ITypeUtils;

class TypeCreator : public TypeFactory {
 public:
  TypeCreator() = delete;

  // ---- Type annotations ----
  // The type the annotation denotes, assembled from the types recorded on its
  // children (the type checker types annotations bottom-up). A recorded type is
  // trusted unless it is NONE, STRUCT or ERROR; a computed type is recorded on the
  // node, except when a child is not typed yet: then ERROR, unrecorded. For T =
  // Type, IdentifierType, MemberedType, ArrayType, CallbackType and
  // GenericInstantiationType.
  template <class T>
  static ZorvType createFromTypeAnnotation(T* node);
  // The keyword type the identifier names; NONE for a name that is no keyword.
  static ZorvType createBaseType(parser::IdentifierType* node);

  // ---- Declarations and symbols ----
  // A declaration's type is computed once and recorded on it; every answer but
  // NONE is trusted, so a declaration that failed once stays ERROR. A kind rule
  // that cannot decide yet gives ERROR without a record.
  //
  // The parameter's declared type, EXTERNAL for good when its annotation is not
  // typed yet. With asBodyType a variadic parameter gives the array of that type
  // (the type of its name inside the body), which is not recorded.
  static ZorvType getTypeOfNode(parser::FormalParameter* parameter, bool asBodyType);
  // The same for the formal parameter inside parameter modifiers.
  static ZorvType getTypeOfNode(parser::Parameter* parameter, bool asBodyType);
  static ZorvType getTypeOfNode(parser::ConstructorDeclaration* constructor);
  static ZorvType getTypeOfNode(parser::FunctionDeclaration* function);
  static ZorvType getTypeOfNode(parser::FunctionExpression* function);
  static ZorvType getTypeOfNode(parser::ConversionRule* rule);
  static ZorvType getTypeOfNode(parser::VariableDeclarator* declarator);
  static ZorvType getTypeOfNode(parser::ExternalDeclarator* declarator);
  // The type of any declaring node (parameters as body types); ERROR for a node
  // that declares no typed entity.
  static ZorvType getTypeOfBaseNode(parser::Node* node);
  // import: the class the rule converts into (its recorded owner); export:
  // EXTERNAL; ERROR otherwise, and for an import rule without recorded owner.
  static ZorvType getReturnTypeOf(parser::ConversionRule* rule);
  // The type of a symbol by its kind; a getter-and-setter pair gives the
  // setter's type. The symbol must be present.
  static ZorvType createFromSymbol(symbol_table::Symbol* symbol);
  static ZorvType createFromSymbol(const std::shared_ptr<symbol_table::Symbol>& symbol);
  // The enumeration type; its underlying type is that of the declaration's
  // underlying-type annotation (NONE for a symbol without its declaration).
  static ZorvType createEnum(const std::shared_ptr<symbol_table::Enum>& symbol);
  // The declaration types above, for the symbol finder's signature lookups.
  static const IDeclarationTyper& declarationTyper();

  // ---- Types built from other types ----
  using TypeFactory::createDict;
  // System.Dictionary over the value type (createDict of the value factory);
  // ERROR without the standard library.
  static ZorvType createDict(const ZorvType& value, const GlobalSymbolFinder& finder);
  // A generic callable given its arguments, its generic parameters replaced by
  // them; any other type unchanged.
  static ZorvType instantiateGenericFunction(const ZorvType& f, GenericArgListPtr args, const ITypeUtils& utils);

 private:
  class _TypeCreateVisitor;

  // The kind rule of an annotation, without the record.
  template <class T>
  static ZorvType _createFromTypeAnnotation(T* node);
};

}  // namespace zorv::compiler
