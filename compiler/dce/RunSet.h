#pragma once

// The nodes or symbols that a walk met in its current run: open addressing with
// linear probing, each slot stamped with the run that filled it. A slot of an
// earlier run counts as empty, so a new run starts with an empty set without
// clearing or shrinking the table. Never iterated, so no order comes from the
// addresses.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorv::compiler {

template <class T>
class RunSet {
 public:
  // Empties the set; the room stays.
  void nextRun() {
    ++run;
    count = 0;
  }

  // Makes room for this many pointers without growing; the content stays.
  void reserve(size_t wanted) {
    size_t capacity = slots.empty() ? 64 : slots.size();
    while (wanted * 2 > capacity) capacity *= 2;
    if (capacity > slots.size()) resize(capacity);
  }

  // Whether the pointer was not in the set before.
  bool insert(const T* key) {
    if ((count + 1) * 2 > slots.size()) grow();
    for (size_t i = slotOf(key);; i = (i + 1) & mask) {
      Slot& slot = slots[i];
      if (slot.run != run) {
        slot = {key, run};
        ++count;
        return true;
      }
      if (slot.key == key) return false;
    }
  }

  bool contains(const T* key) const {
    if (count == 0) return false;
    for (size_t i = slotOf(key);; i = (i + 1) & mask) {
      const Slot& slot = slots[i];
      if (slot.run != run) return false;
      if (slot.key == key) return true;
    }
  }

  size_t size() const { return count; }

 private:
  struct Slot {
    const T* key = nullptr;
    uint32_t run = 0;  // 0: never filled; runs count from 1
  };

  size_t slotOf(const T* key) const {
    const uint64_t product = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(product >> shift);
  }

  void grow() { resize(slots.empty() ? 64 : slots.size() * 2); }

  void resize(size_t capacity) {
    std::vector<Slot> old = std::move(slots);
    slots.assign(capacity, Slot{});
    mask = capacity - 1;
    shift = 64 - static_cast<unsigned>(__builtin_ctzll(capacity));
    // An empty run has no slot worth moving.
    if (count == 0) return;
    for (const Slot& slot : old) {
      if (slot.run != run) continue;
      size_t i = slotOf(slot.key);
      while (slots[i].run == run) i = (i + 1) & mask;
      slots[i] = slot;
    }
  }

  std::vector<Slot> slots;
  size_t mask = 0;
  unsigned shift = 63;
  size_t count = 0;
  uint32_t run = 1;
};

}  // namespace zorv::compiler
