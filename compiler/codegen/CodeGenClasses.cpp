// Classes as JavaScript constructor functions: the kept constructor, the prototype
// chain to the base class, the class-name property, prototype fields, prototype
// slots of dynamically dispatched methods, and static constructors.

#include "compiler/codegen/CodeGenImpl.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::dyn_cast;
using tree_steps::nodeOf;

namespace {

constexpr const char* STATIC_CONSTRUCTOR_NAME = "<this-static>";
// The compiler-made property under which run-time type information finds a class's name.
constexpr auto CLASS_NAME_PROPERTY = static_cast<global_annotation::NameType>(1);

symbol_table::Class* classOfConstructor(parser::ConstructorDeclaration* constructor) {
  const auto* structSymbol = global_annotation::getStructSymbol(constructor);
  if (structSymbol == nullptr || *structSymbol == nullptr) return nullptr;
  if ((*structSymbol)->kind != symbol_table::Symbol::Kind::CLASS) return nullptr;
  return (*structSymbol)->asClass();
}

// Null for a missing class or scope, or when the name does not lead to a constructor declaration;
// the class visitor may pass an unused class's symbol without testing it.
parser::ConstructorDeclaration* staticConstructorOf(symbol_table::Class* classSymbol) {
  if (classSymbol == nullptr || classSymbol->scope == nullptr) return nullptr;
  return dyn_cast<parser::ConstructorDeclaration>(
      nodeOf(classSymbol->scope->lookupLocally(STATIC_CONSTRUCTOR_NAME).get()));
}

}  // namespace

// Writes the constructor, then links the prototype of a class with a base to the base's. The
// isEmitted test is needed although generateConstructor makes its own: that one returns without
// telling, and the link would be written again over a prototype that already has its members.
void CodeGenImpl::visit(parser::ConstructorDeclaration* node) {
  if (classMembersFlag || !isUsedNode(node) || isEmitted(node) || parser::nodeutils::hasStaticModifier(node)) return;
  generateConstructor(node);
  symbol_table::Class* classSymbol = classOfConstructor(node);
  if (classSymbol == nullptr || !classSymbol->hasBaseClass || classSymbol->bases.empty()) return;
  auto* classDeclaration = dyn_cast<parser::ClassDeclaration>(nodeOf(classSymbol));
  auto* baseDeclaration = dyn_cast<parser::ClassDeclaration>(nodeOf(classSymbol->bases.front()));
  if (classDeclaration == nullptr || baseDeclaration == nullptr) return;
  // Replaces the whole prototype object, so it has to come before the class-name property, the
  // prototype fields and the method slots; anything put on the prototype earlier would be lost.
  out << idGenerator.getAbiFqn(classDeclaration) << ".prototype=" << objectCreateFuncName << '('
      << idGenerator.getAbiFqn(baseDeclaration) << ".prototype);";
}

// With N for the name, a non-static constructor in a module file becomes N=function(..){..}; and
// one inside a module's object N:function(..){..}, while others become function N(..){..}. The
// constructor is marked ahead of its body, so a way back here from the body writes nothing.
void CodeGenImpl::generateConstructor(parser::ConstructorDeclaration* constructor) {
  if (!isUsedNode(constructor) || markEmitted(constructor)) return;
  const bool isStatic = parser::nodeutils::hasStaticModifier(constructor);
  const bool inModuleObject = astutils::declarations::ifParentScopeIsModule(constructor) && memberSeparatorHook;
  if (inModuleObject) memberSeparatorHook();
  const bool assigned = astutils::declarations::ifInModuleFile(constructor) && !isStatic;
  {
    NodeGuard guard;
    if (assigned || inModuleObject) {
      generateConstructorName(constructor);
      out << (assigned ? '=' : ':');
      guard = callNodeListener(constructor);
      out << "function";
    } else {
      guard = callNodeListener(constructor);
      out << "function ";
      generateConstructorName(constructor);
    }
    out << '(';
    bool first = true;
    for (auto& param : constructor->params) {
      if (!first) out << ',';
      first = false;
      parser::Visitor::visitNode(param.get());
    }
    out << "){";
    if (constructor->body != nullptr) {
      for (auto& statement : constructor->body->body) parser::Visitor::visitNode(statement);
    }
    out << '}';
    if (assigned) out << ';';
  }
  writeDebugSpace();
}

// Other writers name the class by its symbol or declaration instead; their prototype statements
// reach this function only while both ways give the same name.
void CodeGenImpl::generateConstructorName(parser::ConstructorDeclaration* constructor) {
  out << idGenerator.getAbiFqn(constructor);
}

// Defines the function and calls it at once. Without the tests here a second visit would still
// write the call, since generateConstructor skips just the definition, and the body would run
// twice.
void CodeGenImpl::generateStaticConstructor(parser::ConstructorDeclaration* constructor) {
  if (isEmitted(constructor) || !isUsedNode(constructor)) return;
  generateConstructor(constructor);
  out << idGenerator.getAbiFqn(constructor) << "();";
}

void CodeGenImpl::generateClassNameProperty(symbol_table::Symbol* classSymbol) {
  out << idGenerator.getAbiFqn(classSymbol, ZorvType()) << ".prototype." << idGenerator.getAbiName(CLASS_NAME_PROPERTY)
      << "=\"" << classSymbol->fqn << "\";";
}

