// The node utilities that consult the symbol tables.
#include "parser/ast/NodeUtilsLookups.h"

#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::parser {

namespace {

using symbol_table::Symbol;

const std::string EMPTY_TEXT;

// The fully qualified name of the symbol that the scope holds under the
// identifier's name, or that name when there is no scope or no such symbol.
std::string qualifiedName(const std::weak_ptr<symbol_table::Scope>& scopeLink, const Identifier* id) {
  if (id == nullptr) return {};
  if (auto scope = scopeLink.lock()) {
    if (auto symbol = scope->lookupLocally(id->name)) return symbol->fqn;
  }
  return id->name;
}

}  // namespace

std::string nodeutils::lookups::funcSignatureAsString(const FunctionDeclaration* f) {
  return functionToString(qualifiedName(f->scope, f->id.get()), f->returnType.get(), f->params);
}

std::string nodeutils::lookups::funcSignatureAsString(const FunctionExpression* f) {
  return functionToString(f->id ? f->id->name : EMPTY_TEXT, f->returnType.get(), f->params);
}

std::string nodeutils::lookups::funcSignatureAsString(const ConstructorDeclaration* c) {
  std::string name;
  for (const Node* p = c->parent; p != nullptr; p = p->parent) {
    if (isa<ClassDeclaration>(p)) {
      const auto* owner = static_cast<const ClassDeclaration*>(p);
      name = qualifiedName(owner->scope, owner->id.get());
      break;
    }
  }
  return functionToString(name, nullptr, c->params);
}

bool nodeutils::lookups::hasMemberPath(const IdentifierType* type) {
  for (const Node* p = type->parent; p != nullptr; p = p->parent) {
    if (!isa<GenericInstantiationType>(p)) return isa<MemberedType>(p);
  }
  return false;
}

bool nodeutils::lookups::hasMemberPath(const Named* n) {
  const Node* node = const_cast<Named*>(n)->node();
  if (isa<Identifier>(node)) return hasMemberPath(static_cast<const Identifier*>(node));
  return hasMemberPath(static_cast<const IdentifierType*>(node));
}

// Answered from the symbol's kind and the node's shape where they suffice; only a
// membered name found as a module, class, interface or enumeration has its dotted
// name built and looked up.
std::shared_ptr<Symbol> nodeutils::lookups::foundLastProperty(const Named* n, const std::shared_ptr<Symbol>& s,
                                                              MemLookupOpts options) {
  if (!s || s->isExternal()) return s;
  if (!hasMemberPath(n) && n->name.view().find('.') == std::string_view::npos) return s;
  if (s->kind < Symbol::Kind::MODULE || s->kind > Symbol::Kind::ENUM) return nullptr;
  const std::string fullName = getFullMemberedNonComputedId(n);
  if (s->kind == Symbol::Kind::MODULE && !options.test(MemLookupOpt::LOOKUP_MODULE_AS_MEMBERED)) {
    const auto& memberScope = s->asModule()->scope;
    return memberScope ? memberScope->traceDownMember(fullName, {}) : nullptr;
  }
  switch (s->kind) {
    case Symbol::Kind::MODULE:
    case Symbol::Kind::CLASS:
    case Symbol::Kind::INTERFACE:
    case Symbol::Kind::ENUM:
      return s->asMembered()->lookupMemberedProperty(fullName);
    default:
      return nullptr;
  }
}

std::shared_ptr<Symbol> nodeutils::lookups::foundLastProperty(const Named* n, MemLookupOpts options) {
  const Node* node = const_cast<Named*>(n)->node();
  auto scope = node->scope.lock();
  if (!scope) return nullptr;
  auto symbol = scope->lookupSymbol(n->name, {});
  return symbol ? foundLastProperty(n, symbol, options) : nullptr;
}

bool nodeutils::lookups::canFoundAllMembers(Named* n, const std::shared_ptr<Symbol>& s, MemLookupOpts options) {
  return foundLastProperty(n, s, options) != nullptr;
}

}  // namespace zorv::parser
