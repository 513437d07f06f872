// Typing of class, interface, constructor, function and module declarations
// and of the modifier wrappers: the context in which their members and bodies
// are checked, and the checks on their shape.

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/Name.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using symbol_table::Symbol;

namespace {

// The symbol of the name in the scope the node was declared in; null without one. A
// declared name (common::Name) brings its hash, so its text is not hashed again.
template <class NameText>
std::shared_ptr<Symbol> lookupInOwnScope(const parser::Node* node, const NameText& name) {
  // The scope is held weakly, so an unset or expired one gives the same null as an unknown name.
  const std::shared_ptr<symbol_table::Scope> scope = node->scope.lock();
  return scope ? scope->lookupLocally(name) : nullptr;
}

}  // namespace

void TypeCheckerImpl::typeSharedDeclarations(std::span<const std::unique_ptr<parser::Statement>> body, bool classBody,
                                             SharedDeclarations& found) {
  for (const std::unique_ptr<parser::Statement>& statement : body) {
    // Modifiers can be nested, so they are peeled off until the real statement, or null for an
    // empty wrapper, is left.
    parser::Statement* node = statement.get();
    while (auto* modifier = parser::dyn_cast<parser::StatementModifier>(node)) node = modifier->wrapped.get();
    if (node == nullptr) continue;
    if (auto* module = parser::dyn_cast<parser::ModuleDeclaration>(node)) {
      // A module body counts as outside a class even when reached from one, so its variables are
      // skipped by the field branch below.
      typeSharedDeclarations(module->body, false, found);
    } else if (auto* variables = parser::dyn_cast<parser::VariableStatement>(node)) {
      // A field's type is its written one; an auto variable's is deduced by the walk.
      // Variables outside classes are those of a main program, which no other reads.
      parser::VariableDeclaration* declaration = variables->declaration.get();
      if (!classBody || declaration == nullptr || !declaration->type) continue;
      if (global_annotation::getZorvType(declaration->type.get()).isAuto()) continue;
      for (const auto& declarator : declaration->declarators) {
        // The returned type is dropped here and in the branches below; the call is made for what
        // it leaves on the node.
        if (declarator) TypeCreator::getTypeOfNode(declarator.get());
      }
    } else if (auto* externals = parser::dyn_cast<parser::ExternalStatement>(node)) {
      // Only collected, not typed here; the caller gets the pointers through found and the tree
      // keeps ownership.
      for (const auto& declarator : externals->declarators) {
        if (declarator) found.declarators.push_back(declarator.get());
      }
    } else if (auto* enumeration = parser::dyn_cast<parser::EnumDeclaration>(node)) {
      // With found.user set, an enumeration is kept whole; otherwise its enumerators join the
      // plain declarators.
      if (found.user) {
        found.enumerations.push_back(enumeration);
      } else {
        for (const auto& enumerator : enumeration->enumerators) {
          if (enumerator) found.declarators.push_back(enumerator.get());
        }
      }
    } else if (auto* function = parser::dyn_cast<parser::FunctionDeclaration>(node)) {
      TypeCreator::getTypeOfNode(function);
    } else if (auto* constructor = parser::dyn_cast<parser::ConstructorDeclaration>(node)) {
      TypeCreator::getTypeOfNode(constructor);
    } else if (auto* rule = parser::dyn_cast<parser::ConversionRule>(node)) {
      TypeCreator::getTypeOfNode(rule);
    } else if (auto* structure = parser::dyn_cast<parser::ClassDeclaration>(node)) {
      // Once set, the flag stays set for the rest of the walk. It has to be noted here, because
      // typeSharedMembers returns early for a structure nested in another.
      if (classBody) found.inOrder = found.inOrder || found.user;
      typeSharedMembers(structure, found);
    } else if (auto* structure = parser::dyn_cast<parser::InterfaceDeclaration>(node)) {
      if (classBody) found.inOrder = found.inOrder || found.user;
      typeSharedMembers(structure, found);
    }
  }
}

