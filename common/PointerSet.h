#pragma once

// A set of pointers that is only added to, looked up, erased from, compared
// and cleared: open addressing with linear probing in one array whose size is a
// power of two, so that entering a pointer costs no allocation of its own. An erase
// moves the later entries of its run back (no tombstones), so lookups never slow
// down. It offers no iteration, so no order can leak from the addresses into output.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zorv::common {

template <class T>
class PointerSet {
 public:
  PointerSet() = default;
  PointerSet(const PointerSet&) = default;
  PointerSet& operator=(const PointerSet&) = default;
  PointerSet(PointerSet&& other) noexcept
      : slots(std::move(other.slots)), shift(std::exchange(other.shift, 63)), count(std::exchange(other.count, 0)) {
    other.slots.clear();
  }
  PointerSet& operator=(PointerSet&& other) noexcept {
    if (this != &other) {
      slots = std::move(other.slots);
      other.slots.clear();
      shift = std::exchange(other.shift, 63);
      count = std::exchange(other.count, 0);
    }
    return *this;
  }

  // Whether the pointer was not in the set before; null is never entered.
  bool insert(const T* key) {
    if (key == nullptr) return false;
    // At most half full: a miss then probes about two and a half slots on average.
    if ((count + 1) * 2 > slots.size()) rehash(slots.empty() ? 64 : slots.size() * 2);
    const size_t mask = slots.size() - 1;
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
    for (const T* key : other.slots) {
      if (key != nullptr) insert(key);
    }
    other = PointerSet();
  }

  bool contains(const T* key) const {
    if (count == 0) return false;
    const size_t mask = slots.size() - 1;
    for (size_t i = slotOf(key);; i = (i + 1) & mask) {
      if (slots[i] == nullptr) return false;
      if (slots[i] == key) return true;
    }
  }

  // Whether the pointer was in the set.
  bool erase(const T* key) {
    if (count == 0) return false;
    const size_t mask = slots.size() - 1;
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

  size_t size() const { return count; }
  bool empty() const { return count == 0; }

  // Makes room for this many pointers without growing.
  void reserve(size_t wanted) {
    size_t capacity = slots.empty() ? 64 : slots.size();
    while (wanted * 2 > capacity) capacity *= 2;
    if (capacity > slots.size()) rehash(capacity);
  }

  // Empties the set and keeps its room.
  void clear() {
    if (count == 0) return;
    std::fill(slots.begin(), slots.end(), nullptr);
    count = 0;
  }

  friend bool operator==(const PointerSet& a, const PointerSet& b) {
    if (a.count != b.count) return false;
    for (const T* key : a.slots) {
      if (key != nullptr && !b.contains(key)) return false;
    }
    return true;
  }

 private:
  size_t slotOf(const T* key) const {
    // Fibonacci hashing: the top bits of the product mix every bit of the address.
    const uint64_t product = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(product >> shift);
  }

  void rehash(size_t capacity) {
    std::vector<const T*> old = std::move(slots);
    slots.assign(capacity, nullptr);
    shift = 64 - static_cast<unsigned>(__builtin_ctzll(capacity));
    const size_t mask = capacity - 1;
    for (const T* key : old) {
      if (key == nullptr) continue;
      size_t i = slotOf(key);
      while (slots[i] != nullptr) i = (i + 1) & mask;
      slots[i] = key;
    }
  }

  std::vector<const T*> slots;
  unsigned shift = 63;
  size_t count = 0;
};

}  // namespace zorv::common
