#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "parser/ast/Annotations.h"
#include "symbol_table/NameIndex.h"

namespace zorv::symbol_table {

class Symbol;

// Counts the changes made on the calling thread to any symbol map's contents and to
// any scope's place among its scopes (Scope): a reader that finds the same count
// twice knows that nothing of the kind changed on its thread in between, without
// looking at each map it depends on.
inline thread_local std::uint64_t changesOnThisThread = 0;

// The name table of a scope: name to shared symbol, iterated in the order in
// which the names were first entered (declaration order), so that every walk
// over a scope's members is the same on every run.
//
// Most scopes hold no name or one, so the table is one pointer to a single block
// (none while nothing was entered), taken from the pool the scopes come from: a header, the entries in order, and from
// INDEX_FROM entries on a hash index of their positions. Below that size names are
// found by comparing along the entries. An erased entry is left as a hole (a null
// symbol) that iteration skips, so that erasing stays cheap; holes are squeezed out
// when the block is full. A null symbol is therefore never stored.
class SymbolMap {
 public:
  using Entry = std::pair<const common::Name, std::shared_ptr<Symbol>>;

  // The size from which a table keeps a hash index.
  static constexpr std::size_t INDEX_FROM = 9;

  // Walks the entries by position, so that it stays valid when entries are added
  // during the walk (they are visited too); an erased entry is skipped.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entry*;
    using reference = const Entry&;

    const_iterator() = default;
    reference operator*() const { return map->block->entries()[at]; }
    pointer operator->() const { return &map->block->entries()[at]; }
    const_iterator& operator++() {
      ++at;
      skipHoles();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      const bool aDone = a.done();
      return aDone == b.done() && (aDone || a.at == b.at);
    }

   private:
    friend class SymbolMap;
    const_iterator(const SymbolMap* map, std::uint32_t at) : map(map), at(at) { skipHoles(); }
    bool done() const { return map == nullptr || map->block == nullptr || at >= map->block->used; }
    void skipHoles() {
      while (!done() && !map->block->entries()[at].second) ++at;
    }

    const SymbolMap* map = nullptr;
    std::uint32_t at = 0;
  };

  SymbolMap() = default;
  SymbolMap(const SymbolMap& other) : block(copyOf(other.block)) {}
  SymbolMap& operator=(const SymbolMap& other) {
    if (this != &other) {
      Block* copy = copyOf(other.block);
      release(block);
      block = copy;
      changed();
    }
    return *this;
  }
  SymbolMap(SymbolMap&& other) noexcept : block(std::exchange(other.block, nullptr)) { other.changed(); }
  SymbolMap& operator=(SymbolMap&& other) noexcept {
    if (this != &other) {
      release(block);
      block = std::exchange(other.block, nullptr);
      changed();
      other.changed();
    }
    return *this;
  }
  ~SymbolMap() { release(block); }

  // The symbol under the name, or null.
  std::shared_ptr<Symbol> find(std::string_view name) const { return find(NameKey(name)); }
  std::shared_ptr<Symbol> find(const common::Name& name) const { return find(NameKey(name)); }
  std::shared_ptr<Symbol> find(const NameKey& key) const {
    const std::shared_ptr<Symbol>* found = get(key);
    return found == nullptr ? nullptr : *found;
  }
  // The stored symbol under the name, without taking a reference; null when absent.
  // Valid until the next change of the table.
  const std::shared_ptr<Symbol>* get(const NameKey& key) const {
    const std::uint32_t at = locate(key);
    return at == NONE ? nullptr : &block->entries()[at].second;
  }
  bool contains(std::string_view name) const { return locate(NameKey(name)) != NONE; }
  bool contains(const common::Name& name) const { return locate(NameKey(name)) != NONE; }

