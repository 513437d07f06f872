#include "compiler/typecheck/TypeAnnotationChecker.h"

#include <algorithm>
#include <string>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/typecheck/ITypeChecker.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/LeafSkippingWalk.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::compiler {

using parser::dyn_cast;
using parser::isa;
using parser::Node;
using parser::Type;
using symbol_table::Symbol;

namespace {

bool isTypeNode(const Node* node) { return parser::isa<Type>(node); }

}  // namespace

TypeAnnotationChecker::TypeAnnotationChecker(ITypeChecker& typeChecker, ErrorLog& errorLog, const ITypeUtils& typeUtils)
    : typeChecker(typeChecker), errorLog(errorLog), typeUtils(typeUtils) {}

ZorvType TypeAnnotationChecker::validateType(parser::IdentifierType* node) {
  if (node->isBuiltIn()) return validateBuildIn(node);
  const std::shared_ptr<symbol_table::Scope> scope = node->scope.lock();
  if (!scope) return Types::ERROR();
  const std::shared_ptr<Symbol> symbol = scope->lookupSymbol(node->name, {});
  // The link stage reports a name that does not resolve.
  if (!symbol || symbol->kind == Symbol::Kind::ERROR) return Types::ERROR();
  global_annotation::setSymbolNodeRefersTo(node, symbol);
  if (!isType(symbol.get(), node)) return raiseTypeExpectedError(node);
  ZorvType type = TypeCreator::createFromSymbol(symbol);
  if (!validateGenericTypeWithoutInstantiation(node, type)) return Types::ERROR();
  return type;
}

ZorvType TypeAnnotationChecker::validateType(parser::MemberedType* node) {
  const ZorvType objectType = typeChecker.typeOfNode(node->object);
  if (objectType.getKind() == ZorvType::Kind::ERROR) return objectType;
  MemberAccessResult member = typeChecker.typeOfMemberAccess(node->member->name, node, objectType);
  if (!member.symbol) return member.type;
  global_annotation::setSymbolNodeRefersTo(static_cast<Type*>(node), member.symbol);
  if (!isType(member.symbol.get(), node)) return raiseTypeExpectedError(node);
  if (!validateGenericTypeWithoutInstantiation(node, member.type)) return Types::ERROR();
  // The member's name is never visited by itself.
  global_annotation::insertTypeIfAbsent(node->member.get(), member.type);
  return member.type;
}

ZorvType TypeAnnotationChecker::validateType(parser::NullableType* node) {
  ZorvType wrapped = typeChecker.typeOfNode(node->type);
  if (wrapped.getKind() == ZorvType::Kind::ERROR) return wrapped;
  return TypeCreator::createNullable(std::move(wrapped));
}

ZorvType TypeAnnotationChecker::validateType(parser::ExistentType* node) {
  ZorvType wrapped = typeChecker.typeOfNode(node->type);
  if (wrapped.getKind() == ZorvType::Kind::ERROR) return wrapped;
  return TypeCreator::createExistent(std::move(wrapped));
}

ZorvType TypeAnnotationChecker::validateType(parser::ArrayType* node) {
  const ZorvType element = typeChecker.typeOfNode(node->elementType);
  if (element.getKind() == ZorvType::Kind::ERROR) return element;
  if (node->variance == parser::VarianceKind::NONE) {
    if (element.isExistent())
      return errorLog.error(ErrorCode::ExistentArrayElement, {node->getLoc()}, {{"type", element.toString()}});
    return TypeCreator::createFromTypeAnnotation(node);
  }
  if (!isGenericVarianceAllowed(node)) {
    errorLog.error(ErrorCode::VarianceNotAllowed, {node->getLoc()});
  } else if (hasGenericVarianceInParents(node)) {
    return errorLog.error(ErrorCode::SeveralVariances, {node->getLoc()});
  }
  if (!element.isStructOrOptionalStruct())
    errorLog.error(ErrorCode::VarianceOnNonStruct, {node->getLoc()}, {{"type", element.toString()}});
  return TypeCreator::createFromTypeAnnotation(node);
}