// The slot is written ahead of the function it refers to. That works because generateFunction's
// plain form is a function declaration, which JavaScript hoists, and because a non-static method
// is named there by the same getAbiFqn.
void CodeGenImpl::generatePrototypeMethod(parser::FunctionDeclaration* method, symbol_table::Class* classSymbol) {
  if (!isUsedNode(method)) return;
  const NodeModifiers::Set modifiers = nodeModifiersManager.fromNode(method).modifiers;
  if (modifiers.test(parser::Modifiers::VIRTUAL)) {
    symbol_table::Symbol* methodSymbol =
        astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>(method)).get();
    // A virtual method that overrides nothing and is not overridden gets no slot, unless one of
    // the last two tests picks it out.
    const bool dispatched = modifiers.test(parser::Modifiers::OVERRIDE) ||
                            (methodSymbol != nullptr && astutils::declarations::wasMethodOverridden(methodSymbol)) ||
                            astutils::declarations::isDefaultToString(method) ||
                            astutils::declarations::isExceptionGetMessage(method, globalSymbolFinder);
    auto* classDeclaration = dyn_cast<parser::ClassDeclaration>(nodeOf(classSymbol));
    if (dispatched && classDeclaration != nullptr) {
      out << idGenerator.getAbiFqn(classDeclaration) << ".prototype." << idGenerator.getAbiName(method) << '='
          << idGenerator.getAbiFqn(method) << ';';
    }
  }
  generateFunction(method);
}

void CodeGenImpl::generatePrototypeFields(parser::ClassDeclaration* declaration) {
  symbol_table::Symbol* classSymbol = astutils::node_symbols::getSymbolOfNode(declaration).get();
  if (classSymbol == nullptr) return;
  for (auto& member : declaration->body) {
    auto* statement = dyn_cast<parser::VariableStatement>(astutils::declarations::getModified(member.get()));
    if (statement == nullptr || statement->declaration == nullptr || statement->declaration->declarators.empty()) {
      continue;
    }
    // Only ever written, like static: asked without making the statement's whole set.
    if (!nodeModifiersManager.hasAnyModifier(statement, {parser::Modifiers::PROTOTYPE})) continue;
    parser::VariableDeclarator* declarator = statement->declaration->declarators.front().get();
    // Whether the field is written hangs on the use of the declaration behind this symbol, not on
    // the declarator itself; with no such symbol the field is skipped.
    auto sameName = global_annotation::getSymbolOfSameNameDecl(declarator);
    if (sameName == nullptr || !isUsedNode(nodeOf(sameName.get()))) continue;
    out << idGenerator.getAbiFqn(classSymbol, ZorvType()) << ".prototype." << idGenerator.getAbiName(declarator) << '=';
    if (declarator->init != nullptr) {
      // In JavaScript a=b,c assigns just b, so the initializer is visited with the order of an
      // assignment's right side.
      auto order = setExprOrder(ExprOrder::Op::ASSIGN);
      parser::Visitor::visitNode(declarator->init);
    } else {
      // Written as a value, so that the statement stays complete.
      out << "void 0";
    }
    out << ';';
  }
}

void CodeGenImpl::visit(parser::ClassDeclaration* node) {
  if (classMembersFlag) return;
  std::shared_ptr<symbol_table::Class> classSymbol = astutils::node_symbols::getSymbolOfNode(node);
  if (!isUsedNode(node)) {
    // An unused class in a file's scope may still hold used members, so these are visited although
    // the class itself is not written.
    if (!astutils::declarations::ifParentScopeIsFile(node)) return;
    for (auto& member : node->body) parser::Visitor::visitNode(member);
    if (auto* staticConstructor = staticConstructorOf(classSymbol.get())) generateStaticConstructor(staticConstructor);
    return;
  }
  if (classSymbol == nullptr || isEmitted(node)) return;
  auto* constructor = dyn_cast<parser::ConstructorDeclaration>(dceResult.getUsedConstructor(classSymbol.get()));
  if (constructor == nullptr) return;
  // Marked before anything is written, so that a visit leading back to this class from its members
  // returns at once.
  markEmitted(node);
  visit(constructor);
  // What follows are statements, which cannot stand between the members of an object literal, so
  // there the class ends with its constructor.
  if (memberSeparatorHook) return;
  generateClassNameProperty(classSymbol.get());
  generatePrototypeFields(node);
  for (auto& member : node->body) parser::Visitor::visitNode(member);
  {
    // With the flag set, constructors and nested classes return at once, so this second pass does
    // not handle them again. Clearing the flag afterwards, rather than restoring it, is enough:
    // had it been set before, this visit would have ended at its first line.
    classMembersFlag = true;
    common::Guard clearFlag([this] { classMembersFlag = false; });
    for (auto& member : node->body) parser::Visitor::visitNode(member);
  }
  // Comes last so that the static constructor's body runs with the prototype's fields and slots in
  // place.
  if (auto* staticConstructor = staticConstructorOf(classSymbol.get())) generateStaticConstructor(staticConstructor);
}

}  // namespace zorv::compiler