  // Enters the symbol unless the name is taken or the symbol is null; true when it
  // was entered.
  bool insert(std::string_view name, const std::shared_ptr<Symbol>& symbol) { return insert(NameKey(name), symbol); }
  bool insert(const common::Name& name, const std::shared_ptr<Symbol>& symbol) { return insert(NameKey(name), symbol); }
  bool insert(const NameKey& key, const std::shared_ptr<Symbol>& symbol) {
    if (!symbol || locate(key) != NONE) return false;
    append(key, symbol);
    return true;
  }
  // Stores the symbol under the name; a replaced entry keeps its place. A null
  // symbol erases the name.
  void assign(std::string_view name, const std::shared_ptr<Symbol>& symbol) { assign(NameKey(name), symbol); }
  void assign(const common::Name& name, const std::shared_ptr<Symbol>& symbol) { assign(NameKey(name), symbol); }
  void assign(const NameKey& key, const std::shared_ptr<Symbol>& symbol) {
    if (!symbol) {
      erase(key);
      return;
    }
    const std::uint32_t at = locate(key);
    if (at == NONE) {
      append(key, symbol);
    } else {
      block->entries()[at].second = symbol;
      changed();
    }
  }
  // Removes the entry of the name, if any.
  void erase(std::string_view name) { erase(NameKey(name)); }
  void erase(const common::Name& name) { erase(NameKey(name)); }
  void erase(const NameKey& key) {
    const std::uint32_t at = locate(key);
    if (at == NONE) return;
    if (block->indexed()) unindex(at);
    Entry* entries = block->entries();
    entries[at].second.reset();
    --block->live;
    // Trailing holes are given back at once.
    while (block->used > 0 && !entries[block->used - 1].second) {
      entries[--block->used].~Entry();
    }
    changed();
  }
  void clear() {
    release(block);
    block = nullptr;
    changed();
  }

  // Makes room for `count` entries at once, so that entering them moves nothing.
  void reserve(std::size_t count) {
    if (count == 0 || count >= NONE || (block != nullptr && block->capacity >= count)) return;
    Block* grown = allocate(static_cast<std::uint32_t>(count));
    if (block != nullptr) {
      moveEntries(block, grown);
      release(block);
    }
    block = grown;
  }

