// Qualified output names: the names of the enclosing modules or classes and of
// the declaration, joined with ".". Declarations that live in the global
// namespace of the output are reached by their bare names.

#include <tuple>

#include "compiler/codegen/IdGenerator.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace zorv::parser;
using tree_steps::nodeOf;

namespace {

// The first ancestor that is no modifier wrapper; null at the Program or the root.
Node* enclosingNode(const Node* node) {
  Node* ancestor = tree_steps::firstNonModifierAncestor(node);
  // Program counts as no ancestor, so a top-level declaration matches neither a module nor a class
  // in the scope functions below and gets an empty scope.
  return ancestor != nullptr && !isa<Program>(ancestor) ? ancestor : nullptr;
}

}  // namespace

// Joins the qualified name of the enclosing scope with the declaration's short name, so "A.B" and
// "C" give "A.B.C", and records the result in fqnCache. The callers look in the cache first.
// Finding the scope calls getAbiFqn on the encloser, so the names of outer modules and classes are
// recorded on the way.
template <class Decl>
const std::string& IdGenerator::recordFqnViaParentFqnAndName(Decl* declaration) {
  // The scope is asked for before the declaration's own name. Names are decided in the order of
  // the requests, so swapping the two calls could change the output.
  std::string scope = getAbiNodeScopeFqn(declaration);
  // The name's text outlives the record: it is the tree's or lives as long as this generator.
  const std::string& name = getAbiName(declaration);
  if (scope.empty()) return recordLasting(fqnCache, declaration, name);
  scope += '.';
  scope += name;
  // The joined text is a local string, so it is moved into the record; recordLasting is for text
  // that stays alive elsewhere.
  return record(fqnCache, declaration, std::move(scope));
}

// The template's body stands in this source file, so a kind of declaration that another source
// file passes to it needs an instantiation here.
template const std::string& IdGenerator::recordFqnViaParentFqnAndName(ClassDeclaration*);
template const std::string& IdGenerator::recordFqnViaParentFqnAndName(ExternalDeclarator*);
template const std::string& IdGenerator::recordFqnViaParentFqnAndName(VariableDeclarator*);
template const std::string& IdGenerator::recordFqnViaParentFqnAndName(ModuleDeclaration*);

// ---- Enclosing qualified names ----

std::string IdGenerator::getAbiNodeScopeFqn(FunctionDeclaration* function) {
  // Only the nearest encloser counts. A function declared in another function's body finds neither
  // a module nor a class there and gets an empty scope, even if a module lies further out.
  Node* ancestor = enclosingNode(function);
  if (auto* module = dyn_cast<ModuleDeclaration>(ancestor)) return getAbiFqn(module);
  if (auto* owner = dyn_cast<ClassDeclaration>(ancestor)) return getAbiFqn(owner);
  return {};
}

std::string IdGenerator::getAbiNodeScopeFqn(ConstructorDeclaration* constructor) {
  // The scope is that of the class, not the class itself: a constructor of class C in module M
  // gets the scope of C, which is M.
  ClassDeclaration* owner = std::get<0>(astutils::node_symbols::getParentClassNodeAndSymbol(constructor));
  return owner != nullptr ? getAbiNodeScopeFqn(owner) : std::string();
}

std::string IdGenerator::getAbiNodeScopeFqn(ClassDeclaration* declaration) {
  Node* ancestor = enclosingNode(declaration);
  if (auto* module = dyn_cast<ModuleDeclaration>(ancestor)) return getAbiFqn(module);
  // A nested class is qualified by its outer class, whose own qualified name already holds
  // everything further out.
  if (auto* owner = dyn_cast<ClassDeclaration>(ancestor)) return getAbiFqn(owner);
  return {};
}

std::string IdGenerator::getAbiNodeScopeFqn(ExternalDeclarator* declarator) {
  auto* statement = dyn_cast<ExternalStatement>(declarator->parent);
  // Only a module qualifies an external declarator; any other encloser leaves the scope empty.
  if (auto* module = dyn_cast<ModuleDeclaration>(enclosingNode(statement))) return getAbiFqn(module);
  return {};
}

std::string IdGenerator::getAbiNodeScopeFqn(VariableDeclarator* declarator) {
  auto* statement = tree_steps::statementOfDeclarator(declarator);
  // Unlike a function, a variable is qualified by a class only. One declared directly in a module
  // gets an empty scope here and so keeps its bare short name.
  if (auto* owner = dyn_cast<ClassDeclaration>(enclosingNode(statement))) return getAbiFqn(owner);
  return {};
}

std::string IdGenerator::getAbiNodeScopeFqn(ModuleDeclaration* module) {
  // Each outer module is named through getAbiFqn, which comes back here for the next one out,
  // until a module has no module directly around it.
  if (auto* outer = dyn_cast<ModuleDeclaration>(enclosingNode(module))) return getAbiFqn(outer);
  return {};
}

// ---- Qualified names of declarations ----

const std::string& IdGenerator::getAbiFqn(ModuleDeclaration* module) {
  // With requests set, this generator decides no names: the query is recorded and a placeholder
  // returned. The test stands before the cache lookup, so such a generator neither reads nor fills
  // fqnCache here. The other getAbiFqn overloads keep the same order.
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::FQN_MODULE, module, nullptr);
  if (const std::string* found = recorded(fqnCache, module)) return *found;
  return recordFqnViaParentFqnAndName(module);
}

