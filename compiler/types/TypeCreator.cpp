/*
 * Gives out class and interface types by asking the declaration first and building a StructObj
 * only when nothing is recorded there. A newly built type is written back before it is returned,
 * which makes the next request end at the early return. The default constraint needs no symbol and
 * ignores its finder argument.
 */
#include "compiler/types/TypeCreator.h"

#include "compiler/services/TypeAnnotations.h"
#include "compiler/types/StructObj.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

ZorvType TypeCreator::createStruct(const std::shared_ptr<symbol_table::Struct>& symbol) {
  auto* declaration = dynamic_cast<parser::Node*>(symbol->node);
  auto* classDeclaration = dynamic_cast<parser::ClassDeclaration*>(declaration);
  auto* interfaceDeclaration = dynamic_cast<parser::InterfaceDeclaration*>(declaration);
  // The symbol's kind and the declaration's class must agree. A class symbol whose node is an
  // interface declaration matches neither branch, so its type is built without being read from or
  // written to a record.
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

ZorvType TypeCreator::getDefaultConstraint(const GlobalSymbolFinder&) { return Types::CONSTRAINT_ANY(); }

}  // namespace zorv::compiler
