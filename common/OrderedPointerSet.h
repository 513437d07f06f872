#pragma once

// A set of non-null pointers iterated in the order in which they were first
// entered, for the node records the symbol-table builder leaves on a program.
// The pointers lie in one array and an open-addressing index over their positions
// finds them, so entering one costs no allocation of its own (unlike a linked
// list with a node map). An erased pointer leaves a null in the array, which
// iteration skips, so that erasing during a walk is safe. The order never depends
// on the addresses.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <vector>

namespace zorv::common {

template <class T>
class OrderedPointerSet {
  static_assert(std::is_pointer_v<T>, "OrderedPointerSet holds pointers");

 public:
  using value_type = T;
  static constexpr std::size_t NONE = ~std::size_t{0};  // a position past every entry

  // Walks by position, so that it stays valid when entries are erased or added
  // during the walk.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    reference operator*() const { return set->items[at]; }
    pointer operator->() const { return &set->items[at]; }
    const_iterator& operator++() {
      ++at;
      skipErased();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    // The entry's place in the array, which erasing or adding entries keeps.
    std::size_t position() const { return at; }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      const bool aDone = a.done();
      return aDone == b.done() && (aDone || a.at == b.at);
    }

   private:
    friend class OrderedPointerSet;
    const_iterator(const OrderedPointerSet* set, std::size_t at) : set(set), at(at) { skipErased(); }
    bool done() const { return set == nullptr || at >= set->items.size(); }
    void skipErased() {
      while (!done() && set->items[at] == nullptr) ++at;
    }

    const OrderedPointerSet* set = nullptr;
    std::size_t at = 0;
  };
  using iterator = const_iterator;

  OrderedPointerSet() = default;
  OrderedPointerSet(std::initializer_list<T> values) {
    for (T value : values) insert_back(value);
  }

  // Appends the pointer unless it is present (which keeps its place) or null.
  void insert_back(T value) {
    if (value == nullptr) return;
    ensureIndex();
    if ((items.size() + 1) * 2 > slots.size()) grow(items.size() + 1);
    for (std::size_t i = slotOf(value);; i = (i + 1) & (slots.size() - 1)) {
      const std::uint32_t position = slots[i];
      if (position == 0) {
        items.push_back(value);
        slots[i] = static_cast<std::uint32_t>(items.size());
        ++live;
        return;
      }
      if (items[position - 1] == value) return;
    }
  }

  // Replaces the contents by the list's pointers in its order, as insert_back of
  // each would, taking over the list's array (the list is left empty): a null or a
  // repeat stays in the array as a null that the walk skips. The index is sized
  // once and filled in one pass, with none of the per-entry checks of insert_back.
  void assign(std::vector<T>&& list) {
    items = std::move(list);
    list.clear();
    live = 0;
    indexed = true;
    if (items.empty()) {
      slots.clear();
      return;
    }
    std::size_t size = 16;
    while (size < items.size() * 2) size *= 2;
    slots.assign(size, 0);
    shift = 64 - static_cast<unsigned>(__builtin_ctzll(size));
    const std::size_t mask = size - 1;
    for (std::size_t at = 0; at < items.size(); ++at) {
      const T value = items[at];
      if (value == nullptr) continue;
      for (std::size_t i = slotOf(value);; i = (i + 1) & mask) {
        const std::uint32_t position = slots[i];
        if (position == 0) {
          slots[i] = static_cast<std::uint32_t>(at + 1);
          ++live;
          break;
        }
        if (items[position - 1] == value) {
          items[at] = nullptr;
          break;
        }
      }
    }
  }

  // assign for a list that holds no pointer twice (nulls may stand in it): the list
  // is taken as it is and the index is left to the first insert_back, erase or
  // reserve, so that a set that is only walked and cleared never builds one. Until
  // then contains scans the array: it builds no index itself, because such sets sit
  // in symbol tables that several threads read at once. A caller that asks often
  // calls reserve first.
  void assignDistinct(std::vector<T>&& list) {
    items = std::move(list);
    list.clear();
    slots.clear();
    live = 0;
    for (const T value : items) live += value != nullptr ? 1 : 0;
    indexed = items.empty();
#ifndef NDEBUG
    // Checked builds index at once: a repeat would be found at its first place.
    ensureIndex();
    for (std::size_t at = 0; at < items.size(); ++at) {
      assert((items[at] == nullptr || locate(items[at]) == at) && "assignDistinct: a pointer stands twice");
    }
#endif
  }

  // Removes the pointer, if present; its slot keeps pointing at the null it leaves.
  void erase(T value) {
    ensureIndex();
    const std::size_t at = locate(value);
    if (at == NONE) return;
    items[at] = nullptr;
    --live;
  }

  void clear() noexcept {
    items.clear();
    slots.clear();
    live = 0;
    indexed = true;
  }

  // Makes room for count entries, so that entering them grows nothing.
  void reserve(std::size_t count) {
    ensureIndex();
    items.reserve(count);
    if (count * 2 > slots.size()) grow(count);
  }

  bool contains(T value) const { return locate(value) != NONE; }
  std::size_t count(T value) const { return contains(value) ? 1 : 0; }

  std::size_t size() const noexcept { return live; }
  bool empty() const noexcept { return live == 0; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, NONE); }
  // The places in the array, erased ones included: every position() is below it.
  std::size_t positions() const noexcept { return items.size(); }
  // The first live entry at or after the place.
  const_iterator fromPosition(std::size_t at) const { return const_iterator(this, at); }

  // Equal when both hold the same pointers in the same order.
  friend bool operator==(const OrderedPointerSet& a, const OrderedPointerSet& b) {
    if (a.size() != b.size()) return false;
    auto other = b.begin();
    for (T value : a) {
      if (*other != value) return false;
      ++other;
    }
    return true;
  }

 private:
  std::size_t slotOf(T value) const {
    // Fibonacci hashing: the top bits of the product mix every bit of the address.
    const std::uint64_t product =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(product >> shift);
  }

  std::size_t locate(T value) const {
    if (value == nullptr) return NONE;
    if (!indexed) {
      for (std::size_t at = 0; at < items.size(); ++at) {
        if (items[at] == value) return at;
      }
      return NONE;
    }
    if (slots.empty()) return NONE;
    for (std::size_t i = slotOf(value);; i = (i + 1) & (slots.size() - 1)) {
      const std::uint32_t position = slots[i];
      if (position == 0) return NONE;
      if (items[position - 1] == value) return position - 1;
    }
  }

  // Indexes the entries that assignDistinct left without an index.
  void ensureIndex() {
    if (indexed) return;
    indexed = true;
    grow(items.size());
  }

  // An index of at least twice `count` slots; positions keep their places.
  void grow(std::size_t count) {
    std::size_t size = slots.empty() ? 16 : slots.size();
    while (size < count * 2) size *= 2;
    slots.assign(size, 0);
    shift = 64 - static_cast<unsigned>(__builtin_ctzll(size));
    for (std::size_t at = 0; at < items.size(); ++at) {
      if (items[at] == nullptr) continue;
      std::size_t i = slotOf(items[at]);
      while (slots[i] != 0) i = (i + 1) & (size - 1);
      slots[i] = static_cast<std::uint32_t>(at + 1);
    }
  }

  std::vector<T> items;              // in entry order; null where erased
  std::vector<std::uint32_t> slots;  // position + 1 of an entry, 0 when free
  unsigned shift = 60;
  std::size_t live = 0;
  bool indexed = true;  // false while slots index none of the entries (assignDistinct)
};

}  // namespace zorv::common
