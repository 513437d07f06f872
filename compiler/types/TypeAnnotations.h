#pragma once

// The class or interface type kept on its declaration, so that every request for
// the type of a class without arguments shares one value.

#include <memory>
#include <string>

#include "compiler/types/ZorvType.h"
#include "parser/ast/Annotations.h"

namespace zorv::parser {
class ClassDeclaration;
class InterfaceDeclaration;
}  // namespace zorv::parser

namespace zorv::compiler::type_annotation {

class ClassInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "class_info-type"

  std::unique_ptr<Annotation> clone() const override;

  ZorvType objType;
};

void setClassObjType(parser::ClassDeclaration* declaration, const ZorvType& type);
// NONE without record.
ZorvType getClassObjType(const parser::ClassDeclaration* declaration);
void setInterfaceObjType(parser::InterfaceDeclaration* declaration, const ZorvType& type);
ZorvType getInterfaceObjType(const parser::InterfaceDeclaration* declaration);

}  // namespace zorv::compiler::type_annotation
