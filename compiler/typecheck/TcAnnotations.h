#pragma once

// The type checker's own annotation record on expressions.

#include <memory>
#include <string>

#include "parser/ast/Annotations.h"

namespace zorv::parser {
class Expression;
}

namespace zorv::compiler::tc_annotation {

class ExpressionInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "tc_expression_info"
  std::unique_ptr<Annotation> clone() const override;
  // The generic check of the expression waits for the choice of an overload.
  bool genericCheckPostponed = false;
};

void markAsPostponedGenericCheck(parser::Expression* expression);
void removePostponedGenericCheckMark(parser::Expression* expression);
// False when the expression has no record.
bool isGenericCheckPostponed(const parser::Expression* expression);

}  // namespace zorv::compiler::tc_annotation
