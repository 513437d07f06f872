/*
 * Answers where a declaration stands in the syntax tree and whether it is a static member emitted
 * as a global object. The position queries mostly climb parent pointers, while ifInModuleFile
 * walks scopes; the symbol forms find the declaring node and then ask the node forms. Written
 * static wrappers are read through hasStaticModifier, the manager's full modifier set through
 * isStaticInFullSet. Global-object answers are shared between passes in
 * Symbol::globalObjectAnswer, which is filled only while the manager's cache flags allow it.
 */
#include "compiler/services/AstUtilsDeclarations.h"

#include <ostream>

#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/NodeUtils.h"
#include "symbol_table/Scope.h"

namespace zorv::compiler::astutils::declarations {

using namespace zorv::parser;
using namespace zorv::compiler::tree_steps;
using symbol_table::Symbol;

std::ostream& operator<<(std::ostream& os, FileType type) {
  switch (type) {
    case FileType::MODULE:
      return os << "MODULE";
    case FileType::MAIN:
      return os << "MAIN";
    case FileType::INIT_EXTERNAL_DECL:
      return os << "INIT_EXTERNAL_DECL";
    case FileType::EMPTY:
      return os << "EMPTY";
  }
  // Reached only for a value outside the enumerators, such as static_cast<FileType>(7). With no
  // default in the switch, compilers can warn when a new enumerator is left out.
  return os << "<ERROR>";
}

namespace {

// Asks the manager, not the tree. The ifStatic... and ifNonStatic... queries below test the
// written wrapper instead, so the two are not interchangeable.
bool isStaticInFullSet(const Node* node, const NodeModifiersManager& modifiers) {
  return modifiers.fromNode(node).modifiers.test(Modifiers::STATIC);
}

bool isStructDeclaration(const Node* node) { return isa<ClassDeclaration>(node) || isa<InterfaceDeclaration>(node); }

}  // namespace

// ---- Statement shape ----

Statement* getModified(Statement* statement) {
  while (auto* wrapper = dyn_cast<StatementModifier>(statement)) statement = wrapper->wrapped.get();
  // Two nested modifiers around a class take two rounds and give the class; a statement without a
  // wrapper comes back unchanged. The result is still owned by its innermost wrapper.
  return statement;
}

// Looks at the node as given: an ExternalStatement inside a modifier fails here but passes
// isAllowedInModuleFile, which unwraps before asking.
bool isAllowedBeforeImport(Node* node) {
  return isa<ExternalStatement>(node) || isa<ImportStatement>(node) || isa<EmptyStatement>(node);
}

bool isAllowedInModuleFile(Node* node) {
  while (auto* wrapper = dyn_cast<StatementModifier>(node)) node = wrapper->wrapped.get();
  return isa<ModuleDeclaration>(node) || isAllowedBeforeImport(node);
}

Program* getProgramNode(Node* node) { return nearestAncestor<Program>(node); }

bool hasAtLeastOneInit(const ExternalStatement* statement) {
  if (statement == nullptr) return false;
  // A single initializer is enough: with the first declarator bare and the second initialized, the
  // second round returns true. Null entries in the list are skipped.
  for (const auto& declarator : statement->declarators) {
    if (declarator && declarator->init) return true;
  }
  return false;
}

// ---- Scope position ----

bool ifInModuleFile(Node* node) {
  // The node holds its scope weakly, so a node without a live scope answers false, as a null node
  // does. The locked pointer keeps the scope alive during the walk.
  const auto scope = node != nullptr ? node->scope.lock() : nullptr;
  if (!scope) return false;
  return scope->visitAllNestedScopes(
      [](symbol_table::Scope* s) {
        // A scope may have no memberedSymbol, so the pointer is tested before its kind is read.
        return s->memberedSymbol != nullptr && s->memberedSymbol->kind == Symbol::Kind::MODULE;
      },
      false);
}

bool ifInModuleFile(Symbol* symbol) { return ifInModuleFile(nodeOf(firstIfOverload(symbol))); }

bool ifParentScopeIsModule(Node* node) {
  // The climb starts at the parent, so a ModuleDeclaration passed in is judged by what surrounds
  // it. A declarator in a module passes its VariableDeclaration, VariableStatement and modifiers
  // before it meets the ModuleDeclaration.
  for (Node* p = node != nullptr ? node->parent : nullptr; p != nullptr; p = p->parent) {
    switch (p->kindId) {
      case StatementModifier::ID:
      case VariableDeclarator::ID:
      case VariableDeclaration::ID:
      case VariableStatement::ID:
      case ExternalDeclarator::ID:
      case ExternalStatement::ID:
        // Inside the switch, continue moves the enclosing for loop on to the next ancestor.
        continue;
      case ModuleDeclaration::ID:
        return true;
      default:
        // Type annotations and expressions are passed too.
        if (parser::isa<Type>(p) || parser::isa<Expression>(p)) continue;
        // Any other ancestor settles the answer, so a method of a class inside a module gives
        // false: the class is met first.
        return false;
    }
  }
  return false;
}

// The class body would stop the Node form at once, so the position of the class is tested instead.
// The overload is chosen by static type: a constructor held as a Node* gets the Node form and its
// false.
bool ifParentScopeIsModule(ConstructorDeclaration* constructor) {
  auto* owner = nearestAncestor<ClassDeclaration>(constructor);
  return owner != nullptr && ifParentScopeIsModule(static_cast<Node*>(owner));
}

bool ifParentScopeIsFile(Node* node) {
  for (Node* p = node != nullptr ? node->parent : nullptr; p != nullptr; p = p->parent) {
    if (isa<Program>(p)) return true;
    // A function nested in a plain file-level statement still counts as standing in the file,
    // while one inside a class does not. A VariableDeclarator is stopped by its own
    // VariableDeclaration, so callers need to pass the statement.
    if (!parser::isa<Statement>(p) || parser::isa<Declaration>(p)) return false;
  }
  return false;
}

bool ifParentScopeIsFile(ConstructorDeclaration* constructor) {
  auto* owner = nearestAncestor<ClassDeclaration>(constructor);
  return owner != nullptr && ifParentScopeIsFile(static_cast<Node*>(owner));
}

// Unlike ifParentScopeIsModule, this does not pass over type annotations. A local variable of a
// method answers false because the climb meets the method's body before the class; an interface
// also ends it with false.
bool ifParentScopeIsClass(Node* node) {
  for (Node* p = node != nullptr ? node->parent : nullptr; p != nullptr; p = p->parent) {
    switch (p->kindId) {
      case VariableDeclarator::ID:
      case VariableDeclaration::ID:
      case VariableStatement::ID:
      case StatementModifier::ID:
        continue;
      case ClassDeclaration::ID:
        return true;
      default:
        if (parser::isa<Expression>(p)) continue;
        return false;
    }
  }
  return false;
}

// True at any depth, for instance for a local variable of a method in a module, where
// ifParentScopeIsModule gives false.
bool ifTopScopeIsModule(Node* node) { return nearestAncestor<ModuleDeclaration>(node) != nullptr; }

// Compares declaration nodes, not names: two separate ModuleDeclaration nodes with the same name
// count as different modules.
bool ifInSameModule(Node* a, Node* b) {
  return nearestAncestor<ModuleDeclaration>(a) == nearestAncestor<ModuleDeclaration>(b);
}

// Only the innermost class counts, so a member of a nested class and a member of its outer class
// are not in the same class.
bool ifInSameClass(Node* a, Node* b) {
  return nearestAncestor<ClassDeclaration>(a) == nearestAncestor<ClassDeclaration>(b);
}

bool shouldApplyMangling(ExternalDeclarator* declarator) {
  // The climb begins above the ExternalStatement, so the statement itself is never tested.
  Node* statement = declarator != nullptr ? declarator->parent : nullptr;
  return statement != nullptr && ifParentScopeIsFile(statement);
}

bool shouldApplyMangling(FunctionDeclaration* function) { return ifParentScopeIsFile(static_cast<Node*>(function)); }

bool shouldApplyMangling(ClassDeclaration* declaration) { return ifParentScopeIsFile(static_cast<Node*>(declaration)); }

bool shouldApplyMangling(ConstructorDeclaration* constructor) {
  if (constructor == nullptr) return false;
  // A static constructor is mangled wherever its class stands; an instance constructor follows the
  // position of its class.
  return nodeutils::hasStaticModifier(constructor) || ifParentScopeIsFile(constructor);
}

// ---- Members ----

bool ifStructMethod(const FunctionDeclaration* function) {
  return function != nullptr && isStructDeclaration(firstNonModifierAncestor(function));
}

bool ifStructMethod(const std::shared_ptr<Symbol>& symbol) {
  return ifStructMethod(dyn_cast<FunctionDeclaration>(nodeOf(symbol.get())));
}

bool ifNonStaticStructMethod(FunctionDeclaration* function) {
  return ifStructMethod(function) && !nodeutils::hasStaticModifier(function);
}

bool ifNonStaticStructMethod(const std::shared_ptr<Symbol>& symbol) {
  return ifNonStaticStructMethod(dyn_cast<FunctionDeclaration>(nodeOf(symbol.get())));
}

bool isInterfaceMethod(const FunctionDeclaration* function) {
  // The owner comes from the recorded annotation, not from the parent chain. The annotation must
  // exist before getStructSymbol is called, and the symbol it holds can still be null, hence the
  // second test.
  if (function == nullptr || !global_annotation::hasStructSymbol(function)) return false;
  const auto* owner = global_annotation::getStructSymbol(function);
  return *owner != nullptr && (*owner)->kind == Symbol::Kind::INTERFACE;
}

bool isInterfaceMethod(Symbol* symbol) { return isInterfaceMethod(dyn_cast<FunctionDeclaration>(nodeOf(symbol))); }

bool ifClassField(VariableStatement* statement) { return standsInClassBody(statement); }

bool ifClassField(VariableDeclaration* declaration) {
  return declaration != nullptr && ifClassField(dyn_cast<VariableStatement>(declaration->parent));
}

bool ifClassField(VariableDeclarator* declarator) { return ifClassField(statementOfDeclarator(declarator)); }

bool ifClassField(Identifier* identifier) {
  const auto scope = identifier != nullptr ? identifier->scope.lock() : nullptr;
  if (!scope) return false;
  // Outer scopes are not searched, so a field name used in a method body is not resolved to the
  // field here. The local symbol keeps the declaration reachable while its node is examined.
  const auto symbol = scope->lookupLocally(identifier->name);
  return ifClassField(dyn_cast<VariableDeclarator>(nodeOf(symbol.get())));
}

bool ifStaticClassField(VariableStatement* statement) {
  return ifClassField(statement) && nodeutils::hasStaticModifier(statement);
}

bool ifStaticClassField(VariableDeclaration* declaration) {
  return ifClassField(declaration) && nodeutils::hasStaticModifier(declaration);
}

bool ifStaticClassField(VariableDeclarator* declarator) {
  return ifClassField(declarator) && nodeutils::hasStaticModifier(declarator);
}

// Not the opposite of ifStaticClassField: for a local variable both answer false, since each
// requires a class field first.
bool ifNonStaticClassField(VariableDeclarator* declarator) {
  return ifClassField(declarator) && !nodeutils::hasStaticModifier(declarator);
}

bool ifNonStaticClassField(const std::shared_ptr<Symbol>& symbol) {
  return ifNonStaticClassField(dyn_cast<VariableDeclarator>(nodeOf(symbol.get())));
}

ClassDeclaration* getTopClassOfField(VariableStatement* statement) {
  return statement != nullptr ? dyn_cast<ClassDeclaration>(firstNonModifierAncestor(statement)) : nullptr;
}

ClassDeclaration* getTopClassOfField(VariableDeclaration* declaration) {
  // A declaration whose parent is no VariableStatement makes the cast null, which the statement
  // form turns into a null result.
  return declaration != nullptr ? getTopClassOfField(dyn_cast<VariableStatement>(declaration->parent)) : nullptr;
}

ClassDeclaration* getTopClassOfField(VariableDeclarator* declarator) {
  return getTopClassOfField(statementOfDeclarator(declarator));
}

bool ifStructMember(Node* node) {
  if (node == nullptr) return false;
  switch (node->kindId) {
    case EnumDeclaration::ID:
      return ifClassMember(static_cast<EnumDeclaration*>(node));
    case ConstructorDeclaration::ID:
    // These two kinds count as members by kind alone, without a look at their ancestors.
    case ConversionRule::ID:
      return true;
    case FunctionDeclaration::ID:
      return ifStructMethod(static_cast<const FunctionDeclaration*>(node));
    case VariableDeclarator::ID:
      return ifClassField(static_cast<VariableDeclarator*>(node));
    // VariableStatement and VariableDeclaration nodes land here too, so a field is recognized only
    // through its declarator.
    default:
      return false;
  }
}

bool ifStructMember(Symbol* symbol) {
  // Accessor symbols are decided by kind, before their declaring node is consulted.
  if (symbol != nullptr && symbol->kind == Symbol::Kind::GETTER_AND_SETTER) return true;
  return ifStructMember(nodeOf(symbol));
}

bool ifClassMember(EnumDeclaration* declaration) { return standsInClassBody(declaration); }

bool isMemberOfSpecifiedStruct(Symbol* symbol, symbol_table::Struct* structure) {
  Node* node = nodeOf(firstIfOverload(symbol));
  if (node == nullptr || structure == nullptr) return false;
  Node* owner = nullptr;
  switch (node->kindId) {
    // Nested classes and interfaces are accepted here, although ifStructMember does not count them
    // as members.
    case InterfaceDeclaration::ID:
    case ClassDeclaration::ID:
    case ConstructorDeclaration::ID:
    case FunctionDeclaration::ID:
      owner = nearestDeclaration(node);
      break;
    case VariableDeclarator::ID:
      // Above the declarator's statement: its VariableDeclaration is a declaration too.
      if (node->parent != nullptr && node->parent->parent != nullptr) owner = nearestDeclaration(node->parent->parent);
      break;
    default:
      return false;
  }
  // Ownership is node identity. A function declared inside a method has that method as its nearest
  // declaration, so it does not belong to the class around it.
  return isStructDeclaration(owner) && static_cast<symbol_table::NodeBase*>(owner) == structure->node;
}

bool ifExternalStatement(const std::shared_ptr<Symbol>& symbol) {
  return isa<ExternalDeclarator>(nodeOf(symbol.get()));
}

bool isDefaultToString(FunctionDeclaration* function) {
  // The return type and modifiers are not examined. The ancestor lookup comes last, after the
  // cheaper name and parameter tests.
  return function != nullptr && function->id && function->id->name == "toString" && function->params.empty() &&
         ifStructMethod(function);
}

bool isExceptionGetMessage(FunctionDeclaration* function, const GlobalSymbolFinder& finder) {
  if (function == nullptr || !global_annotation::hasStructSymbol(function)) return false;
  // Parameters are not examined, only the name; the finder is asked last, and only about the
  // recorded owner.
  if (!function->id || function->id->name != "getMessage") return false;
  return finder.isSystemException(*global_annotation::getStructSymbol(function));
}

bool wasMethodOverridden(FunctionDeclaration* function) {
  // Relies on the recorded list of overriding methods, so it answers false as long as that list is
  // empty.
  return function != nullptr && !global_annotation::getChildrenOverrideMethods(function).empty();
}

bool wasMethodOverridden(Symbol* symbol) { return wasMethodOverridden(dyn_cast<FunctionDeclaration>(nodeOf(symbol))); }

// ---- Static members and global objects ----

namespace {

// The values of Symbol::globalObjectAnswer.
constexpr uint8_t GLOBAL_OBJECT_NO = 1;
// Zero must stay unused as an answer: globalObjectOfSymbol reads it as not yet computed.
constexpr uint8_t GLOBAL_OBJECT_YES = 2;

// Static methods of interfaces count as well as those of classes, but fields only in classes. A
// constructor gives false even when static, though it can still be in the dependency graph.
bool computeGlobalObject(Node* node, const NodeModifiersManager& modifiers) {
  if (auto* function = dyn_cast<FunctionDeclaration>(node)) {
    return ifStructMethod(function) && isStaticInFullSet(function, modifiers);
  }
  if (auto* declarator = dyn_cast<VariableDeclarator>(node)) {
    return ifClassField(declarator) && isStaticInFullSet(declarator, modifiers);
  }
  return false;
}

// The answer for the symbol's own node. It is remembered on the symbol once the
// modifiers of functions are cached: from then on no pass makes a member static or
// takes it out of its class (merged classes keep it a member), and whoever points
// the symbol at another node clears it.
void rememberGlobalObject(const Symbol* symbol, bool answer, const NodeModifiersManager& modifiers) {
  // Outside this window nothing is stored and queries recompute. Relaxed order is enough because
  // the byte stands alone: no other data is published through it.
  if (modifiers.cacheFunctionModifiers && !modifiers.cacheReadOnly) {
    symbol->globalObjectAnswer.store(answer ? GLOBAL_OBJECT_YES : GLOBAL_OBJECT_NO, std::memory_order_relaxed);
  }
}

bool globalObjectOfSymbol(const Symbol* symbol, Node* node, const NodeModifiersManager& modifiers) {
  // A stored answer is used whatever the manager's flags say now. The node must be the one the
  // symbol declares, or the answer stored below would describe another declaration.
  if (const uint8_t known = symbol->globalObjectAnswer.load(std::memory_order_relaxed); known != 0) {
    return known == GLOBAL_OBJECT_YES;
  }
  const bool answer = computeGlobalObject(node, modifiers);
  rememberGlobalObject(symbol, answer, modifiers);
  return answer;
}

// The answer is remembered only on a symbol that declares this very node, as the
// queries read it.
template <class Declared>
void rememberForDeclared(Declared* declared, bool answer, const NodeModifiersManager& modifiers) {
  // The declaration must not be null here; unlike globalObjectOfDeclared, this does not test it.
  const Symbol* symbol = declared->symbol.get();
  if (symbol != nullptr && symbol->node == static_cast<symbol_table::NodeBase*>(declared)) {
    rememberGlobalObject(symbol, answer, modifiers);
  }
}

// Through the node's symbol when the symbol declares this very node.
template <class Declared>
bool globalObjectOfDeclared(Declared* declared, const NodeModifiersManager& modifiers) {
  if (declared == nullptr) return false;
  const Symbol* symbol = declared->symbol.get();
  if (symbol != nullptr && symbol->node == static_cast<symbol_table::NodeBase*>(declared)) {
    return globalObjectOfSymbol(symbol, declared, modifiers);
  }
  // The symbol is missing or points at another node, so its stored answer is neither read nor
  // written.
  return computeGlobalObject(declared, modifiers);
}

}  // namespace

// The given answer is stored without being compared with computeGlobalObject, so later queries
// repeat whatever the caller passes.
void rememberCompiledAsGlobalObject(FunctionDeclaration* function, bool answer, const NodeModifiersManager& modifiers) {
  rememberForDeclared(function, answer, modifiers);
}

void rememberCompiledAsGlobalObject(VariableDeclarator* declarator, bool answer,
                                    const NodeModifiersManager& modifiers) {
  rememberForDeclared(declarator, answer, modifiers);
}

bool isCompiledAsGlobalObject(FunctionDeclaration* function, const NodeModifiersManager& modifiers) {
  return globalObjectOfDeclared(function, modifiers);
}

bool isCompiledAsGlobalObject(VariableDeclarator* declarator, const NodeModifiersManager& modifiers) {
  return globalObjectOfDeclared(declarator, modifiers);
}

bool isCompiledAsGlobalObject(symbol_table::NodeBase* node, const NodeModifiersManager& modifiers) {
  auto* astNode = parser::dyn_cast<Node>(node);
  if (auto* function = dyn_cast<FunctionDeclaration>(astNode)) return globalObjectOfDeclared(function, modifiers);
  if (auto* declarator = dyn_cast<VariableDeclarator>(astNode)) return globalObjectOfDeclared(declarator, modifiers);
  return false;
}

bool isCompiledAsGlobalObject(Symbol* symbol, const NodeModifiersManager& modifiers) {
  Node* node = nodeOf(symbol);
  return node != nullptr && globalObjectOfSymbol(symbol, node, modifiers);
}

bool isPresentInDependencyGraph(symbol_table::NodeBase* node, const NodeModifiersManager& modifiers) {
  auto* astNode = parser::dyn_cast<Node>(node);
  if (astNode == nullptr) return false;
  switch (astNode->kindId) {
    // These kinds are in the graph wherever they stand; the member kinds below must also be static
    // and in a module file. An interface falls to the default and is left out.
    case ClassDeclaration::ID:
    case ModuleDeclaration::ID:
    case ExternalDeclarator::ID:
      return true;
    case ConstructorDeclaration::ID:
      // The cast selects the typed overload; passing astNode itself would call this function again
      // without end.
      return isPresentInDependencyGraph(static_cast<ConstructorDeclaration*>(astNode), modifiers);
    case FunctionDeclaration::ID:
      return isPresentInDependencyGraph(static_cast<FunctionDeclaration*>(astNode), modifiers);
    case VariableDeclarator::ID:
      return isPresentInDependencyGraph(static_cast<VariableDeclarator*>(astNode), modifiers);
    default:
      return false;
  }
}

bool isPresentInDependencyGraph(Symbol* symbol, const NodeModifiersManager& modifiers) {
  Node* node = nodeOf(symbol);
  return node != nullptr && isPresentInDependencyGraph(static_cast<symbol_table::NodeBase*>(node), modifiers);
}

// The scope walk of ifInModuleFile comes last: most members are not static.
bool isPresentInDependencyGraph(FunctionDeclaration* function, const NodeModifiersManager& modifiers) {
  // Stricter than isCompiledAsGlobalObject: a static method of a class outside any module is a
  // global object but not in the graph.
  return ifStructMethod(function) && isStaticInFullSet(function, modifiers) && ifInModuleFile(function);
}

bool isPresentInDependencyGraph(VariableDeclarator* declarator, const NodeModifiersManager& modifiers) {
  return ifClassField(declarator) && isStaticInFullSet(declarator, modifiers) && ifInModuleFile(declarator);
}

bool isPresentInDependencyGraph(ConstructorDeclaration* constructor, const NodeModifiersManager& modifiers) {
  // No membership test comes first, as it does for methods and fields, so null is ruled out
  // explicitly before the manager is asked.
  return constructor != nullptr && isStaticInFullSet(constructor, modifiers) && ifInModuleFile(constructor);
}

}  // namespace zorv::compiler::astutils::declarations
