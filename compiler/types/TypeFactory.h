#pragma once

// The factory of the type values built from symbols and from other types.
// Stateless: apart from the class type it records on a class or interface
// declaration, nothing is kept between calls. It reports nothing; a type it
// cannot build is ERROR. The types of annotations, declarations and symbols are
// built above the symbol finder, from the syntax tree.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/types/Base.h"
#include "compiler/types/ZorvType.h"

namespace zorv::symbol_table {
class Symbol;
class Struct;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class TypeFactory {
 public:
  using TypeList = ZorvType::TypeList;
  using TypeListPtr = ZorvType::TypeListPtr;
  using GenericArgList = ZorvType::GenericArgList;
  using GenericArgListPtr = ZorvType::GenericArgListPtr;
  using StructPtr = std::shared_ptr<symbol_table::Struct>;

  TypeFactory() = delete;

  // ---- Symbols ----
  // The class or interface type without generic arguments. Built once per
  // declaration and recorded on it, so every request shares one value.
  static ZorvType createStruct(const StructPtr& symbol);
  static ZorvType createGenericParameter(const std::shared_ptr<symbol_table::Symbol>& symbol);
  // A generic function's own parameter left open while the function is instantiated.
  static ZorvType createUnmappedGenericParameter(const std::shared_ptr<symbol_table::Symbol>& symbol);

  // ---- Types built from other types ----
  // Mixed arrays stay, multi-choice types map alternative by alternative,
  // external-like elements give EXTERNAL, an empty array gets one level deeper;
  // any other element gets an array of that depth and variance.
  static ZorvType createArrayType(const ZorvType& element, uint32_t depth, parser::VarianceKind variance);
  static ZorvType createEmptyArray(uint32_t depth);
  // The dictionary class over the value type, with the rules of empty and mixed
  // dictionaries and multi-choice values; ERROR without a dictionary class.
  static ZorvType createDict(const ZorvType& value, const StructPtr& dictionary);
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
  static ZorvType getDefaultConstraint();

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
};

}  // namespace zorv::compiler