ZorvType TypeAnnotationChecker::validateType(parser::CallbackType* node) {
  const ZorvType returnType = typeChecker.typeOfNode(node->returnType);
  if (returnType.getKind() == ZorvType::Kind::ERROR) return returnType;
  if (node->variadicIndices) {
    return errorLog.error(ErrorCode::SeveralVariadicParameters, {node->getLoc()},
                          {{"signature", parser::nodeutils::annotationTypeToString(node)}});
  }
  for (std::unique_ptr<Type>& parameter : node->cbParams) {
    if (typeChecker.typeOfNode(parameter).getKind() == ZorvType::Kind::ERROR) return Types::ERROR();
  }
  return TypeCreator::createFromTypeAnnotation(node);
}

ZorvType TypeAnnotationChecker::validateType(parser::GenericInstantiationType* node) {
  const ZorvType genericType = typeChecker.typeOfNode(node->genericType);
  if (genericType.getKind() == ZorvType::Kind::ERROR) return genericType;
  if (!genericType.isGeneric()) {
    return errorLog.error(ErrorCode::TypeNotGeneric, {node->getLoc()},
                          {{"symbol", parser::nodeutils::annotationTypeToString(node->genericType.get())}});
  }
  if (node->hasVariances()) {
    if (!isGenericVarianceAllowed(node)) {
      errorLog.error(ErrorCode::VarianceNotAllowed, {node->getLoc()});
    } else if (hasGenericVarianceInParents(node)) {
      return errorLog.error(ErrorCode::SeveralVariances, {node->getLoc()});
    }
  }
  const size_t count = std::min(node->arguments.size(), node->variances.size());
  size_t typed = 0;
  for (size_t i = 0; i < count; ++i) {
    const ZorvType argument = typeChecker.typeOfNode(node->arguments[i]);
    if (argument.getKind() == ZorvType::Kind::ERROR) return Types::ERROR();
    if (node->variances[i] != parser::VarianceKind::NONE && !argument.isStructOrOptionalStruct()) {
      errorLog.error(ErrorCode::VarianceOnNonStruct, {node->getLoc()}, {{"type", argument.toString()}});
    }
    validateGenericArgument(node->arguments[i].get(), node->genericType.get());
    ++typed;
  }
  const std::shared_ptr<symbol_table::Struct>& symbol = genericType.getStructSymbol();
  if (!symbol) {
    return errorLog.error(ErrorCode::TypeNotGeneric, {node->getLoc()},
                          {{"symbol", parser::nodeutils::annotationTypeToString(node->genericType.get())}});
  }
  global_annotation::setSymbolNodeRefersTo(static_cast<Type*>(node), symbol);
  const auto* parameters = astutils::symbols::getGenericParameterNodesBlock(symbol.get());
  if (parameters == nullptr)
    return errorLog.error(ErrorCode::TypeNotGeneric, {node->getLoc()}, {{"symbol", symbol->fqn}});
  if (parameters->size() != typed) {
    return errorLog.error(
        ErrorCode::GenericArgumentCount, {node->getLoc()},
        {{"fqn", symbol->fqn}, {"expect", std::to_string(parameters->size())}, {"received", std::to_string(typed)}});
  }
  return TypeCreator::createFromTypeAnnotation(node);
}

ZorvType TypeAnnotationChecker::validateBuildIn(parser::IdentifierType* node) {
  if (node->name == "auto") return validateAuto(node);
  return TypeCreator::createBaseType(node);
}

ZorvType TypeAnnotationChecker::validateAuto(parser::IdentifierType* node) {
  Node* declaration = node->parent;
  if (!isa<parser::VariableDeclaration>(declaration))
    return errorLog.error(ErrorCode::AutoNotOnVariable, {node->getLoc()});
  // The statement (or loop) holding the declaration, then its place past any modifiers.
  const Node* holder = declaration->parent;
  const Node* place = holder != nullptr ? tree_steps::firstNonModifierAncestor(holder) : nullptr;
  if (isa<parser::ClassDeclaration>(place) || isa<parser::InterfaceDeclaration>(place)) {
    return errorLog.error(ErrorCode::AutoNotOnVariable, {node->getLoc()});
  }
  return Types::AUTO();
}

