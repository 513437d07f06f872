/*
 * Checks uses of simple names and named types against the declarations their symbols point to:
 * position in the file, access level, generic arguments, and instance members used without an
 * instance. The visits find the declaration, pick the order check for its kind and leave access
 * levels to modifiersValidator. For variables and external declarators, only a use standing before
 * the declaration in the same file pays for finding its context. The visits read state that must
 * be set before they run, such as inStaticContext, staticMemberKind and currentClass. The order
 * checks also serve the member access visit.
 */
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/semantic/SemanticAnalysisImpl.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NonExpressionAncestors.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "compiler/validators/IGenericConstraintValidator.h"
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

// Whether both nodes have locations with the same path object; equal file numbers
// share one without building either location. Inlined, as isForwardUse: the checks
// of nearly every use of a name end with them.
[[gnu::always_inline]] inline bool inSameFile(const Node* a, const Node* b) {
  if (!a->loc || !b->loc) return false;
  if (a->loc.sameFileAs(b->loc)) return true;
  const parser::SourceFileId fileA = a->loc.file();
  const parser::SourceFileId fileB = b->loc.file();
  return fileA == fileB || parser::SourceFiles::path(fileA) == parser::SourceFiles::path(fileB);
}

// The checks of a use start from its context, the nearest ancestor that is no
// expression (NonExpressionAncestors): walking up from the use itself would cost as
// many steps as the expression around it is deep, for each use in it.

// The context itself when it is a T, else its nearest T ancestor.
template <class T>
T* selfOrAncestor(Node* context) {
  if (auto* self = dyn_cast<T>(context)) return self;
  return tree_steps::nearestAncestor<T>(context);
}

// astutils::declarations::ifParentScopeIsClass of a use with this context.
bool contextScopeIsClass(Node* context) {
  if (context == nullptr) return false;
  // A use directly in a class body gives true at once. The four kinds below can also belong to
  // local variables, so the helper has to look at their scope; a return statement gives false
  // without a climb.
  switch (context->kindId) {
    case parser::ClassDeclaration::ID:
      return true;
    case parser::VariableDeclarator::ID:
    case parser::VariableDeclaration::ID:
    case parser::VariableStatement::ID:
    case parser::StatementModifier::ID:
      return astutils::declarations::ifParentScopeIsClass(context);
    default:
      return false;
  }
}

// Whether the variable statement whose initialiser holds a use with this context is static.
bool initialisesStaticField(Node* context) {
  auto* statement = selfOrAncestor<parser::VariableStatement>(context);
  return statement != nullptr && parser::nodeutils::hasStaticModifier(statement);
}

// The use comes before the declaration in the same file (Node::isBefore, inline).
[[gnu::always_inline]] inline bool isForwardUse(const Node* user, const Node* declaration) {
  // inSameFile goes first because it makes sure that both locations exist before positions are
  // compared. In a declaration x = x + 1 the declarator starts before the inner x, so that use is
  // not a forward one.
  return inSameFile(user, declaration) && user != declaration && user->loc.startsBefore(declaration->loc);
}

bool declaresStruct(const Node* declaration) {
  return isa<parser::ClassDeclaration>(declaration) || isa<parser::InterfaceDeclaration>(declaration);
}

}  // namespace

