// Expressions that hand their node to the generic validators, function
// expressions, and the targets an assignment may write.

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/semantic/SemanticAnalysisImpl.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/validators/IGenericConstraintValidator.h"
#include "compiler/validators/IGenericVarianceValidator.h"
#include "compiler/validators/IUnsupportedGenericValidator.h"
#include "compiler/validators/ModifiersValidator.h"
#include "compiler/validators/StaticDependencyValidator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::isa;
using symbol_table::Symbol;
using tree_steps::nodeOf;

namespace {

// Parameters, local variables and fields, properties and overload sets may be
// assigned; other named things (functions, classes, enumerators, externals) not.
bool isAssignable(const Symbol* symbol, const NodeModifiersManager& modifiers) {
  // A target without a symbol counts as assignable, so an unresolved name gets no
  // IllegalAssignment. It also means that a false answer implies a symbol, which lets the caller
  // read its fqn for the report.
  if (symbol == nullptr || symbol->kind == Symbol::Kind::OVERLOAD) return true;
  const parser::Node* declaration = nodeOf(symbol);
  return isa<parser::FormalParameter>(declaration) || isa<parser::VariableDeclarator>(declaration) ||
         modifiers.isProperty(symbol);
}

// The written arguments of an instantiation against the constraints of the
// target's generic parameters; the type is the instantiation's, whose arguments
// stand for the parameters in a constraint.
void checkGenericArguments(IGenericConstraintValidator& validator, const ITypeUtils& typeUtils,
                           const parser::Node* instantiation, const ZorvType& type, const Symbol* target,
                           const ZorvType& targetType, const std::vector<std::unique_ptr<parser::Type>>& arguments) {
  validator.validateGenericArgNodes(target, targetType, arguments, instantiation->getLoc(),
                                    typeUtils.buildGenericArgsMap(type));
}

}  // namespace

bool SemanticAnalysisImpl::visitRes(parser::GenericInstantiationType* node) {
  // Children go first, so in a nested instantiation such as `A<B<C>>` the inner arguments are
  // checked before the outer ones.
  visitChildren(node);
  const parser::Type* generic = node->genericType.get();
  // A missing generic type is passed on as a null symbol with type ERROR instead of ending the
  // visit.
  checkGenericArguments(*genericConstraintValidator, typeUtils, node, global_annotation::getExistingZorvType(node),
                        generic != nullptr ? global_annotation::getSymbolOfDecl(generic).get() : nullptr,
                        generic != nullptr ? global_annotation::getExistingZorvType(generic) : Types::ERROR(),
                        node->arguments);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::GenericInstantiation* node) {
  visitChildren(node);
  ZorvType type = global_annotation::getExistingZorvType(node);
  // A generic function that was called: its arguments are those of its result.
  if (type.getKind() == ZorvType::Kind::CALLABLE && !type.hasGenericArgs()) type = ZorvType(type.getReturnType());
  const parser::Expression* generic = node->expression.get();
  checkGenericArguments(*genericConstraintValidator, typeUtils, node, type,
                        generic != nullptr ? global_annotation::getSymbolOfDecl(generic).get() : nullptr,
                        generic != nullptr ? global_annotation::getExistingZorvType(generic) : Types::ERROR(),
                        node->arguments);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::CastExpression* node) {
  unsupportedGenericValidator->validateCastExpression(node);
  modifiersValidator->validateCastExprAccessModifier(node);
  visitChildren(node);
  // An initialiser casting through a conversion rule runs the rule's body.
  if (currentExternalDeclarator != nullptr || currentStaticFieldDeclarator != nullptr) {
    if (auto rule = staticDependencyValidator->conversionRuleOf(node)) {
      addInitialiserDependency(rule);
    }
  }
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::ForEachStatement* node) {
  genericVarianceValidator->validateForeachUse(node, *errorLog);
  visitChildren(node);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::FunctionExpression* node) {
  const bool savedInConstructor = inConstructor;
  const common::Guard restore([this, savedInConstructor] { inConstructor = savedInConstructor; });
  // The body does not run as part of the constructor around it, so a `this(...)` call in it must
  // not pass as a constructor call. The static context is left as it was, because a function
  // expression in static code still has no instance unless it is external.
  inConstructor = false;
  if (node->id) checkDeclaration(node, node->id.get());
  visitChildren(node);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::BinaryExpression* node) {
  if (node->op == parser::BinaryExpression::Op::INSTANCEOF) {
    unsupportedGenericValidator->validateInstanceOfExpression(node);
  }
  // Both operands are walked for every operator; the instanceof check comes on top of that and
  // does not replace it.
  walkExpression(node->left);
  walkExpression(node->right);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::AssignmentExpression* node) {
  const parser::Expression* target = node->left.get();
  // Other kinds of target, such as an element access, are not judged here and go straight to the
  // walks below.
  if (isa<parser::Identifier>(target) || isa<parser::MemberExpression>(target)) {
    const std::shared_ptr<Symbol>& symbol = global_annotation::getSymbolOfDecl(target);
    if (!isAssignable(symbol.get(), nodeModifiersManager)) {
      errorLog->error(ErrorCode::IllegalAssignment, {node->getLoc()}, {{"fqn", symbol->fqn}});
    }
  }
  // The right side is walked before the left, the reverse of a binary expression, and both are
  // walked even after an illegal assignment was reported.
  walkExpression(node->right);
  walkExpression(node->left);
  return true;
}

}  // namespace zorv::compiler