bool TypeAnnotationChecker::isType(Symbol* symbol, Type* node) {
  if (symbol == nullptr) return true;
  switch (symbol->kind) {
    case Symbol::Kind::CLASS:
    case Symbol::Kind::INTERFACE:
    case Symbol::Kind::ENUM:
    case Symbol::Kind::GENERIC_PARAM:
      return true;
    case Symbol::Kind::MODULE: {
      // Only as the object of a dotted type name.
      const auto* membered = dyn_cast<parser::MemberedType>(node->parent);
      return membered != nullptr && membered->object.get() == node;
    }
    default:
      return false;
  }
}

ZorvType TypeAnnotationChecker::raiseTypeExpectedError(Type* node) {
  return errorLog.error(ErrorCode::TypeExpected, {node->getLoc()},
                        {{"name", parser::nodeutils::annotationTypeToString(node)}});
}

bool TypeAnnotationChecker::isGenericVarianceAllowed(Type* node) const {
  Node* ancestor = node->parent;
  while (isTypeNode(ancestor)) ancestor = ancestor->parent;
  if (isa<parser::VariableDeclaration>(ancestor) || isa<parser::FunctionDeclaration>(ancestor)) return true;
  if (isa<parser::FormalParameter>(ancestor)) {
    const Node* place = ancestor->parent;
    while (isa<parser::ParameterModifier>(place)) place = place->parent;
    return !isa<parser::CatchClause>(place);
  }
  return false;
}

bool TypeAnnotationChecker::hasGenericVarianceInParents(Type* node) const {
  const Node* child = node;
  for (const Node* ancestor = node->parent; isTypeNode(ancestor); child = ancestor, ancestor = ancestor->parent) {
    if (const auto* instantiation = dyn_cast<parser::GenericInstantiationType>(ancestor)) {
      const size_t count = std::min(instantiation->arguments.size(), instantiation->variances.size());
      for (size_t i = 0; i < count; ++i) {
        if (instantiation->arguments[i].get() == child && instantiation->variances[i] != parser::VarianceKind::NONE) {
          return true;
        }
      }
    } else if (const auto* array = dyn_cast<parser::ArrayType>(ancestor)) {
      if (array->variance != parser::VarianceKind::NONE) return true;
    }
  }
  return false;
}

bool TypeAnnotationChecker::validateGenericTypeWithoutInstantiation(Type* node, const ZorvType& type) {
  if (!type.isGeneric() || isGenericInstantiated(node)) return true;
  errorLog.error(ErrorCode::MissingTypeArguments, {node->getLoc()}, {{"symbol", type.toString()}});
  return false;
}

bool TypeAnnotationChecker::isGenericInstantiated(Type* node) const {
  const auto* instantiation = dyn_cast<parser::GenericInstantiationType>(node->parent);
  return instantiation != nullptr && instantiation->genericType.get() == node;
}

template <>
bool TypeAnnotationChecker::validateGenericArgument<Type>(Type* argument, Type* generic) const {
  const ZorvType& type = global_annotation::getExistingZorvType(argument);
  if (!type.isExistent()) return true;
  const std::shared_ptr<Symbol> symbol = global_annotation::getSymbolOfDecl(generic);
  const std::string genericFqn = symbol ? symbol->fqn : global_annotation::getExistingZorvType(generic).toString();
  errorLog.error(ErrorCode::ExistentGenericArgument, {argument->getLoc()},
                 {{"type", type.toString()}, {"genericFqn", genericFqn}});
  return false;
}

namespace {

// Collects the type annotations it meets without entering them. Names, `this` and
// literals hold none: they are passed by without a visit.
class _CallInlineVisitor : public parser::LeafSkippingWalk<_CallInlineVisitor, true> {
 public:
  using LeafSkippingWalk::visit;

  void visit(parser::IdentifierType* node) override { types.push_back(node); }
  void visit(parser::MemberedType* node) override { types.push_back(node); }
  void visit(parser::NullableType* node) override { types.push_back(node); }
  void visit(parser::ExistentType* node) override { types.push_back(node); }
  void visit(parser::ArrayType* node) override { types.push_back(node); }
  void visit(parser::CallbackType* node) override { types.push_back(node); }
  void visit(parser::GenericInstantiationType* node) override { types.push_back(node); }

