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
//
// When a value of all zero bytes is the value type's default (integers, flags,
// pointers and plain records of them), the array comes from allocateZeroed: a large
// one arrives as fresh pages that are zero already, so growing costs no pass that
// clears the new array.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "common/ZeroedMemory.h"

namespace zorv::common {

template <class Key, class Value, unsigned FULL_EIGHTHS = 4>
class PointerMap {
  static_assert(FULL_EIGHTHS >= 1 && FULL_EIGHTHS <= 6, "a table fuller than three quarters probes too long");

 public:
  PointerMap() = default;
  ~PointerMap() { release(); }
  PointerMap(const PointerMap& other) : mask(other.mask), shift(other.shift), count(other.count) {
    if (other.roomSlots == 0) return;
    slots = allocate(other.roomSlots);
    roomSlots = other.roomSlots;
    if constexpr (ZEROED) {
      std::memcpy(static_cast<void*>(slots), other.slots, roomSlots * sizeof(Slot));
    } else {
      for (size_t i = 0; i < roomSlots; ++i) slots[i] = other.slots[i];
    }
  }
  PointerMap& operator=(const PointerMap& other) {
    if (this != &other) *this = PointerMap(other);
    return *this;
  }
  PointerMap(PointerMap&& other) noexcept
      : slots(std::exchange(other.slots, nullptr)),
        roomSlots(std::exchange(other.roomSlots, 0)),
        mask(std::exchange(other.mask, 0)),
        shift(std::exchange(other.shift, 63)),
        count(std::exchange(other.count, 0)) {}
  PointerMap& operator=(PointerMap&& other) noexcept {
    if (this != &other) {
      release();
      slots = std::exchange(other.slots, nullptr);
      roomSlots = std::exchange(other.roomSlots, 0);
      mask = std::exchange(other.mask, 0);
      shift = std::exchange(other.shift, 63);
      count = std::exchange(other.count, 0);
    }
    return *this;
  }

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
    if (tooFull(count + 1, roomSlots)) grow();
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
      std::swap(roomSlots, other.roomSlots);
      std::swap(mask, other.mask);
      std::swap(shift, other.shift);
      std::swap(count, other.count);
      other.clear();
      return;
    }
    reserve(count + other.count);
    for (size_t i = 0; i < other.roomSlots; ++i) {
      Slot& slot = other.slots[i];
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

  size_t size() const { return count; }
  // The slots of the array: the room the map takes.
  size_t capacity() const { return roomSlots; }
  // Makes room for this many entries without growing.
  void reserve(size_t wanted) {
    size_t room = roomSlots == 0 ? 64 : roomSlots;
    while (tooFull(wanted, room)) room *= 2;
    if (room > roomSlots) rehash(room);
  }
  // Empties the map and gives its room back.
  void clear() {
    release();
    slots = nullptr;
    roomSlots = 0;
    mask = 0;
    shift = 63;
    count = 0;
  }

 private:
  struct Slot {
    const Key* key = nullptr;
    Value value{};
  };
  // Whether zero bytes read as an empty slot: a null key and a default value.
  static constexpr bool ZEROED = std::is_trivially_default_constructible_v<Value> &&
                                 std::is_trivially_copyable_v<Value> && std::is_trivially_destructible_v<Value>;

  // Room for this many slots, all empty.
  static Slot* allocate(size_t slotCount) {
    if constexpr (ZEROED) {
      return static_cast<Slot*>(allocateZeroed(slotCount * sizeof(Slot)));
    } else {
      return new Slot[slotCount]();
    }
  }
  static void freeSlots(Slot* array, size_t slotCount) {
    if constexpr (ZEROED) {
      freeZeroed(static_cast<void*>(array), slotCount * sizeof(Slot));
    } else {
      delete[] array;
    }
  }
  void release() { freeSlots(slots, roomSlots); }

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

  // Out of line: rare, it would make every emplace larger.
  [[gnu::noinline]] void grow() { rehash(roomSlots == 0 ? 64 : roomSlots * 2); }

  // Moves every entry into a new array of the given room; the keys are distinct, so
  // each takes the first empty slot of its probe.
  void rehash(size_t room) {
    Slot* old = std::exchange(slots, allocate(room));
    const size_t oldRoom = std::exchange(roomSlots, room);
    mask = room - 1;
    shift = 64 - static_cast<unsigned>(__builtin_ctzll(room));
    for (size_t j = 0; j < oldRoom; ++j) {
      Slot& slot = old[j];
      if (slot.key == nullptr) continue;
      size_t i = slotOf(slot.key);
      while (slots[i].key != nullptr) i = (i + 1) & mask;
      slots[i].key = slot.key;
      slots[i].value = std::move(slot.value);
    }
    freeSlots(old, oldRoom);
  }

  Slot* slots = nullptr;
  size_t roomSlots = 0;
  size_t mask = 0;
  unsigned shift = 63;
  size_t count = 0;
};

}  // namespace zorv::common
