#include <string>
#include <string_view>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/semantic/SemanticAnalysisImpl.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/DeclarationIdGetter.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/NameIndex.h"
#include "symbol_table/Scope.h"

namespace zorv::compiler {

using parser::isa;
using parser::Node;
using symbol_table::Symbol;
using tree_steps::nodeOf;

namespace {

// The function that stands for an overload set: its first in declaration order.
Symbol* representative(Symbol* symbol) {
  if (symbol->kind != Symbol::Kind::OVERLOAD) return symbol;
  const auto& funcs = symbol->getLocalOverloadedFuncs();
  return funcs.empty() ? nullptr : funcs.begin()->get();
}

parser::SourceLocation nameLocationOf(Node* declaration) {
  parser::Identifier* id = DeclarationIdGetter::get(declaration);
  return id != nullptr ? id->getLoc() : declaration->getLoc();
}

// The symbol a simple name denotes from the scope outwards, passing over the
// scopes at the root of a file (its file scope and its import scope): names
// declared at file level are never hidden. The interned name brings its hash
// and its entry to every scope of the chain. The walk steps by the parents'
// addresses and reads local tables in place: no reference is taken per scope.
std::shared_ptr<Symbol> lookupOutsideFileRoots(symbol_table::Scope* scope, const common::Name& name) {
  const symbol_table::NameKey key(name);
  for (symbol_table::Scope* s = scope; s != nullptr; s = s->parent.get()) {
    if (s->isFileScope || s->isImportScope) continue;
    const symbol_table::MemberedSymbol* owner = s->memberedSymbol;
    if (owner != nullptr && owner->kind != Symbol::Kind::MODULE) {
      if (std::shared_ptr<Symbol> found = owner->lookupProperty(key)) return found;
    } else if (const std::shared_ptr<Symbol>* found = s->symbols->get(key); found != nullptr && *found) {
      return *found;
    }
  }
  return nullptr;
}

// Shadowing warnings are never recorded (ErrorLog drops them), so the check reports
// only a class or a variable named like the class or interface around it: no other
// declaration needs the lookup through the enclosing scopes.
bool mayReportShadowing(const Node* node) {
  return isa<parser::ClassDeclaration>(node) || isa<parser::VariableDeclarator>(node);
}

// The scope part of a fully qualified name: all before its last dot, or nothing.
std::string_view scopePartOf(std::string_view fqn) {
  const size_t dot = fqn.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : fqn.substr(0, dot);
}

// The last part of a fully qualified name: all after its last dot.
std::string_view lastPartOf(std::string_view fqn) {
  const size_t dot = fqn.rfind('.');
  return dot == std::string_view::npos ? fqn : fqn.substr(dot + 1);
}

}  // namespace

bool SemanticAnalysisImpl::checkRedeclaration(Node* node, parser::Identifier* name) {
  symbol_table::Scope* scope = node->scope.get();
  if (scope == nullptr || name == nullptr) return false;
  const std::shared_ptr<Symbol>* entry = scope->symbols->get(symbol_table::NameKey(name->name));
  if (entry == nullptr || !*entry) return false;
  Symbol* found = entry->get();
  if (found->kind == Symbol::Kind::OVERLOAD && isa<parser::FunctionDeclaration>(node)) return true;
  Node* declaration = nodeOf(representative(found));
  if (declaration == nullptr) return false;
  if (declaration == node) return true;
  const parser::SourceLocation& first = nameLocationOf(declaration);
  // Duplicates across files belong to the link stage.
  if (name->getLoc().path != first.path) return true;
  // A module may be opened several times.
  if (isa<parser::ModuleDeclaration>(node) && isa<parser::ModuleDeclaration>(declaration)) return true;
  errorLog->error(ErrorCode::Redeclaration, {first, name->getLoc()}, {{"symbol", found->fqn}});
  return false;
}

void SemanticAnalysisImpl::checkShadowing(Node* node, parser::Identifier* name, symbol_table::Scope* scope) {
  if (!mayReportShadowing(node) || !node->loc || name == nullptr || !name->loc || scope == nullptr) return;
  // The only report kept needs the walk to find a class or interface whose fqn is
  // the scope part of the own fqn. The symbols of an unnamed scope (a block's, a
  // function's) or of a file root have their bare names as fqns, with no scope part,
  // and a class or interface's fqn is never empty: such declarations skip the walk.
  symbol_table::Scope* ownScope = node->scope.get();
  if (ownScope == nullptr || !ownScope->named || ownScope->fqn.empty()) return;
  const std::string* own = &name->name.str();
  const std::shared_ptr<Symbol>* local = ownScope->symbols->get(symbol_table::NameKey(name->name));
  if (local != nullptr && *local) own = &(*local)->fqn;
  // A class or interface's fqn ends with the name it is found under: a scope part
  // that does not end so cannot be one.
  if (lastPartOf(scopePartOf(*own)) != name->name.view()) return;
  std::shared_ptr<Symbol> shadowed = lookupOutsideFileRoots(scope, name->name);
  if (!shadowed) return;
  Symbol* stand = representative(shadowed.get());
  Node* declaration = nodeOf(stand);
  if (declaration == nullptr || !declaration->isBefore(*node)) return;

  // Functions of one overloaded name.
  if (isa<parser::FunctionDeclaration>(node) && isa<parser::FunctionDeclaration>(declaration) &&
      *own == shadowed->fqn) {
    return;
  }
  const bool member = (isa<parser::ClassDeclaration>(declaration) || isa<parser::InterfaceDeclaration>(declaration)) &&
                      scopePartOf(*own) == shadowed->fqn;
  // A method named like its class is judged by the function visit.
  if (isa<parser::FunctionDeclaration>(node) && member) return;
  // Parameters may be named like fields.
  if (isa<parser::FormalParameter>(node) && isa<parser::VariableDeclarator>(declaration) &&
      astutils::declarations::ifClassField(static_cast<parser::VariableDeclarator*>(declaration))) {
    return;
  }
  if ((isa<parser::ClassDeclaration>(node) || isa<parser::VariableDeclarator>(node)) && member) {
    errorLog->error(ErrorCode::MemberNamedAsClass, {name->getLoc()});
    return;
  }
  errorLog->warn(WarningCode::ShadowsInaccessible, {name->getLoc(), nameLocationOf(declaration)},
                 {{"fqn1", *own}, {"fqn2", shadowed->fqn}});
}

void SemanticAnalysisImpl::checkDeclaration(Node* node, parser::Identifier* name) {
  if (!mayReportShadowing(node)) return;
  symbol_table::Scope* scope = node->scope.get();
  if (scope == nullptr) return;
  symbol_table::Scope* enclosing = scope->parent.get();
  if (enclosing == nullptr) return;
  checkShadowing(node, name, enclosing);
}

}  // namespace zorv::compiler