  std::vector<Type*> types;
};

// Also collects the declarations of classes, interfaces and enumerations it passes.
class _ProgramTypesVisitor : public _CallInlineVisitor {
 public:
  using _CallInlineVisitor::visit;

  void visit(parser::ClassDeclaration* node) override {
    structures.push_back(node);
    VisitorVisitChildrenByDefault::visit(node);
  }
  void visit(parser::InterfaceDeclaration* node) override {
    structures.push_back(node);
    VisitorVisitChildrenByDefault::visit(node);
  }
  void visit(parser::EnumDeclaration* node) override {
    enumerations.push_back(node);
    VisitorVisitChildrenByDefault::visit(node);
  }

  std::vector<Node*> structures;
  std::vector<parser::EnumDeclaration*> enumerations;
};

// Whether a MemberedType is part of the written type; a kind not known here counts as one.
bool namesMember(const Type* type) {
  if (type == nullptr || isa<parser::IdentifierType>(type)) return false;
  if (const auto* nullable = dyn_cast<parser::NullableType>(type)) return namesMember(nullable->type.get());
  if (const auto* existent = dyn_cast<parser::ExistentType>(type)) return namesMember(existent->type.get());
  if (const auto* array = dyn_cast<parser::ArrayType>(type)) return namesMember(array->elementType.get());
  if (const auto* callback = dyn_cast<parser::CallbackType>(type)) {
    return namesMember(callback->returnType.get()) ||
           std::any_of(callback->cbParams.begin(), callback->cbParams.end(),
                       [](const std::unique_ptr<Type>& parameter) { return namesMember(parameter.get()); });
  }
  if (const auto* instantiation = dyn_cast<parser::GenericInstantiationType>(type)) {
    return namesMember(instantiation->genericType.get()) ||
           std::any_of(instantiation->arguments.begin(), instantiation->arguments.end(),
                       [](const std::unique_ptr<Type>& argument) { return namesMember(argument.get()); });
  }
  return true;
}

}  // namespace

namespace {

TypeAnnotationCollector::ProgramTypes gathered(_ProgramTypesVisitor& visitor) {
  TypeAnnotationCollector::ProgramTypes gathered;
  // Most written types are plain names: they are passed over without a call.
  gathered.namesMembers = std::any_of(visitor.types.begin(), visitor.types.end(), [](const Type* type) {
    return !isa<parser::IdentifierType>(type) && namesMember(type);
  });
  gathered.types = std::move(visitor.types);
  gathered.structures = std::move(visitor.structures);
  gathered.enumerations = std::move(visitor.enumerations);
  return gathered;
}

}  // namespace

TypeAnnotationCollector::ProgramTypes TypeAnnotationCollector::gather(parser::Program* program) {
  _ProgramTypesVisitor visitor;
  visitor.VisitorVisitChildrenByDefault::visit(program);
  return gathered(visitor);
}

TypeAnnotationCollector::ProgramTypes TypeAnnotationCollector::gather(parser::Program* program, size_t begin,
                                                                      size_t end) {
  _ProgramTypesVisitor visitor;
  for (size_t i = begin; i < end && i < program->body.size(); ++i) {
    visitor.visitNode(program->body[i]);
  }
  return gathered(visitor);
}

std::vector<Type*> TypeAnnotationCollector::getAllTopTypes(parser::Program* program) {
  _CallInlineVisitor visitor;
  visitor.VisitorVisitChildrenByDefault::visit(program);
  return std::move(visitor.types);
}

std::vector<Type*> TypeAnnotationCollector::getAllTopTypes(symbol_table::Module* module) {
  _CallInlineVisitor visitor;
  auto* declaration = dyn_cast<parser::ModuleDeclaration>(tree_steps::nodeOf(module));
  if (declaration != nullptr) visitor.VisitorVisitChildrenByDefault::visit(declaration);
  return std::move(visitor.types);
}

}  // namespace zorv::compiler