// The members of a class or interface whose rule walks them: neither nested in
// another nor a second declaration of its name (see visitStructureDeclaration).
template <class D>
void TypeCheckerImpl::typeSharedMembers(D* node, SharedDeclarations& found) {
  constexpr Symbol::Kind kind =
      std::is_same_v<D, parser::InterfaceDeclaration> ? Symbol::Kind::INTERFACE : Symbol::Kind::CLASS;
  const parser::Node* enclosing = tree_steps::nearestDeclaration(node);
  // The same conditions as in visitStructureDeclaration, but without a report, since that visit
  // makes it.
  if (isa<parser::ClassDeclaration>(enclosing) || isa<parser::InterfaceDeclaration>(enclosing)) return;
  const std::shared_ptr<Symbol> symbol = node->id ? lookupInOwnScope(node, node->id->name) : nullptr;
  // The symbol points to the declaration that won the name. The cast makes both sides base
  // pointers, so that this is a comparison of node identity.
  if (!symbol || symbol->node != static_cast<symbol_table::NodeBase*>(node) || symbol->kind != kind) return;
  found.structures.push_back(symbol->asStruct());
  typeSharedDeclarations(node->body, true, found);
}

common::Guard TypeCheckerImpl::enterFunctionDeclarationContext() {
  // The guard copies the flags when it is built, so it must stand before the changes below.
  common::Guard restore([this, classBody = inClassBody, method = inMethod, nested = inNestedFunction] {
    inClassBody = classBody;
    inMethod = method;
    inNestedFunction = nested;
  });
  // For a method, inClassBody is set and inMethod is not, so inMethod becomes true. A function
  // inside that method finds inMethod set and becomes nested. A function inside a constructor is
  // nested as well, but inMethod stays false.
  if (inMethod) {
    inNestedFunction = true;
  } else {
    inNestedFunction = inNestedFunction || inConstructor;
    // Reads inClassBody, so it must run before the flag is cleared below.
    inMethod = inClassBody;
  }
  inClassBody = false;
  return restore;
}

common::Guard TypeCheckerImpl::enterFunctionExpressionContext() {
  common::Guard restore([this, classBody = inClassBody, method = inMethod, nested = inNestedFunction] {
    inClassBody = classBody;
    inMethod = method;
    inNestedFunction = nested;
  });
  // Unlike a declared function, one written directly in a class body (a field
  // initialiser) counts as nested.
  if (inMethod) {
    inNestedFunction = true;
  } else {
    inNestedFunction = inClassBody || inConstructor || inNestedFunction;
    // Once inClassBody is cleared, this flag is what still lets a function in a field initialiser
    // use this and super.
    inMethod = inClassBody;
  }
  inClassBody = false;
  return restore;
}

template <class D>
ZorvType TypeCheckerImpl::visitStructureDeclaration(D* node) {
  constexpr Symbol::Kind kind =
      std::is_same_v<D, parser::InterfaceDeclaration> ? Symbol::Kind::INTERFACE : Symbol::Kind::CLASS;
  // The nested check has already marked the subtree as ERROR, so nothing below may visit it.
  if (!checkNestedStructure(node)) return Types::ERROR();
  // Runs before the symbol test, so the bases of a second declaration are checked too, although
  // its members are not.
  checkBaseTypes(node);

  const common::Guard restoreClassBody([this, saved = inClassBody] { inClassBody = saved; });
  inClassBody = true;

  // A second declaration of the name loses to the first; semantic analysis reports it.
  const std::shared_ptr<Symbol> symbol = node->id ? lookupInOwnScope(node, node->id->name) : nullptr;
  if (!symbol || symbol->node != static_cast<symbol_table::NodeBase*>(node) || symbol->kind != kind) {
    return Types::ERROR();
  }

  // Hides the return type of a surrounding function. Without it, a this in a field initialiser
  // would be judged by that type and could turn ERROR because of it.
  const common::Guard popReturnType = pushReturnType(Types::NONE());
  const std::shared_ptr<symbol_table::Struct> structSymbol = symbol->asStructShared();
  // The restorer must live until the members are done: this, super and the implicit super call all
  // read currentStruct.
  const CurrentStructRestorer restoreStruct = setCurrentStruct(TypeCreator::createStruct(structSymbol), structSymbol);

  // The id cannot be null here, because a symbol is only looked up when there is one.
  visitNode(node->id.get());
  if (node->genericParams) {
    for (const std::unique_ptr<parser::GenericParameter>& parameter : *node->genericParams) {
      if (parameter) visitNode(parameter.get());
    }
  }
  const size_t count = node->body.size();
  for (size_t i = 0; i < count && i < node->body.size(); ++i) visitNode(node->body[i]);
  return NONE_RESULT;
}

