/*
 * Implements the symbols that stand for declarations, from plain ones to those that own a member
 * scope, and the walks over the base lists of classes and interfaces. A member lookup starts in
 * the symbol's own scope; modules prefer the scope merged at link time, and structs go on to their
 * ancestors. One depth-first walk with an explicit stack serves inherited lookup and the ancestor
 * test, and its callback decides whether to go on, skip a subtree or stop. Kind tags take the
 * place of checked casts, so code here tests the kind before it treats a symbol as an overload set
 * or a base as a class. The walks read the base lists as they are at the time of the call.
 */
#include "symbol_table/Symbol.h"

#include <algorithm>
#include <ostream>
#include <unordered_set>

#include "symbol_table/Scope.h"

namespace zorv::symbol_table {

using common::OnVisitRes;

// ---- Symbol ----

Symbol::Symbol(Kind kind, NodeBase* node) : kind(kind), node(node) {}
Symbol::Symbol(Kind kind, NodeBase* node, const std::string& fqn) : kind(kind), fqn(fqn), node(node) {}
Symbol::~Symbol() = default;

// The presence of the shared set decides, not its content: an empty allFuncs still hides
// localFuncs. The cast is unchecked, so kind must be OVERLOAD.
const Symbol::FuncSet& Symbol::getAllOverloadedFuncs() const {
  const auto* set = static_cast<const Overloaded*>(this);
  return set->allFuncs ? *set->allFuncs : set->localFuncs;
}

const Symbol::FuncSet& Symbol::getLocalOverloadedFuncs() const {
  return static_cast<const Overloaded*>(this)->localFuncs;
}

std::shared_ptr<Symbol> Symbol::asSymbolShared() { return shared_from_this(); }
// The static casts share ownership with the existing owners but never check the kind: a wrong kind
// yields a non-null pointer of the wrong type, not null.
std::shared_ptr<Module> Symbol::asModuleShared() { return std::static_pointer_cast<Module>(shared_from_this()); }
std::shared_ptr<Struct> Symbol::asStructShared() { return std::static_pointer_cast<Struct>(shared_from_this()); }
std::shared_ptr<Class> Symbol::asClassShared() { return std::static_pointer_cast<Class>(shared_from_this()); }
std::shared_ptr<Interface> Symbol::asInterfaceShared() {
  return std::static_pointer_cast<Interface>(shared_from_this());
}
std::shared_ptr<Enum> Symbol::asEnumShared() { return std::static_pointer_cast<Enum>(shared_from_this()); }

std::ostream& operator<<(std::ostream& os, Symbol::Kind kind) {
  // Indexed by the numeric value of Kind, so a new kind needs its name at the same position: 10
  // gives "LABEL", while 11 is past the end and gives "<ERROR>".
  static const char* const NAMES[] = {"NONE",      "ERROR", "TYPED",         "MODULE",   "CLASS",
                                      "INTERFACE", "ENUM",  "GENERIC_PARAM", "OVERLOAD", "GETTER_AND_SETTER",
                                      "LABEL"};
  const auto value = static_cast<uint32_t>(kind);
  return os << (value < std::size(NAMES) ? NAMES[value] : "<ERROR>");
}

// ---- Overloaded, GetterAndSetter ----

Overloaded::Overloaded(const std::string& fqn) : Symbol(Kind::OVERLOAD, nullptr, fqn) {}
Overloaded::~Overloaded() = default;

// The node comes from the setter and the name from the getter. A pair with only a getter therefore
// has a null node, and one with only a setter an empty fqn.
GetterAndSetter::GetterAndSetter(const std::shared_ptr<Symbol>& getter, const std::shared_ptr<Symbol>& setter)
    : Symbol(Kind::GETTER_AND_SETTER, setter ? setter->node : nullptr, getter ? getter->fqn : std::string()),
      getter(getter),
      setter(setter) {}
GetterAndSetter::~GetterAndSetter() = default;

// ---- MemberedSymbol ----

MemberedSymbol::MemberedSymbol(Kind kind, NodeBase* node, const std::shared_ptr<Scope>& scope)
    : Symbol(kind, node), scope(scope) {
  // Reads the kind of the current owner, which is why a dying owner has to withdraw its pointer.
  // An owner that isn't a module is displaced by the new symbol.
  if (scope && (scope->memberedSymbol == nullptr || scope->memberedSymbol->kind != Kind::MODULE)) {
    scope->setMemberedSymbol(this);
  }
}

// A scope may outlive its owner (it stays among its parent's children), so the
// back pointer must not dangle.
MemberedSymbol::~MemberedSymbol() {
  // Another symbol may have taken the scope over since construction; its back pointer must stay.
  if (scope && scope->memberedSymbol == this) scope->setMemberedSymbol(nullptr);
}

std::shared_ptr<Symbol> MemberedSymbol::lookupProperty(const NameKey& key) const { return lookupPropertyLocally(key); }

std::shared_ptr<Symbol> MemberedSymbol::lookupMemberedProperty(const std::string& path) const {
  return scope ? scope->traceDownMember(path, {Scope::LookupOpt::ACROSS_FILES}) : nullptr;
}

std::shared_ptr<Symbol> MemberedSymbol::lookupPropertyLocally(const NameKey& key) const {
  return scope ? scope->lookupLocally(key) : nullptr;
}

namespace {

std::vector<std::shared_ptr<Symbol>> membersOf(const Scope* scope, MemberedSymbol::IterateOverloadOpt opt) {
  using Opt = MemberedSymbol::IterateOverloadOpt;
  std::vector<std::shared_ptr<Symbol>> result;
  if (scope == nullptr) return result;
  for (const auto& [name, symbol] : *scope->symbols) {
    // The kind test has to come first: the overload accessors below cast without a check.
    if (symbol->kind != Symbol::Kind::OVERLOAD) {
      result.push_back(symbol);
      continue;
    }
    const Symbol::FuncSet* funcs = nullptr;
    switch (opt) {
      case Opt::KEEP_SETS:
        // Leaves funcs null, so nothing is appended a second time after the switch.
        result.push_back(symbol);
        break;
      case Opt::LOCAL_FUNCS:
        funcs = &symbol->getLocalOverloadedFuncs();
        break;
      case Opt::ALL_FUNCS:
        funcs = &symbol->getAllOverloadedFuncs();
        break;
    }
    if (funcs != nullptr) result.insert(result.end(), funcs->begin(), funcs->end());
  }
  return result;
}

}  // namespace

std::vector<std::shared_ptr<Symbol>> MemberedSymbol::iterateOverMembers(IterateOverloadOpt opt) const {
  return membersOf(scope.get(), opt);
}

// ---- Module, Enum ----

Module::Module(NodeBase* node, const std::shared_ptr<Scope>& scope) : MemberedSymbol(Kind::MODULE, node, scope) {}
Module::~Module() = default;

std::shared_ptr<Symbol> Module::lookupProperty(const NameKey& key) const {
  // Once mergedScope is set, the module's own scope is no longer consulted, even for a name that
  // the merged one lacks.
  const auto& members = mergedScope ? mergedScope : scope;
  return members ? members->lookupLocally(key) : nullptr;
}

std::shared_ptr<Symbol> Module::lookupMemberedProperty(const std::string& path) const {
  const auto& members = mergedScope ? mergedScope : scope;
  return members ? members->traceDownMember(path, {Scope::LookupOpt::ACROSS_FILES}) : nullptr;
}

std::vector<std::shared_ptr<Symbol>> Module::iterateOverAllMembers(IterateOverloadOpt opt) const {
  return membersOf(scope.get(), opt);
}

Enum::Enum(NodeBase* node, const std::shared_ptr<Scope>& scope) : MemberedSymbol(Kind::ENUM, node, scope) {}
Enum::~Enum() = default;

// ---- Struct ----

Struct::Struct(Kind kind, NodeBase* node, const std::shared_ptr<Scope>& scope) : MemberedSymbol(kind, node, scope) {}
Struct::~Struct() = default;

void Struct::addBaseSymbol(Struct* base) {
  if (base->kind == Kind::CLASS) {
    // Keeps the class in front of the interfaces, where getBaseClassShared() and the two methods
    // below expect it: adding class C to [I, J] gives [C, I, J].
    bases.insert(bases.begin(), base);
    hasBaseClass = true;
  } else {
    bases.push_back(base);
  }
}

void Struct::replaceBaseClass(Class* base) {
  if (hasBaseClass) {
    // Overwrites in place, so the interfaces keep their order and with it the order of inherited
    // lookup.
    bases.front() = base;
  } else {
    bases.insert(bases.begin(), base);
    hasBaseClass = true;
  }
}

void Struct::rmBaseClass() {
  if (!hasBaseClass) return;
  bases.erase(bases.begin());
  hasBaseClass = false;
}

std::shared_ptr<Class> Struct::getBaseClassShared() const { return bases.front()->asClassShared(); }

template <class S, class F>
void Struct::_visitAllInheritance(S* self, VisitOpts options, const F& callback) {
  struct Entry {
    S* target;
    uint32_t depth;
    S* child;
  };
  std::vector<Entry> stack;
  std::unordered_set<const Struct*> visited;  // membership only, never iterated
  auto pushBases = [&stack](S* of, uint32_t depth) {
    for (auto it = of->bases.rbegin(); it != of->bases.rend(); ++it) stack.push_back({*it, depth, of});
  };

  if (options.test(VisitOpt::INCLUDE_SELF)) {
    stack.push_back({self, 0, nullptr});
  } else {
    pushBases(self, 1);
  }
  while (!stack.empty()) {
    const Entry entry = stack.back();
    stack.pop_back();
    if (entry.child == entry.target) {  // listed among its own bases
      visited.insert(entry.target);
      continue;
    }
    // Tested on popping, not on pushing, because a struct may wait on the stack several times. If
    // B and C both list A, and D lists [B, C], A is visited below B and dropped when it comes up
    // again below C.
    if (visited.count(entry.target) != 0) continue;
    const OnVisitRes result = callback(entry.target, VisitInfo{entry.depth, const_cast<Struct*>(entry.child)});
    visited.insert(entry.target);
    // The struct is already marked visited, so a skipped subtree isn't entered through this struct
    // by another path either.
    if (result == OnVisitRes::SKIP) continue;
    if (result == OnVisitRes::STOP) return;
    pushBases(entry.target, entry.depth + 1);
  }
}

void Struct::visitAllInheritance(VisitOpts options, const Callback& callback) {
  _visitAllInheritance<Struct>(this, options, callback);
}

void Struct::visitAllInheritance(VisitOpts options, const ConstCallback& callback) const {
  _visitAllInheritance<const Struct>(this, options, callback);
}

std::shared_ptr<Symbol> Struct::lookupProperty(const NameKey& key) const {
  // The walk visits the struct itself first, then its bases depth first. Along a
  // short chain of single bases, the usual shape, that order is followed without
  // the walk's stack and visited set; a struct seen before ends the chain, as the
  // walk would skip it.
  constexpr size_t CHAIN_LENGTH = 8;
  const Struct* chain[CHAIN_LENGTH];
  size_t length = 0;
  for (const Struct* s = this;;) {
    if (std::shared_ptr<Symbol> own = s->lookupPropertyLocally(key)) return own;
    chain[length++] = s;
    if (s->bases.empty()) return nullptr;
    // Several bases, or an eighth struct that still has a base, hand over to the general walk.
    if (s->bases.size() != 1 || length == CHAIN_LENGTH) break;
    s = s->bases.front();
    if (std::find(chain, chain + length, s) != chain + length) return nullptr;
  }
  // Starts again from this struct. The ones checked above are asked a second time and hold
  // nothing, so the result is the same.
  std::shared_ptr<Symbol> found;
  visitAllInheritance({VisitOpt::INCLUDE_SELF}, ConstCallback([&](const Struct* s, const VisitInfo&) {
                        found = s->lookupPropertyLocally(key);
                        return found ? OnVisitRes::STOP : OnVisitRes::CONTINUE;
                      }));
  return found;
}

std::shared_ptr<Symbol> Struct::lookupMemberedProperty(const std::string& path) const {
  // Without bases the walk visits this struct alone.
  if (bases.empty()) return scope ? scope->traceDownMember(path, {Scope::LookupOpt::ACROSS_FILES}) : nullptr;
  std::shared_ptr<Symbol> found;
  visitAllInheritance({VisitOpt::INCLUDE_SELF}, ConstCallback([&](const Struct* s, const VisitInfo&) {
                        // A struct without a scope leaves found null, and the walk goes on to its
                        // bases.
                        if (s->scope) found = s->scope->traceDownMember(path, {Scope::LookupOpt::ACROSS_FILES});
                        return found ? OnVisitRes::STOP : OnVisitRes::CONTINUE;
                      }));
  return found;
}

// A struct doesn't count as its own child unless a cycle leads back to it. A null target matches
// nothing and gives false after the whole walk.
bool Struct::isChildOf(Struct* target) const {
  bool found = false;
  const bool targetIsClass = target != nullptr && target->kind == Kind::CLASS;
  visitAllInheritance({}, ConstCallback([&](const Struct* s, const VisitInfo&) {
                        // Prunes the interface with everything above it, so a class is found
                        // through class links only.
                        if (targetIsClass && s->kind == Kind::INTERFACE) return OnVisitRes::SKIP;
                        if (s == target) {
                          found = true;
                          return OnVisitRes::STOP;
                        }
                        return OnVisitRes::CONTINUE;
                      }));
  return found;
}

std::vector<const Struct*> Struct::getInheritChainToChild(const Struct* child) const {
  std::vector<const Struct*> path;
  std::vector<const Struct*> stack{nullptr, child};  // null marks the end of a struct's subtree
  // A struct whose ancestry was searched once cannot lead here a second time; this
  // also ends the search on a cyclic hierarchy.
  std::unordered_set<const Struct*> expanded;
  while (!stack.empty()) {
    const Struct* current = stack.back();
    stack.pop_back();
    if (current == nullptr) {
      if (!path.empty()) path.pop_back();
      continue;
    }
    path.push_back(current);
    // The repeated struct is already on the path; the null below it on the stack takes it off in
    // the next round.
    if (!expanded.insert(current).second) continue;
    for (const Struct* base : current->bases) {
      if (base == this) {
        path.push_back(this);
        std::reverse(path.begin(), path.end());
        return path;
      }
      // The marker goes below its base, so it surfaces only after that base's whole subtree has
      // been searched.
      stack.push_back(nullptr);
      stack.push_back(base);
    }
  }
  return {};
}

// ---- Class, Interface ----

Class::Class(NodeBase* node, const std::shared_ptr<Scope>& scope) : Struct(Kind::CLASS, node, scope) {}
Class::~Class() = default;

Interface::Interface(NodeBase* node, const std::shared_ptr<Scope>& scope) : Struct(Kind::INTERFACE, node, scope) {}
Interface::~Interface() = default;

}  // namespace zorv::symbol_table
