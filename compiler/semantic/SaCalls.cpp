// this and super outside instance code, new of interfaces and abstract classes,
// and calls: constructor calls through this(...) or super(...), calls whose
// callee failed to type, and the intrinsics that only wrap their last argument.

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/semantic/SemanticAnalysisImpl.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "compiler/validators/IUnsupportedGenericValidator.h"
#include "compiler/validators/ModifiersValidator.h"
#include "compiler/validators/StaticDependencyValidator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::dyn_cast;
using parser::isa;
using symbol_table::Symbol;
using tree_steps::nodeOf;

namespace {

// The call is the expression of the first statement of a constructor's body.
bool opensConstructorBody(const parser::CallExpression* call) {
  // The parents must run call, expression statement, block, constructor without a gap. A `this(1)`
  // inside an `if` block fails, since that block's parent is the if statement, and so does one
  // nested in another call. The pointer comparison then accepts the first statement of the body
  // alone.
  auto* statement = dyn_cast<parser::ExpressionStatement>(call->parent);
  auto* body = statement != nullptr ? dyn_cast<parser::BlockStatement>(statement->parent) : nullptr;
  return body != nullptr && isa<parser::ConstructorDeclaration>(body->parent) && !body->body.empty() &&
         body->body.front().get() == statement;
}

// The innermost function around the node is an external function expression,
// in which this is the receiver of the JavaScript call.
bool inExternalFunctionExpression(const parser::Node* node) {
  // The nearest function decides, so a plain function expression nested in an external one answers
  // false.
  for (const parser::Node* p = node->parent; p != nullptr; p = p->parent) {
    if (auto* function = dyn_cast<parser::FunctionExpression>(p)) return function->hasExternalType();
    if (isa<parser::FunctionDeclaration>(p) || isa<parser::ConstructorDeclaration>(p)) return false;
  }
  return false;
}

}  // namespace

// A `this` in a static context is an error unless its type is external or an external function
// expression supplies the receiver. A type of ERROR draws no further report here, and the answer
// stays true even after a report.
bool SemanticAnalysisImpl::visitRes(parser::ThisExpression* node) {
  const ZorvType& type = global_annotation::getZorvType(node);
  if (inStaticContext && !type.isExternal() && type.getKind() != ZorvType::Kind::ERROR &&
      !inExternalFunctionExpression(node)) {
    errorLog->error(ErrorCode::ThisOutsideClass, {node->getLoc()});
  }
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::SuperExpression* node) {
  if (inStaticContext && global_annotation::getZorvType(node).getKind() != ZorvType::Kind::ERROR) {
    errorLog->error(ErrorCode::SuperOutsideSubclass, {node->getLoc()});
  }
  return true;
}

// Callee and arguments are walked first, so their own checks run even when the instantiation
// itself is rejected below.
bool SemanticAnalysisImpl::visitRes(parser::NewExpression* node) {
  walkExpression(node->callee);
  walkExpressions(node->arguments);
  unsupportedGenericValidator->validateNewExpression(node);
  if (!node->callee) return true;
  const std::shared_ptr<Symbol>& symbol = global_annotation::getSymbolOfDecl(node->callee.get());
  if (!symbol) return true;
  if (symbol->kind == Symbol::Kind::INTERFACE) {
    errorLog->error(ErrorCode::InterfaceInstantiation, {node->getLoc()}, {{"fqn", symbol->fqn}});
    return false;
  }
  auto* constructor = dyn_cast<parser::ConstructorDeclaration>(nodeOf(symbol.get()));
  if (constructor == nullptr) return true;
  // Inside such an initialiser `new` runs the constructor, so the initialiser depends on whatever
  // the constructor needs.
  if (currentExternalDeclarator != nullptr || currentStaticFieldDeclarator != nullptr) {
    addInitialiserDependency(symbol);
  }
  const auto* owner = global_annotation::getStructSymbol(constructor);
  if (owner != nullptr && *owner && (*owner)->kind == Symbol::Kind::CLASS &&
      nodeModifiersManager.fromNode(nodeOf(owner->get())).modifiers.test(parser::Modifiers::ABSTRACT)) {
    errorLog->error(ErrorCode::AbstractInstantiation, {node->getLoc()}, {{"fqn", (*owner)->fqn}});
  }
  return modifiersValidator->validateMemberAccessLevel(node, constructor, symbol->fqn,
                                                       parser::SourceLocation::FAKE_LOCATION);
}

bool SemanticAnalysisImpl::visitRes(parser::CallExpression* node) {
  // Only the last argument is walked, not the callee or earlier arguments. An empty list or a null
  // last argument answers false.
  if (global_annotation::isTransparentCall(node)) {
    if (node->arguments.empty() || !node->arguments.back()) return false;
    walkExpression(node->arguments.back());
    return result;
  }
  const ZorvType& calleeType = node->callee ? global_annotation::getZorvType(node->callee.get()) : Types::NONE();
  // A callee that failed to type ends the visit before the arguments are walked, without a report
  // from here.
  if (calleeType.getKind() == ZorvType::Kind::ERROR) return false;
  const bool viaThis = isa<parser::ThisExpression>(node->callee.get());
  // In a constructor `this(1); f();` passes, while `f(); this(1);` reports
  // ConstructorCallNotFirst; in a method `this(1)` reports ConstructorCallOutsideConstructor. The
  // visit of a function expression clears inConstructor, so a call in its body counts as outside
  // even when the expression stands in a constructor.
  if ((viaThis || isa<parser::SuperExpression>(node->callee.get())) && !calleeType.isExternal() &&
      !(inConstructor && opensConstructorBody(node))) {
    errorLog->error(inConstructor ? ErrorCode::ConstructorCallNotFirst : ErrorCode::ConstructorCallOutsideConstructor,
                    {node->getLoc()}, {{"keyword", viaThis ? "this" : "super"}});
    return false;
  }
  walkExpression(node->callee);
  walkExpressions(node->arguments);
  return true;
}

}  // namespace zorv::compiler
