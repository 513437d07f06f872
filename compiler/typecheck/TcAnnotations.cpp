/*
 * Stores on an expression whether its generic check is put off: setting and clearing both write
 * one flag in its annotation record, and the query reads that flag back.
 */
#include "compiler/typecheck/TcAnnotations.h"

#include "parser/ast/Nodes.h"

namespace zorv::compiler::tc_annotation {

const std::string ExpressionInfo::KEY = "tc_expression_info";

// Copies through the copy constructor, so a cloned record keeps the flag.
std::unique_ptr<parser::AnnotationsHolder::Annotation> ExpressionInfo::clone() const {
  return std::make_unique<ExpressionInfo>(*this);
}

void markAsPostponedGenericCheck(parser::Expression* expression) {
  expression->setAnnotationFieldTo(&ExpressionInfo::genericCheckPostponed, true);
}

void removePostponedGenericCheckMark(parser::Expression* expression) {
  expression->setAnnotationFieldTo(&ExpressionInfo::genericCheckPostponed, false);
}

bool isGenericCheckPostponed(const parser::Expression* expression) {
  const auto* record = expression->getAnnotation<ExpressionInfo>();
  return record != nullptr && record->genericCheckPostponed;
}

}  // namespace zorv::compiler::tc_annotation
