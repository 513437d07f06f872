// Types of declarations, computed once and recorded on the declaring node, and
// types of symbols.

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/Callable.h"
#include "compiler/types/EnumObj.h"
#include "compiler/types/GenericParameter.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace zorv::parser;
using Kind = ZorvType::Kind;
using SymbolKind = symbol_table::Symbol::Kind;
using ParamList = std::vector<std::unique_ptr<Parameter>>;

namespace {

// An absent annotation node and a present one that has no type yet both read as NONE, so a caller
// of this helper cannot tell the two cases apart.
ZorvType recordedType(const Node* node) {
  return node != nullptr ? global_annotation::getZorvType(node) : Types::NONE();
}

// The declaration record: anything recorded but NONE is the answer (a recorded
// ERROR too); otherwise the kind rule's type is recorded, unless the rule gives
// NONE, which answers ERROR and leaves the record for a later attempt.
template <class Rule>
ZorvType typeOfDeclaration(Node* node, const Rule& kindRule) {
  ZorvType recorded = recordedType(node);
  // A recorded type returns before the rule runs, so a type that was put on the node by other
  // means takes precedence over what the rule would compute.
  if (recorded.getKind() != Kind::NONE) return recorded;
  ZorvType computed = kindRule();
  // NONE and ERROR differ in how long they last. A constructor whose class has no symbol yet gives
  // NONE: the caller sees ERROR, nothing is stored, and a later call computes again. Two variadic
  // parameters give ERROR, which is stored and answered from then on. A new rule must return NONE
  // for "not yet" and ERROR for "never".
  if (computed.getKind() == Kind::NONE) return Types::ERROR();
  global_annotation::insertType(node, computed);
  return computed;
}

// The position of the variadic parameter, -1 without one; false with two or more.
bool findVariadicIndex(const ParamList& params, int* index) {
  *index = -1;
  for (size_t i = 0; i < params.size(); ++i) {
    const FormalParameter* formal = nodeutils::getFormalParameter(params[i].get());
    // A parameter without a formal part is only skipped here; _getParamTypes is what turns it into
    // a failure.
    if (formal == nullptr || !formal->isVariadic) continue;
    // The search goes on after the first hit just to detect a second one. With (a, variadic b, c)
    // the index ends as 1; with (variadic a, variadic b) it returns false while the index still
    // holds 0, so callers must test the result before using the index.
    if (*index != -1) return false;
    *index = static_cast<int>(i);
  }
  return true;
}

// The declared parameter types, each recorded on its parameter; null when one
// of them is NONE or ERROR.
ZorvType::TypeListPtr _getParamTypes(const ParamList& params) {
  auto types = std::make_shared<ZorvType::TypeList>();
  types->reserve(params.size());
  for (const auto& param : params) {
    FormalParameter* formal = nodeutils::getFormalParameter(param.get());
    if (formal == nullptr) return nullptr;
    // Passing false keeps a variadic parameter's type as annotated instead of wrapping it in an
    // array; the function type expresses the variadic part through its index.
    ZorvType type = TypeCreator::getTypeOfNode(formal, false);
    // Stopping here leaves the parameters after the failing one without a recorded type; those
    // before it keep theirs.
    if (type.getKind() == Kind::NONE || type.getKind() == Kind::ERROR) return nullptr;
    types->push_back(std::move(type));
  }
  return types;
}

std::vector<std::string> _getParamNames(const ParamList& params) {
  std::vector<std::string> names;
  names.reserve(params.size());
  for (const auto& param : params) {
    const FormalParameter* formal = nodeutils::getFormalParameter(param.get());
    // A parameter without an id still takes a slot, so that names[k] stays paired with the type at
    // position k.
    names.push_back(formal != nullptr && formal->id ? formal->id->name : std::string());
  }
  return names;
}

// A declaration's function type, built with the names moved in rather than copied:
// they are made for this type only. No generic arguments yet.
ZorvType _declaredFunctionType(const ZorvType& returnType, ZorvType::TypeListPtr params, std::vector<std::string> names,
                               int variadicIndex, ZorvType::TypeListPtr genericParams = nullptr) {
  // _getTypeOfFunction has already rejected an ERROR return type, but _getTypeOfConstructor hands
  // over the result of createStruct unchecked, so this test matters for constructors.
  if (returnType.getKind() == Kind::ERROR) return Types::ERROR();
  type::Callable::Builder builder;
  builder.setReturnType(returnType)
      .setParamTypes(std::move(params))
      .setParamNames(std::move(names))
      .setVariadicParamIndx(variadicIndex)
      .setGenericParams(std::move(genericParams));
  return ZorvType(builder.build());
}

// The type of the parameter's annotation; EXTERNAL while that is not typed.
ZorvType _getTypeOfFormalParameter(const FormalParameter* parameter) {
  ZorvType type = recordedType(parameter->type.get());
  // typeOfDeclaration records this EXTERNAL like any other answer: a parameter asked about before
  // its annotation is typed stays EXTERNAL even if the annotation gets a type later. An ERROR
  // annotation is passed through as ERROR.
  return type.getKind() == Kind::NONE ? Types::EXTERNAL() : type;
}

// Returns the class's own type, without generic arguments.
ZorvType _getTypeOfConstructor(ConstructorDeclaration* constructor) {
  const auto symbol = std::get<1>(astutils::node_symbols::getParentClassNodeAndSymbol(constructor));
  // NONE rather than ERROR keeps the record open, so the constructor can be typed once its class
  // has a symbol.
  if (!symbol) return Types::NONE();
  int variadicIndex = -1;
  if (!findVariadicIndex(constructor->params, &variadicIndex)) return Types::ERROR();
  auto params = _getParamTypes(constructor->params);
  if (!params) return Types::ERROR();
  return _declaredFunctionType(TypeCreator::createStruct(symbol), std::move(params),
                               _getParamNames(constructor->params), variadicIndex);
}

// Shared by function declarations and function expressions. Every failure is ERROR, never NONE, so
// it is final once recorded. The variadic and return type checks come first; when one fails, the
// parameters are not typed at all.
ZorvType _getTypeOfFunction(Function* function) {
  int variadicIndex = -1;
  if (!findVariadicIndex(function->params, &variadicIndex)) return Types::ERROR();
  ZorvType returnType = recordedType(function->returnType.get());
  // A return annotation that is not typed yet counts as an error here, and that error is recorded.
  // Return annotations therefore have to be typed before the function's type is first requested.
  if (returnType.getKind() == Kind::NONE || returnType.getKind() == Kind::ERROR) return Types::ERROR();
  auto params = _getParamTypes(function->params);
  if (!params) return Types::ERROR();
  auto names = _getParamNames(function->params);

  // The constraints of a "where" clause (externalGenericParams) declare nothing.
  if (!function->genericParams || function->genericParams->empty()) {
    return _declaredFunctionType(returnType, std::move(params), std::move(names), variadicIndex);
  }
  auto genericParams = std::make_shared<ZorvType::TypeList>();
  genericParams->reserve(function->genericParams->size());
  for (const auto& parameter : *function->genericParams) {
    // One missing symbol fails the whole function instead of being skipped: generic arguments are
    // matched to this list by position, so a dropped entry would shift all later ones.
    if (!parameter || !parameter->symbol) return Types::ERROR();
    genericParams->push_back(TypeCreator::createGenericParameter(parameter->symbol));
  }
  return _declaredFunctionType(returnType, std::move(params), std::move(names), variadicIndex,
                               std::move(genericParams));
}

// One parameter, not variadic.
ZorvType _getTypeOfConversionRule(ConversionRule* rule) {
  if (rule->params.size() != 1) return Types::ERROR();
  FormalParameter* formal = nodeutils::getFormalParameter(rule->params.front().get());
  // Rejecting a variadic parameter is what makes the fixed variadic index of -1 below correct.
  if (formal == nullptr || formal->isVariadic) return Types::ERROR();
  const ZorvType returnType = TypeCreator::getReturnTypeOf(rule);
  ZorvType param = TypeCreator::getTypeOfNode(formal, false);
  return TypeCreator::createFunctionTypeParamsByValue(returnType, ZorvType::TypeList{std::move(param)},
                                                      {formal->id ? formal->id->name : std::string()}, -1);
}

// The declared type of the enclosing declaration; "auto" cannot be used.
ZorvType typeOfVariableDeclarator(const VariableDeclarator* declarator) {
  // Declarators of one declaration share its annotation, so each reads it through the parent.
  // While the annotation is untyped the answer is NONE and a later call tries again.
  const Node* parent = declarator->parent;
  if (parent == nullptr || !isa<VariableDeclaration>(parent)) return Types::NONE();
  ZorvType declared = recordedType(static_cast<const VariableDeclaration*>(parent)->type.get());
  // The "auto" error is reached only when the declarator has no recorded type; one recorded
  // earlier is answered by typeOfDeclaration before this rule runs.
  return declared.isAuto() ? Types::ERROR() : declared;
}

// An enumerator has the type of its enum, not the enum's underlying type. Until the enum has a
// symbol the answer is NONE, which is not recorded.
ZorvType typeOfEnumerator(const Enumerator* enumerator) {
  const Node* parent = enumerator->parent;
  if (parent == nullptr || !isa<EnumDeclaration>(parent)) return Types::NONE();
  const auto symbol = astutils::node_symbols::getSymbolOfNode(static_cast<const EnumDeclaration*>(parent));
  return symbol ? TypeCreator::createEnum(symbol) : Types::NONE();
}

// The kind rule of a declaring node; NONE for every kind without one.
class _CallInlineVisitor : public VisitorAssertByDefault {
 public:
  using VisitorAssertByDefault::visit;