ZorvType TypeCheckerImpl::visitRes(parser::InterfaceDeclaration* node) { return visitStructureDeclaration(node); }

ZorvType TypeCheckerImpl::visitRes(parser::ClassDeclaration* node) { return visitStructureDeclaration(node); }

void TypeCheckerImpl::insertImplicitSuperCall(parser::ConstructorDeclaration* constructor) {
  std::unique_ptr<parser::Expression> callee = syntaxTreeDelegate.createSuperExpression();
  // These nodes are created during the walk, so they are given the scope of the constructor by
  // hand, as are the call and the statement below.
  callee->scope = constructor->scope;
  std::unique_ptr<parser::CallExpression> call = syntaxTreeDelegate.createCallExpression(std::move(callee), {});
  call->scope = constructor->scope;
  std::unique_ptr<parser::ExpressionStatement> statement =
      syntaxTreeDelegate.createExpressionStatement(std::move(call));
  statement->scope = constructor->scope;
  std::vector<std::unique_ptr<parser::Statement>>& body = constructor->body->body;
  // Done before the move below, which leaves the statement pointer null.
  syntaxTreeDelegate.setParent(constructor->body.get(), statement.get());
  body.insert(body.begin(), std::move(statement));
}

ZorvType TypeCheckerImpl::visitRes(parser::ConstructorDeclaration* node) {
  // Unlike a function, a constructor leaves inMethod and inNestedFunction alone; inConstructor,
  // set by the next guard, marks its context.
  const common::Guard restoreClassBody([this, saved = inClassBody] { inClassBody = saved; });
  inClassBody = false;
  const common::Guard popReturnType = pushConstructorReturnType();

  const bool isStatic = parser::nodeutils::hasStaticModifier(node);
  // Static and instance constructors are declared under different names, so one of each does not
  // make an overload.
  const std::shared_ptr<Symbol> symbol =
      lookupInOwnScope(node, std::string_view(isStatic ? "<this-static>" : "<this>"));
  if (symbol && symbol->kind == Symbol::Kind::OVERLOAD) annotation::markAsOverloaded(node);

  checkVariadicParameters(node);
  for (const std::unique_ptr<parser::Parameter>& parameter : node->params) {
    if (parameter) parameter->accept(this);
  }

  // The kind test leaves out interfaces, which also become the current struct while their members
  // are visited.
  const bool hasBaseClass = currentStruct && currentStruct->kind == Symbol::Kind::CLASS && currentStruct->hasBaseClass;
  // A constructor that already calls another one gets no extra call, and one without a body has no
  // place to put it.
  if (!isStatic && hasBaseClass && node->body && astutils::expressions::getAnotherConstrCall(node) == nullptr) {
    insertImplicitSuperCall(node);
  }
  // Follows the insertion, so the added super call is checked like a written one.
  if (node->body) visitNode(node->body.get());
  TypeCreator::getTypeOfNode(node);
  return NONE_RESULT;
}