const std::string& IdGenerator::getAbiFqn(ClassDeclaration* declaration) {
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::FQN_CLASS, declaration, nullptr);
  // A recorded name is final. NameRequests::add relies on this when it lets a repeated query share
  // a placeholder.
  if (const std::string* found = recorded(fqnCache, declaration)) return *found;
  return recordFqnViaParentFqnAndName(declaration);
}

const std::string& IdGenerator::getAbiFqn(ConstructorDeclaration* constructor) {
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::FQN_CONSTRUCTOR, constructor, nullptr);
  if (const std::string* found = recorded(fqnCache, constructor)) return *found;
  // Without fully randomized mangling a constructor goes by the qualified name of its class.
  // Otherwise, or when no class is found, its own short name is used without a scope.
  if (!shouldApplyFullyRandomizedMangling(constructor)) {
    ClassDeclaration* owner = std::get<0>(astutils::node_symbols::getParentClassNodeAndSymbol(constructor));
    if (owner != nullptr) return record(fqnCache, constructor, getAbiFqn(owner));
  }
  return record(fqnCache, constructor, getAbiName(constructor));
}

const std::string& IdGenerator::getAbiFqn(ExternalDeclarator* declarator) {
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::FQN_EXTERNAL, declarator, nullptr);
  if (const std::string* found = recorded(fqnCache, declarator)) return *found;
  // A declarator without an initializer keeps its source name unqualified, even inside a module;
  // without an id the recorded name is empty. Only one with an initializer gets the module's
  // prefix.
  if (!declarator->init) return record(fqnCache, declarator, declarator->id ? declarator->id->name : std::string());
  return recordFqnViaParentFqnAndName(declarator);
}

const std::string& IdGenerator::getAbiFqn(VariableDeclarator* declarator) {
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::FQN_VARIABLE, declarator, nullptr);
  if (const std::string* found = recorded(fqnCache, declarator)) return *found;
  // A fully randomized name stands alone, so even a variable declared in a class gets no class
  // prefix.
  if (shouldApplyFullyRandomizedMangling(declarator)) return record(fqnCache, declarator, getAbiName(declarator));
  return recordFqnViaParentFqnAndName(declarator);
}

// Returns a string by value because the scoped name is put together anew for each call; only the
// names of instance methods are recorded here.
std::string IdGenerator::getAbiFqn(FunctionDeclaration* function, const ZorvType& receiverType) {
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::FQN_METHOD, function, &receiverType);
  // Only instance methods are recorded below: a recorded one needs neither test again.
  if (const std::string* found = recorded(methodBodyNameCache, function)) return *found;
  // This test comes before the scope is looked up: a function compiled as a global object is
  // reached by its short name, even when it stands in a module or class.
  if (astutils::declarations::isCompiledAsGlobalObject(function, nodeModifiersManager)) {
    return getAbiName(function, receiverType);
  }
  if (!astutils::declarations::ifStructMethod(static_cast<const FunctionDeclaration*>(function))) {
    std::string scope = getAbiNodeScopeFqn(function);
    std::string name = getAbiName(function, receiverType);
    return scope.empty() ? name : scope + "." + name;
  }
  // An instance method: one global function holds its body, whatever instantiation reaches it.
  return recordShortName(methodBodyNameCache, function);
}

std::string IdGenerator::getAbiFqn(FunctionDeclaration* function) {
  // The request is recorded under its own kind before the call is forwarded; otherwise the
  // overload below would record it as FQN_METHOD.
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::FQN_FUNCTION, function, nullptr);
  return getAbiFqn(function, Types::NONE());
}

std::string IdGenerator::getAbiFqn(symbol_table::Symbol* symbol, const ZorvType& receiverType) {
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::FQN_SYMBOL, symbol, &receiverType);
  // A generator that defers has already returned a placeholder for a null symbol; it becomes empty
  // text when the deciding generator reaches this line.
  if (symbol == nullptr) return {};
  Node* node = nodeOf(symbol);
  if (node == nullptr) return symbol->fqn;
  // The kind of the declaring node selects the overload. Parameters and function expressions with
  // an id go by their short names, without a scope; kinds not listed fall back to the symbol's own
  // qualified name.
  switch (node->kindId) {
    case FormalParameter::ID:
      return getAbiName(static_cast<FormalParameter*>(node));
    case ClassDeclaration::ID:
      return getAbiFqn(static_cast<ClassDeclaration*>(node));
    case ConstructorDeclaration::ID:
      return getAbiFqn(static_cast<ConstructorDeclaration*>(node));
    case ModuleDeclaration::ID:
      return getAbiFqn(static_cast<ModuleDeclaration*>(node));
    case VariableDeclarator::ID:
      return getAbiFqn(static_cast<VariableDeclarator*>(node));
    case ExternalDeclarator::ID:
      return getAbiFqn(static_cast<ExternalDeclarator*>(node));
    case FunctionDeclaration::ID:
      return getAbiFqn(static_cast<FunctionDeclaration*>(node), receiverType);
    case FunctionExpression::ID: {
      auto* function = static_cast<FunctionExpression*>(node);
      return function->id ? getAbiName(function) : symbol->fqn;
    }
    default:
      return symbol->fqn;
  }
}

}  // namespace zorv::compiler
