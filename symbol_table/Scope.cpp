#include "symbol_table/Scope.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "common/StringUtils.h"
#include "symbol_table/NameText.h"
#include "symbol_table/Pooled.h"

namespace zorv::symbol_table {

namespace {

using Kind = Symbol::Kind;

bool ownsMemberScope(Kind kind) { return kind >= Kind::MODULE && kind <= Kind::ENUM; }

}  // namespace

// Walks outwards start from a scope that shared pointers own, as the links
// between scopes are weak: one test for the whole walk, not a lock per step.
// A scope that was owned once stays owned while it lives, so the test that
// copies the weak link (two atomic counts) is made until it first succeeds.
void Scope::requireOwnedFirstTime() const {
  if (weak_from_this().expired()) throw std::bad_weak_ptr();
  seenOwned.store(true, std::memory_order_relaxed);
}

ScopeChildren::~ScopeChildren() {
  if (block == nullptr) return;
  for (std::uint32_t i = 0; i < block->size; ++i) block->items()[i].~shared_ptr();
  const std::size_t bytes = sizeof(Block) + block->capacity * sizeof(std::shared_ptr<Scope>);
  block->~Block();
  parser::givePooledBlockBack(block, bytes);
}

// From one child straight to room for four: a scope with a second child mostly gets
// more (the methods of a class, the statements of a block), and each step moves them.
void ScopeChildren::grow() {
  const std::uint32_t capacity = block == nullptr ? 1 : block->capacity == 1 ? 4 : 2 * block->capacity;
  void* memory = parser::takePooledBlock(sizeof(Block) + capacity * sizeof(std::shared_ptr<Scope>));
  Block* grown = ::new (memory) Block{0, capacity};
  if (block != nullptr) {
    for (std::uint32_t i = 0; i < block->size; ++i) {
      ::new (static_cast<void*>(grown->items() + i)) std::shared_ptr<Scope>(std::move(block->items()[i]));
      block->items()[i].~shared_ptr();
    }
    grown->size = block->size;
    const std::size_t bytes = sizeof(Block) + block->capacity * sizeof(std::shared_ptr<Scope>);
    block->~Block();
    parser::givePooledBlockBack(block, bytes);
  }
  block = grown;
}

const std::shared_ptr<Scope>& ScopeChildren::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("ScopeChildren::at");
  return block->items()[i];
}

ScopeFqnText::ScopeFqnText(std::string&& text) {
  if (text.empty()) return;
  block = ::new (parser::takePooledBlock(sizeof(Block))) Block{std::move(text), {1}};
}

