/*
 * Builds types from symbols: class and interface types, generic parameters and the default
 * constraint. createStruct looks for a recorded type on the declaration, and builds and records
 * one when it finds NONE. The two generic parameter functions record nothing and make a new
 * GenericParameter on each call, differing in the Type tag they pass.
 */
#include "compiler/types/TypeFactory.h"

#include "compiler/types/GenericParameter.h"
#include "compiler/types/StructObj.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/TypeAnnotations.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

ZorvType TypeFactory::createStruct(const std::shared_ptr<symbol_table::Struct>& symbol) {
  parser::Node* declaration =
      tree_steps::nodeOfKind<parser::ClassDeclaration, parser::InterfaceDeclaration>(symbol.get());
  auto* classDeclaration = parser::dyn_cast<parser::ClassDeclaration>(declaration);
  auto* interfaceDeclaration = parser::dyn_cast<parser::InterfaceDeclaration>(declaration);
  // The symbol must not be null, as its kind is read without a check. The kind also selects which
  // declaration pointer counts, for reading the record here and for writing it below.
  const bool isClass = symbol->kind == symbol_table::Symbol::Kind::CLASS;

  if (isClass && classDeclaration) {
    ZorvType recorded = type_annotation::getClassObjType(classDeclaration);
    if (recorded.getKind() != ZorvType::Kind::NONE) return recorded;
  } else if (!isClass && interfaceDeclaration) {
    ZorvType recorded = type_annotation::getInterfaceObjType(interfaceDeclaration);
    if (recorded.getKind() != ZorvType::Kind::NONE) return recorded;
  }

  ZorvType type(ZorvType::Kind::STRUCT, std::make_shared<type::StructObj>(symbol));
  // A symbol without its declaration (made by hand) gets a fresh value each time.
  if (isClass && classDeclaration) type_annotation::setClassObjType(classDeclaration, type);
  if (!isClass && interfaceDeclaration) type_annotation::setInterfaceObjType(interfaceDeclaration, type);
  return type;
}

ZorvType TypeFactory::createGenericParameter(const std::shared_ptr<symbol_table::Symbol>& symbol) {
  // A null symbol ends as ERROR, so no GenericParameter is made without a symbol.
  if (!symbol) return Types::ERROR();
  return ZorvType(std::make_shared<type::GenericParameter>(symbol, type::GenericParameter::Type::REGULAR));
}

ZorvType TypeFactory::createUnmappedGenericParameter(const std::shared_ptr<symbol_table::Symbol>& symbol) {
  if (!symbol) return Types::ERROR();
  return ZorvType(std::make_shared<type::GenericParameter>(symbol, type::GenericParameter::Type::UNMAPPED));
}

ZorvType TypeFactory::getDefaultConstraint() { return Types::CONSTRAINT_ANY(); }

}  // namespace zorv::compiler
