#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/EnumBitSet.h"
#include "parser/ast/Annotations.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolMap.h"

namespace zorv::symbol_table {

class Scope;

// The children of a scope in the order they were added: one pointer to a block
// holding the count, the room and the shared pointers (none while there is no
// child), as most scopes have one child or none.
class ScopeChildren {
 public:
  using value_type = std::shared_ptr<Scope>;
  using const_iterator = const std::shared_ptr<Scope>*;

  ScopeChildren() = default;
  ScopeChildren(const ScopeChildren&) = delete;
  ScopeChildren& operator=(const ScopeChildren&) = delete;
  ~ScopeChildren();

  void push_back(const std::shared_ptr<Scope>& child) { emplace_back(child); }
  void push_back(std::shared_ptr<Scope>&& child) { emplace_back(std::move(child)); }
  std::size_t size() const { return block == nullptr ? 0 : block->size; }
  bool empty() const { return size() == 0; }
  const_iterator begin() const { return block == nullptr ? nullptr : block->items(); }
  const_iterator end() const { return block == nullptr ? nullptr : block->items() + block->size; }
  const std::shared_ptr<Scope>& operator[](std::size_t i) const { return block->items()[i]; }
  // Throws std::out_of_range past the end.
  const std::shared_ptr<Scope>& at(std::size_t i) const;
  const std::shared_ptr<Scope>& front() const { return block->items()[0]; }
  const std::shared_ptr<Scope>& back() const { return block->items()[block->size - 1]; }
  friend bool operator==(const ScopeChildren& children, const std::vector<std::shared_ptr<Scope>>& list) {
    return std::equal(children.begin(), children.end(), list.begin(), list.end());
  }

 private:
  struct Block {
    std::uint32_t size;
    std::uint32_t capacity;
    std::shared_ptr<Scope>* items() { return reinterpret_cast<std::shared_ptr<Scope>*>(this + 1); }
    const std::shared_ptr<Scope>* items() const { return reinterpret_cast<const std::shared_ptr<Scope>*>(this + 1); }
  };
  static_assert(sizeof(Block) % alignof(std::shared_ptr<Scope>) == 0);

  // Room for one more child: a block twice the size, moved into.
  void grow();
  // The block for the first child, taken inline: most scopes with a child have one.
  void makeFirstBlock() {
    block = ::new (parser::takePooledBlock(sizeof(Block) + sizeof(std::shared_ptr<Scope>))) Block{0, 1};
  }
  template <class P>
  void emplace_back(P&& child) {
    if (block == nullptr) {
      makeFirstBlock();
    } else if (block->size == block->capacity) {
      grow();
    }
    ::new (static_cast<void*>(block->items() + block->size)) std::shared_ptr<Scope>(std::forward<P>(child));
    ++block->size;
  }

  Block* block = nullptr;
};

// A scope's name table, held inside the scope and read through -> and * like a
// pointer to it; it is never null.
class ScopeSymbols {
 public:
  SymbolMap* operator->() { return &map; }
  const SymbolMap* operator->() const { return &map; }
  SymbolMap& operator*() { return map; }
  const SymbolMap& operator*() const { return map; }
  SymbolMap* get() { return &map; }
  const SymbolMap* get() const { return &map; }
  explicit operator bool() const { return true; }
  friend bool operator==(const ScopeSymbols&, std::nullptr_t) { return false; }
  friend bool operator==(const ScopeSymbols& symbols, const std::shared_ptr<SymbolMap>& other) {
    return symbols.get() == other.get();
  }

 private:
  SymbolMap map;
};

// The text of a scope's fqn. A named scope's text lies in a counted block that the
// unnamed scopes below it share, so that opening an unnamed scope copies no text; the
// block lives while any scope holding it does. An empty text holds no block.
class ScopeFqnText {
 public:
  ScopeFqnText() = default;
  explicit ScopeFqnText(std::string&& text);
  ScopeFqnText(const ScopeFqnText& other) noexcept : block(other.block) {
    if (block != nullptr) block->refs.fetch_add(1, std::memory_order_relaxed);
  }
  ScopeFqnText& operator=(const ScopeFqnText&) = delete;
  ~ScopeFqnText() {
    if (block != nullptr) release();
  }

