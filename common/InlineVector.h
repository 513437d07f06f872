#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace zorv::common {

// A vector whose first N elements live inside it: a short list costs no
// allocation, and copying one copies no heap block. The elements stay
// contiguous; past N they all move to the heap.
template <typename T, size_t N>
class InlineVector {
  static_assert(N > 0);

 public:
  InlineVector() noexcept = default;
  InlineVector(const InlineVector& other) { copyFrom(other); }
  InlineVector(InlineVector&& other) noexcept { takeFrom(other); }
  InlineVector& operator=(const InlineVector& other) {
    if (this != &other) {
      clear();
      copyFrom(other);
    }
    return *this;
  }
  InlineVector& operator=(InlineVector&& other) noexcept {
    if (this != &other) {
      clear();
      release();
      takeFrom(other);
    }
    return *this;
  }
  ~InlineVector() {
    clear();
    release();
  }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (count == room) return growAndEmplace(std::forward<Args>(args)...);
    T* made = ::new (static_cast<void*>(items + count)) T(std::forward<Args>(args)...);
    ++count;
    return *made;
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  // Inserts the value before `position`; the elements from there on move up by one.
  T* insert(const T* position, T&& value) {
    const size_t index = static_cast<size_t>(position - items);
    emplace_back(std::move(value));
    std::rotate(items + index, items + count - 1, items + count);
    return items + index;
  }
  // Destroys the elements; heap room, once taken, is kept.
  void clear() noexcept {
    std::destroy(items, items + count);
    count = 0;
  }

  size_t size() const noexcept { return count; }
  bool empty() const noexcept { return count == 0; }
  T* begin() noexcept { return items; }
  T* end() noexcept { return items + count; }
  const T* begin() const noexcept { return items; }
  const T* end() const noexcept { return items + count; }
  T& front() noexcept { return items[0]; }
  const T& front() const noexcept { return items[0]; }
  T& operator[](size_t index) noexcept { return items[index]; }
  const T& operator[](size_t index) const noexcept { return items[index]; }

 private:
  T* inlineItems() noexcept { return reinterpret_cast<T*>(storage); }
  bool onHeap() const noexcept { return items != reinterpret_cast<const T*>(storage); }

  // Frees heap room; the vector must hold no element.
  void release() noexcept {
    if (!onHeap()) return;
    std::allocator<T>().deallocate(items, room);
    items = inlineItems();
    room = N;
  }

  // Copies the other's elements into this empty vector.
  void copyFrom(const InlineVector& other) {
    reserve(other.count);
    std::uninitialized_copy(other.begin(), other.end(), items);
    count = other.count;
  }

  // Takes the other's elements into this empty vector without heap room: its
  // heap block as it is, or its inline elements one by one. The other is left empty.
  void takeFrom(InlineVector& other) noexcept {
    if (other.onHeap()) {
      items = other.items;
      room = other.room;
      count = other.count;
      other.items = other.inlineItems();
      other.room = N;
      other.count = 0;
      return;
    }
    std::uninitialized_move(other.items, other.items + other.count, items);
    count = other.count;
    other.clear();
  }

  void reserve(size_t wanted) {
    if (wanted <= room) return;
    T* fresh = std::allocator<T>().allocate(wanted);
    std::uninitialized_move(items, items + count, fresh);
    std::destroy(items, items + count);
    release();
    items = fresh;
    room = static_cast<uint32_t>(wanted);
  }

  // The new element is made in the new block before the old ones move, since the
  // arguments may refer to one of them.
  template <typename... Args>
  T& growAndEmplace(Args&&... args) {
    const size_t wider = static_cast<size_t>(room) * 2;
    T* fresh = std::allocator<T>().allocate(wider);
    T* made = ::new (static_cast<void*>(fresh + count)) T(std::forward<Args>(args)...);
    std::uninitialized_move(items, items + count, fresh);
    std::destroy(items, items + count);
    release();
    items = fresh;
    room = static_cast<uint32_t>(wider);
    ++count;
    return *made;
  }

  alignas(T) unsigned char storage[N * sizeof(T)];
  T* items = reinterpret_cast<T*>(storage);
  uint32_t count = 0;
  uint32_t room = N;
};

}  // namespace zorv::common