ZorvType TypeCheckerImpl::visitRes(parser::StatementModifier* node) {
  if (!node->wrapped) return Types::NONE();
  visitNode(node->wrapped);
  return result;
}

ZorvType TypeCheckerImpl::visitRes(parser::ExpressionModifier* node) {
  if (!node->wrapped) return Types::NONE();
  visitNode(node->wrapped);
  return result;
}

ZorvType TypeCheckerImpl::visitRes(parser::ParameterModifier* node) {
  if (!node->wrapped) return Types::NONE();
  // A parameter is visited through accept, as in the parameter loops, and its type is then read
  // from result.
  node->wrapped->accept(this);
  return result;
}

ZorvType TypeCheckerImpl::visitRes(parser::ModuleDeclaration* node) {
  // The children see the flags as they are, since a module sets up no context of its own.
  visitChildren(node);
  return NONE_RESULT;
}

ZorvType TypeCheckerImpl::visitRes(parser::FunctionDeclaration* node) {
  const common::Guard restoreContext = enterFunctionDeclarationContext();
  if (node->id) visitNode(node->id.get());
  ZorvType returnType = Types::NONE();
  if (node->returnType) {
    node->returnType->accept(this);
    // Copied now, because visiting the parameters overwrites result.
    returnType = result;
  }

  const std::shared_ptr<Symbol> symbol = node->id ? lookupInOwnScope(node, node->id->name) : nullptr;
  const bool overloaded = symbol && symbol->kind == Symbol::Kind::OVERLOAD;
  // Marked before the body is visited, so the mark is already there while the function's own body
  // is checked.
  if (overloaded) annotation::markAsOverloaded(node);

  // Pushed before the parameters, unlike in a function expression, so they are checked against the
  // return type of this function.
  const common::Guard popReturnType = pushReturnType(std::move(returnType));
  checkVariadicParameters(node);
  for (const std::unique_ptr<parser::Parameter>& parameter : node->params) {
    if (parameter) parameter->accept(this);
  }
  if (node->body) visitNode(node->body.get());

  const bool isStdLib = parser::nodeutils::isStdLibNode(node);
  if (node->genericParams) {
    // The standard library may declare generic overloads, but the property and virtual checks
    // below apply to it as well.
    if (overloaded && !isStdLib) {
      errorLog.error(ErrorCode::FreeText, {node->getLoc()},
                     {{"text", "Generic overloaded functions are not supported yet"}});
    }
    // Uses the function's own symbol, not the one looked up by name, which may stand for the whole
    // group of overloads. A generic function that is both property and virtual gets both errors.
    const NodeModifiers modifiers = nodeModifiersManager.fromSymbol(node->symbol.get());
    if (modifiers.modifiers.test(parser::Modifiers::PROPERTY))
      errorLog.error(ErrorCode::GenericProperty, {node->getLoc()});
    if (modifiers.modifiers.test(parser::Modifiers::VIRTUAL))
      errorLog.error(ErrorCode::GenericVirtualMethod, {node->getLoc()});
  }
  // A "where" clause may only constrain generic parameters the function declares.
  if (node->externalGenericParams && !isStdLib) {
    // Whatever is left in this list has no matching generic parameter on the function, so each
    // name is reported as not found.
    for (const std::unique_ptr<parser::GenericParameter>& parameter : *node->externalGenericParams) {
      if (parameter && parameter->id) errorLog.raiseNotFoundError(parameter->id.get());
    }
  }
  // Comes last, after the parameters and body have been visited; the type stays with the node, and
  // the visit itself gives NONE_RESULT.
  TypeCreator::getTypeOfNode(node);
  return NONE_RESULT;
}

// The linked declaration is checked where it stands.
ZorvType TypeCheckerImpl::visitRes(parser::FunctionDeclarationLink* /*node*/) { return NONE_RESULT; }

}  // namespace zorv::compiler
