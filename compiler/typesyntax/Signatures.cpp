#include "compiler/typesyntax/Signatures.h"

#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

using parser::FormalParameter;
using parser::Utils;

namespace {

bool eqParameterLists(const Utils::ParamList& a, const Utils::ParamList& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    FormalParameter* first = a[i] ? Utils::getFormalParameter(a[i].get()) : nullptr;
    FormalParameter* second = b[i] ? Utils::getFormalParameter(b[i].get()) : nullptr;
    if (first == nullptr || second == nullptr) {
      if (first != second) return false;
      continue;
    }
    if (first->isVariadic != second->isVariadic) return false;
    if (TypeCreator::getTypeOfNode(first, false) != TypeCreator::getTypeOfNode(second, false)) return false;
  }
  return true;
}

}  // namespace

bool eqFunctionSignature(parser::FunctionDeclaration* a, parser::FunctionDeclaration* b) {
  return eqParameterLists(a->params, b->params);
}

bool eqFunctionSignature(parser::ConstructorDeclaration* a, parser::ConstructorDeclaration* b) {
  return eqParameterLists(a->params, b->params);
}

}  // namespace zorv::compiler