  const std::string& text() const { return block != nullptr ? block->text : emptyText(); }

 private:
  struct Block {
    std::string text;
    std::atomic<std::uint32_t> refs;
  };

  void release() noexcept;
  static const std::string& emptyText();

  Block* block = nullptr;
};

// The weak link from a scope to its parent, with the parent's address beside it:
// walks outwards test that the parent is alive and step by the address, without
// taking a shared reference at each step. Reads like the weak pointer it wraps.
class ScopeParentLink {
 public:
  ScopeParentLink() = default;
  ScopeParentLink(const std::shared_ptr<Scope>& parent) : weak(parent), raw(parent.get()) {}
  ScopeParentLink(std::weak_ptr<Scope>&& parent) : weak(std::move(parent)), raw(weak.lock().get()) {}
  // The link to a parent whose address is known: no lock to find it.
  ScopeParentLink(std::weak_ptr<Scope>&& parent, Scope* raw) : weak(std::move(parent)), raw(raw) {}
  ScopeParentLink& operator=(const std::shared_ptr<Scope>& parent) {
    weak = parent;
    raw = parent.get();
    return *this;
  }

  std::shared_ptr<Scope> lock() const { return weak.lock(); }
  bool expired() const { return weak.expired(); }
  // The parent while it lives, else null.
  Scope* get() const { return weak.expired() ? nullptr : raw; }

 private:
  std::weak_ptr<Scope> weak;
  Scope* raw = nullptr;
};

// One region of a file in which names are declared: the file, a module, a class,
// an interface, an enumeration, a function, a block. Always owned through shared
// pointers; a scope owns its symbols and its children and links its parent weakly.
class Scope : public std::enable_shared_from_this<Scope> {
 public:
  enum class LookupOpt : uint32_t {
    SKIP_IMPORT_SCOPE = 0,  // pass over import scopes
    ACROSS_FILES = 1,       // answer module members through the module symbol
  };
  using LookupOpts = common::EnumBitSet<LookupOpt>;

  // Does not attach itself to the parent; use the factories below.
  Scope(const std::shared_ptr<Scope>& parent, std::string&& fqn, bool named);
  Scope(std::weak_ptr<Scope>&& parent, std::string&& fqn, bool named);
  // A scope below `parent` (none when null), linked through `weakParent`; its fqn
  // composed from the parent's and the name (composeFqn), shared with the parent when
  // the name is empty; named when the name is not empty.
  Scope(std::weak_ptr<Scope>&& weakParent, Scope* parent, const std::string& name);
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope();

  // A scope without parent, with empty fqn, not named.
  static std::shared_ptr<Scope> createLonelyScope();
  // A child of this scope, appended to children; fqn composed with the name.
  std::shared_ptr<Scope> createChildScope(const std::string& name);
  void addChild(const std::shared_ptr<Scope>& child);
  void setMemberedSymbol(MemberedSymbol* symbol) {
    memberedSymbol = symbol;
    ++changesOnThisThread;
  }
  // Re-parents the scope; the former parent keeps it among its children.
  void changeParentTo(const std::shared_ptr<Scope>& newParent);

