#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/semantic/SemanticAnalysisImpl.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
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
// and its entry to every scope of the chain.
std::shared_ptr<Symbol> lookupOutsideFileRoots(symbol_table::Scope* scope, const common::Name& name) {
  const symbol_table::NameKey key(name);
  for (std::shared_ptr<symbol_table::Scope> s = scope->shared_from_this(); s != nullptr; s = s->parent.lock()) {
    if (s->isFileScope || s->isImportScope) continue;
    const symbol_table::MemberedSymbol* owner = s->memberedSymbol;
    std::shared_ptr<Symbol> found =
        owner != nullptr && owner->kind != Symbol::Kind::MODULE ? owner->lookupProperty(key) : s->lookupLocally(key);
    if (found) return found;
  }
  return nullptr;
}

// Shadowing warnings are never recorded (ErrorLog drops them), so the check reports
// only a class or a variable named like the class or interface around it: no other
// declaration needs the lookup through the enclosing scopes.
bool mayReportShadowing(const Node* node) {
  return isa<parser::ClassDeclaration>(node) || isa<parser::VariableDeclarator>(node);
}

}  // namespace

bool SemanticAnalysisImpl::checkRedeclaration(Node* node, parser::Identifier* name) {
  std::shared_ptr<symbol_table::Scope> scope = node->scope.lock();
  if (!scope || name == nullptr) return false;
  std::shared_ptr<Symbol> found = scope->lookupLocally(name->name);
  if (!found) return false;
  if (found->kind == Symbol::Kind::OVERLOAD && isa<parser::FunctionDeclaration>(node)) return true;
  Node* declaration = nodeOf(representative(found.get()));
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
  std::shared_ptr<Symbol> shadowed = lookupOutsideFileRoots(scope, name->name);
  if (!shadowed) return;
  Symbol* stand = representative(shadowed.get());
  Node* declaration = nodeOf(stand);
  if (declaration == nullptr || !declaration->isBefore(*node)) return;

  std::string own = name->name;
  if (!isa<parser::LabeledStatement>(node)) {
    if (auto ownScope = node->scope.lock()) {
      if (std::shared_ptr<Symbol> local = ownScope->lookupLocally(name->name)) own = local->fqn;
    }
  }
  // Functions of one overloaded name.
  if (isa<parser::FunctionDeclaration>(node) && isa<parser::FunctionDeclaration>(declaration) && own == shadowed->fqn) {
    return;
  }
  const bool member = (isa<parser::ClassDeclaration>(declaration) || isa<parser::InterfaceDeclaration>(declaration)) &&
                      astutils::expressions::getScopeName(own) == shadowed->fqn;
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
                 {{"fqn1", own}, {"fqn2", shadowed->fqn}});
}

void SemanticAnalysisImpl::checkDeclaration(Node* node, parser::Identifier* name) {
  if (!mayReportShadowing(node)) return;
  std::shared_ptr<symbol_table::Scope> scope = node->scope.lock();
  if (!scope) return;
  std::shared_ptr<symbol_table::Scope> enclosing = scope->parent.lock();
  if (!enclosing) return;
  checkShadowing(node, name, enclosing.get());
}

}  // namespace zorv::compiler
