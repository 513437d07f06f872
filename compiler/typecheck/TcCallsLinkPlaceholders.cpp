// Stand-ins for three operations that the identifier and generic-instantiation
// rules define, so that the call rules link on their own: nothing is marked
// for external reach, no generic check is ever postponed, and a postponed
// instantiation (never reached) is ERROR. This file goes when those rules join.

#include "compiler/typecheck/FuncMaybeSendToExternalGetter.h"
#include "compiler/typecheck/TcAnnotations.h"
#include "compiler/typecheck/TypeAnnotationChecker.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

void FuncMaybeSendToExternalGetter::markAllFuncs(parser::Expression* /*expression*/) const {}

ZorvType TypeAnnotationChecker::validateGenericInstantiation(parser::GenericInstantiation* /*node*/) {
  return Types::ERROR();
}

namespace tc_annotation {
bool isGenericCheckPostponed(const parser::Expression* /*expression*/) { return false; }
}  // namespace tc_annotation

}  // namespace zorv::compiler
