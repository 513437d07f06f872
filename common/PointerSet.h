#pragma once

// A set of pointers that is only added to, looked up, erased from, compared
// and cleared: open addressing with linear probing in one array whose size is a
// power of two, so that entering a pointer costs no allocation of its own. An erase
// moves the later entries of its run back (no tombstones), so lookups never slow
// down. It offers no iteration, so no order can leak from the addresses into output.
// The array comes from allocateZeroed: a large one arrives as fresh pages that are
// zero already, so a new table costs no pass that clears it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "common/ZeroedMemory.h"

namespace zorv::common {

template <class T>
class PointerSet {
 public:
  PointerSet() = default;
  ~PointerSet() { release(); }
  PointerSet(const PointerSet& other) : shift(other.shift), count(other.count) {
    if (other.capacity == 0) return;
    slots = allocate(other.capacity);
    capacity = other.capacity;
    std::memcpy(slots, other.slots, capacity * sizeof(const T*));
  }
  PointerSet& operator=(const PointerSet& other) {
    if (this != &other) *this = PointerSet(other);
    return *this;
  }
  PointerSet(PointerSet&& other) noexcept
      : slots(std::exchange(other.slots, nullptr)),
        capacity(std::exchange(other.capacity, 0)),
        shift(std::exchange(other.shift, 63)),
        count(std::exchange(other.count, 0)) {}
  PointerSet& operator=(PointerSet&& other) noexcept {
    if (this != &other) {
      release();
      slots = std::exchange(other.slots, nullptr);
      capacity = std::exchange(other.capacity, 0);
      shift = std::exchange(other.shift, 63);
      count = std::exchange(other.count, 0);
    }
    return *this;
  }

  // Whether the pointer was not in the set before; null is never entered.
  bool insert(const T* key) {
    if (key == nullptr) return false;
    // At most half full: a miss then probes about two and a half slots on average.
    if ((count + 1) * 2 > capacity) rehash(capacity == 0 ? 64 : capacity * 2);
    const size_t mask = capacity - 1;
    for (size_t i = slotOf(key);; i = (i + 1) & mask) {
      if (slots[i] == key) return false;
      if (slots[i] == nullptr) {
        slots[i] = key;
        ++count;
        return true;
      }
    }
  }

  // Adds every pointer of other, which is left empty; taken whole when this set is empty.
  void absorb(PointerSet&& other) {
    if (count == 0) {
      *this = std::move(other);
      return;
    }
    reserve(count + other.count);
    for (size_t i = 0; i < other.capacity; ++i) {
      if (other.slots[i] != nullptr) insert(other.slots[i]);
    }
    other = PointerSet();
  }

  bool contains(const T* key) const {
    if (count == 0) return false;
    const size_t mask = capacity - 1;
    for (size_t i = slotOf(key);; i = (i + 1) & mask) {
      if (slots[i] == nullptr) return false;
      if (slots[i] == key) return true;
    }
  }

  // Whether the pointer was in the set.
  bool erase(const T* key) {
    if (count == 0) return false;
    const size_t mask = capacity - 1;
    size_t hole = slotOf(key);
    for (;; hole = (hole + 1) & mask) {
      if (slots[hole] == nullptr) return false;
      if (slots[hole] == key) break;
    }
    // Each later entry of the run whose home slot does not lie after the hole (in
    // probe order, up to the entry itself) moves into it, leaving a new hole.
    for (size_t next = (hole + 1) & mask; slots[next] != nullptr; next = (next + 1) & mask) {
      const size_t home = slotOf(slots[next]);
      const bool homeAfterHole = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
      if (!homeAfterHole) {
        slots[hole] = slots[next];
        hole = next;
      }
    }
    slots[hole] = nullptr;
    --count;
    return true;
  }

  // Starts loading the slot where a lookup of the key begins, for a lookup soon after.
  void prefetch(const T* key) const {
    if (count != 0) __builtin_prefetch(&slots[slotOf(key)]);
  }

  size_t size() const { return count; }
  bool empty() const { return count == 0; }

  // Makes room for this many pointers without growing.
  void reserve(size_t wanted) {
    size_t room = capacity == 0 ? 64 : capacity;
    while (wanted * 2 > room) room *= 2;
    if (room > capacity) rehash(room);
  }

  // Empties the set and keeps its room.
  void clear() {
    if (count == 0) return;
    std::memset(static_cast<void*>(slots), 0, capacity * sizeof(const T*));
    count = 0;
  }

  friend bool operator==(const PointerSet& a, const PointerSet& b) {
    if (a.count != b.count) return false;
    for (size_t i = 0; i < a.capacity; ++i) {
      if (a.slots[i] != nullptr && !b.contains(a.slots[i])) return false;
    }
    return true;
  }

 private:
  size_t slotOf(const T* key) const {
    // Fibonacci hashing: the top bits of the product mix every bit of the address.
    const uint64_t product = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(product >> shift);
  }

  // Room for this many slots, all null.
  static const T** allocate(size_t slotCount) {
    return static_cast<const T**>(allocateZeroed(slotCount * sizeof(const T*)));
  }
  void release() { freeZeroed(static_cast<void*>(slots), capacity * sizeof(const T*)); }

  void rehash(size_t newCapacity) {
    const T** old = std::exchange(slots, allocate(newCapacity));
    const size_t oldCapacity = std::exchange(capacity, newCapacity);
    shift = 64 - static_cast<unsigned>(__builtin_ctzll(newCapacity));
    const size_t mask = newCapacity - 1;
    for (size_t j = 0; j < oldCapacity; ++j) {
      const T* key = old[j];
      if (key == nullptr) continue;
      size_t i = slotOf(key);
      while (slots[i] != nullptr) i = (i + 1) & mask;
      slots[i] = key;
    }
    freeZeroed(static_cast<void*>(old), oldCapacity * sizeof(const T*));
  }

  const T** slots = nullptr;
  size_t capacity = 0;
  unsigned shift = 63;
  size_t count = 0;
};

}  // namespace zorv::common