// The later checks are written with the call ahead of ok, so a failed one does not keep the next
// from reporting, and one name can give several errors.
bool SemanticAnalysisImpl::visitRes(parser::Identifier* node) {
  if (!node->isReference()) return true;
  // The symbol as stored on the use or on the class: read in place, not copied.
  const std::shared_ptr<Symbol>* stored = &global_annotation::getSymbolOfDecl(node);
  Node* declaration = nodeOf(stored->get());
  if (declaration == nullptr) return true;
  // Runs before the swap below, so a constructor named by new is recorded by its own symbol, even
  // if its class cannot be found.
  if (currentExternalDeclarator != nullptr || currentStaticFieldDeclarator != nullptr) {
    addInitialiserDependency(*stored);
  }
  // A constructor named by `new` is checked as its class.
  std::shared_ptr<Symbol> classSymbol;
  if (auto* constructor = dyn_cast<parser::ConstructorDeclaration>(declaration)) {
    const auto* owner = global_annotation::getStructSymbol(constructor);
    if (owner == nullptr || !*owner || nodeOf(owner->get()) == nullptr) return true;
    classSymbol = *owner;
    stored = &classSymbol;
    declaration = nodeOf(classSymbol.get());
  }
  const std::shared_ptr<Symbol>& symbol = *stored;

  auto* variable = dyn_cast<parser::VariableDeclarator>(declaration);
  auto* function = dyn_cast<parser::FunctionDeclaration>(declaration);
  const bool classField = variable != nullptr && astutils::declarations::ifClassField(variable);
  const bool instanceMember = (classField && !parser::nodeutils::hasStaticModifier(variable)) ||
                              (function != nullptr && astutils::declarations::ifNonStaticStructMethod(function));

  if (function != nullptr) {
    const ZorvType& type = global_annotation::getZorvType(node);
    if (type.hasGenericArgs()) {
      genericConstraintValidator->validateGenericArgTypes(symbol.get(), TypeCreator::getTypeOfNode(function),
                                                          type.getGenericArgs(), node->getLoc(),
                                                          typeUtils.buildGenericArgsMap(type));
    }
  }

  bool ok = true;
  // An instance field n named in a static method ends up here: there is no object to take n from.
  // The visit goes on, so order and access errors for the same name can still appear.
  if (instanceMember && inStaticContext) {
    errorLog->error(ErrorCode::NonStaticWithoutInstance, {node->getLoc()}, {{"fqn", symbol->fqn}});
    ok = false;
  }
  if (function != nullptr) {
    if (!parser::nodeutils::isMemberedId(symbol->fqn) && inSameFile(node, declaration) &&
        node->isBefore(*declaration)) {
      errorLog->error(ErrorCode::FreeText, {node->getLoc(), declaration->getLoc()},
                      {{"text", "Free function hoisting is not supported yet"}});
      ok = false;
    }
  } else if (variable != nullptr) {
    ok = checkVariableUseBeforeDeclaration(node, variable) && ok;
  } else if (declaresStruct(declaration)) {
    ok = checkClassOrder(node, declaration) && ok;
  } else if (auto* external = dyn_cast<parser::ExternalDeclarator>(declaration)) {
    ok = checkExternalUseBeforeDeclaration(node, external) && ok;
  }

  if (classField || declaresStruct(declaration) || isa<parser::EnumDeclaration>(declaration) ||
      isa<parser::ModuleDeclaration>(declaration) || function != nullptr ||
      isa<parser::ExternalDeclarator>(declaration)) {
    ok = modifiersValidator->validateMemberAccessLevel(node, declaration, symbol->fqn,
                                                       parser::SourceLocation::FAKE_LOCATION) &&
         ok;
  }
  if (function != nullptr) {
    // A simple name has no object in front of it, so an empty type is passed where the member
    // access visit gives the type of the object.
    ok = modifiersValidator->validateAuxGetterSymbolAccessModifiers(node, symbol, ZorvType()) && ok;
  }
  return ok;
}

template <class User>
bool SemanticAnalysisImpl::checkClassOrder(User* user, Node* declaration) {
  if (!isForwardUse(user, declaration) || astutils::declarations::ifInModuleFile(declaration)) {
    return true;
  }
  errorLog->raiseNotFoundError(user, astutils::expressions::identifierNodeToStr(user));
  return false;
}

// The template body is visible in this file alone, so callers elsewhere link against these three
// versions. A use of another static type needs a cast to one of them or a line of its own here.
template bool SemanticAnalysisImpl::checkClassOrder(parser::Identifier*, Node*);
template bool SemanticAnalysisImpl::checkClassOrder(parser::Expression*, Node*);
template bool SemanticAnalysisImpl::checkClassOrder(parser::Type*, Node*);

bool SemanticAnalysisImpl::checkUseBeforeDeclaration(Node* user, Node* declaration) {
  if (!isForwardUse(user, declaration)) return true;
  auto* expression = parser::dyn_cast<parser::Expression>(user);
  errorLog->raiseNotFoundError(user, expression != nullptr
                                         ? astutils::expressions::identifierExpressionWithThisSuperToString(expression)
                                         : std::string());
  return false;
}

