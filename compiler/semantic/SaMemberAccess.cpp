// Member access: the object first, then for a dot access everything the named
// member implies (static dependencies, generic constraints and variance, use
// before declaration, access level, static against instance use); for a
// bracket access only the variance of the index operator.

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/semantic/SemanticAnalysisImpl.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "compiler/validators/IGenericConstraintValidator.h"
#include "compiler/validators/IGenericVarianceValidator.h"
#include "compiler/validators/ModifiersValidator.h"
#include "compiler/validators/StaticDependencyValidator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::dyn_cast;
using parser::isa;
using parser::Node;
using symbol_table::Symbol;
using tree_steps::nodeOf;

namespace {

// Object kinds of astutils::expressions::getKindOfNodeDecl.
constexpr uint32_t NAMES_CLASS_OR_INTERFACE = 1;

bool isStruct(const Node* declaration) {
  return isa<parser::ClassDeclaration>(declaration) || isa<parser::InterfaceDeclaration>(declaration);
}

}  // namespace

// The object has to pass first; the symbol stored on the access then supplies the declaration that
// decides which checks apply. A failed order check or a static/instance mismatch ends the visit at
// once, while the two modifier checks are gathered in ok, so both can report on one access.
bool SemanticAnalysisImpl::visitRes(parser::MemberExpression* node) {
  if (!node->object) return false;
  walkExpression(node->object);
  // result carries the outcome of the walk just made. After a failed object nothing is checked
  // about the member, which avoids follow-up errors.
  if (!result) return false;
  if (node->computed) {
    genericVarianceValidator->validateIndexOperatorUse(node, *errorLog);
    return true;
  }

  // The symbol as stored on the access or on the class: read in place, not copied.
  const std::shared_ptr<Symbol>* stored = &global_annotation::getSymbolOfDecl(node);
  Node* declaration = nodeOf(stored->get());
  if (declaration == nullptr) return true;
  // An access resolved to a constructor is checked as its class.
  std::shared_ptr<Symbol> classSymbol;
  if (auto* constructor = dyn_cast<parser::ConstructorDeclaration>(declaration)) {
    const auto* owner = global_annotation::getStructSymbol(constructor);
    if (owner == nullptr || nodeOf(owner->get()) == nullptr) return true;
    // The copy keeps the class symbol alive while stored points at it, which is why classSymbol is
    // declared outside this block: symbol below is a reference to that same pointer.
    classSymbol = *owner;
    stored = &classSymbol;
    declaration = nodeOf(classSymbol.get());
  }
  const std::shared_ptr<Symbol>& symbol = *stored;
  // Placed after the constructor swap, so an access resolved to a constructor is recorded under
  // its class.
  if (currentExternalDeclarator != nullptr || currentStaticFieldDeclarator != nullptr) {
    addInitialiserDependency(symbol);
  }

  auto* function = dyn_cast<parser::FunctionDeclaration>(declaration);
  auto* variable = dyn_cast<parser::VariableDeclarator>(declaration);
  const ZorvType& accessType = global_annotation::getExistingZorvType(node);

  if (function != nullptr && accessType.hasGenericArgs()) {
    genericConstraintValidator->validateGenericArgTypes(symbol.get(), TypeCreator::getTypeOfNode(function),
                                                        accessType.getGenericArgs(), node->getLoc(),
                                                        typeUtils.buildGenericArgsMap(accessType));
  }

  const ZorvType& objectType = global_annotation::getZorvType(node->object.get());
  const bool throughThisOrSuper =
      isa<parser::ThisExpression>(node->object.get()) || isa<parser::SuperExpression>(node->object.get());
  // Variance concerns the type arguments of the object, so objects with neither generic arguments
  // nor a non-empty typed array are passed over, as are methods reached through this or super.
  if (!throughThisOrSuper && function != nullptr &&
      (objectType.hasGenericArgs() || objectType.isNonEmptyTypedArray())) {
    genericVarianceValidator->validateMethodUse(node, *errorLog);
  }

  // Whether the access is a plain name chain: asked only of variables and external
  // declarators, the walk down the chain is not paid for every member.
  const auto stringifiable = [node] { return astutils::expressions::isStringifiableExpression(node); };
  if (variable != nullptr && stringifiable()) {
    if (!checkVariableUseBeforeDeclaration(node, variable)) return false;
  } else if (auto* external = dyn_cast<parser::ExternalDeclarator>(declaration);
             external != nullptr && stringifiable()) {
    if (!checkExternalUseBeforeDeclaration(node, external)) return false;
  } else if (isStruct(declaration)) {
    // The cast is needed: checkClassOrder is a template defined in SaNames.cpp and instantiated
    // there for Expression but not for MemberExpression, so the uncast node would deduce a version
    // that does not link.
    if (!checkClassOrder(static_cast<parser::Expression*>(node), declaration)) return false;
  }

  bool ok = true;
  // A variable has its access level checked only if the type of the object is a STRUCT; a function
  // or class is checked whatever the object is.
  if (isStruct(declaration) || function != nullptr || isa<parser::EnumDeclaration>(declaration) ||
      isa<parser::ModuleDeclaration>(declaration) || isa<parser::ExternalDeclarator>(declaration) ||
      (variable != nullptr && objectType.getKind() == ZorvType::Kind::STRUCT)) {
    ok = modifiersValidator->validateMemberAccessLevel(node, declaration, symbol->fqn,
                                                       parser::SourceLocation::FAKE_LOCATION);
  }
  if (function != nullptr) {
    // The call stands before ok so that it runs, and can report, even when the access level has
    // already failed.
    ok = modifiersValidator->validateAuxGetterSymbolAccessModifiers(node, symbol, objectType) && ok;
  }

  if (function != nullptr || variable != nullptr) {
    const bool isStatic = function != nullptr
                              ? parser::nodeutils::hasStaticModifier(static_cast<parser::Declaration*>(function))
                              : parser::nodeutils::hasStaticModifier(variable);
    // Four cases meet here. With a class name as object, C.f passes for a static f and gives
    // NonStaticWithoutInstance for an instance one. With another object, c.f passes for an
    // instance f; a static f gives StaticThroughInstance, or StaticThroughThis when the object is
    // this.
    const bool namesStruct = astutils::expressions::getKindOfNodeDecl(node->object.get()) == NAMES_CLASS_OR_INTERFACE;
    if (namesStruct && !isStatic) {
      errorLog->error(ErrorCode::NonStaticWithoutInstance, {node->getLoc()}, {{"fqn", symbol->fqn}});
      return false;
    }
    if (!namesStruct && isStatic) {
      errorLog->error(isa<parser::ThisExpression>(node->object.get()) ? ErrorCode::StaticThroughThis
                                                                      : ErrorCode::StaticThroughInstance,
                      {node->getLoc()}, {{"fqn", symbol->fqn}});
      return false;
    }
  }
  return ok;
}

}  // namespace zorv::compiler
