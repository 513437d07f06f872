/*
 * Keeps a class or interface type on its syntax tree declaration as a ClassInfo annotation. Both
 * setters write the same objType field, and both getters read it back through storedType. A
 * declaration without the annotation reads as NONE, so callers can test the kind to learn whether
 * a type was recorded.
 */
#include "compiler/types/TypeAnnotations.h"

#include "compiler/types/RecordAccess.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler::type_annotation {

const std::string ClassInfo::KEY = "class_info-type";

std::unique_ptr<parser::AnnotationsHolder::Annotation> ClassInfo::clone() const {
  // The copy constructor carries objType over, so the cloned annotation holds the same type.
  return std::make_unique<ClassInfo>(*this);
}

namespace {

ZorvType storedType(const parser::Node* declaration) {
  const auto* record = records::find<ClassInfo>(declaration);
  return record ? record->objType : Types::NONE();
}

}  // namespace

void setClassObjType(parser::ClassDeclaration* declaration, const ZorvType& type) {
  declaration->setAnnotationFieldTo(&ClassInfo::objType, type);
}
ZorvType getClassObjType(const parser::ClassDeclaration* declaration) { return storedType(declaration); }

void setInterfaceObjType(parser::InterfaceDeclaration* declaration, const ZorvType& type) {
  declaration->setAnnotationFieldTo(&ClassInfo::objType, type);
}
ZorvType getInterfaceObjType(const parser::InterfaceDeclaration* declaration) { return storedType(declaration); }

}  // namespace zorv::compiler::type_annotation