  // The visits call the rules directly rather than the getTypeOfNode overloads, because
  // getTypeOfBaseNode already wraps the whole visit in typeOfDeclaration.
  void visit(Enumerator* node) override { result = typeOfEnumerator(node); }
  void visit(ConstructorDeclaration* node) override { result = _getTypeOfConstructor(node); }
  void visit(FunctionDeclaration* node) override { result = _getTypeOfFunction(node); }
  void visit(VariableDeclarator* node) override { result = typeOfVariableDeclarator(node); }
  void visit(ExternalDeclarator*) override { result = Types::EXTERNAL(); }
  void visit(ConversionRule* node) override { result = _getTypeOfConversionRule(node); }
  void visit(FunctionExpression* node) override { result = _getTypeOfFunction(node); }

  ZorvType result;
};

}  // namespace

ZorvType TypeCreator::getTypeOfNode(FormalParameter* parameter, bool asBodyType) {
  if (parameter == nullptr) return Types::ERROR();
  ZorvType type = typeOfDeclaration(parameter, [&] { return _getTypeOfFormalParameter(parameter); });
  // The array is built for each such call and never recorded. For a variadic parameter annotated
  // int, the record holds int; a call with asBodyType gets a one-dimensional array of int, a call
  // without it gets int.
  if (asBodyType && parameter->isVariadic) return createArrayType(type, 1, VarianceKind::NONE);
  return type;
}

