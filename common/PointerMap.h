#pragma once

// A map from non-null pointers to values for per-node caches that are only looked
// up, added to and cleared: open addressing with linear probing in one array whose
// size is a power of two, so a lookup is a multiply, a shift and usually one compare.
// It is never iterated, so no order can leak from the addresses into output.
//
// The array is at most FULL_EIGHTHS eighths full (always some slots empty, so a
// probe ends). Half full, the default, a miss probes about two and a half slots on
// average; a large table that is read far less than the trees it indexes may be
// kept fuller, three quarters, to take half the room for its size.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zorv::common {

template <class Key, class Value, unsigned FULL_EIGHTHS = 4>
class PointerMap {
  static_assert(FULL_EIGHTHS >= 1 && FULL_EIGHTHS <= 6, "a table fuller than three quarters probes too long");

 public:
  // The value stored for the key, or null.
  Value* find(const Key* key) {
    if (count == 0) return nullptr;
    for (size_t i = slotOf(key);; i = (i + 1) & mask) {
      Slot& slot = slots[i];
      if (slot.key == key) return &slot.value;
      if (slot.key == nullptr) return nullptr;
    }
  }
  const Value* find(const Key* key) const { return const_cast<PointerMap*>(this)->find(key); }

  // Stores the value unless the key has one; returns the value stored for the key.
  Value& emplace(const Key* key, Value value) {
    if (tooFull(count + 1, slots.size())) grow();
    for (size_t i = slotOf(key);; i = (i + 1) & mask) {
      Slot& slot = slots[i];
      if (slot.key == key) return slot.value;
      if (slot.key == nullptr) {
        slot.key = key;
        slot.value = std::move(value);
        ++count;
        return slot.value;
      }
    }
  }

  // Stores the value for the key, replacing the one it had.
  void put(const Key* key, Value value) { emplace(key, Value{}) = std::move(value); }

  // Moves every entry of other in, which is left empty: a key that both hold keeps
  // combine(its value, other's value). Taken whole when this map is empty.
  template <class Combine>
  void absorb(PointerMap&& other, const Combine& combine) {
    if (count == 0) {
      std::swap(slots, other.slots);
      std::swap(mask, other.mask);
      std::swap(shift, other.shift);
      std::swap(count, other.count);
      other.clear();
      return;
    }
    reserve(count + other.count);
    for (Slot& slot : other.slots) {
      if (slot.key == nullptr) continue;
      Value* mine = find(slot.key);
      if (mine != nullptr) {
        *mine = combine(std::move(*mine), std::move(slot.value));
      } else {
        emplace(slot.key, std::move(slot.value));
      }
    }
    other.clear();
  }

  // Starts loading the slot where a lookup of the key begins, for a lookup soon after.
  void prefetch(const Key* key) const {
    if (count != 0) __builtin_prefetch(&slots[slotOf(key)]);
  }

  size_t size() const { return count; }
  // The slots of the array: the room the map takes.
  size_t capacity() const { return slots.size(); }
  // Makes room for this many entries without growing.
  void reserve(size_t wanted) {
    size_t capacity = slots.empty() ? 64 : slots.size();
    while (tooFull(wanted, capacity)) capacity *= 2;
    if (capacity > slots.size()) rehash(capacity);
  }
  void clear() {
    slots.clear();
    mask = 0;
    shift = 63;
    count = 0;
  }

 private:
  struct Slot {
    const Key* key = nullptr;
    Value value{};
  };

  static bool tooFull(size_t entries, size_t capacity) {
    if constexpr (FULL_EIGHTHS == 4) {
      return entries * 2 > capacity;
    } else {
      return entries * 8 > capacity * FULL_EIGHTHS;
    }
  }

  size_t slotOf(const Key* key) const {
    // Fibonacci hashing: the top bits of the product mix every bit of the address.
    const uint64_t product = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(product >> shift);
  }

  void grow() { rehash(slots.empty() ? 64 : slots.size() * 2); }

  void rehash(size_t capacity) {
    std::vector<Slot> old = std::move(slots);
    slots.assign(capacity, Slot{});
    mask = slots.size() - 1;
    shift = 64 - static_cast<unsigned>(__builtin_ctzll(slots.size()));
    count = 0;
    for (Slot& slot : old) {
      if (slot.key != nullptr) emplace(slot.key, std::move(slot.value));
    }
  }

  std::vector<Slot> slots;
  size_t mask = 0;
  unsigned shift = 63;
  size_t count = 0;
};

}  // namespace zorv::common
