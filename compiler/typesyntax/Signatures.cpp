/*
 * Compares and hashes declarations by walking their parameter lists. Both walks read the same
 * facts, so a change to one must be made in the other, or equal signatures could hash differently.
 * TypeCreator records the types it computes, EXTERNAL for good when an annotation is untyped, so
 * annotations must be typed before the first call.
 */
#include "compiler/typesyntax/Signatures.h"

#include "common/TypeNames.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

using parser::FormalParameter;

namespace {

bool eqParameterLists(const parser::nodeutils::ParamList& a, const parser::nodeutils::ParamList& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    FormalParameter* first = a[i] ? parser::nodeutils::getFormalParameter(a[i].get()) : nullptr;
    FormalParameter* second = b[i] ? parser::nodeutils::getFormalParameter(b[i].get()) : nullptr;
    // At least one pointer is null here, so they are equal only when both are; such a pair
    // matches.
    if (first == nullptr || second == nullptr) {
      if (first != second) return false;
      continue;
    }
    if (first->isVariadic != second->isVariadic) return false;
    // With false, a variadic parameter yields its declared type, not the array, so only the flag
    // check separates it from a plain one.
    if (TypeCreator::getTypeOfNode(first, false) != TypeCreator::getTypeOfNode(second, false)) return false;
  }
  return true;
}

size_t parameterListHash(const parser::nodeutils::ParamList& list) {
  uint32_t seed = static_cast<uint32_t>(list.size());
  for (const auto& parameter : list) {
    FormalParameter* formal = parameter ? parser::nodeutils::getFormalParameter(parameter.get()) : nullptr;
    if (formal == nullptr) {
      common::hashCombine(&seed, 0);
      continue;
    }
    // Together with the 0 above, these tags mark missing, plain and variadic parameters
    // differently.
    common::hashCombine(&seed, formal->isVariadic ? 2 : 1);
    common::hashCombine(&seed, TypeCreator::getTypeOfNode(formal, false).hashCode());
  }
  return seed;
}

}  // namespace

bool eqFunctionSignature(parser::FunctionDeclaration* a, parser::FunctionDeclaration* b) {
  return eqParameterLists(a->params, b->params);
}

bool eqFunctionSignature(parser::ConstructorDeclaration* a, parser::ConstructorDeclaration* b) {
  return eqParameterLists(a->params, b->params);
}

size_t signatureHash(parser::FunctionDeclaration* declaration) { return parameterListHash(declaration->params); }

size_t signatureHash(parser::ConstructorDeclaration* declaration) { return parameterListHash(declaration->params); }

}  // namespace zorv::compiler