void ScopeFqnText::release() noexcept {
  if (block->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  block->~Block();
  parser::givePooledBlockBack(block, sizeof(Block));
}

const std::string& ScopeFqnText::emptyText() {
  static const std::string EMPTY;
  return EMPTY;
}

std::string composeFqn(const std::string& parentFqn, const std::string& name) {
  if (parentFqn.empty()) return name;
  if (name.empty()) return parentFqn;
  // One allocation for the whole text.
  std::string fqn;
  fqn.reserve(parentFqn.size() + 1 + name.size());
  fqn.append(parentFqn);
  fqn.push_back('.');
  fqn.append(name);
  return fqn;
}

Scope::Scope(const std::shared_ptr<Scope>& parent, std::string&& fqn, bool named)
    : parent(parent), fqnText(std::move(fqn)), fqn(fqnText.text()), named(named) {}

Scope::Scope(std::weak_ptr<Scope>&& parent, std::string&& fqn, bool named)
    : parent(std::move(parent)), fqnText(std::move(fqn)), fqn(fqnText.text()), named(named) {}

namespace {

// The fqn text of a scope named `name` below `parent`: the parent's own block when the
// name is empty, else the composed text in a block of its own.
ScopeFqnText childFqn(const ScopeFqnText* parentText, const std::string& name) {
  if (parentText == nullptr) return ScopeFqnText(std::string(name));
  if (name.empty()) return *parentText;
  return ScopeFqnText(composeFqn(parentText->text(), name));
}

}  // namespace

Scope::Scope(std::weak_ptr<Scope>&& weakParent, Scope* parent, const std::string& name)
    : parent(std::move(weakParent), parent),
      fqnText(childFqn(parent == nullptr ? nullptr : &parent->fqnText, name)),
      fqn(fqnText.text()),
      named(!name.empty()) {}

Scope::~Scope() = default;

std::shared_ptr<Scope> Scope::createLonelyScope() { return makePooled<Scope>(nullptr, std::string(), false); }

std::shared_ptr<Scope> Scope::createChildScope(const std::string& name) {
  requireOwned();
  auto child = makePooled<Scope>(weak_from_this(), this, name);
  children.push_back(child);
  return child;
}

void Scope::addChild(const std::shared_ptr<Scope>& child) { children.push_back(child); }

void Scope::changeParentTo(const std::shared_ptr<Scope>& newParent) {
  auto self = shared_from_this();
  parent = newParent;
  ++changesOnThisThread;
  if (newParent) newParent->children.push_back(self);
}

// Written into the symbol's empty fqn in place, with its room made once.
void Scope::setFqnToSymbol(const std::string& name, Symbol* symbol) const {
  std::string& out = symbol->fqn;
  if (!out.empty()) return;
  if (!named || fqn.empty()) {
    out.assign(name);
    return;
  }
  // Sized once, then the scope fqn, the dot and the name copied in: no room check each.
  const std::size_t head = fqn.size();
  const std::size_t tail = name.size();
  out.resize(head + 1 + tail);
  char* text = out.data();
  std::memcpy(text, fqn.data(), head);
  text[head] = '.';
  std::memcpy(text + head + 1, name.data(), tail);
}

void Scope::insertSymbol(const common::Name& name, const std::shared_ptr<Symbol>& symbol) {
  setFqnToSymbol(name, symbol.get());
  symbols->insert(name, symbol);
}

std::shared_ptr<Symbol> Scope::insertSymbol(const common::Name& name, Symbol::Kind kind, NodeBase* node) {
  auto symbol = makePooled<Symbol>(kind, node);
  insertSymbol(name, symbol);
  return symbol;
}

void Scope::reinsertSymbol(const common::Name& name, const std::shared_ptr<Symbol>& symbol) {
  setFqnToSymbol(name, symbol.get());
  symbols->assign(name, symbol);
}

std::shared_ptr<Symbol> Scope::reinsertSymbol(const common::Name& name, Symbol::Kind kind, NodeBase* node) {
  auto symbol = makePooled<Symbol>(kind, node);
  reinsertSymbol(name, symbol);
  return symbol;
}

void Scope::removeSymbol(const common::Name& name) { symbols->erase(name); }

void Scope::addSymbolsFrom(const Scope& other) {
  if (&other == this) return;
  for (const auto& [name, symbol] : *other.symbols) symbols->insert(name, symbol);
}

std::shared_ptr<Symbol> Scope::lookupSymbol(const std::string& name, LookupOpts options) {
  // The head is hashed once for the whole chain of scopes.
  return lookupSymbol(NameKey(std::string_view(name).substr(0, name.find('.'))), name, options);
}

std::shared_ptr<Symbol> Scope::lookupSymbol(const common::Name& name, LookupOpts options) {
  // An undotted name is its own head, with its hash and its entry.
  if (!hasDot(name.view())) return lookupSymbol(NameKey(name), name.str(), options);
  return lookupSymbol(NameKey(name.view().substr(0, name.str().find('.'))), name.str(), options);
}

std::shared_ptr<Symbol> Scope::lookupSymbol(const NameKey& head, const std::string& name, LookupOpts options) {
  const bool acrossFiles = options.test(LookupOpt::ACROSS_FILES);
  const bool skipImports = options.test(LookupOpt::SKIP_IMPORT_SCOPE);
  const bool whole = head.text.size() == name.size();

  requireOwned();
  // A scope's own entry is read in place: the symbol is copied once, when found.
  for (Scope* s = this; s != nullptr; s = s->parent.get()) {
    if (skipImports && s->isImportScope) continue;
    const MemberedSymbol* owner = s->memberedSymbol;
    if (owner != nullptr && (owner->kind != Kind::MODULE || acrossFiles)) {
      std::shared_ptr<Symbol> found = owner->lookupProperty(head);
      if (!found) continue;
      return whole ? found : lookupBelowHead(found, name, options);
    }
    if (const std::shared_ptr<Symbol>* entry = s->symbols->get(head); entry != nullptr && *entry) {
      return whole ? *entry : lookupBelowHead(*entry, name, options);
    }
  }
  return nullptr;
}

std::shared_ptr<Symbol> Scope::lookupBelowHead(const std::shared_ptr<Symbol>& head, const std::string& name,
                                               LookupOpts options) {
  if (!head || !ownsMemberScope(head->kind)) return nullptr;
  if (head->kind == Kind::MODULE && !options.test(LookupOpt::ACROSS_FILES)) {
    const auto& own = head->asModule()->scope;
    return own ? own->traceDownMember(name, {}) : nullptr;
  }
  return head->asMembered()->lookupMemberedProperty(name);
}

std::shared_ptr<Symbol> Scope::traceDownMember(const std::string& path, LookupOpts options) {
  // The non-empty parts between the dots, read one at a time as views of the path:
  // this runs for every candidate name of every import, so it copies no part.
  std::string_view part;
  std::string::size_type next = 0;
  auto nextPart = [&]() {
    while (next < path.size()) {
      const std::string::size_type start = next;
      const std::string::size_type dot = std::min(path.find('.', start), path.size());
      next = dot + 1;
      if (dot > start) {
        part = std::string_view(path).substr(start, dot - start);
        return true;
      }
    }
    return false;
  };
  if (!nextPart() || !nextPart()) return nullptr;  // the first part names this scope
  const bool acrossFiles = options.test(LookupOpt::ACROSS_FILES);

  std::shared_ptr<Symbol> found = lookupLocally(NameKey(part));
  while (found && nextPart()) {
    if (found->isExternal()) return found;  // members of an external value are not resolved
    if (!ownsMemberScope(found->kind)) return nullptr;
    if (acrossFiles || found->kind != Kind::MODULE) {
      found = found->asMembered()->lookupProperty(NameKey(part));
    } else {
      found = found->asModule()->lookupPropertyLocally(NameKey(part));
    }
  }
  return found;
}

std::shared_ptr<Scope> Scope::getFileScope() {
  requireOwned();
  for (Scope* s = this; s != nullptr; s = s->parent.get()) {
    if (s->isFileScope) return s->shared_from_this();
  }
  return nullptr;
}

bool Scope::visitAllNestedScopes(const std::function<bool(Scope*)>& callback, bool stopAtNamed) {
  requireOwned();
  for (Scope* s = this; s != nullptr; s = s->parent.get()) {
    if (callback(s)) return true;
    if (stopAtNamed && (s->named || s->isFileScope)) return false;
  }
  return false;
}

}  // namespace zorv::symbol_table