bool SemanticAnalysisImpl::checkVariableUseBeforeDeclaration(Node* user, parser::VariableDeclarator* declarator) {
  // Every rule below ends in checkUseBeforeDeclaration or accepts the use, so a use
  // after the declaration, or in another file, is accepted before any climb.
  if (!isForwardUse(user, declarator)) return true;
  Node* context = nonExpressionAncestors.of(user);
  // Order counts within one module only. Two nodes outside modules both yield null here, compare
  // equal and go on to the rules below.
  if (selfOrAncestor<parser::ModuleDeclaration>(context) !=
      tree_steps::nearestAncestor<parser::ModuleDeclaration>(declarator)) {
    return true;
  }
  if (isa<parser::ExternalDeclarator>(context)) return checkUseBeforeDeclaration(user, declarator);
  const bool useInFieldInitialiser = contextScopeIsClass(context);
  const bool declaredAsField = astutils::declarations::ifParentScopeIsClass(declarator);
  if (!useInFieldInitialiser) return declaredAsField || checkUseBeforeDeclaration(user, declarator);
  const bool initialisedIsStatic = initialisesStaticField(context);
  if (!declaredAsField) return true;
  const bool declaredStatic = parser::nodeutils::hasStaticModifier(declarator);
  // An instance field initialiser may use any static field.
  if (!initialisedIsStatic && declaredStatic) return true;
  // In an instance initialiser, an access such as other.x goes through something other than this,
  // so the order of the fields does not bind it; this.x goes on to the tests below.
  if (auto* member = dyn_cast<parser::MemberExpression>(user);
      member != nullptr && !initialisedIsStatic && !isa<parser::ThisExpression>(member->object.get())) {
    return true;
  }
  // Across classes in a module file, only a static initialiser using a static field stays bound to
  // the order. The nearest classes are compared, so a nested class counts as different from the
  // one around it.
  if (astutils::declarations::ifInModuleFile(declarator) && !(initialisedIsStatic && declaredStatic) &&
      selfOrAncestor<parser::ClassDeclaration>(context) !=
          tree_steps::nearestAncestor<parser::ClassDeclaration>(declarator)) {
    return true;
  }
  // An instance field a = b arrives here when b is an instance field declared lower in the same
  // class, and so does the same pair with both static; each is reported.
  return checkUseBeforeDeclaration(user, declarator);
}

bool SemanticAnalysisImpl::checkExternalUseBeforeDeclaration(Node* user, parser::ExternalDeclarator* declarator) {
  if (!isForwardUse(user, declarator)) return true;  // as for variables
  Node* context = nonExpressionAncestors.of(user);
  if (selfOrAncestor<parser::ModuleDeclaration>(context) !=
      tree_steps::nearestAncestor<parser::ModuleDeclaration>(declarator)) {
    return true;
  }
  if (isa<parser::ExternalDeclarator>(context)) return checkUseBeforeDeclaration(user, declarator);
  if (!contextScopeIsClass(context)) {
    return astutils::declarations::ifParentScopeIsClass(declarator) || checkUseBeforeDeclaration(user, declarator);
  }
  // An instance field initialiser may name an external declared lower in the file; a static one
  // may not.
  return !initialisesStaticField(context) || checkUseBeforeDeclaration(user, declarator);
}

// Expects a symbol with a declaration node, which both callers test first. Enums and modules skip
// the order check but not the access level; declarations that are neither these nor classes or
// interfaces pass unchecked.
bool SemanticAnalysisImpl::checkNamedType(parser::Type* type, const std::shared_ptr<Symbol>& symbol) {
  Node* declaration = nodeOf(symbol.get());
  bool ok = true;
  if (declaresStruct(declaration)) {
    ok = checkClassOrder(type, declaration);
  } else if (!isa<parser::EnumDeclaration>(declaration) && !isa<parser::ModuleDeclaration>(declaration)) {
    return true;
  }
  return modifiersValidator->validateMemberAccessLevel(type, declaration, symbol->fqn,
                                                       parser::SourceLocation::FAKE_LOCATION) &&
         ok;
}

bool SemanticAnalysisImpl::visitRes(parser::IdentifierType* node) {
  if (node->isBuiltIn() || node->isMemberName()) return true;
  const ZorvType& type = global_annotation::getZorvType(node);
  // Owners are compared by address: only a parameter of the class being visited is reported, and
  // only in a static constructor or static field, not under StaticMemberKind::METHOD. The error
  // does not end the visit, so the type is still checked as a named one.
  if (type.getKind() == ZorvType::Kind::GENERIC_PARAMETER && currentClass != nullptr &&
      (staticMemberKind == StaticMemberKind::CONSTRUCTOR || staticMemberKind == StaticMemberKind::FIELD) &&
      astutils::symbols::getGenericParamOwnerSym(type).get() == static_cast<Symbol*>(currentClass)) {
    errorLog->error(ErrorCode::GenericParameterInStaticContext, {node->getLoc()});
  }
  const std::shared_ptr<Symbol>& symbol = global_annotation::getSymbolOfDecl(node);
  if (nodeOf(symbol.get()) == nullptr) return false;
  return checkNamedType(node, symbol);
}

bool SemanticAnalysisImpl::visitRes(parser::MemberedType* node) {
  if (!node->object) return false;
  // accept leaves the outcome of the qualifier in result. The outer name is checked only if the
  // part before it passed, so a.b.C is judged from left to right.
  node->object->accept(this);
  if (!result) return false;
  const std::shared_ptr<Symbol>& symbol = global_annotation::getSymbolOfDecl(static_cast<parser::Type*>(node));
  if (nodeOf(symbol.get()) == nullptr) return false;
  return checkNamedType(node, symbol);
}

}  // namespace zorv::compiler