ZorvType TypeCreator::getTypeOfNode(Parameter* parameter, bool asBodyType) {
  // When no formal parameter is found, the null pointer passed on is answered with ERROR.
  return getTypeOfNode(nodeutils::getFormalParameter(parameter), asBodyType);
}

ZorvType TypeCreator::getTypeOfNode(ConstructorDeclaration* constructor) {
  return typeOfDeclaration(constructor, [&] { return _getTypeOfConstructor(constructor); });
}

ZorvType TypeCreator::getTypeOfNode(FunctionDeclaration* function) {
  return typeOfDeclaration(function, [&] { return _getTypeOfFunction(function); });
}

ZorvType TypeCreator::getTypeOfNode(FunctionExpression* function) {
  return typeOfDeclaration(function, [&] { return _getTypeOfFunction(function); });
}

ZorvType TypeCreator::getTypeOfNode(ConversionRule* rule) {
  return typeOfDeclaration(rule, [&] { return _getTypeOfConversionRule(rule); });
}

ZorvType TypeCreator::getTypeOfNode(VariableDeclarator* declarator) {
  return typeOfDeclaration(declarator, [&] { return typeOfVariableDeclarator(declarator); });
}

ZorvType TypeCreator::getTypeOfNode(ExternalDeclarator* declarator) {
  return typeOfDeclaration(declarator, [] { return Types::EXTERNAL(); });
}

