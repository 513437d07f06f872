#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Name.h"

namespace zorv::symbol_table {

using common::hashName;

// A name with its hash, computed on first use and then kept, so that a lookup
// along a chain of scopes hashes the name once; an interned name brings its hash.
// Views the name: the text must outlive the key.
class NameKey {
 public:
  explicit NameKey(std::string_view text) : text(text) {}
  explicit NameKey(const common::Name& name) : text(name.view()), name(name), interned(true), cached(name.hash()) {}

  std::uint64_t hash() const {
    if (cached == 0) cached = hashName(text);
    return cached;
  }
  // The key as an interned name: its own, else the text interned in the current table.
  common::Name toName() const { return interned ? name : common::Name(text); }
  // Whether the name is the key's: the same entry, or else the same hash and text.
  bool matches(const common::Name& other) const {
    return (interned && other.id() == name.id()) || (other.hash() == hash() && other.view() == text);
  }

  const std::string_view text;

 private:
  const common::Name name;
  const bool interned = false;
  mutable std::uint64_t cached = 0;
};

// An open-addressing index from names to positions kept elsewhere (list nodes,
// element addresses). Each slot holds the name's hash, so growing never hashes a
// name again; the name itself is read through the position. Linear probing, at
// most half full; removal shifts the following slots back, leaving no markers.
template <class Pos>
class NameIndex {
 public:
  // The position of the name, or null. nameOf(pos) gives the name at a position.
  template <class NameOf>
  const Pos* find(const NameKey& key, const NameOf& nameOf) const {
    const std::size_t at = slotOf(key, nameOf);
    return at == NONE ? nullptr : &slots[at].pos;
  }

  // Adds a name known to be absent.
  void add(std::uint64_t hash, Pos pos) {
    if (2 * (used + 1) > slots.size()) grow();
    place(hash, std::move(pos));
    ++used;
  }

  // Removes the name's slot, if any.
  template <class NameOf>
  void remove(const NameKey& key, const NameOf& nameOf) {
    std::size_t hole = slotOf(key, nameOf);
    if (hole == NONE) return;
    // Moves back each following slot of the run whose home does not lie cyclically
    // after the hole and up to the slot itself.
    for (std::size_t i = (hole + 1) & mask(); slots[i].hash != 0; i = (i + 1) & mask()) {
      const std::size_t home = slots[i].hash & mask();
      const bool movable = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
      if (movable) {
        slots[hole] = std::move(slots[i]);
        hole = i;
      }
    }
    slots[hole] = Slot{};
    --used;
  }

  void clear() {
    slots.clear();
    used = 0;
  }
  void reserve(std::size_t count) {
    std::size_t capacity = 16;
    while (capacity < 2 * count) capacity *= 2;
    if (capacity > slots.size()) rehash(capacity);
  }
  std::size_t size() const { return used; }

 private:
  struct Slot {
    std::uint64_t hash = 0;  // 0: free
    Pos pos{};
  };

  static constexpr std::size_t NONE = ~std::size_t{0};

  std::size_t mask() const { return slots.size() - 1; }
  template <class NameOf>
  std::size_t slotOf(const NameKey& key, const NameOf& nameOf) const {
    if (slots.empty()) return NONE;
    const std::uint64_t hash = key.hash();
    for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
      const Slot& slot = slots[i];
      if (slot.hash == 0) return NONE;
      if (slot.hash == hash && sameName(key, nameOf(slot.pos))) return i;
    }
  }
  static bool sameName(const NameKey& key, const common::Name& name) { return key.matches(name); }
  static bool sameName(const NameKey& key, std::string_view name) { return name == key.text; }
  void place(std::uint64_t hash, Pos pos) {
    std::size_t i = hash & mask();
    while (slots[i].hash != 0) i = (i + 1) & mask();
    slots[i] = Slot{hash, std::move(pos)};
  }
  void grow() { rehash(slots.empty() ? 16 : 2 * slots.size()); }
  void rehash(std::size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots);
    for (Slot& slot : old) {
      if (slot.hash != 0) place(slot.hash, std::move(slot.pos));
    }
  }

  std::vector<Slot> slots;  // a power of two in size, or empty
  std::size_t used = 0;
};

}  // namespace zorv::symbol_table