  std::size_t size() const { return block == nullptr ? 0 : block->live; }
  // Grows with every change of the contents: equal counts, same contents.
  std::uint64_t changeCount() const { return changes; }
  bool empty() const { return size() == 0; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, NONE); }

 private:
  static constexpr std::uint32_t NONE = ~std::uint32_t{0};

  // A slot of the index: the low half of the name's hash and the entry's position
  // plus one (0: free).
  struct Slot {
    std::uint32_t hash;
    std::uint32_t position;
  };

  // The header of the block; the entries follow it, then the index slots when the
  // block has room for INDEX_FROM entries or more.
  struct Block {
    std::uint32_t used;      // entries made, holes included
    std::uint32_t capacity;  // entries the block has room for
    std::uint32_t live;      // entries that are not holes
    std::uint32_t slotMask;  // slot count - 1; 0 without index

    Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }
    const Entry* entries() const { return reinterpret_cast<const Entry*>(this + 1); }
    bool indexed() const { return slotMask != 0; }
    Slot* slots() { return reinterpret_cast<Slot*>(entries() + capacity); }
    const Slot* slots() const { return reinterpret_cast<const Slot*>(entries() + capacity); }
  };
  static_assert(sizeof(Block) % alignof(Entry) == 0 && sizeof(Entry) % alignof(Slot) == 0);

  // The entry of the name, or NONE.
  std::uint32_t locate(const NameKey& key) const {
    if (block == nullptr) return NONE;
    const Entry* entries = block->entries();
    if (block->indexed()) {
      const Slot* slots = block->slots();
      const auto hash = static_cast<std::uint32_t>(key.hash());
      for (std::uint32_t i = hash & block->slotMask;; i = (i + 1) & block->slotMask) {
        const Slot& slot = slots[i];
        if (slot.position == 0) return NONE;
        if (slot.hash == hash && key.matches(entries[slot.position - 1].first)) return slot.position - 1;
      }
    }
    for (std::uint32_t at = 0; at < block->used; ++at) {
      if (key.matches(entries[at].first) && entries[at].second) return at;
    }
    return NONE;
  }

  void append(const NameKey& key, const std::shared_ptr<Symbol>& symbol) {
    if (block == nullptr || block->used == block->capacity) makeRoom();
    const std::uint32_t at = block->used;
    ::new (static_cast<void*>(block->entries() + at)) Entry(key.toName(), symbol);
    ++block->used;
    ++block->live;
    if (block->indexed()) place(block, static_cast<std::uint32_t>(key.hash()), at);
    changed();
  }

  // Room for one more entry: holes squeezed out when they are half the block or
  // more, else a block twice the size.
  void makeRoom() {
    if (block == nullptr) {
      block = allocate(1);
      return;
    }
    const std::uint32_t wanted = 2 * block->live < block->used ? block->capacity : grownCapacity(block->capacity);
    Block* grown = allocate(wanted);
    moveEntries(block, grown);
    release(block);
    block = grown;
  }

  // Exact room for the first names, then half as much again each time: 1, 2, 4,
  // 8, 12, 18, 27, ...
  static std::uint32_t grownCapacity(std::uint32_t capacity) {
    return capacity < 8 ? 2 * capacity : capacity + capacity / 2;
  }
  // A power of two of at least four thirds of the room: the index is at most three
  // quarters full and always has a free slot, which ends every probe.
  static std::size_t slotCountFor(std::uint32_t capacity) {
    if (capacity < INDEX_FROM) return 0;
    std::size_t count = 16;
    while (3 * count < 4 * std::size_t{capacity}) count *= 2;
    return count;
  }

  // An empty block for `capacity` entries, with a cleared index when it has one.
  static Block* allocate(std::uint32_t capacity) {
    const std::size_t slotCount = slotCountFor(capacity);
    void* memory = parser::takePooledBlock(sizeof(Block) + capacity * sizeof(Entry) + slotCount * sizeof(Slot));
    Block* fresh = ::new (memory) Block{0, capacity, 0, static_cast<std::uint32_t>(slotCount == 0 ? 0 : slotCount - 1)};
    Slot* slots = fresh->slots();
    for (std::size_t i = 0; i < slotCount; ++i) slots[i] = Slot{0, 0};
    return fresh;
  }

  static void release(Block* old) {
    if (old == nullptr) return;
    Entry* entries = old->entries();
    for (std::uint32_t at = 0; at < old->used; ++at) entries[at].~Entry();
    const std::size_t slotCount = old->indexed() ? std::size_t{old->slotMask} + 1 : 0;
    const std::size_t bytes = sizeof(Block) + old->capacity * sizeof(Entry) + slotCount * sizeof(Slot);
    old->~Block();
    parser::givePooledBlockBack(old, bytes);
  }

  // Moves (or copies) the live entries of `from`, in order, into the empty block `to`.
  template <class From>
  static void fill(From* from, Block* to) {
    auto* entries = from->entries();
    for (std::uint32_t at = 0; at < from->used; ++at) {
      if (!entries[at].second) continue;
      const std::uint32_t position = to->used++;
      if constexpr (std::is_const_v<From>) {
        ::new (static_cast<void*>(to->entries() + position)) Entry(entries[at]);
      } else {
        ::new (static_cast<void*>(to->entries() + position)) Entry(std::move(entries[at]));
      }
      if (to->indexed()) place(to, static_cast<std::uint32_t>(entries[at].first.hash()), position);
    }
    to->live = to->used;
  }
  static void moveEntries(Block* from, Block* to) { fill(from, to); }
  static Block* copyOf(const Block* other) {
    if (other == nullptr || other->live == 0) return nullptr;
    std::uint32_t capacity = 1;
    while (capacity < other->live) capacity = grownCapacity(capacity);
    Block* copy = allocate(capacity);
    fill(other, copy);
    return copy;
  }

  // Indexes the entry at `position`, whose name is known to be absent.
  static void place(Block* to, std::uint32_t hash, std::uint32_t position) {
    Slot* slots = to->slots();
    std::uint32_t i = hash & to->slotMask;
    while (slots[i].position != 0) i = (i + 1) & to->slotMask;
    slots[i] = Slot{hash, position + 1};
  }

  // Takes the entry at `position` out of the index: moves back each following slot
  // of the run whose home does not lie cyclically after the hole and up to the
  // slot itself, so that no marker is left.
  void unindex(std::uint32_t position) {
    Slot* slots = block->slots();
    const std::uint32_t mask = block->slotMask;
    std::uint32_t hole = static_cast<std::uint32_t>(block->entries()[position].first.hash()) & mask;
    while (slots[hole].position != position + 1) hole = (hole + 1) & mask;
    for (std::uint32_t i = (hole + 1) & mask; slots[i].position != 0; i = (i + 1) & mask) {
      const std::uint32_t home = slots[i].hash & mask;
      const bool movable = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
      if (movable) {
        slots[hole] = slots[i];
        hole = i;
      }
    }
    slots[hole] = Slot{0, 0};
  }

  void changed() {
    ++changes;
    ++changesOnThisThread;
  }

  Block* block = nullptr;
  std::uint64_t changes = 0;
};

}  // namespace zorv::symbol_table
