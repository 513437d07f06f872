// Types of type annotations, assembled from the types recorded on their children.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/Array.h"
#include "compiler/types/Base.h"
#include "compiler/types/Callable.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/StructObj.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace zorv::parser;
using Kind = ZorvType::Kind;

namespace {

// The type recorded on a child annotation; NONE when absent or not typed yet.
ZorvType recordedType(const Node* node) {
  return node != nullptr ? global_annotation::getZorvType(node) : Types::NONE();
}

}  // namespace

// The kind rules, declared before their first use below.
template <>
ZorvType TypeCreator::_createFromTypeAnnotation(Type* node);
template <>
ZorvType TypeCreator::_createFromTypeAnnotation(IdentifierType* node);
template <>
ZorvType TypeCreator::_createFromTypeAnnotation(MemberedType* node);
template <>
ZorvType TypeCreator::_createFromTypeAnnotation(ArrayType* node);
template <>
ZorvType TypeCreator::_createFromTypeAnnotation(CallbackType* node);
template <>
ZorvType TypeCreator::_createFromTypeAnnotation(GenericInstantiationType* node);

// Dispatches an annotation to the rule of its kind; kinds without a rule
// (nullable and existent annotations among them) give NONE.
class TypeCreator::_TypeCreateVisitor : public VisitorAssertByDefault {
 public:
  using VisitorAssertByDefault::visit;

  static ZorvType createType(Type* node) {
    _TypeCreateVisitor visitor;
    if (node != nullptr) node->accept(&visitor);
    return std::move(visitor.result);
  }

  void visit(IdentifierType* node) override { result = _createFromTypeAnnotation(node); }
  void visit(MemberedType* node) override { result = _createFromTypeAnnotation(node); }
  void visit(ArrayType* node) override { result = _createFromTypeAnnotation(node); }
  void visit(CallbackType* node) override { result = _createFromTypeAnnotation(node); }
  void visit(GenericInstantiationType* node) override { result = _createFromTypeAnnotation(node); }

  ZorvType result;
};

template <class T>
ZorvType TypeCreator::createFromTypeAnnotation(T* node) {
  if (node == nullptr) return Types::ERROR();
  ZorvType recorded = recordedType(node);
  const Kind kind = recorded.getKind();
  if (kind != Kind::NONE && kind != Kind::STRUCT && kind != Kind::ERROR) return recorded;

  ZorvType computed = _createFromTypeAnnotation(node);
  // A child that is not typed yet: try again on the next request.
  if (computed.getKind() == Kind::NONE) return Types::ERROR();
  global_annotation::insertType(node, computed);
  return computed;
}

template ZorvType TypeCreator::createFromTypeAnnotation(Type* node);
template ZorvType TypeCreator::createFromTypeAnnotation(IdentifierType* node);
template ZorvType TypeCreator::createFromTypeAnnotation(MemberedType* node);
template ZorvType TypeCreator::createFromTypeAnnotation(ArrayType* node);
template ZorvType TypeCreator::createFromTypeAnnotation(CallbackType* node);
template ZorvType TypeCreator::createFromTypeAnnotation(GenericInstantiationType* node);

template <>
ZorvType TypeCreator::_createFromTypeAnnotation(Type* node) {
  return _TypeCreateVisitor::createType(node);
}

// Defined only for keyword names; any other name (a class named as an
// enumeration's underlying type, say) has no keyword type.
template <>
ZorvType TypeCreator::_createFromTypeAnnotation(IdentifierType* node) {
  const type::Base::Kind keyword = type::Base::keywordOf(node->name);
  if (keyword == type::Base::Kind::NONE) return Types::NONE();
  return ZorvType(type::Base(keyword));
}

template <>
ZorvType TypeCreator::_createFromTypeAnnotation(MemberedType* node) {
  const auto symbol = global_annotation::getSymbolOfDecl(static_cast<const Type*>(node));
  if (symbol &&
      (symbol->kind == symbol_table::Symbol::Kind::CLASS || symbol->kind == symbol_table::Symbol::Kind::INTERFACE)) {
    return createStruct(symbol->asStructShared());
  }
  return Types::NONE();
}

template <>
ZorvType TypeCreator::_createFromTypeAnnotation(ArrayType* node) {
  ZorvType element = recordedType(node->elementType.get());
  if (element.getKind() == Kind::NONE) return Types::NONE();
  // Variance applies to class and interface elements only.
  const VarianceKind variance = element.getKind() == Kind::STRUCT ? node->variance : VarianceKind::NONE;
  return ZorvType(std::make_shared<type::Array>(std::move(element), node->dimensions, variance));
}

template <>
ZorvType TypeCreator::_createFromTypeAnnotation(CallbackType* node) {
  // The parser lists the variadic positions only when there are two or more.
  if (node->variadicIndices) return Types::NONE();
  ZorvType returnType = recordedType(node->returnType.get());
  if (returnType.getKind() == Kind::NONE) return Types::NONE();

  auto params = std::make_shared<TypeList>();
  std::vector<std::string> names;
  params->reserve(node->cbParams.size());
  names.reserve(node->cbParams.size());
  for (size_t i = 0; i < node->cbParams.size(); ++i) {
    ZorvType param = recordedType(node->cbParams[i].get());
    if (param.getKind() == Kind::NONE) return Types::NONE();
    params->push_back(std::move(param));
    const Identifier* name = i < node->cbParamNames.size() ? node->cbParamNames[i].get() : nullptr;
    names.push_back(name != nullptr ? name->name : std::string());
  }
  return ZorvType(type::Callable::Builder()
                      .setReturnType(std::move(returnType))
                      .setParamTypes(std::move(params))
                      .setParamNames(std::move(names))
                      .setVariadicParamIndx(node->variadicIndex)
                      .build());
}

template <>
ZorvType TypeCreator::_createFromTypeAnnotation(GenericInstantiationType* node) {
  ZorvType base = recordedType(node->genericType.get());
  if (base.getKind() != Kind::STRUCT) return base;

  const size_t count = std::min(node->arguments.size(), node->variances.size());
  auto args = std::make_shared<GenericArgList>();
  args->reserve(count);
  for (size_t i = 0; i < count; ++i) {
    ZorvType arg = recordedType(node->arguments[i].get());
    if (arg.getKind() == Kind::NONE) return Types::NONE();
    // Variance applies to class and interface arguments, optional or not.
    const VarianceKind variance = arg.isStructOrOptionalStruct() ? node->variances[i] : VarianceKind::NONE;
    args->emplace_back(std::move(arg), variance);
  }
  return ZorvType(Kind::STRUCT, std::make_shared<type::StructObj>(base.getStructSymbol(), std::move(args)));
}

ZorvType TypeCreator::createBaseType(IdentifierType* node) {
  return node != nullptr ? _createFromTypeAnnotation(node) : Types::NONE();
}

}  // namespace zorv::compiler