  // Gives the symbol an fqn unless it has one: this scope's fqn when named, then the name.
  void setFqnToSymbol(const std::string& name, Symbol* symbol) const;
  // First declaration wins; the symbol gets its fqn even when it is not entered.
  void insertSymbol(const common::Name& name, const std::shared_ptr<Symbol>& symbol);
  void insertSymbol(std::string_view name, const std::shared_ptr<Symbol>& symbol) {
    insertSymbol(common::Name(name), symbol);
  }
  // Makes a plain symbol, enters it as above and returns it either way.
  std::shared_ptr<Symbol> insertSymbol(const common::Name& name, Symbol::Kind kind, NodeBase* node);
  std::shared_ptr<Symbol> insertSymbol(std::string_view name, Symbol::Kind kind, NodeBase* node) {
    return insertSymbol(common::Name(name), kind, node);
  }
  // Stores the symbol under the name, replacing any there.
  void reinsertSymbol(const common::Name& name, const std::shared_ptr<Symbol>& symbol);
  void reinsertSymbol(std::string_view name, const std::shared_ptr<Symbol>& symbol) {
    reinsertSymbol(common::Name(name), symbol);
  }
  std::shared_ptr<Symbol> reinsertSymbol(const common::Name& name, Symbol::Kind kind, NodeBase* node);
  std::shared_ptr<Symbol> reinsertSymbol(std::string_view name, Symbol::Kind kind, NodeBase* node) {
    return reinsertSymbol(common::Name(name), kind, node);
  }
  void removeSymbol(const common::Name& name);
  void removeSymbol(std::string_view name) { removeSymbol(common::Name(name)); }
  // Enters every entry of the other scope whose name is free here; fqns untouched.
  void addSymbolsFrom(const Scope& other);

  // The symbol stored under exactly this name in this scope's own table, or null.
  std::shared_ptr<Symbol> lookupLocally(std::string_view name) const { return symbols->find(NameKey(name)); }
  std::shared_ptr<Symbol> lookupLocally(const NameKey& key) const { return symbols->find(key); }
  std::shared_ptr<Symbol> lookupLocally(const common::Name& name) const { return symbols->find(NameKey(name)); }
  // The symbol a possibly dotted name denotes from this scope outwards, or null.
  std::shared_ptr<Symbol> lookupSymbol(const std::string& name, LookupOpts options);
  std::shared_ptr<Symbol> lookupSymbol(const common::Name& name, LookupOpts options);
  // The rest of lookupSymbol once the dotted name's first part was found as `head`.
  static std::shared_ptr<Symbol> lookupBelowHead(const std::shared_ptr<Symbol>& head, const std::string& name,
                                                 LookupOpts options);
  // Resolves a dotted path whose first component names this scope's owner, or null.
  std::shared_ptr<Symbol> traceDownMember(const std::string& path, LookupOpts options);

  // The nearest scope outwards, this one included, that is a file scope; or null.
  std::shared_ptr<Scope> getFileScope();
  // Calls the callback on this scope and outwards until it returns true (result
  // true); with stopAtNamed the walk ends after a named scope or a file scope.
  bool visitAllNestedScopes(const std::function<bool(Scope*)>& callback, bool stopAtNamed);

  ScopeSymbols symbols;
  ScopeParentLink parent;

 private:
  ScopeFqnText fqnText;

 public:
  const std::string& fqn;  // fqnText's text, fixed when the scope is made
  bool named;
  bool isFileScope = false;
  bool isImportScope = false;

 private:
  // Whether requireOwned found the scope owned (among the flags above, in their padding).
  mutable std::atomic<bool> seenOwned{false};

 public:
  ScopeChildren children;
  MemberedSymbol* memberedSymbol = nullptr;  // owner of the members, not owned

 private:
  // Throws std::bad_weak_ptr unless shared pointers own the scope.
  void requireOwned() const {
    if (!seenOwned.load(std::memory_order_relaxed)) [[unlikely]]
      requireOwnedFirstTime();
  }
  void requireOwnedFirstTime() const;
  // lookupSymbol of the name whose part before the first dot is head.
  std::shared_ptr<Symbol> lookupSymbol(const NameKey& head, const std::string& name, LookupOpts options);
};

// The fqn of a scope named `name` below a scope with fqn `parentFqn`.
std::string composeFqn(const std::string& parentFqn, const std::string& name);

}  // namespace zorv::symbol_table
