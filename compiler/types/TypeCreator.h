#pragma once

// The factory of every type value that is not a built-in singleton. Stateless:
// apart from the records it leaves on type annotations and declarations, nothing
// is kept between calls. It reports nothing; a type it cannot build is ERROR.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/types/Base.h"
#include "compiler/types/ZorvType.h"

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
class Struct;
class Enum;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class GlobalSymbolFinder;
class ITypeUtils;

class TypeCreator {
 public:
  using TypeList = ZorvType::TypeList;
  using TypeListPtr = ZorvType::TypeListPtr;
  using GenericArgList = ZorvType::GenericArgList;
  using GenericArgListPtr = ZorvType::GenericArgListPtr;
  using StructPtr = std::shared_ptr<symbol_table::Struct>;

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
  // The class or interface type without generic arguments. Built once per
  // declaration and recorded on it, so every request shares one value.
  static ZorvType createStruct(const StructPtr& symbol);
  static ZorvType createEnum(const std::shared_ptr<symbol_table::Enum>& symbol);
  static ZorvType createGenericParameter(const std::shared_ptr<symbol_table::Symbol>& symbol);
  // A generic function's own parameter left open while the function is instantiated.
  static ZorvType createUnmappedGenericParameter(const std::shared_ptr<symbol_table::Symbol>& symbol);

  // ---- Types built from other types ----
  // Mixed arrays stay, multi-choice types map alternative by alternative,
  // external-like elements give EXTERNAL, an empty array gets one level deeper;
  // any other element gets an array of that depth and variance.
  static ZorvType createArrayType(const ZorvType& element, uint32_t depth, parser::VarianceKind variance);
  static ZorvType createEmptyArray(uint32_t depth);
  // System.Dictionary over the value type, with the rules of empty and mixed
  // dictionaries and multi-choice values; ERROR without the standard library.
  static ZorvType createDict(const ZorvType& value, const GlobalSymbolFinder& finder);
  static ZorvType createEmptyDict();
  // "external" stays; an optional type combines its kind with the new one.
  static ZorvType createOptional(ZorvType type, ZorvType::OptionalKind kind);
  // External types and external callables stay as they are.
  static ZorvType createNullable(ZorvType type);
  static ZorvType createExistent(ZorvType type);
  // One alternative gives that alternative.
  static ZorvType createMultiChoice(ZorvType::MultiChoiceSet&& alternatives);
  // m with t appended as its last alternative (nothing changes when m holds t).
  static ZorvType addToMultiChoice(const ZorvType& m, const ZorvType& t);
  // m with t as its first, preferred alternative; the others keep their order.
  static ZorvType addToMultiChoiceAsFirst(const ZorvType& m, const ZorvType& t);
  // A new class type with generic arguments (never the recorded type of createStruct).
  static ZorvType createStruct(const StructPtr& symbol, const GenericArgList& args);
  static ZorvType createStruct(const StructPtr& symbol, GenericArgListPtr args);
  static ZorvType createStruct(const ZorvType& type, const GenericArgList& args);
  static ZorvType createStruct(const ZorvType& type, GenericArgListPtr args);
  static ZorvType createStructWithSingleGenericArg(const StructPtr& symbol, const ZorvType& arg,
                                                   parser::VarianceKind variance);
  static ZorvType createSimpleBuiltIn(type::Base::Kind kind);
  // The constraint of a generic parameter written without one: "*".
  static ZorvType getDefaultConstraint(const GlobalSymbolFinder& finder);

  // ---- Function types ----
  // ERROR when the return type is ERROR; the parameter list is shared.
  static ZorvType createFunctionType(const ZorvType& returnType, TypeListPtr params,
                                     const std::vector<std::string>& names, int variadicIndex);
  static ZorvType createGenericFunctionType(const ZorvType& returnType, TypeListPtr params,
                                            const std::vector<std::string>& names, int variadicIndex,
                                            TypeListPtr genericParams);
  static ZorvType createInstantiatedGenericFunctionType(const ZorvType& returnType, TypeListPtr params,
                                                        const std::vector<std::string>& names, int variadicIndex,
                                                        TypeListPtr genericParams, GenericArgListPtr genericArgs);
  static ZorvType createFunctionTypeParamsByValue(const ZorvType& returnType, TypeList&& params,
                                                  const std::vector<std::string>& names, int variadicIndex);
  // f's return type with new parameters (empty names: one "" per parameter), no
  // variadic parameter and no generic parameters.
  static ZorvType createFunctionTypeWithDifferentParams(const ZorvType& f, TypeListPtr params,
                                                        std::vector<std::string> names);
  // f with a parameter inserted before position (the parameter count appends);
  // past the count throws std::out_of_range.
  static ZorvType createFunctionTypeWithExtraParam(const ZorvType& f, const ZorvType& extra, const std::string& name,
                                                   uint32_t position);
  static ZorvType createFunctionTypeWithExtraParam(const ZorvType& f, const ZorvType& extra, uint32_t position);
  // f without the parameter at position; at or past the count throws
  // std::out_of_range. Removing the variadic parameter leaves none.
  static ZorvType createFunctionTypeByRemovingParam(const ZorvType& f, uint32_t position);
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
