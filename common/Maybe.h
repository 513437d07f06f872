#pragma once

#include <new>
#include <type_traits>
#include <utility>

namespace zorv {

// An optional value. The value exists only while the presence flag is set.
// Reading the value of an empty Maybe is not checked: test first.
template <typename T>
class Maybe {
 public:
  Maybe() noexcept {
    // A trivial value is given a defined state so that copying an empty Maybe
    // never reads uninitialised storage.
    if constexpr (std::is_trivially_default_constructible_v<T>) {
      ::new (static_cast<void*>(&val)) T();
    }
  }
  Maybe(const T& value) : present(true) { ::new (static_cast<void*>(&val)) T(value); }
  Maybe(T&& value) : present(true) { ::new (static_cast<void*>(&val)) T(std::move(value)); }

  Maybe(const Maybe& other) : Maybe() {
    if (other.present) {
      construct(other.val);
    }
  }
  Maybe(Maybe&& other) noexcept(std::is_nothrow_move_constructible_v<T>) : Maybe() {
    if (other.present) {
      construct(std::move(other.val));
    }
  }

  ~Maybe() { destroy(); }

  Maybe& operator=(const Maybe& other) {
    if (this != &other) {
      assignFrom(other.present, other.val);
    }
    return *this;
  }
  Maybe& operator=(Maybe&& other) noexcept(
      std::is_nothrow_move_assignable_v<T>&& std::is_nothrow_move_constructible_v<T>) {
    if (this != &other) {
      assignFrom(other.present, std::move(other.val));
    }
    return *this;
  }
  Maybe& operator=(const T& value) {
    assignFrom(true, value);
    return *this;
  }
  Maybe& operator=(T&& value) {
    assignFrom(true, std::move(value));
    return *this;
  }

  bool has_value() const noexcept { return present; }
  explicit operator bool() const noexcept { return present; }

  T& value() noexcept { return val; }
  const T& value() const noexcept { return val; }
  T& operator*() noexcept { return val; }
  const T& operator*() const noexcept { return val; }
  T* operator->() noexcept { return &val; }
  const T* operator->() const noexcept { return &val; }

  // The held value, or the fallback when empty.
  T valueOr(T fallback) const { return present ? val : std::move(fallback); }

  void reset() noexcept { destroy(); }

  friend bool operator==(const Maybe& a, const Maybe& b) {
    return a.present == b.present && (!a.present || a.val == b.val);
  }

 private:
  template <typename U>
  void construct(U&& value) {
    ::new (static_cast<void*>(&val)) T(std::forward<U>(value));
    present = true;
  }

  void destroy() noexcept {
    if (present) {
      val.~T();
      present = false;
    }
  }

  template <typename U>
  void assignFrom(bool otherPresent, U&& otherValue) {
    if (!otherPresent) {
      destroy();  // a trivial value stays behind the cleared flag
    } else if (present) {
      val = std::forward<U>(otherValue);
    } else {
      construct(std::forward<U>(otherValue));
    }
  }

  bool present = false;
  union {
    T val;
  };
};

// A Maybe over a pointer is the pointer itself: null is the empty state, so a
// null pointer can never be held as a present value.
template <typename T>
class Maybe<T*> {
 public:
  Maybe() noexcept = default;
  Maybe(T* value) noexcept : ptr(value) {}

  bool has_value() const noexcept { return ptr != nullptr; }
  explicit operator bool() const noexcept { return ptr != nullptr; }

  T*& value() noexcept { return ptr; }
  T* const& value() const noexcept { return ptr; }
  T*& operator*() noexcept { return ptr; }
  T* const& operator*() const noexcept { return ptr; }
  T* operator->() const noexcept { return ptr; }

  T* valueOr(T* fallback) const noexcept { return ptr ? ptr : fallback; }

  void reset() noexcept { ptr = nullptr; }

  friend bool operator==(const Maybe& a, const Maybe& b) noexcept { return a.ptr == b.ptr; }

 private:
  T* ptr = nullptr;
};

}  // namespace zorv