ZorvType TypeCreator::getTypeOfBaseNode(Node* node) {
  if (node == nullptr) return Types::ERROR();
  // Parameters bypass the visitor, which has no rule for them, and are asked for as the body sees
  // them: a variadic one comes back as an array, although the function's own type lists the
  // element type.
  if (isa<FormalParameter>(node) || isa<ParameterModifier>(node)) {
    return getTypeOfNode(static_cast<Parameter*>(node), true);
  }
  return typeOfDeclaration(node, [&] {
    _CallInlineVisitor visitor;
    node->accept(&visitor);
    // The move is needed because a member of a local object is not moved implicitly on return. The
    // lambda's deduced return type is still a value, so nothing refers to the visitor after it is
    // gone.
    return std::move(visitor.result);
  });
}

ZorvType TypeCreator::getReturnTypeOf(ConversionRule* rule) {
  switch (rule->direction) {
    case ConversionRule::Direction::IMPORT: {
      // Two things can be absent: the annotation itself, and the symbol inside it.
      const auto* owner = global_annotation::getStructSymbol(rule);
      return owner != nullptr && *owner ? createStruct(*owner) : Types::ERROR();
    }
    case ConversionRule::Direction::EXPORT:
      return Types::EXTERNAL();
  }
  return Types::ERROR();
}

ZorvType TypeCreator::createFromSymbol(symbol_table::Symbol* symbol) {
  if (symbol == nullptr) return Types::ERROR();
  switch (symbol->kind) {
    case SymbolKind::NONE:
      return Types::NONE();
    case SymbolKind::ERROR:
      return Types::ERROR();
    case SymbolKind::TYPED:
      // A node that fails the cast becomes null, which getTypeOfBaseNode answers with ERROR. This
      // path also gives a variadic parameter's symbol its array type.
      return getTypeOfBaseNode(parser::dyn_cast<Node>(symbol->node));
    case SymbolKind::MODULE:
      return Types::MODULE();
    case SymbolKind::CLASS:
    case SymbolKind::INTERFACE:
      return createStruct(symbol->asStructShared());
    case SymbolKind::ENUM:
      return createEnum(symbol->asEnumShared());
    case SymbolKind::GENERIC_PARAM:
      return createGenericParameter(symbol->asSymbolShared());
    // The overload set is not resolved here; the caller gets a marker type, not the type of a
    // candidate.
    case SymbolKind::OVERLOAD:
      return Types::OVERLOAD();
    // A pair without a setter gives ERROR, through the null check at the top of the recursive
    // call.
    case SymbolKind::GETTER_AND_SETTER:
      // The pair is made of the getter and the setter: the setter's type.
      return createFromSymbol(symbol->asGetterAndSetter()->setter.get());
    case SymbolKind::LABEL:
      return Types::LABEL();
  }
  return Types::ERROR();
}

ZorvType TypeCreator::createFromSymbol(const std::shared_ptr<symbol_table::Symbol>& symbol) {
  return createFromSymbol(symbol.get());
}

ZorvType TypeCreator::createEnum(const std::shared_ptr<symbol_table::Enum>& symbol) {
  if (!symbol) return Types::ERROR();
  auto* declaration = parser::dyn_cast<EnumDeclaration>(symbol->node);
  // Without a declaration node or a written underlying type, the underlying type stays a
  // default-constructed ZorvType; no integer type is filled in here.
  ZorvType underlying = declaration != nullptr && declaration->underlyingType
                            ? createFromTypeAnnotation(declaration->underlyingType.get())
                            : ZorvType();
  // Each call makes a new EnumObj, so two types of the same enum do not share one object.
  return ZorvType(std::make_shared<type::EnumObj>(symbol, std::move(underlying)));
}

}  // namespace zorv::compiler
